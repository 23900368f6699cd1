// What a large school waits for, at 5,000 and 50,000 pupils of the 6th
// year: the school report, the official record of one group of 25, and the
// pupils form (its opening, and its closing with the compaction of the
// database that follows it). Each runs in turn with a peer that reads the
// same rows with raw prepared statements (and, for the form, shows them in
// a plain table view); each line gives the time, its aim and the ratio.
#include <sqlite3.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <memory>

#include "School.h"
#include "Timing.h"
#include "data/Datos.h"
#include "grading/Cali00.h"
#include "grading/Cali00Setup.h"
#include "report/Preview.h"
#include "school/Alumnos.h"
#include "schoolreport/InformeCentro.h"
#include "support/TestEnv.h"

namespace {

// Runs show() and the event loop until the widget has been painted once.
void showPainted(QWidget& w) {
    struct Watch : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted = true;
            return false;
        }
    } watch;
    w.installEventFilter(&watch);
    w.show();
    while (!watch.painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    w.removeEventFilter(&watch);
}

Report::Document recorded() {
    const QList<Report::Document> docs = ReportPreview::takeRecorded();
    if (docs.size() != 1 || docs.first().pages.empty()) {
        std::fprintf(stderr, "no report was shown\n");
        std::exit(1);
    }
    return docs.first();
}

// The plain peer of the pupils form: the rows of "alumnos" in a table view.
class RawPupils : public QAbstractTableModel {
public:
    explicit RawPupils(sqlite3* db) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT numero,ape1,ape2,nomb,cie,sexo,grupo,curso,medidas,norden "
                           "FROM alumnos ORDER BY curso,grupo,norden",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < 10; ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            m_rows.append(row);
        }
        sqlite3_finalize(st);
    }
    int rowCount(const QModelIndex& = {}) const override { return int(m_rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 10; }
    QVariant data(const QModelIndex& i, int role) const override {
        return role == Qt::DisplayRole ? QVariant(m_rows.at(i.row()).at(i.column())) : QVariant();
    }

private:
    QList<QStringList> m_rows;
};

struct Row {
    const char* name;
    double aim;  // seconds
    QList<double> ours, peer;
};

void print(const Row& r) {
    const double t = Timing::median(r.ours);
    std::printf("  %-40s %7.3f s (aim < %.1f s: %s), peer %7.3f s, ratio %s\n", r.name, t, r.aim,
                t < r.aim ? "within" : "OVER", Timing::median(r.peer),
                qPrintable(Timing::ratioText(Timing::ratio(r.ours, r.peer))));
}

long peakKilobytes() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    Timing::offscreenUnlessSet();
    QApplication app(argc, argv);
    TestEnv env;
    ReportPreview::setRecording(true);
    sqlite3* raw = nullptr;
    Row last;
    int filled = 0;
    // BENCH_PUPILS=5000 measures the smaller school only (for a profiler).
    QList<int> sizes{5000, 50000};
    if (const int only = qEnvironmentVariableIntValue("BENCH_PUPILS")) sizes = {only};
    for (const int pupils : sizes) {
        const int runs = Timing::runs(pupils > 10000 ? 3 : 7);
        BenchSchool::fill(env.databasePath(), env.key(), filled, pupils);
        filled = pupils;
        if (!raw) raw = BenchSchool::open(env.databasePath(), env.key());
        std::printf("%d pupils of the 6th year in groups of %d (medians of %d runs in turn)\n",
                    pupils, BenchSchool::kGroupSize, runs);

        Row school{"school report", pupils > 10000 ? 3.0 : 0.3, {}, {}};
        {
            TFrmInformeCentro form;
            form.setRGcursosItemIndex(1);
            Timing::race(
                runs,
                [&] {
                    form.BtnInfocentro->click();
                    recorded();
                },
                [&] { BenchSchool::readPointsRaw(raw); }, school.ours, school.peer);
        }
        print(school);
        std::printf("  %-40s %7ld MB\n", "peak memory of the process so far",
                    peakKilobytes() / 1024);

        Row record{"official record of one group of 25", 0.1, {}, {}};
        {
            TFrmCali00 list;
            setUpInformes6(&list);
            showPainted(list);
            const QString grupo = BenchSchool::groupName(pupils / BenchSchool::kGroupSize / 2);
            list.Cbgruposx->setCurrentIndex(list.Cbgruposx->findText(grupo));
            Timing::race(
                runs,
                [&] {
                    list.BtnActa->click();
                    recorded();
                },
                [&] { BenchSchool::readPointsRaw(raw, " AND a.grupo=?", grupo); }, record.ours,
                record.peer);
        }
        print(record);

        Row open{"pupils form, open", 0.2, {}, {}};
        Row close{"pupils form, close and compaction", pupils > 10000 ? 3.0 : 0.3, {}, {}};
        for (int i = 0; i <= runs; ++i) {
            std::unique_ptr<TFrmalumnos> form;
            const double a = Timing::seconds([&] {
                form = std::make_unique<TFrmalumnos>();
                showPainted(*form);
            });
            const double b = Timing::seconds([&] {
                form.reset();
                Database* db = DMdatos->BDID;
                db->disconnect();
                db->compact();
                db->connect();
            });
            QTableView view;
            std::unique_ptr<RawPupils> model;
            const double c = Timing::seconds([&] {
                model = std::make_unique<RawPupils>(raw);
                view.setModel(model.get());
                showPainted(view);
            });
            const double d =
                Timing::seconds([&] { sqlite3_exec(raw, "VACUUM", nullptr, nullptr, nullptr); });
            if (i == 0) continue;
            open.ours << a;
            open.peer << c;
            close.ours << b;
            close.peer << d;
        }
        print(open);
        print(close);
        last = school;
    }
    sqlite3_close(raw);
    std::printf("ratio (school report at the largest size / raw reading): %s\n",
                qPrintable(Timing::ratioText(Timing::ratio(last.ours, last.peer))));
    return 0;
}
