// The prepared pages of a document, held encoded: every page comes back as
// it was stored, what pages share is stored once, and a report of thousands
// of pages takes a few hundred bytes a page.

#include <QImage>
#include <QTest>

#include "report/BandLayout.h"
#include "report/Boxes.h"
#include "report/PageModel.h"
#include "support/ReportFiles.h"

using namespace Report;

namespace {

QByteArray pngOf(QColor color) {
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(color);
    return ReportFiles::imageBytes(img);
}

// A page with every kind of item and the values that are easy to lose: texts
// beyond Latin-1 and beyond 16 bits, an empty and a missing text, colours
// with and without alpha, every frame side and line style, a custom paper.
Page everything(const QByteArray& shield, int n) {
    Page page;
    TextBox title;
    title.name = QStringLiteral("Titulo");
    title.rect = QRectF(10.25, 20.5, 300, 24.125);
    title.text = QStringLiteral("INFORME nº %1: Íñigo Peña, ∑ 𝄞\nsegunda línea").arg(n);
    title.font = Font::pt(12, true, QStringLiteral("Times New Roman")).setItalic().setUnderline();
    title.font.color = QColor(10, 20, 30);
    title.align = Qt::AlignJustify | Qt::AlignBottom;
    title.wordWrap = true;
    title.frame = Frame{Left | Bottom, LineStyle::DashDot, 0.1, QColor(1, 2, 3, 40)};
    title.fill = QColor(240, 240, 240, 128);
    title.gapX = 3.5;
    title.gapY = 0;
    page.items.push_back(title);
    TextBox empty = title;
    empty.name = QString();
    empty.text = QString();
    empty.fill = QColor();
    page.items.push_back(empty);
    TextBox blank = empty;
    blank.text = QStringLiteral("");
    page.items.push_back(blank);
    Picture pic;
    pic.name = QStringLiteral("Picture1");
    pic.rect = QRectF(0, 0, 170, 76);
    pic.data = shield;
    pic.stretch = false;
    pic.keepAspect = false;
    pic.center = true;
    pic.frame = Frame::all(2, LineStyle::Double, Qt::red);
    page.items.push_back(pic);
    page.items.push_back(
        Line{QStringLiteral("raya"), {0, -5}, {1e5, 7.75}, Qt::gray, 0.5, LineStyle::Dot});
    page.items.push_back(Rect{QString(), {1, 2, 3, 4}, QColor(0, 128, 0), Frame::all(0.1)});
    page.paper = n % 2 ? QPageSize(QPageSize::A4)
                       : QPageSize(QSizeF(100, 150), QPageSize::Millimeter, QString(),
                                   QPageSize::ExactMatch);
    page.orientation = n % 3 ? QPageLayout::Portrait : QPageLayout::Landscape;
    return page;
}

// Rows made as the layout asks for them: a label per row, numbered.
class CountedRows : public RowSource {
public:
    explicit CountedRows(int count) : m_count(count) {}
    void first() override { m_at = 0; }
    void next() override { ++m_at; }
    bool eof() const override { return m_at >= m_count; }
    QString text(const QString&) const override { return QString::number(m_at + 1); }

private:
    int m_count;
    int m_at = 0;
};

}  // namespace

class TestReportPages : public QObject {
    Q_OBJECT
private slots:
    // Each page comes back as it went in, whatever it holds; one replaced
    // is replaced alone; a copy is a document of its own.
    void pagesComeBackAsStored() {
        const QByteArray shield = pngOf(Qt::red);
        QList<Page> pages;
        PageStore store;
        for (int n = 0; n < 6; ++n) {
            pages << everything(n == 4 ? pngOf(Qt::blue) : shield, n);
            store.append(pages.back());
        }
        store.append(Page());
        pages << Page();
        QCOMPARE(store.size(), size_t(pages.size()));
        int i = 0;
        for (const Page& page : store) {
            QVERIFY2(page == pages[i], qPrintable(QString::number(i)));
            QCOMPARE(store.sheet(size_t(i)).layout(), pages[i].layout());
            QVERIFY(store.sheet(size_t(i)).items.empty());
            ++i;
        }

        const PageStore before = store;
        Page changed = pages[2];
        std::get<TextBox>(changed.items[0]).text = QStringLiteral("corregido");
        store.replace(2, changed);
        QVERIFY(store.page(2) == changed);
        for (size_t p : {size_t(0), size_t(1), size_t(3), size_t(6)})
            QVERIFY(store.page(p) == pages[qsizetype(p)]);
        QVERIFY(before.page(2) == pages[2]);
        QVERIFY(!(store == before));
        store.replace(2, pages[2]);
        QVERIFY(store == before);
    }

