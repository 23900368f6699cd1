// What a large school waits for, at 5,000 and 50,000 pupils of the 6th
// year: the school report, the official record of one group of 25, the
// pupils form (its opening, and its closing with the compaction of the
// database that follows it), the labels and the list of the whole school
// from that form (laid out, and the labels shown in the real preview window
// up to its first paint), the opening of the 6th-year pupil list and the
// individual report of the whole 6th year from it. Each runs in turn with a
// peer that does the same database work with raw prepared statements (and,
// for the forms, shows the rows in a plain table view); each line gives the
// time, its aim where the school was given one, and the ratio.
//
// Each step's peak memory is that of a process of its own: the program runs
// itself again with "--step NAME", which opens the database (the settings
// file is the parent's, through TOLVANER_CONFIG), runs that step alone, once,
// and prints its peak resident size (VmHWM of /proc/self/status). A peak read
// in this process would carry what earlier steps left in its heap; and the
// child's ru_maxrss (wait4, getrusage) is no better: Linux counts in it the
// peak of the image that exec replaced, a copy of this process's.
#include <sqlite3.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGraphicsView>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "School.h"
#include "Timing.h"
#include "data/Datos.h"
#include "grading/Cali00.h"
#include "grading/Cali00Setup.h"
#include "platform/Settings.h"
#include "report/Preview.h"
#include "school/Alumnos.h"
#include "schoolreport/InformeCentro.h"
#include "support/ScriptedDialogs.h"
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

// The plain peer of a form's grid: the rows of a statement in a table view.
class RawRows : public QAbstractTableModel {
public:
    RawRows(sqlite3* db, const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        m_columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < m_columns; ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            m_rows.append(row);
        }
        sqlite3_finalize(st);
    }
    int rowCount(const QModelIndex& = {}) const override { return int(m_rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return m_columns; }
    QVariant data(const QModelIndex& i, int role) const override {
        return role == Qt::DisplayRole ? QVariant(m_rows.at(i.row()).at(i.column())) : QVariant();
    }

private:
    int m_columns = 0;
    QList<QStringList> m_rows;
};

// The rows of "alumnos" as the pupils form shows them.
const char* const kPupilsSql =
    "SELECT numero,ape1,ape2,nomb,cie,sexo,grupo,curso,medidas,norden "
    "FROM alumnos ORDER BY curso,grupo,norden";

// The plain peer of a form's opening: the statement's rows shown in the view
// up to its first paint; the model is the caller's to keep.
std::unique_ptr<RawRows> showRaw(QTableView& view, sqlite3* db, const char* sql) {
    auto model = std::make_unique<RawRows>(db, sql);
    view.setModel(model.get());
    showPainted(view);
    return model;
}

struct Row {
    const char* name;
    double aim;  // seconds; 0: none given
    QList<double> ours, peer;
    long peakKilobytes = -1;
};

void print(const Row& r) {
    const double t = Timing::median(r.ours);
    const QString aim = r.aim > 0 ? QStringLiteral("aim < %1 s: %2")
                                        .arg(r.aim, 0, 'f', 1)
                                        .arg(t < r.aim ? "within" : "OVER")
                                  : QStringLiteral("no aim");
    std::printf("  %-48s %7.3f s (%s), peer %7.3f s, ratio %s, peak %ld MB\n", r.name, t,
                qPrintable(aim), Timing::median(r.peer),
                qPrintable(Timing::ratioText(Timing::ratio(r.ours, r.peer))),
                r.peakKilobytes / 1024);
}

// The steps, as the school runs them; each is timed in this process and run
// alone in a process of its own for its memory.
void schoolReport(TFrmInformeCentro& form) {
    form.setRGcursosItemIndex(1);
    form.BtnInfocentro->click();
    recorded();
}

void officialRecord(TFrmCali00& list) {
    list.BtnActa->click();
    recorded();
}

void openRecordList(TFrmCali00& list, int pupils) {
    setUpInformes6(&list);
    showPainted(list);
    const QString grupo = BenchSchool::groupName(pupils / BenchSchool::kGroupSize / 2);
    list.Cbgruposx->setCurrentIndex(list.Cbgruposx->findText(grupo));
}

