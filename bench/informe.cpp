// The individual report: 200 pupils laid out and written to PDF, against a
// bare QPdfWriter loop drawing the same texts, rectangles, lines and shield
// on as many pages, measured in the same run.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "Timing.h"
#include "data/Datos.h"
#include "grading/Informe6.h"
#include "report/PagePainter.h"
#include "report/ReportData.h"
#include "support/TestEnv.h"

namespace {

constexpr int kPupils = 200;
constexpr int kRuns = 3;

double best(const std::function<void()>& body) { return Timing::best(kRuns, body); }

Report::ListRows pupils() {
    const char* marks[] = {"---", "0", "3,5", "5", "6,2", "7,8", "9,1", "10"};
    Report::ListRows rows;
    for (int i = 0; i < kPupils; ++i) {
        auto m = [&](int k) { return QString::fromLatin1(marks[(i + k) % 8]); };
        rows.append({{"alumno", QStringLiteral("Nombre%1 Apellido%1 Segundo%1").arg(i)},
                     {"cie", QStringLiteral("CIE%1").arg(100000 + i)},
                     {"sexo", i % 3 == 0 ? "H" : (i % 3 == 1 ? "M" : "")},
                     {"CL", m(0)},
                     {"CLC", m(1)},
                     {"CLE", m(2)},
                     {"CM", m(3)},
                     {"CCT", m(4)},
                     {"CALI", m(5)},
                     {"observa", i % 2 ? QStringLiteral("Progresa adecuadamente en la lectura "
                                                        "comprensiva y en el cálculo.")
                                       : QString()}});
    }
    return rows;
}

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
        for (const Report::Item& item : doc.pages[n].items) {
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
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    TestEnv env;
    DMdatos->Tescudo->open();
    const QByteArray blason = DMdatos->Tescudo->value(QStringLiteral("blason")).toByteArray();
    DMdatos->Tescudo->close();
    ReportValues values{QStringLiteral("C.E.I.P. Los Almendros"), QStringLiteral("Sotoclaro"),
                        QStringLiteral("Valdemora"), QStringLiteral("45000123"),
                        ReportData::dateSentence(QStringLiteral("Sotoclaro"), QDate(2016, 5, 1))};
    auto handler = [&](const QString& name, QVariant& value) {
        Informe6::Frxinfor6GetValue(values, name, value);
    };
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("informe.pdf"));
    const QString bare = dir.filePath(QStringLiteral("bare.pdf"));

    Report::Document doc;
    const double tOurs = best([&] {
        Report::ListRows rows = pupils();
        doc = Informe6::Frxinfor6(rows, blason, handler);
        Report::exportPdf(doc, ours);
    });
    const double tBare = best([&] { bareLoop(doc, bare); });

    size_t items = 0;
    for (const auto& p : doc.pages) items += p.items.size();
    std::printf("individual report: %zu pages, %zu items\n", doc.pages.size(), items);
    std::printf("  laid out + PDF : %.3f s\n", tOurs);
    std::printf("  bare QPdfWriter: %.3f s\n", tBare);
    std::printf("  ratio          : %.2f\n", tOurs / tBare);
    return 0;
}