    // The shield heads every page and is held once, as are the parts of the
    // items that pages repeat.
    void sharedPartsAreHeldOnce() {
        const QByteArray shield = pngOf(Qt::red);
        PageStore store;
        for (int n = 0; n < 50; ++n) {
            Page page = everything(QByteArray(shield.constData(), shield.size()), 1);
            std::get<TextBox>(page.items[0]).text = QString::number(n);
            store.append(page);
        }
        const PageStore::Parts parts = store.parts();
        QCOMPARE(parts.pictures.size(), 1);
        QCOMPARE(parts.pictures[0], shield);
        // One for each item of a page, but the two empty texts, alike but
        // for their texts.
        QCOMPARE(parts.styles.size(), 5);
        QCOMPARE(parts.pages.size(), 50);
    }

    // Labels of 4,000 pupils, four each: 1,000 pages of 16 labels of 200
    // characters, 3 MB of texts. Held encoded, a page takes a few hundred
    // bytes.
    void aLongReportTakesLittle() {
        CountedRows rows(16'000);
        PageDesign d;
        d.margins = QMarginsF(0, ReportUnits::mm(4), 0, ReportUnits::mm(4));
        d.rows = &rows;
        d.columns = 2;
        d.columnWidth = ReportUnits::mm(105);
        d.masterData = [&rows](Band& b) {
            b.height = ReportUnits::mm(36);
            const QString n = rows.text({});
            framed(b.text({0, 0, ReportUnits::mm(105), ReportUnits::mm(36)},
                          QString(60, ' ') + "Etiqueta nº: " + n + " de 4 \n    Centro: 42000123" +
                              QString(31, ' ') + "\n    C.I.E.: C" + n + "  Nº int:" + n +
                              "  \n    Curso:  6º Primaria   Grupo: A   Número: " + n + " ",
                          Font::pt(12, true), kLeftMiddle))
                .name = "etiqueta";
        };
        const Document doc = layout({d});
        QCOMPARE(doc.pages.size(), size_t(1000));
        QCOMPARE(doc.page(999).texts().size(), 16);
        QVERIFY(doc.page(999).texts().last().contains("Nº int:16000 "));
        QVERIFY2(doc.pages.heldBytes() < 1000 * 500,
                 qPrintable(QStringLiteral("%1 bytes").arg(doc.pages.heldBytes())));
    }

    // Parts read from a file are checked page by page: a page that cannot
    // be made whole, or that would be made of parts the file does not hold,
    // refuses the whole store.
    void partsThatDoNotMakePagesAreRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sound") << "sound";
        QTest::newRow("a page cut short") << "cut page";
        QTest::newRow("a page of another store") << "other page";
        QTest::newRow("no styles") << "no styles";
        QTest::newRow("no pictures") << "no pictures";
        QTest::newRow("a style of nonsense") << "nonsense style";
        QTest::newRow("no model page") << "no model";
        QTest::newRow("more to make whole than allowed") << "too much";
    }
    void partsThatDoNotMakePagesAreRefused() {
        QFETCH(QString, kind);
        PageStore store;
        for (int n = 0; n < 3; ++n) store.append(everything(pngOf(Qt::red), n));
        PageStore::Parts parts = store.parts();
        qint64 most = 1 << 20;
        if (kind == "cut page") {
            parts.pages[1].chop(3);
        } else if (kind == "other page") {
            PageStore other;
            Page page;
            page.items.push_back(Line{});
            other.append(page);
            parts.pages[2] = other.parts().pages[0];
        } else if (kind == "no styles") {
            parts.styles.clear();
        } else if (kind == "no pictures") {
            parts.pictures.clear();
        } else if (kind == "nonsense style") {
            parts.styles[0] = QByteArray("\x07nonsense");
        } else if (kind == "no model") {
            parts.model.clear();
        } else if (kind == "too much") {
            most = 100;
        }
        const std::optional<PageStore> read = PageStore::fromParts(parts, most);
        QCOMPARE(read.has_value(), kind == "sound");
        if (read) QVERIFY(*read == store);
    }
};

QTEST_MAIN(TestReportPages)
#include "test_report_pages.moc"
