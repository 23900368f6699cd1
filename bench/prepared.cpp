// Opening a prepared report: every report of a large school saved to the
// program's file, what each holds (pages, items, bytes, and the memory its
// pages take in the program), and the time and the peak memory of opening
// it, against a bare reading of the same file (its bytes read whole and
// their checksum taken, as any reading of it must); then the most that a
// file of about 1 MB may make the program hold. Each opening runs in a
// process of its own, so that its peak memory is its own.
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "School.h"
#include "Timing.h"
#include "data/Datos.h"
#include "grading/Cali00.h"
#include "grading/Cali00Setup.h"
#include "platform/CloseUpComboBox.h"
#include "report/PagePainter.h"
#include "report/PreparedReport.h"
#include "report/Preview.h"
#include "school/Alumnos.h"
#include "schoolreport/InformeCentro.h"
#include "support/TestEnv.h"

namespace {

constexpr int kHead = 16 + 4 + 8 + 32;  // the file's mark, version, length and checksum

// The child's part: opens the file (or reads it bare) and prints the time
// and the peak memory of the whole process.
int openOnce(const QString& how, const QString& path) {
    QString refused;
    const double t = Timing::seconds([&] {
        if (how == QLatin1String("--bare")) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                (void)QCryptographicHash::hash(f.readAll().mid(kHead), QCryptographicHash::Sha256);
            return;
        }
        try {
            (void)Report::loadPrepared(path);
        } catch (const std::exception&) {
            refused = QStringLiteral(" refused");
        }
    });
    // The process's high-water mark, in kB.
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    const QRegularExpression hwm(QStringLiteral("VmHWM:\\s*(\\d+)"));
    const QString peak = hwm.match(QString::fromLatin1(status.readAll())).captured(1);
    std::printf("%.4f %s%s\n", t, qPrintable(peak), qPrintable(refused));
    return 0;
}

struct Opening {
    QList<double> times;
    long peakMb = 0;
    bool refused = false;
};

// The times and the highest peak of `runs` openings, each in a new process.
Opening measure(const QString& how, const QString& path, int runs) {
    Opening o;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {how, path});
        child.waitForFinished(-1);
        const QStringList out = QString::fromLatin1(child.readAllStandardOutput()).split(' ');
        o.times << out.value(0).toDouble();
        o.peakMb = std::max(o.peakMb, out.value(1).trimmed().toLong() / 1024);
        o.refused = out.size() > 2;
    }
    return o;
}

// Prints what the file holds and what opening it takes; returns the ratio of
// the opening to the bare reading.
Timing::Ratio describe(const char* name, const Report::Document& doc, const QString& path,
                       int runs) {
    size_t items = 0, most = 0, texts = 0, longest = 0, mostChars = 0;
    for (const Report::Page& p : doc.pages) {
        items += p.items.size();
        most = std::max(most, p.items.size());
        size_t chars = 0;
        for (const Report::Item& i : p.items)
            if (auto t = std::get_if<Report::TextBox>(&i)) {
                ++texts;
                longest = std::max(longest, size_t(t->text.size()));
                chars += size_t(t->text.size());
            }
        mostChars = std::max(mostChars, chars);
    }
    const double file = double(QFileInfo(path).size());
    const double held = double(doc.pages.heldBytes());
    const Opening ours = measure(QStringLiteral("--open"), path, runs);
    const Opening bare = measure(QStringLiteral("--bare"), path, runs);
    std::printf(
        "  %-26s %6zu pages, %8zu items (%3zu at most on a page), %7zu texts (longest %zu, "
        "%zu characters at most on a page); file %6.2f MB, held %6.2f MB\n"
        "  %-26s opened in %6.3f s, peak %5ld MB%s; bare %6.3f s, peak %5ld MB; ratio %.2f\n",
        name, doc.pages.size(), items, most, texts, longest, mostChars, file / 1e6, held / 1e6, "",
        Timing::median(ours.times), ours.peakMb, ours.refused ? " (refused)" : "",
        Timing::median(bare.times), bare.peakMb,
        Timing::median(ours.times) / Timing::median(bare.times));
    return Timing::ratio(ours.times, bare.times);
}

// Pages of lines alike but for one coordinate in `oneIn`: the closer to
// alike, the more each byte of the file makes.
Report::Document lines(int pages, int oneIn) {
    Report::Document doc;
    QRandomGenerator random(7);
    for (int p = 0; p < pages; ++p) {
        Report::Page page;
        for (int i = 0; i < 4'000; ++i) {
            Report::Line l;
            l.from = {10, 10};
            l.to = {600, i % oneIn ? 10.0 : double(random.bounded(100000))};
            page.items.push_back(l);
        }
        doc.pages.append(page);
    }
    return doc;
}

// The pages that take longest to paint among those a file may hold
// (Report::PageLimits): as many characters as a page holds, in as many boxes
// as it holds or in one, each drawn smaller to fit (the size sought step by
// step), at a report's size or at the largest a font may have. No two texts
// alike, from one seed to the next: a text's fit is kept once measured.
QList<std::pair<QString, Report::Page>> heaviestPages(quint32 seed) {
    using namespace Report::PageLimits;
    QRandomGenerator random(seed);
    const auto words = [&](qsizetype chars) {
        QString s(chars, QLatin1Char(' '));
        for (QChar& c : s)
            if (random.bounded(6)) c = QChar(u'a' + random.bounded(26));
        return s;
    };
    QList<std::pair<QString, Report::Page>> out;
    for (const double size : {13.0, kCoordinate}) {
        Report::Page many;
        for (quint32 i = 0; i < kItems; ++i) {
            Report::TextBox t;
            t.rect = QRectF(double(i % 20) * 39, double(i / 20) * 5.6, 39, 5.6);
            t.text = words(kPageChars / kItems);
            t.font.size = size;
            many.items.push_back(t);
        }
        out.append({QStringLiteral("%1 boxes of %2 characters, fonts of %3 units")
                         .arg(kItems)
                         .arg(kPageChars / kItems)
                         .arg(size),
                     many});
        Report::Page one;
        Report::TextBox t;
        t.rect = QRectF(0, 0, 793, 1122);
        t.text = words(kPageChars);
        t.wordWrap = true;
        t.font.size = size;
        one.items.push_back(t);
        out.append(
            {QStringLiteral("a box of %1 characters, a font of %2 units").arg(kPageChars).arg(size),
             one});
    }
    return out;
}

