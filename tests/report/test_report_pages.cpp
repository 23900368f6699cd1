// The prepared pages of a document, held encoded: every page comes back as
// it was stored, what pages share is stored once, and a report of thousands
// of pages takes a few hundred bytes a page.

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "platform/Error.h"
#include "report/BandLayout.h"
#include "report/Boxes.h"
#include "report/PageModel.h"
#include "report/PreparedReport.h"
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

// Items alike but for one flag, or one bit of a flag set, each: a style
// read from the wrong bit makes one of them another.
Page oneFlagEach(const QByteArray& picture) {
    Page page;
    for (int bits = 0; bits < 8; ++bits) {
        TextBox t;
        t.rect = QRectF(10, 20 * bits, 200, 18);
        t.text = QStringLiteral("Texto %1").arg(bits);
        t.font.bold = bits & 1;
        t.font.italic = bits & 2;
        t.font.underline = bits & 4;
        page.items.push_back(t);
        t.wordWrap = true;
        page.items.push_back(t);
        Picture p;
        p.rect = QRectF(300, 20 * bits, 30, 18);
        p.data = picture;
        p.stretch = bits & 1;
        p.keepAspect = bits & 2;
        p.center = bits & 4;
        page.items.push_back(p);
    }
    for (unsigned sides : {unsigned(Left), unsigned(Top), unsigned(Right), unsigned(Bottom)}) {
        Rect r;
        r.rect = QRectF(400, 10 * sides, 20, 8);
        r.frame.sides = sides;
        page.items.push_back(r);
    }
    return page;
}

// A page of one text box of `chars` characters.
Page pageOfText(qsizetype chars) {
    Page page;
    TextBox t;
    t.rect = QRectF(0, 0, 600, 900);
    t.wordWrap = true;
    t.text = QString(chars, QLatin1Char('x'));
    page.items.push_back(t);
    return page;
}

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

    // Every flag of an item's style comes back as it was, in memory and
    // through the program's file.
    void eachFlagComesBackAsStored() {
        const Page page = oneFlagEach(pngOf(Qt::red));
        PageStore store;
        store.append(page);
        QVERIFY(store.page(0) == page);
        Document doc;
        doc.pages.append(page);
        QTemporaryDir dir;
        const QString path = dir.filePath("flags.tvi");
        savePrepared(doc, path);
        QVERIFY(loadPrepared(path).page(0) == page);
    }

    // A page is stored only when it reads back whole: one beyond what a page
    // may hold is refused, and the pages held stay as they were; one at the
    // limits is stored and read back whole, from the program's file too.
    void pagesBeyondTheLimitsAreRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stored");
        QTest::newRow("a text at the limit") << "text at limit" << true;
        QTest::newRow("a text beyond it") << "long text" << false;
        QTest::newRow("texts that fill a page") << "page at limit" << true;
        QTest::newRow("texts beyond what a page holds") << "page beyond" << false;
        QTest::newRow("items at the limit") << "items at limit" << true;
        QTest::newRow("an item too many") << "items beyond" << false;
        QTest::newRow("a name beyond its limit") << "long name" << false;
        QTest::newRow("a font at no number") << "nan font" << false;
        QTest::newRow("a box at no number") << "nan box" << false;
        QTest::newRow("a paper beyond its limit") << "wide paper" << false;
    }
    void pagesBeyondTheLimitsAreRefused() {
        QFETCH(QString, kind);
        QFETCH(bool, stored);
        using namespace PageLimits;
        Page page = pageOfText(10);
        TextBox& first = std::get<TextBox>(page.items[0]);
        if (kind == "text at limit") {
            first.text = QString(kTextChars, QLatin1Char('x'));
        } else if (kind == "long text") {
            first.text = QString(kTextChars + 1, QLatin1Char('x'));
        } else if (kind == "page at limit" || kind == "page beyond") {
            first.text = QString(kPageChars / 4, QLatin1Char('x'));
            for (int i = 0; i < 3; ++i) page.items.push_back(page.items[0]);
            if (kind == "page beyond") std::get<TextBox>(page.items[3]).text += QLatin1Char('x');
        } else if (kind == "items at limit" || kind == "items beyond") {
            page.items.resize(kind == "items at limit" ? kItems : kItems + 1, Line{});
        } else if (kind == "long name") {
            first.name = QString(kNameChars + 1, QLatin1Char('n'));
        } else if (kind == "nan font") {
            first.font.size = std::nan("");
        } else if (kind == "nan box") {
            first.rect.setTop(std::nan(""));
        } else if (kind == "wide paper") {
            page.paper = QPageSize(QSizeF(kPaperSide + 1, 100), QPageSize::Millimeter);
        }
        PageStore store;
        const Page before = pageOfText(20);
        store.append(before);
        bool refused = false;
        try {
            store.append(page);
        } catch (const Error&) {
            refused = true;
        }
        try {
            store.replace(0, page);
        } catch (const Error&) {
            QVERIFY(refused);
        }
        QCOMPARE(refused, !stored);
        QCOMPARE(store.size(), size_t(stored ? 2 : 1));
        QVERIFY(store.page(0) == (stored ? page : before));
        if (!stored) return;
        QVERIFY(store.page(1) == page);
        Document doc;
        doc.pages = store;
        QTemporaryDir dir;
        const QString path = dir.filePath("limits.tvi");
        savePrepared(doc, path);
        QVERIFY(loadPrepared(path).pages == store);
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
        QTest::newRow("a page of no bytes") << "empty page";
        QTest::newRow("a page of nothing but its packing") << "bare page";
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
        // Where a page of no bytes stands: at the end of a block of memory,
        // for a read past it to be seen.
        const auto block = std::make_unique<char[]>(8);
        if (kind == "cut page") {
            parts.pages[1].chop(3);
        } else if (kind == "empty page") {
            parts.pages[1] = QByteArray::fromRawData(block.get() + 8, 0);
        } else if (kind == "bare page") {
            parts.pages[1] = QByteArray(1, '\0');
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