std::unique_ptr<TFrmalumnos> openPupils() {
    auto form = std::make_unique<TFrmalumnos>();
    showPainted(*form);
    return form;
}

void closePupils(std::unique_ptr<TFrmalumnos>& form) {
    form.reset();
    Database* db = DMdatos->BDID;
    db->disconnect();
    db->compact();
    db->connect();
}

// The labels or the list of the pupils form as it opens, on its scope
// "Todos ": up to the pages laid out, before any export.
void pressWholeSchool(TFrmalumnos& form, QPushButton* button) {
    if (form.selectedScope() != 0) {
        std::fprintf(stderr, "the pupils form did not open on the whole school\n");
        std::exit(1);
    }
    button->click();
    recorded();
}

// The labels of the whole school shown in the real preview window, up to
// the first paint of its pages; the preview is then closed.
void labelsInPreview(TFrmalumnos& form) {
    struct Painted : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) seen = true;
            return false;
        }
    } painted;
    Report::PreviewWindow* shown = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* w = qobject_cast<Report::PreviewWindow*>(QApplication::activeModalWidget());
        if (!w) return;
        if (w != shown) {
            shown = w;
            w->graphicsView()->viewport()->installEventFilter(&painted);
        } else if (painted.seen) {
            w->accept();
        }
    });
    poll.start(1);
    ReportPreview::setRecording(false);
    form.RzButton1->click();
    ReportPreview::setRecording(true);
    if (!painted.seen) {
        std::fprintf(stderr, "the preview did not show\n");
        std::exit(1);
    }
}

// The 6th-year pupil list as the reports open it, up to its first paint.
std::unique_ptr<TFrmCali00> openPupilList() {
    auto list = std::make_unique<TFrmCali00>();
    setUpInformes6(list.get());
    showPainted(*list);
    return list;
}

// The individual report of every pupil of the pupil list.
void individualReports(TFrmCali00& list) {
    list.Galu->selectAll();
    list.BtnInforme->click();
    recorded();
}

long peakKilobytes() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// One step alone, in this process: the child's side of stepPeak().
int runStep(const QString& step, int pupils) {
    ScriptedDialogs::install();
    TDMdatos dm(Settings::databasePath(), Settings::value(Settings::kDatabaseKey));
    DMdatos = &dm;
    ReportPreview::setRecording(true);
    if (step == QLatin1String("school")) {
        TFrmInformeCentro form;
        schoolReport(form);
    } else if (step == QLatin1String("record")) {
        TFrmCali00 list;
        openRecordList(list, pupils);
        officialRecord(list);
    } else if (step == QLatin1String("open")) {
        openPupils();
    } else if (step == QLatin1String("close")) {
        auto form = openPupils();
        closePupils(form);
    } else if (step == QLatin1String("labels") || step == QLatin1String("list")) {
        auto form = openPupils();
        pressWholeSchool(*form,
                         step == QLatin1String("labels") ? form->RzButton1 : form->BtnListado);
    } else if (step == QLatin1String("labels-preview")) {
        auto form = openPupils();
        labelsInPreview(*form);
    } else if (step == QLatin1String("pupil-list")) {
        openPupilList();
    } else if (step == QLatin1String("informe")) {
        individualReports(*openPupilList());
    } else {
        std::fprintf(stderr, "no step %s\n", qPrintable(step));
        return 2;
    }
    DMdatos = nullptr;
    std::printf("%ld\n", peakKilobytes());
    return 0;
}

// The peak resident size in kilobytes of a process of its own that runs the
// step alone.
long stepPeak(const char* step, int pupils) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--step"), QString::fromLatin1(step), QString::number(pupils)});
    bool ok = false;
    long peak = 0;
    if (child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit &&
        child.exitCode() == 0)
        peak = child.readAllStandardOutput().trimmed().toLong(&ok);
    if (!ok) {
        std::fprintf(stderr, "the step %s failed\n", step);
        std::exit(1);
    }
    return peak;
}