// The individual report of every pupil of the school, as the teacher runs it
// from the pupil list.
Report::Document individualReport() {
    TFrmCali00 list;
    setUpInformes6(&list);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list)) std::exit(1);
    list.Galu->selectAll();
    list.BtnInforme->click();
    return ReportPreview::takeRecorded().value(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3) {
        QCoreApplication app(argc, argv);
        return openOnce(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    }
    Timing::offscreenUnlessSet();
    QApplication app(argc, argv);
    ReportPreview::setRecording(true);
    QTemporaryDir dir;
    auto save = [&](const char* name, const Report::Document& doc) {
        const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".tvi"));
        Report::savePrepared(doc, path);
        return path;
    };
    auto shown = [] { return ReportPreview::takeRecorded().value(0); };
    constexpr int kPupils = 5000;

    // Every report of a school of 5,000 pupils.
    std::printf("%d pupils of the 6th year in groups of %d (medians of %d runs)\n", kPupils,
                BenchSchool::kGroupSize, Timing::runs(5));
    Report::Document whole;
    {
        TestEnv env;
        BenchSchool::fill(env.databasePath(), env.key(), 0, kPupils);
        QList<std::pair<const char*, QString>> files;
        whole = individualReport();
        files.append({"individual report", save("informe", whole)});
        {
            TFrmCali00 list;
            setUpInformes6(&list);
            list.show();
            if (!QTest::qWaitForWindowExposed(&list)) return 1;
            list.Cbgruposx->setCurrentIndex(1);
            list.BtnActa->click();
            files.append({"official record", save("acta", shown())});
        }
        {
            TFrmInformeCentro form;
            form.setRGcursosItemIndex(1);
            form.BtnInfocentro->click();
            files.append({"school report", save("centro", shown())});
        }
        {
            TFrmalumnos form;
            form.show();
            if (!QTest::qWaitForWindowExposed(&form)) return 1;
            form.RzButton1->click();
            files.append({"labels", save("etiquetas", shown())});
            form.BtnListado->click();
            files.append({"group list", save("listado", shown())});
        }
        for (const auto& [name, path] : files)
            describe(name, Report::loadPrepared(path), path, Timing::runs(5));
    }

    // The individual report of 50,000 pupils, made in ten parts of 5,000 (a
    // school each, the pupils numbered on): the same pages in the same order
    // as one run over the whole school, in a fraction of the time.
    const int parts = qEnvironmentVariableIsSet("BENCH_PUPILS") ? 1 : 10;
    for (int part = 1; part < parts; ++part) {
        TestEnv env;
        BenchSchool::fill(env.databasePath(), env.key(), part * kPupils, (part + 1) * kPupils);
        Report::Document more = individualReport();
        for (Report::OutlineEntry& e : more.outline) e.page += int(whole.pages.size());
        for (const Report::Page& page : more.pages) whole.pages.append(page);
        whole.outline.insert(whole.outline.end(), more.outline.begin(), more.outline.end());
    }
    std::printf("%d pupils\n", parts * kPupils);
    const Timing::Ratio largest =
        describe("individual report", whole, save("informe", whole), Timing::runs(3));
    whole = {};

    // About 1 MB of lines, from alike to as alike as the file's bounds let
    // them be.
    std::printf("what a file of about 1 MB makes the program hold\n");
    for (const int oneIn : {16, 256, 4000}) {
        // Each page after the first takes about the same.
        const double perPage = (QFileInfo(save("lines", lines(20, oneIn))).size() -
                                QFileInfo(save("lines", lines(10, oneIn))).size()) /
                               10.0;
        const Report::Document doc = lines(int(std::min(200'000.0, 1e6 / perPage)), oneIn);
        const QString name = QStringLiteral("lines, 1 in %1 apart").arg(oneIn);
        describe(qPrintable(name), doc, save("lines", doc), Timing::runs(5));
    }
    // What the preview does with the heaviest page a file may hold: each is
    // stored and read back as a file's page is, and painted.
    std::printf("the heaviest pages a file may hold, painted at 96 dpi (median of %d)\n",
                Timing::runs(3));
    const QList<std::pair<QString, Report::Page>> kinds = heaviestPages(0);
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        QList<double> times;
        for (int run = 1; run <= Timing::runs(3); ++run) {
            Report::Document doc;
            doc.pages.append(heaviestPages(quint32(run))[k].second);
            const Report::Page page = doc.page(0);
            times << Timing::seconds([&] { (void)Report::renderPage(page); });
        }
        std::printf("  %-60s %6.3f s\n", qPrintable(kinds[k].first), Timing::median(times));
    }
    std::printf("ratio (the individual report at the largest size, opened / read bare): %s\n",
                qPrintable(Timing::ratioText(largest)));
    return 0;
}
