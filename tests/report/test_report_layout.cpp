/*
 * Tests the band layout engine and its helpers. Each layout test builds a PageDesign of band
 * callbacks (report title, page header and footer, master data, child, summary) over a row source,
 * runs layout, and finds where each text landed through spots and countOnPage. Callbacks read the
 * current row through the same RowSource the design points at, so they must be called while layout
 * walks the rows. Further tests run in-memory tables and SQL statements as row sources, check
 * NamedValues lookup with a handler, and check the preview's recording seam.
 */
#include <QTest>

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Datos.h"
#include "platform/Error.h"
#include "report/BandLayout.h"
#include "report/NamedValues.h"
#include "report/Preview.h"
#include "support/TestEnv.h"

using namespace Report;
using ReportUnits::mm;

namespace {

// A4 portrait with 10 mm margins: 1122.52 units high, 1047 printable.
constexpr double kPageHeight = 297 * ReportUnits::kPerMm;
// Top margin. A page's first band starts here, so expected tops are written as kTop plus the
// heights of the bands above.
const double kTop = mm(10);

// Rows 1..n with "n" as text, the given group and "control" always "0". An n of 0 or less gives no
// rows.
ListRows numberedRows(int n, const QString& group = QStringLiteral("A")) {
    ListRows rows;
    for (int i = 1; i <= n; ++i)
        rows.append({{"n", QString::number(i)}, {"grupo", group}, {"control", "0"}});
    return rows;
}

// Where each text of a document stands: page index and top.
struct Spot {
    int page;
    double top;
    double left;
};
// Only the first place a text appears, in page order, is kept. Through the const QHash operator[],
// an absent text reads as a value-initialised Spot of page 0, top 0, left 0.
QHash<QString, Spot> spots(const Document& doc) {
    QHash<QString, Spot> out;
    for (int p = 0; p < int(doc.pages.size()); ++p) {
        const Page page = doc.page(p);
        for (const TextBox* t : page.all<TextBox>())
            if (!out.contains(t->text)) out.insert(t->text, {p, t->rect.top(), t->rect.left()});
    }
    return out;
}

int countOnPage(const Page& page, const QString& prefix) {
    int n = 0;
    // The bool from startsWith adds as 0 or 1.
    for (const QString& t : page.texts()) n += t.startsWith(prefix);
    return n;
}

}  // namespace