// The raw peer of the labels and the list: the same pupils read, their rows
// written into "temporal" in one transaction (`copies` a pupil) and read
// back in their order, and the table emptied.
void fillTemporalRaw(sqlite3* db, int copies) {
    using namespace BenchSchool::detail;
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, "DELETE FROM temporal", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* read = prepare(
        db, QStringLiteral("SELECT coalesce(ape1,'')||' '||coalesce(ape2,'')||', '||"
                           "coalesce(nomb,''),cie,curso,grupo,numero,norden FROM alumnos WHERE "
                           "curso<>'' AND grupo<>'' ORDER BY curso,grupo,norden"));
    sqlite3_stmt* write =
        prepare(db, QStringLiteral("INSERT INTO temporal (alumno,cie,curso,grupo,numero,norden,"
                                   "Prueba) VALUES (?,?,?,?,?,?,?)"));
    while (sqlite3_step(read) == SQLITE_ROW)
        for (int k = 1; k <= copies; ++k) {
            for (int c = 0; c < 5; ++c)
                sqlite3_bind_text(write, c + 1,
                                  reinterpret_cast<const char*>(sqlite3_column_text(read, c)), -1,
                                  SQLITE_TRANSIENT);
            sqlite3_bind_int(write, 6, sqlite3_column_int(read, 5));
            sqlite3_bind_text(write, 7, QByteArray::number(k).append(" de 4").constData(), -1,
                              SQLITE_TRANSIENT);
            run(db, write);
        }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* back = prepare(db, QStringLiteral("SELECT * FROM temporal ORDER BY "
                                                    "curso,grupo,Orden,rowid"));
    qint64 bytes = 0;
    while (sqlite3_step(back) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(back); ++c) bytes += sqlite3_column_bytes(back, c);
    sqlite3_finalize(back);
    check(sqlite3_exec(db, "DELETE FROM temporal", nullptr, nullptr, nullptr), db);
    if (bytes == 0) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    Timing::offscreenUnlessSet();
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--step")
        return runStep(QString::fromLatin1(argv[2]), QByteArray(argv[3]).toInt());
    TestEnv env;
    ReportPreview::setRecording(true);
    sqlite3* raw = nullptr;
    Row last;
    QList<Row> grown[2];
    int filled = 0;
    // BENCH_PUPILS=5000 measures the smaller school only (for a profiler).
    QList<int> sizes{5000, 50000};
    if (const int only = qEnvironmentVariableIntValue("BENCH_PUPILS")) sizes = {only};
    // A compaction puts a new file in the old one's place: a connection
    // opened before goes on with the old one.
    const auto reopenRaw = [&] {
        sqlite3_close(raw);
        raw = BenchSchool::open(env.databasePath(), env.key());
    };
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
            Timing::race(
                runs, [&] { schoolReport(form); }, [&] { BenchSchool::readPointsRaw(raw); },
                school.ours, school.peer);
        }
        school.peakKilobytes = stepPeak("school", pupils);
        print(school);

        Row record{"official record of one group of 25", 0.1, {}, {}};
        {
            TFrmCali00 list;
            openRecordList(list, pupils);
            const QString grupo = list.Cbgruposx->currentText();
            Timing::race(
                runs, [&] { officialRecord(list); },
                [&] { BenchSchool::readPointsRaw(raw, " AND a.grupo=?", grupo); }, record.ours,
                record.peer);
        }
        record.peakKilobytes = stepPeak("record", pupils);
        print(record);

        Row open{"pupils form, open", 0.2, {}, {}};
        Row close{"pupils form, close and compaction", pupils > 10000 ? 3.0 : 0.3, {}, {}};
        for (int i = 0; i <= runs; ++i) {
            std::unique_ptr<TFrmalumnos> form;
            const double a = Timing::seconds([&] { form = openPupils(); });
            const double b = Timing::seconds([&] { closePupils(form); });
            reopenRaw();
            QTableView view;
            std::unique_ptr<RawRows> model;
            const double c = Timing::seconds([&] { model = showRaw(view, raw, kPupilsSql); });
            const double d =
                Timing::seconds([&] { sqlite3_exec(raw, "VACUUM", nullptr, nullptr, nullptr); });
            if (i == 0) continue;
            open.ours << a;
            open.peer << c;
            close.ours << b;
            close.peer << d;
        }
        open.peakKilobytes = stepPeak("open", pupils);
        close.peakKilobytes = stepPeak("close", pupils);
        // That step's process put its compacted file in the place of the
        // one this process has open.
        DMdatos->BDID->disconnect();
        DMdatos->BDID->connect();
        reopenRaw();
        print(open);
        print(close);

        // The whole school from the pupils form, as it opens ("Todos ").
        Row labels{"labels of the whole school", pupils > 10000 ? 3.0 : 0.3, {}, {}};
        Row list{"list of the whole school", pupils > 10000 ? 3.0 : 0.3, {}, {}};
        Row shown{"labels of the whole school, real preview shown", 0, {}, {}};
        {
            auto form = openPupils();
            Timing::race(
                runs, [&] { pressWholeSchool(*form, form->RzButton1); },
                [&] { fillTemporalRaw(raw, 4); }, labels.ours, labels.peer);
            Timing::race(
                runs, [&] { pressWholeSchool(*form, form->BtnListado); },
                [&] { fillTemporalRaw(raw, 1); }, list.ours, list.peer);
            Timing::race(
                runs, [&] { labelsInPreview(*form); }, [&] { fillTemporalRaw(raw, 4); }, shown.ours,
                shown.peer);
        }
        labels.peakKilobytes = stepPeak("labels", pupils);
        list.peakKilobytes = stepPeak("list", pupils);
        shown.peakKilobytes = stepPeak("labels-preview", pupils);
        print(labels);
        print(list);
        print(shown);

        // The pupil list of the reports; its peer shows the rows of the
        // list's statement.
        Row pupilList{"6th-year pupil list, open", 0, {}, {}};
        for (int i = 0; i <= runs; ++i) {
            std::unique_ptr<TFrmCali00> shownList;
            const double a = Timing::seconds([&] { shownList = openPupilList(); });
            shownList.reset();
            QTableView view;
            std::unique_ptr<RawRows> model;
            const double c =
                Timing::seconds([&] { model = showRaw(view, raw, TDMdatos::kQ6Sql); });
            if (i == 0) continue;
            pupilList.ours << a;
            pupilList.peer << c;
        }
        pupilList.peakKilobytes = stepPeak("pupil-list", pupils);
        print(pupilList);

        // Every pupil of the 6th year ticked in the pupil list; its peer
        // reads the points the marks are made of.
        Row informe{"individual report of the whole 6th year", 0, {}, {}};
        {
            const auto list = openPupilList();
            Timing::race(
                runs, [&] { individualReports(*list); }, [&] { BenchSchool::readPointsRaw(raw); },
                informe.ours, informe.peer);
        }
        informe.peakKilobytes = stepPeak("informe", pupils);
        print(informe);
        if (sizes.size() == 2)
            grown[sizes.indexOf(pupils)] = {labels, list, shown, pupilList, informe};
        last = school;
    }
    sqlite3_close(raw);
    std::printf("ratio (school report at the largest size / raw reading): %s\n",
                qPrintable(Timing::ratioText(Timing::ratio(last.ours, last.peer))));
    // Growth from the smaller school to the larger, ten times its size: at
    // most 12 for a step that grows linearly.
    for (int i = 0; i < grown[0].size(); ++i) {
        const Row& small = grown[0].at(i);
        const Row& large = grown[1].at(i);
        std::printf("growth from %d to %d pupils, %s: time %.1fx, peak memory %.1fx\n",
                    sizes.first(), sizes.last(), large.name,
                    Timing::median(large.ours) / Timing::median(small.ours),
                    double(large.peakKilobytes) / double(small.peakKilobytes));
    }
    return 0;
}
