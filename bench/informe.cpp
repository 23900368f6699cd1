// The individual report as the teacher runs it: 200 pupils ticked in the
// pupil list, the report button (the work table filled and read back, the
// pages laid out) and the pages written to PDF, against a bare QPdfWriter
// loop drawing the same texts, rectangles, lines and shield on as many
// pages. The two run in turn.
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "School.h"
#include "Timing.h"
#include "data/Datos.h"
#include "grading/Cali00.h"
#include "grading/Cali00Setup.h"
#include "report/PagePainter.h"
#include "report/Preview.h"
#include "support/TestEnv.h"

namespace {

constexpr int kPupils = 200;
const int kRuns = Timing::runs(7);

// The same drawing with no page model: one font, pen or brush change and one
// call per item.
void bareLoop(const Report::Document& doc, const QString& path) {
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&writer);
    const double s = 600 / 96.0;
    p.scale(s, s);
    for (size_t n = 0; n < doc.pages.size(); ++n) {
        if (n > 0) writer.newPage();
        for (const Report::Item& item : doc.page(n).items) {
            if (auto t = std::get_if<Report::TextBox>(&item)) {
                if (t->fill.isValid()) p.fillRect(t->rect, t->fill);
                QFont f(t->font.family);
                f.setPointSizeF(t->font.size * 72.0 / 600);
                f.setBold(t->font.bold);
                p.setFont(f);
                p.setPen(Qt::black);
                p.drawText(t->rect, int(t->align) | Qt::TextWordWrap, t->text);
                if (t->frame.sides) {
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(t->rect);
                }
            } else if (auto r = std::get_if<Report::Rect>(&item)) {
                p.setPen(QPen(r->frame.color, r->frame.width));
                p.setBrush(r->fill);
                p.drawRect(r->rect);
            } else if (auto l = std::get_if<Report::Line>(&item)) {
                p.setPen(QPen(l->color, l->width));
                p.drawLine(l->from, l->to);
            } else if (auto pic = std::get_if<Report::Picture>(&item)) {
                p.drawImage(pic->rect, pic->image());
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Timing::offscreenUnlessSet();
    QApplication app(argc, argv);
    TestEnv env;
    BenchSchool::fill(env.databasePath(), env.key(), 0, kPupils);
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("informe.pdf"));
    const QString bare = dir.filePath(QStringLiteral("bare.pdf"));

    TFrmCali00 list;
    setUpInformes6(&list);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list)) return 1;
    ReportPreview::setRecording(true);

    Report::Document doc;
    QList<double> run, pdf, total, peer;
    for (int i = 0; i <= kRuns; ++i) {
        // Every pupil of the list ticked, as the teacher does before the run.
        list.Galu->selectAll();
        double tRun = 0, tPdf = 0;
        const double tOurs = Timing::seconds([&] {
            tRun = Timing::seconds([&] { list.BtnInforme->click(); });
            const QList<Report::Document> docs = ReportPreview::takeRecorded();
            if (docs.size() != 1 || docs.first().pages.size() != size_t(kPupils)) {
                std::fprintf(stderr, "the report did not show %d pages\n", kPupils);
                std::exit(1);
            }
            doc = docs.first();
            tPdf = Timing::seconds([&] { Report::exportPdf(doc, ours); });
        });
        const double tBare = Timing::seconds([&] { bareLoop(doc, bare); });
        if (i == 0) continue;  // warms the caches
        run.append(tRun);
        pdf.append(tPdf);
        total.append(tOurs);
        peer.append(tBare);
    }

    size_t items = 0;
    for (const auto& p : doc.pages) items += p.items.size();
    std::printf(
        "individual report of %d pupils through the pupil list: %zu pages, %zu items "
        "(medians of %d runs in turn)\n",
        kPupils, doc.pages.size(), items, kRuns);
    std::printf("  report button (work table, layout) %.3f s\n", Timing::median(run));
    std::printf("  written to PDF                     %.3f s\n", Timing::median(pdf));
    std::printf("  together                           %.3f s\n", Timing::median(total));
    std::printf("  bare QPdfWriter loop               %.3f s\n", Timing::median(peer));
    std::printf("ratio: %s\n", qPrintable(Timing::ratioText(Timing::ratio(total, peer))));
    return 0;
}