class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    // Title 40 on page 1 only, header 50, footer 30, rows of 200 and a summary of 100 on a
    // printable height of 1047.
    void bandsFlowOverPages() {
        ListRows rows = numberedRows(10);
        PageDesign d;
        d.reportTitle = [](Band& b) { b.text({0, 0, 500, 40}, "TITLE"); };
        d.pageHeader = [](Band& b) {
            b.height = 50;
            b.text({0, 0, 500, 20}, QStringLiteral("header %1").arg(b.pageNumber));
        };
        d.pageFooter = [](Band& b) {
            b.height = 30;
            b.text({0, 0, 500, 20}, QStringLiteral("footer %1").arg(b.pageNumber));
        };
        d.rows = &rows;
        d.masterData = [&](Band& b) {
            b.height = 200;
            b.text({0, 0, 300, 20}, "row " + rows.text("N"));  // field names in any case
        };
        d.summary = [](Band& b) {
            b.height = 100;
            b.text({0, 0, 300, 20}, "SUMMARY");
        };
        const Document doc = layout({d});

        // 1047 - 40 (title) - 50 - 30: four rows on page 1; then 967: four rows;
        // two rows and the summary on page 3.
        QCOMPARE(int(doc.pages.size()), 3);
        const auto at = spots(doc);
        QCOMPARE(at["TITLE"].page, 0);
        QCOMPARE(at["TITLE"].top, kTop);
        QCOMPARE(at["header 1"].top, kTop + 40);  // under the title on the first page
        // 40 for the title plus 50 for the header above the first row.
        QCOMPARE(at["row 1"].top, kTop + 90);
        QCOMPARE(at["row 4"].page, 0);
        // Page 1 has 927 left for rows, and a fifth row would end at 1000.
        QCOMPARE(at["row 5"].page, 1);  // would end below the footer's top
        QCOMPARE(at["row 5"].top, kTop + 50);
        QCOMPARE(at["row 9"].page, 2);
        // Row 10 is the second row on page 3, under the header and row 9.
        QCOMPARE(at["row 10"].top, kTop + 50 + 200);
        QCOMPARE(at["SUMMARY"].page, 2);
        // 50 for the header plus 400 for rows 9 and 10.
        QCOMPARE(at["SUMMARY"].top, kTop + 50 + 400);
        for (int p = 0; p < 3; ++p) {
            const QString h = QStringLiteral("header %1").arg(p + 1);
            const QString f = QStringLiteral("footer %1").arg(p + 1);
            QCOMPARE(at[h].page, p);
            QCOMPARE(at[f].page, p);
            // Footers sit at the page's bottom margin minus their own height, however much content
            // the page has.
            QCOMPARE(at[f].top, kPageHeight - mm(10) - 30);
            QCOMPARE(countOnPage(doc.page(p), "TITLE"), p == 0 ? 1 : 0);
        }
        // The left margin applies to every band.
        QCOMPARE(at["row 3"].left, mm(10));
    }

    // Five rows end at 1000, leaving 47. The summary of 60 cannot fit, so it opens page 2 at the
    // top margin, since there is no page header.
    void summaryThatDoesNotFitGoesToANewPage() {
        ListRows rows = numberedRows(5);
        PageDesign d;
        d.rows = &rows;
        d.masterData = [](Band& b) { b.height = 200; };  // 1000 of 1047
        d.summary = [](Band& b) {
            b.height = 60;
            b.text({0, 0, 100, 20}, "SUMMARY");
        };
        const Document doc = layout({d});
        QCOMPARE(int(doc.pages.size()), 2);
        QCOMPARE(spots(doc)["SUMMARY"].page, 1);
        QCOMPARE(spots(doc)["SUMMARY"].top, kTop);
    }

    // With 4 mm margins, 289 mm is printable. Eight 36 mm rows take 288 mm and a ninth does not
    // fit, so two columns give 16 labels a page. Labels fill across the columns before going down:
    // label 2 is beside label 1 and label 3 starts the next row.
    void labelsInTwoColumns() {
        ListRows rows = numberedRows(20);
        PageDesign d;
        d.margins = QMarginsF(0, mm(4), 0, mm(4));
        d.rows = &rows;
        d.columns = 2;
        d.columnWidth = mm(105);
        d.masterData = [&](Band& b) {
            b.height = mm(36);
            b.text({0, 0, mm(105), mm(36)}, "label " + rows.text("n"));
        };
        const Document doc = layout({d});
        QCOMPARE(int(doc.pages.size()), 2);
        QCOMPARE(countOnPage(doc.page(0), "label"), 16);  // eight rows of two
        QCOMPARE(countOnPage(doc.page(1), "label"), 4);
        const auto at = spots(doc);
        QCOMPARE(at["label 1"].left, 0.0);
        QCOMPARE(at["label 2"].left, mm(105));
        QCOMPARE(at["label 2"].top, mm(4));
        QCOMPARE(at["label 3"].left, 0.0);
        QCOMPARE(at["label 3"].top, mm(4) + mm(36));
        QCOMPARE(at["label 16"].top, mm(4) + 7 * mm(36));
        QCOMPARE(at["label 17"].top, mm(4));
    }

    // The page header is built with the row that begins the page current, so page 2 reads "GRUPO
    // B".
    void startNewPageAndHeaderOfTheRowThatBeginsThePage() {
        // Group A of 3 rows and B of 2: a row flagged by the row before it
        // begins a new page; the header shows the group of that page.
        ListRows rows;
        for (auto [g, n] : {std::pair{"A", 3}, std::pair{"B", 2}})
            for (int i = 1; i <= n; ++i)
                rows.append(
                    {{"grupo", g}, {"n", QString::number(i)}, {"control", i == n ? "1" : "0"}});
        bool breakNext = true;  // the first row never breaks
        PageDesign d;
        d.rows = &rows;
        d.pageHeader = [&](Band& b) { b.text({0, 0, 100, 20}, "GRUPO " + rows.text("grupo")); };
        d.masterData = [&](Band& b) {
            b.height = 20;
            // startNewPage takes the flag left by the previous row before the flag is updated.
            // Swapping these two lines would put the last row of a group on a new page instead of
            // the first row of the next group.
            b.startNewPage = breakNext;
            breakNext = rows.text("control") == "1";
            b.text({0, 0, 100, 20}, rows.text("grupo") + rows.text("n"));
        };
        const Document doc = layout({d});
        QCOMPARE(int(doc.pages.size()), 2);
        QCOMPARE(doc.page(0).texts(), QStringList({"GRUPO A", "A1", "A2", "A3"}));
        QCOMPARE(doc.page(1).texts(), QStringList({"GRUPO B", "B1", "B2"}));
    }

    // Master 600 plus child 300 is 900 of 1047, so the next pupil's 600 does not fit and each
    // pupil and their child band share one page.
    void childFollowsEachRow() {
        ListRows rows = numberedRows(3);
        PageDesign d;
        d.rows = &rows;
        d.masterData = [&](Band& b) {
            b.height = 600;
            b.text({0, 0, 100, 20}, "pupil " + rows.text("n"));
        };
        d.child = [&](Band& b) {
            b.height = 300;
            b.text({0, 0, 100, 20}, "sign " + rows.text("n"));
        };
        const Document doc = layout({d});
        QCOMPARE(int(doc.pages.size()), 3);  // one pupil per page
        for (int p = 0; p < 3; ++p)
            QCOMPARE(doc.page(p).texts(), QStringList({QStringLiteral("pupil %1").arg(p + 1),
                                                       QStringLiteral("sign %1").arg(p + 1)}));
        // The child band sits directly under its own row.
        QCOMPARE(spots(doc)["sign 2"].top, kTop + 600);
    }

    // Each design starts a new page laid out on its own paper and orientation. The second argument
    // of layout becomes the document title.
    void designsBeginNewPagesWithTheirOwnPaper() {
        PageDesign first;
        first.reportTitle = [](Band& b) { b.text({0, 0, 100, 20}, "one"); };
        PageDesign second;
        second.orientation = QPageLayout::Landscape;
        second.reportTitle = [](Band& b) { b.text({0, 0, 100, 20}, "two"); };
        const Document doc = layout({first, second}, "Informe");
        QCOMPARE(doc.title, QStringLiteral("Informe"));
        QCOMPARE(int(doc.pages.size()), 2);
        QCOMPARE(doc.page(1).orientation, QPageLayout::Landscape);
        QVERIFY(doc.page(1).size().width() > doc.page(1).size().height());
        QCOMPARE(doc.page(1).layout().orientation(), QPageLayout::Landscape);
    }

    // A 5000-high band can never fit the printable height of 1047. The test expects layout to stop
    // at two pages.
    void bandTallerThanAPageEndsTheLayout() {
        ListRows rows = numberedRows(2);
        PageDesign d;
        d.rows = &rows;
        d.masterData = [](Band& b) { b.height = 5000; };
        QCOMPARE(int(layout({d}).pages.size()), 2);
    }

    void invisibleBandTakesNoSpace() {
        ListRows rows = numberedRows(3);
        PageDesign d;
        d.rows = &rows;
        d.masterData = [&](Band& b) {
            b.height = 100;
            // Row 2 is hidden, so row 3 is placed at kTop + 100, directly under row 1, with no
            // gap.
            b.visible = rows.text("n") != "2";
            b.text({0, 0, 100, 20}, "row " + rows.text("n"));
        };
        const Document doc = layout({d});
        QCOMPARE(doc.page(0).texts(), QStringList({"row 1", "row 3"}));
        QCOMPARE(spots(doc)["row 3"].top, kTop + 100);
    }

    void masterDataOverADataset() {
        // Field names are looked up in any case: "ALUMNO" and "cl" find "alumno" and "CL".
        MemTable t({{"alumno", FieldDef::Text, 50}, {"CL", FieldDef::Text, 5}});
        for (auto [name, mark] : {std::pair{"Ana", "6,3"}, std::pair{"Luis", "---"}}) {
            t.insert();
            t.setValue("alumno", name);
            t.setValue("CL", mark);
            t.post();
        }
        DatasetRows rows(t);
        PageDesign d;
        d.rows = &rows;
        d.masterData = [&](Band& b) {
            auto& first = b.text({0, 0, 100, 20}, rows.text("ALUMNO"));
            b.text({100, 0, 50, 20}, rows.text("cl"));
            first.frame = Frame::all();  // still the first box after adding another
        };
        const Document doc = layout({d});
        QCOMPARE(doc.page(0).texts(), QStringList({"Ana", "6,3", "Luis", "---"}));
        // The frame set through the reference kept from the first b.text call shows on the first
        // box.
        QCOMPARE(doc.page(0).all<TextBox>()[0]->frame.sides, unsigned(AllSides));
    }

    // Rows read from the engine one at a time lay out as the same rows of a
    // query read whole: texts, numbers (with the comma), Nulls, names in any
    // case; at the end the last row's values stay; and once read to the end
    // the statement lets the file go, so that another program can write.
    void masterDataOverAStatement() {
        // TestEnv prepares the database that DMdatos->BDID and env.databasePath() refer to.
        TestEnv env;
        Database* db = DMdatos->BDID;
        db->exec(
            "INSERT INTO temporal (Orden, norden, alumno, cie) VALUES "
            "(2, 7, 'Íñigo Peña', 'C2'), (1, NULL, '', NULL), (3, 0, 'Zoe', 'C3')");
        // Ordered by Orden, rows come out as 1, 2, 3. media is Orden / 2.0, so it reads 0,5, 1 and
        // 1,5, written with a decimal comma.
        const QString sql = "SELECT *, Orden / 2.0 AS media FROM temporal ORDER BY Orden, rowid";
        const auto texts = [](RowSource& rows) {
            PageDesign d;
            d.rows = &rows;
            d.masterData = [&](Band& b) {
                for (const char* field : {"ALUMNO", "norden", "Cie", "media", "control"})
                    b.text({0, 0, 100, 20}, rows.text(field));
            };
            QStringList out = layout({d}).page(0).texts();
            out << rows.text("alumno");  // at the end
            return out;
        };
        Query q(db);
        q.setSql(sql);
        q.open();
        DatasetRows whole(q);
        StatementRows rows(*db, sql);
        // Five texts per row: alumno, norden, cie, media, control. NULL reads as an empty text,
        // while 0 stays "0". The last entry is alumno read after the layout, still the last row's
        // "Zoe".
        const QStringList expected{"",  "", "",    "0,5", "",   "Íñigo Peña", "7", "C2",
                                   "1", "", "Zoe", "0",   "C3", "1,5",        "",  "Zoe"};
        QCOMPARE(texts(whole), expected);
        QCOMPARE(texts(rows), expected);
        // Asking for a field the row does not have throws Error.
        QVERIFY_THROWS_EXCEPTION(Error, rows.text("nadie"));

        Database other;
        other.setPath(env.databasePath());
        other.setKey(env.key());
        // With a short busy timeout, a write blocked by the other connection fails quickly with
        // Error, which otherWrites turns into false.
        other.setBusyTimeout(20);
        other.connect();
        const auto otherWrites = [&other] {
            try {
                other.exec("INSERT INTO temporal (Orden) VALUES (9)");
                return true;
            } catch (const Error&) {
                return false;
            }
        };
        rows.first();
        QCOMPARE(rows.text("Orden"), "1");
        // After first(), the statement is open on the file, so the other connection cannot write.
        QVERIFY(!otherWrites());  // the rows being read hold the file
        while (!rows.eof()) rows.next();
        QVERIFY(otherWrites());
        rows.first();
        QCOMPARE(rows.text("alumno"), "");
        QCOMPARE(rows.text("Orden"), "1");
    }

    // Each row gives a name to ask for and the text expected. Lookups ignore case, values set
    // directly are kept, and unknown names give an empty text.
    void namedValues_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("value");
        QTest::newRow("as the form spells it") << "centro"
                                               << "CEIP Sotoclaro";
        QTest::newRow("upper case") << "CENTRO"
                                    << "CEIP Sotoclaro";
        QTest::newRow("mixed case") << "Localidad"
                                    << "Sotoclaro";
        QTest::newRow("template variable kept") << "mysexoTT"
                                                << "DEL ALUMNO";
        QTest::newRow("template variable any case") << "MYSEXOtt"
                                                    << "DEL ALUMNO";
        QTest::newRow("unknown stays empty") << "nada"
                                             << "";
    }
    void namedValues() {
        QFETCH(QString, asked);
        QFETCH(QString, value);
        const QString school = "CEIP Sotoclaro", place = "Sotoclaro";
        NamedValues v;
        v.set("mysexoTT", "DEL ALUMNO");
        // answering maps names, in any case, to the strings behind the given pointers.
        v.setHandler(NamedValues::answering({{"centro", &school}, {"LOCALIDAD", &place}}));
        QCOMPARE(v.text(asked), value);
    }

    void handlerMayLeaveOrReplaceAValue() {
        NamedValues v;
        v.set("fecha", "old");
        QString date = "En  Sotoclaro,  a 1  de  mayo  de  2016";
        // The handler gets each name asked for and may change the value. Here it replaces "fecha"
        // in any case and leaves every other name untouched.
        v.setHandler([&](const QString& name, QVariant& value) {
            if (NamedValues::is(name, "FECHA")) value = date;
        });
        QCOMPARE(v.text("Fecha"), date);
        date = "new";  // asked again at each print
        // expand replaces each bracketed name with its text. An unknown name becomes empty, and a
        // bracket left open stays as written.
        QCOMPARE(v.expand("[fecha] / [nada] / [centro"), QStringLiteral("new /  / [centro"));
        v.setHandler({});
        // With no handler, the value stored by set comes back.
        QCOMPARE(v.text("fecha"), QStringLiteral("old"));
    }

    void previewSeamRecords() {
        // While recording, show passes the document to the callback and keeps it. takeRecorded
        // hands back what was kept and empties the list.
        ReportPreview::setRecording(true, [](const Document& d) {
            QCOMPARE(d.title, QStringLiteral("uno"));  // seen while "open"
        });
        Document doc;
        doc.title = "uno";
        doc.pages.append(Page());
        doc.pages.append(Page());
        ReportPreview::show(std::move(doc));
        const auto shown = ReportPreview::takeRecorded();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(int(shown[0].pages.size()), 2);
        QVERIFY(ReportPreview::takeRecorded().isEmpty());
        // Recording is switched off again so the static preview state does not carry over.
        ReportPreview::setRecording(false);
    }
};

QTEST_GUILESS_MAIN(TestReportLayout)
#include "test_report_layout.moc"
