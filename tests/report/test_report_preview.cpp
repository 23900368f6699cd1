// The preview window's tools, through the real widget: prepared-report
// files, find, outline, thumbnails, edit, export and quick export.

#include <zlib.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDate>
#include <QDialogButtonBox>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtEndian>
#include <cmath>

#include "platform/Error.h"
#include "platform/Guard.h"
#include "report/BandLayout.h"
#include "report/Bytes.h"
#include "report/PagePainter.h"
#include "report/PreparedReport.h"
#include "report/Preview.h"
#include "support/PageText.h"
#include "support/Peers.h"
#include "support/ReportFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFiles.h"
#include "support/Waits.h"

using namespace Report;
using PageText::itemIndex;
using ReportFiles::imageBytes;
using ReportFiles::runTool;
using TestFiles::readFile;
using TestFiles::writeFile;

namespace {

// A 40 x 20 image of one colour as PNG bytes: small, and its colour is easy to find again in a
// rendered page.
QByteArray pngOf(QColor color) {
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(color);
    return imageBytes(img);
}

// A picture that does not compress: the size of a real shield's file.
QByteArray noisyPng() {
    QImage img(200, 100, QImage::Format_RGB32);
    QRandomGenerator random(17);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, random.generate() | 0xff000000);
    return imageBytes(img);
}

// Three pupils' pages under a shield, then a landscape page; every kind of
// item, an outline entry per pupil and one for the summary.
Document sample(const QByteArray& shield = pngOf(Qt::red)) {
    // Three pupils: Íñigo's observation carries a line break and Lucía's is empty, so her memo
    // holds only its heading.
    ListRows rows({{{"alumno", "Ana Núñez"}, {"observa", "Lee con soltura."}},
                   {{"alumno", "Íñigo Peña"}, {"observa", "Debe repasar\nlas fracciones."}},
                   {{"alumno", "Lucía de la Fuente"}, {"observa", ""}}});
    PageDesign d;
    // The header band puts the shield picture, named Picture1, above each pupil's page.
    d.pageHeader = [&](Band& b) {
        b.picture({0, 0, 170, 76}, shield).name = "Picture1";
        b.height = 84;
    };
    d.rows = &rows;
    d.masterData = [&](Band& b) {
        // The pupil's name as the outline entry gives one entry per pupil, in row order.
        b.outline = rows.text("alumno");
        b.height = 900;
        auto& t = b.text({0, 0, 700, 24}, "INFORME  DE LA EVALUACIÓN", Font::px(16, true),
                         Qt::AlignHCenter | Qt::AlignVCenter);
        t.name = "Titulo";
        t.frame = Frame::all(1, LineStyle::Dot, Qt::gray);
        t.fill = QColor(240, 240, 240);
        b.text({0, 40, 500, 24}, "Evaluación de " + rows.text("alumno"), Font::px(13).setItalic())
            .name = "alumno";
        // The memo is named "observa", the name by which tests find, edit and search this box.
        b.text({0, 80, 660, 120}, "OBSERVACIONES:\n" + rows.text("observa"), Font::px(13)).name =
            "observa";
        b.line({0, 220}, {660, 220}, Qt::gray, 1, LineStyle::Dash);
        b.rect({0, 240, 3.3 * 37.792854, 21.17}, QColor(0, 128, 0), Frame::all(0.1));
    };
    PageDesign summary;
    summary.orientation = QPageLayout::Landscape;
    // The summary is a title band on a landscape page, with its own outline entry.
    summary.reportTitle = [&](Band& b) {
        b.outline = "Resumen";
        b.text({0, 0, 900, 30}, "Resumen del grupo: evaluación final", Font::pt(12, true));
    };
    // The band builders capture rows and shield by reference, and layout runs them before this
    // function returns, so no capture outlives them. The result is three pupil pages and the
    // summary: four pages.
    return layout({d, summary}, "Informe individual");
}

// The file's bytes with some changed: [offset] = bytes.
QByteArray patched(QByteArray bytes, int offset, const QByteArray& with) {
    // Replacing a span of the same size overwrites in place, so the file keeps its length and all
    // other bytes.
    bytes.replace(offset, with.size(), with);
    return bytes;
}

// ------------------------------------------------- hostile prepared reports
// Built here field by field as the file holds them, under a sound checksum.

// A prepared-report file around a body: of version 1 (the length
// uncompressed, then a zlib stream), or of another version.
QByteArray fileOf(const QByteArray& body, quint32 version = 1) {
    // The file is these 16 header bytes, a 4-byte big-endian version, an 8-byte big-endian body
    // length, the body's 32-byte SHA-256 and then the body, which therefore starts at byte 60. The
    // checksum is computed over whatever body is given, so a forged body passes it and must be
    // refused by the reader's later checks.
    QByteArray file = "TOLVANER-INFORME";
    QByteArray number(12, '\0');
    qToBigEndian<quint32>(version, number.data());
    qToBigEndian<quint64>(quint64(body.size()), number.data() + 4);
    return file + number + QCryptographicHash::hash(body, QCryptographicHash::Sha256) + body;
}

// The 4-byte big-endian count that qCompress writes before its zlib stream, written by hand here
// so that the count can lie.
QByteArray lengthOf(quint32 n) {
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(n, b.data());
    return b;
}

// A body of `megabytes` MB of zeros saying it holds `claimed` bytes: after a
// full flush zlib writes every further megabyte alike, in about a kilobyte.
QByteArray zeroBomb(int megabytes, quint32 claimed) {
    // Level 9 deflate on a value-initialised stream, so zlib uses its default allocator.
    z_stream zs{};
    deflateInit(&zs, 9);
    const QByteArray zeros(1 << 20, '\0');
    // Compresses one input into a buffer sized by deflateBound plus some slack, then keeps only
    // the bytes deflate wrote: the buffer's size minus avail_out.
    auto deflated = [&](const QByteArray& in, int flush) {
        QByteArray out(int(deflateBound(&zs, uLong(in.size()))) + 64, '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        zs.avail_in = uInt(in.size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = uInt(out.size());
        deflate(&zs, flush);
        out.truncate(out.size() - zs.avail_out);
        return out;
    };
    // The first megabyte starts the stream; a full flush resets the compressor's history, so the
    // second megabyte compresses to the same bytes as every later one.
    QByteArray body = lengthOf(claimed) + deflated(zeros, Z_FULL_FLUSH);
    const QByteArray next = deflated(zeros, Z_FULL_FLUSH);
    // Appended megabytes - 1 times after the first: zeroBomb(1024, 1 << 20) unpacks to 1 GB while
    // its prefix claims 1 MB.
    for (int i = 1; i < megabytes; ++i) body += next;
    body += deflated({}, Z_FINISH);  // its checksum covers two megabytes only
    deflateEnd(&zs);
    return body;
}

// The uncompressed document: the title, the pictures, no outline, and the
// pages that `pages` writes.
QByteArray plainDocument(const std::function<void(QDataStream&)>& pages,
                         const QByteArray& picture = {}) {
    // The version 1 body before compression, written with QDataStream at Qt 6.4: the title, the
    // picture count, the picture if there is one, an outline count of zero, then whatever `pages`
    // writes. The fields must come in the reader's order, or a forged value is never reached.
    QByteArray plain;
    QDataStream out(&plain, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << QStringLiteral("Informe") << quint32(picture.isNull() ? 0 : 1);
    if (!picture.isNull()) out << picture;
    out << quint32(0);
    pages(out);
    return plain;
}

void pageHead(QDataStream& out, quint32 items) {
    // A page's head: the A4 size id, 210 by 297, one byte written as 0, and the number of items
    // that must follow.
    out << qint32(QPageSize::A4) << QSizeF(210, 297) << quint8(0) << items;
}

void frameOf(QDataStream& out) { out << quint32(0) << quint8(0) << 1.0 << QColor(Qt::black); }

void textBox(QDataStream& out, const QRectF& rect, const QString& text) {
    // Type byte 1 starts a text box, as 2 starts the picture and 3 the line written in this file;
    // then come the name, the rectangle and the text, followed by the font and the box's other
    // fields, the frame last but for three values.
    out << quint8(1) << QStringLiteral("Memo1") << rect << text << QStringLiteral("Arial") << 13.0
        << false << false << false << QColor(Qt::black) << quint32(Qt::AlignLeft) << false;
    frameOf(out);
    out << QColor() << 2.0 << 1.0;
}

void line(QDataStream& out, const QPointF& from, const QPointF& to) {
    out << quint8(3) << QString() << from << to << QColor(Qt::black) << 1.0 << quint8(0);
}

// A body of the current version around the parts of a store, as the
// program writes one.
QByteArray bodyOf(const PageStore::Parts& parts, quint64 pageCount = 0) {
    // The body of the current version, written through ByteWriter: title, pictures, styles, model,
    // an empty outline, then the page count and the pages.
    QByteArray body;
    ByteWriter out(body);
    out.text(QStringLiteral("Informe"));
    out.count(quint64(parts.pictures.size()));
    for (const QByteArray& p : parts.pictures) out.bytes(p);
    out.count(quint64(parts.styles.size()));
    for (const QByteArray& style : parts.styles) out.bytes(style);
    out.bytes(parts.model);
    out.count(0);  // no outline
    // A nonzero pageCount replaces the count while the loop still writes only the pages held, so a
    // body can claim more pages than it holds.
    out.count(pageCount ? pageCount : quint64(parts.pages.size()));
    for (const QByteArray& p : parts.pages) out.bytes(p);
    return body;
}

// A file of the current version of one page of one text box, its parts
// changed by `change`.
QByteArray currentFile(const std::function<void(PageStore::Parts&)>& change,
                       quint64 pageCount = 0) {
    // One page with one text box is stored the way the program stores it, so only the part that
    // `change` replaces differs from a file the program would write.
    Page page;
    TextBox t;
    t.name = "Memo1";
    t.rect = {0, 0, 100, 20};
    t.text = "x";
    page.items.push_back(t);
    PageStore store;
    store.append(page);
    PageStore::Parts parts = store.parts();
    change(parts);
    // Wrapped with kPreparedVersion, the version the program writes now.
    return fileOf(bodyOf(parts, pageCount), kPreparedVersion);
}

// A page's encoding as the store keeps it, not compressed.
QByteArray plainPage(const std::function<void(ByteWriter&)>& items) {
    QByteArray plain;
    ByteWriter out(plain);
    // Page size id, width, height and a zero byte, then the items that `items` writes.
    out.count(quint64(QPageSize::A4));
    out.f64(210);
    out.f64(297);
    out.u8(0);
    items(out);
    // One zero byte goes before the encoding; the "current bare page" case writes that byte alone.
    return QByteArray(1, '\0') + plain;
}

// `chars` characters of words of lower-case letters, no two texts alike.
QString wordsOf(QRandomGenerator& random, int chars) {
    QString s(chars, QLatin1Char(' '));
    // bounded(7) is zero one time in seven, so about a seventh of the characters stay spaces and
    // split the letters into words.
    for (int i = 0; i < chars; ++i)
        if (random.bounded(7)) s[i] = QChar(u'a' + random.bounded(26));
    return s;
}

// A PNG whose header says it is `side` pixels square.
QByteArray pngSaying(quint32 side) {
    // A real 1 x 1 PNG whose IHDR chunk is then rewritten: the width goes 4 bytes past the chunk
    // type, the height 8 bytes past it.
    QByteArray png = imageBytes(QImage(1, 1, QImage::Format_RGB32));
    const int ihdr = int(png.indexOf("IHDR"));
    qToBigEndian<quint32>(side, png.data() + ihdr + 4);
    qToBigEndian<quint32>(side, png.data() + ihdr + 8);
    // The chunk's CRC covers its 4-byte type and its 13 data bytes, 17 in all, and sits right
    // after them; recomputing it keeps the PNG well formed, so only the claimed size is false.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + ihdr), 17);
    qToBigEndian<quint32>(quint32(crc), png.data() + ihdr + 17);
    return png;
}

// Linux's count of the process's memory, in kB: "VmRSS" now, "VmHWM" its
// peak since the last reset; -1 elsewhere.
qint64 memoryKb(const char* field) {
    // Lines of /proc/self/status read as a field name with its colon, blanks, and a number of kB.
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // For the matching line, skips the field name and one more character, trims the blanks and
    // returns the first word, the number before "kB".
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// How far the process's memory rose above what it held while `body` ran, in
// MB; -1 where the system does not tell.
qint64 peakRiseMb(const std::function<void()>& body) {
    QFile reset("/proc/self/clear_refs");
    // On Linux, writing 5 to clear_refs resets the process's peak resident size to its present
    // one, so VmHWM read after `body` is the peak reached while it ran.
    const bool canReset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
    reset.close();
    const qint64 before = memoryKb("VmRSS:");
    body();
    const qint64 peak = memoryKb("VmHWM:");
    // Integer division of kB by 1024 gives whole MB. When the reset or either read failed the
    // answer is -1, which is below every bound the tests compare it with.
    return canReset && before >= 0 && peak >= 0 ? (peak - before) / 1024 : -1;
}

// Runs `fill` on the text editor once the edit dialog is open, then accepts
// the dialog.
void answerEditDialog(const std::function<void(QPlainTextEdit*)>& fill) {
    // The edit dialog is modal, so this runs from a timer and polls every 20 ms, from inside the
    // dialog's own event loop once it is open, until the active modal widget is the dialog named
    // editTextDialog.
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->objectName() != "editTextDialog") {
        QTimer::singleShot(20, [fill] { answerEditDialog(fill); });
        return;
    }
    // The editor is found by its object name; accepting afterwards applies what `fill` typed.
    fill(dialog->findChild<QPlainTextEdit*>("editText"));
    dialog->accept();
}

// The pixels of the viewport tinted by the find mark around a point.
int tintedAround(QWidget* viewport, const QRect& area) {
    // The grab is the viewport as shown, find marks included.
    const QImage img = viewport->grab().toImage();
    int tinted = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // Points outside the grab are skipped, so an area partly off the viewport counts only
            // what is shown.
            if (!img.rect().contains(x, y)) continue;
            const QColor c = img.pixelColor(x, y);
            // Counts pixels much redder than blue: white paper and black or gray ink have red
            // close to blue and fall out, while the find mark's tint does not.
            if (c.red() > 200 && c.blue() < 190 && c.red() - c.blue() > 40) ++tinted;
        }
    return tinted;
}

}  // namespace

class TestReportPreview : public QObject {
    Q_OBJECT
private slots:
    // Installed once, before any test; the tests read the message boxes it records through
    // takeShown.
    void initTestCase() { ScriptedDialogs::install(); }
    // Emptying the record before each test means every test sees only the boxes it caused.
    void init() { ScriptedDialogs::takeShown(); }

    // A text typed longer than its box prints is kept as far as the box
    // prints it: the page is drawn as with the whole text, and saved and
    // opened again as it is.
    void longEditIsKeptAsPrinted() {
        // Page index 1 is the second pupil's page, Íñigo's.
        PreviewWindow w(sample());
        const int observa = itemIndex(w.document().page(1), "observa");
        QString text = "OBSERVACIONES:\n";
        // Appends numbered words until the text passes 70,000 characters, so no two words are
        // alike.
        for (int i = 0; text.size() < 70'000; ++i) text += QStringLiteral("palabra%1 ").arg(i);
        Page whole = w.document().page(1);
        std::get<TextBox>(whole.items[size_t(observa)]).text = text;
        // setItemText is expected to keep only as much as the box prints, which is less than the
        // text given.
        w.setItemText(1, observa, text);
        const Page edited = w.document().page(1);
        QCOMPARE(edited.items.size(), whole.items.size());
        const QString kept = std::get<TextBox>(edited.items[size_t(observa)]).text;
        QVERIFY(kept.size() < text.size());
        QVERIFY(kept.startsWith("OBSERVACIONES:\npalabra0 palabra1 "));
        // The cut page must draw exactly like the page holding all 70,000 characters.
        QVERIFY(renderPage(edited) == renderPage(whole));
        QTemporaryDir dir;
        const QString path = dir.filePath("informe.tvi");
        w.saveTo(path);
        // Saved and loaded back, the pages equal the cut ones: the file holds what the preview
        // holds, not the full text.
        QVERIFY(loadPrepared(path).pages == w.document().pages);
    }

    // Saved with an edit, opened in another preview: the same pages, outline
    // and title, printable again.
    void savedReportOpensAsSaved() {
        QTemporaryDir dir;
        const QString path = dir.filePath("informe.tvi");
        // The random shield makes any copy of it visible in the saved file's size.
        const QByteArray shield = noisyPng();
        PreviewWindow first(sample(shield));
        first.setItemText(1, itemIndex(first.document().page(1), "observa"),
                          "OBSERVACIONES:\nCorregido antes de imprimir.");
        first.saveTo(path);

        // The second preview starts with another document, so every value compared below can only
        // come from the loaded file.
        Document other;
        other.title = "Otro";
        other.pages.append(Page());
        PreviewWindow second(other);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second, Waits::kHangMs));
        second.loadFrom(path);
        const Document& a = first.document();
        const Document& b = second.document();
        QCOMPARE(b.title, a.title);
        QCOMPARE(b.pages.size(), size_t(4));
        QVERIFY(b.pages == a.pages);
        QVERIFY(b.outline == a.outline);
        QCOMPARE(b.page(3).orientation, QPageLayout::Landscape);
        QCOMPARE(std::get<TextBox>(b.page(1).items[size_t(itemIndex(b.page(1), "observa"))]).text,
                 "OBSERVACIONES:\nCorregido antes de imprimir.");
        // The window shows what was opened.
        QCOMPARE(second.windowTitle(), "Informe individual");
        // Four pages in the view and four outline entries: three pupils and the summary.
        QCOMPARE(second.view()->pageCount(), 4);
        QCOMPARE(second.outlineView()->topLevelItemCount(), 4);
        // Every page drawn at 48 per inch must match its counterpart in the first preview.
        for (size_t i = 0; i < a.pages.size(); ++i)
            QVERIFY(renderPage(b.page(i), 48) == renderPage(a.page(i), 48));
        // The shield heads three pages and is stored once.
        QVERIFY2(
            readFile(path).size() < shield.size() * 3 / 2,
            qPrintable(QStringLiteral("%1 / %2").arg(readFile(path).size()).arg(shield.size())));
    }

    // A file that the earlier version of the program saved (the sample
    // report) opens as it was saved, and is saved again in the current
    // version.
    void fileOfTheEarlierVersionOpens() {
        const QString earlier = QStringLiteral(TOLVANER_FIXTURES_DIR "/prepared/sample-v1.tvi");
        // Bytes 16 to 19 hold the version, right after the 16-byte header text; the stored file
        // says 1.
        QCOMPARE(readFile(earlier).mid(16, 4), QByteArray("\0\0\0\1", 4));
        const Document expected = sample();
        // The shield as a picture: its bytes are those of the PNG writer of
        // the day.
        const auto sameAs = [&expected](const Document& doc) {
            // sameAs compares the title, the outline and the page count, then each page with its
            // pictures re-encoded.
            if (doc.title != expected.title || !(doc.outline == expected.outline) ||
                doc.pages.size() != expected.pages.size())
                return false;
            for (size_t i = 0; i < doc.pages.size(); ++i) {
                Page a = doc.page(i), b = expected.page(i);
                // Each picture on both sides is decoded and re-encoded from ARGB32, so pictures
                // compare by their pixels and not by the bytes one encoder wrote.
                for (Page* p : {&a, &b})
                    for (Item& item : p->items)
                        if (auto* pic = std::get_if<Picture>(&item))
                            pic->data =
                                imageBytes(pic->image().convertToFormat(QImage::Format_ARGB32));
                if (!(a == b)) return false;
            }
            return true;
        };

        // A one-page document is shown first, so the four loaded pages must replace it.
        Document shown;
        shown.pages.append(Page());
        PreviewWindow w(shown);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
        w.loadFrom(earlier);
        QVERIFY(sameAs(w.document()));
        QCOMPARE(w.view()->pageCount(), 4);
        QCOMPARE(w.outlineView()->topLevelItemCount(), 4);

        QTemporaryDir dir;
        const QString path = dir.filePath("informe.tvi");
        w.saveTo(path);
        // Saving writes the current version, 2, into the same field.
        QCOMPARE(readFile(path).mid(16, 4), QByteArray("\0\0\0\2", 4));
        // The re-saved file still reads back as the sample.
        QVERIFY(sameAs(loadPrepared(path)));
    }

    // A file that cannot be opened says why in Spanish and leaves the
    // preview as it was.
    void unreadableFileChangesNothing_data() {
        // kind picks how the bad file is made; message is a piece of the error text expected.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a report") << "pdf"
                                      << "no es un informe preparado de Tolvaner";
        QTest::newRow("empty") << "empty"
                               << "no es un informe preparado de Tolvaner";
        QTest::newRow("cut short") << "cut"
                                   << "está dañado";
        QTest::newRow("a byte changed") << "flipped"
                                        << "está dañado";
        QTest::newRow("sound checksum, nonsense inside") << "nonsense"
                                                         << "está dañado";
        QTest::newRow("newer version") << "newer"
                                       << "versión más reciente";
        // Files made to take the program's memory or time: each is refused
        // as damaged, without holding more than a report needs.
        QTest::newRow("1 MB of zeros saying 1 MB, making 1 GB") << "forged length"
                                                                << "está dañado";
        QTest::newRow("1 MB saying 1 GB") << "expands 1000 times"
                                          << "está dañado";
        QTest::newRow("4 MB saying 4 GB") << "expands to 4 GB"
                                          << "está dañado";
        QTest::newRow("200,000 text boxes on a page") << "crowded page"
                                                      << "está dañado";
        QTest::newRow("4,294,967,295 pages") << "page count"
                                             << "está dañado";
        QTest::newRow("a text of a thousand million characters") << "long text"
                                                                 << "está dañado";
        QTest::newRow("a picture of 100,000 pixels a side") << "huge picture"
                                                            << "está dañado";
        QTest::newRow("a box at no number") << "not a number"
                                            << "está dañado";
        QTest::newRow("lines holding 350 times their file") << "alike lines"
                                                            << "está dañado";
        // The same, in the files the program writes now.
        QTest::newRow("current: nonsense after the pages") << "current trailing"
                                                           << "está dañado";
        QTest::newRow("current: 4,294,967,295 pages") << "current page count"
                                                      << "está dañado";
        QTest::newRow("current: a page of nonsense") << "current nonsense page"
                                                     << "está dañado";
        QTest::newRow("current: 200,000 text boxes on a page") << "current crowded page"
                                                               << "está dañado";
        QTest::newRow("current: a box of a style the file lacks") << "current missing style"
                                                                  << "está dañado";
        QTest::newRow("current: a text longer than the page") << "current long text"
                                                              << "está dañado";
        QTest::newRow("current: a box at no number") << "current not a number"
                                                     << "está dañado";
        QTest::newRow("current: pages that make 1000 times their file") << "current expands"
                                                                        << "está dañado";
        QTest::newRow("current: a page of no bytes") << "current empty page"
                                                     << "está dañado";
        QTest::newRow("current: a page of nothing but its packing") << "current bare page"
                                                                    << "está dañado";
        // A page a file may hold is painted in a fraction of a second; one
        // of 4,000 boxes of 900 characters would take many.
        QTest::newRow("4,000 boxes of 900 characters on a page") << "heavy page"
                                                                  << "está dañado";
        QTest::newRow("current: 4,000 boxes of 900 characters on a page")
            << "current heavy page"
            << "está dañado";
        QTest::newRow("missing") << "missing"
                                 << "No se puede leer el archivo";
    }
    void unreadableFileChangesNothing() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString good = dir.filePath("bueno.tvi");
        // A well-formed save of the sample supplies the bytes that several cases then damage.
        savePrepared(sample(), good);
        const QByteArray bytes = readFile(good);
        const QString path = dir.filePath("malo.tvi");
        // The body starts after 16 bytes of header text, 4 of version, 8 of length and 32 of
        // checksum: 16 + 4 + 8 + 32 = 60.
        const int bodyAt = 16 + 4 + 8 + 32;
        if (kind == "pdf") {
            // A PDF of the same report: a real file, but of another kind.
            exportPdf(sample(), path);
        } else if (kind == "empty") {
            writeFile(path, {});
        } else if (kind == "cut") {
            // Half the file: the body is far shorter than the length the header gives.
            writeFile(path, bytes.left(bytes.size() / 2));
        } else if (kind == "flipped") {
            // One bit flipped 40 bytes into the body, so the stored checksum no longer matches.
            writeFile(path,
                      patched(bytes, bodyAt + 40, QByteArray(1, char(bytes[bodyAt + 40] ^ 1))));
        } else if (kind == "nonsense") {
            // A valid compressed body under a valid checksum, whose contents are no document.
            writeFile(path, fileOf(qCompress(QByteArray("\x00\x00\x00\x08gibberish", 13))));
        } else if (kind == "forged length") {
            // 1 GB of zeros whose prefix claims 1 MB, in a file of about a megabyte.
            writeFile(path, fileOf(zeroBomb(1024, 1 << 20)));
        } else if (kind == "expands 1000 times") {
            // The same zeros claiming 1 GB, so the claimed size alone is already too much.
            writeFile(path, fileOf(zeroBomb(1024, 1024u << 20)));
        } else if (kind == "expands to 4 GB") {
            // 4 GB of zeros claiming 0xffffffff, the largest count four bytes can hold.
            writeFile(path, fileOf(zeroBomb(4096, 0xffffffffu)));
        } else if (kind == "crowded page") {
            // One page said to hold 200,000 text boxes, each written out, at positions cycling
            // over the page.
            writeFile(path, fileOf(qCompress(plainDocument([](QDataStream& out) {
                          out << quint32(1);
                          pageHead(out, 200'000);
                          for (int i = 0; i < 200'000; ++i)
                              textBox(out, {double(i % 700), double(i % 1000), 30, 12}, "x");
                      }))));
        } else if (kind == "page count") {
            // A count of 0xffffffff pages with no page after it.
            writeFile(path, fileOf(qCompress(plainDocument(
                                [](QDataStream& out) { out << quint32(0xffffffffu); }))));
        } else if (kind == "long text") {
            QByteArray plain = plainDocument([](QDataStream& out) {
                out << quint32(1);
                pageHead(out, 1);
                textBox(out, {0, 0, 100, 20}, "x");
            });
            // The text's length in bytes, 2,000 million, before its one
            // character.
            const int at = int(plain.lastIndexOf(QByteArray("\0\0\0\x02\0x", 6)));
            QVERIFY(at > 0);
            // QDataStream writes a QString as its byte length followed by UTF-16 units, so "x" is
            // preceded by a length of 2; lastIndexOf finds the box's text, and the length is
            // overwritten in place, so the file's size stays the same.
            writeFile(path, fileOf(qCompress(patched(plain, at, lengthOf(2'000'000'000)))));
        } else if (kind == "huge picture") {
            writeFile(path, fileOf(qCompress(plainDocument(
                                [](QDataStream& out) {
                                    out << quint32(1);
                                    pageHead(out, 1);
                                    // A picture item pointing at picture 0, the PNG whose header
                                    // claims 100,000 pixels a side while its data stays one pixel.
                                    out << quint8(2) << QStringLiteral("Picture1")
                                        << QRectF(0, 0, 170, 76) << quint32(0) << true << true
                                        << false;
                                    frameOf(out);
                                },
                                pngSaying(100'000)))));
        } else if (kind == "not a number") {
            writeFile(path, fileOf(qCompress(plainDocument([](QDataStream& out) {
                          out << quint32(1);
                          pageHead(out, 1);
                          // NaN as a coordinate: a value of the right type that is no number.
                          textBox(out, {0, std::nan(""), 100, 20}, "x");
                      }))));
        } else if (kind == "alike lines") {
            // Alike but for one in 16: 110 times the file uncompressed, and
            // three times that again once read.
            QRandomGenerator random(5);
            writeFile(path, fileOf(qCompress(plainDocument([&](QDataStream& out) {
                          // 120 pages of 4,000 lines each, all from (10, 10) to (600, 10) except
                          // every sixteenth line, whose end height is random.
                          out << quint32(120);
                          for (int p = 0; p < 120; ++p) {
                              pageHead(out, 4000);
                              for (int i = 0; i < 4000; ++i)
                                  line(out, {10, 10},
                                       {600, i % 16 ? 10.0 : double(random.bounded(100000))});
                          }
                      }))));
        } else if (kind == "current trailing") {
            // One byte after a well-formed body.
            writeFile(path, currentFile([](PageStore::Parts&) {}) + "x");
        } else if (kind == "current page count") {
            // Claims 0xffffffff pages while holding one.
            writeFile(path, currentFile([](PageStore::Parts&) {}, 0xffffffffu));
        } else if (kind == "current nonsense page") {
            writeFile(path, currentFile([](PageStore::Parts& parts) {
                          // The page's bytes are replaced by 22 bytes that do not decode as a
                          // page.
                          parts.pages[0] = QByteArray("\x01\x20gibberish of a page", 22);
                      }));
        } else if (kind == "current crowded page") {
            writeFile(path, currentFile([](PageStore::Parts& parts) {
                          parts.pages[0] = plainPage([](ByteWriter& out) {
                              // 200,000 items declared and written: style 0, a rectangle and "x"
                              // each.
                              out.count(200'000);
                              for (int i = 0; i < 200'000; ++i) {
                                  out.count(0);
                                  out.rect({double(i % 700), double(i % 1000), 30, 12});
                                  out.text("x");
                              }
                          });
                      }));
        } else if (kind == "current missing style") {
            writeFile(path, currentFile([](PageStore::Parts& parts) {
                          parts.pages[0] = plainPage([](ByteWriter& out) {
                              // One item, which names style index 1.
                              out.count(1);
                              out.count(1);  // the file has one style, the 0th
                              out.rect({0, 0, 100, 20});
                              out.text("x");
                          });
                      }));
        } else if (kind == "current long text") {
            writeFile(path, currentFile([](PageStore::Parts& parts) {
                          parts.pages[0] = plainPage([](ByteWriter& out) {
                              out.count(1);
                              out.count(0);
                              out.rect({0, 0, 100, 20});
                              // A text length of 2,000 million, followed by a single byte.
                              out.count(2'000'000'000);
                              out.u8('x');
                          });
                      }));
        } else if (kind == "current not a number") {
            writeFile(path, currentFile([](PageStore::Parts& parts) {
                          parts.pages[0] = plainPage([](ByteWriter& out) {
                              out.count(1);
                              out.count(0);
                              // NaN as the top edge, as in the version 1 case above.
                              out.rect({0, std::nan(""), 100, 20});
                              out.text("x");
                          });
                      }));
        } else if (kind == "current expands") {
            // Alike pages of as many lines as a page holds, all at naught,
            // and of long texts, each compressed to a few bytes against the
            // first: a page holds hundreds of times what it takes in the
            // file.
            Document doc;
            Page page;
            // Enough 4,000-character texts to reach PageLimits::kPageChars, and default lines
            // filling the rest up to PageLimits::kItems, so each page sits at both limits.
            const int texts = int(PageLimits::kPageChars / 4'000);
            page.items.resize(PageLimits::kItems - texts, Line{});
            for (int i = 0; i < texts; ++i) {
                TextBox t;
                t.rect = {0, double(i), 600, 4};
                t.text = QString(4'000, 'x');
                page.items.push_back(t);
            }
            // 200 identical pages written by savePrepared itself, so every field is as the program
            // writes it; the row still expects a damaged-file message.
            for (int p = 0; p < 200; ++p) doc.pages.append(page);
            savePrepared(doc, path);
        } else if (kind == "current empty page" || kind == "current bare page") {
            writeFile(path, currentFile([&](PageStore::Parts& parts) {
                          // A page part that is empty, or that holds only the leading zero byte
                          // plainPage puts first.
                          parts.pages[0] = kind == "current empty page" ? QByteArray()
                                                                        : QByteArray(1, '\0');
                      }));
        } else if (kind == "heavy page") {
            QRandomGenerator random(3);
            // 4,000 boxes of 900 random characters, 3.6 million characters on one page; the seed
            // keeps the text the same on every run.
            writeFile(path, fileOf(qCompress(plainDocument([&](QDataStream& out) {
                          out << quint32(1);
                          pageHead(out, 4000);
                          for (int i = 0; i < 4000; ++i)
                              textBox(out, {double(i % 700), double(i % 1000), 30, 12},
                                      wordsOf(random, 900));
                      }))));
        } else if (kind == "current heavy page") {
            QRandomGenerator random(3);
            writeFile(path, currentFile([&](PageStore::Parts& parts) {
                          parts.pages[0] = plainPage([&](ByteWriter& out) {
                              out.count(4000);
                              for (int i = 0; i < 4000; ++i) {
                                  out.count(0);
                                  out.rect({double(i % 700), double(i % 1000), 30, 12});
                                  out.text(wordsOf(random, 900));
                              }
                          });
                      }));
        } else if (kind == "newer") {
            QByteArray version(4, '\0');
            qToBigEndian<quint32>(kPreparedVersion + 1, version.data());
            // Changes only the version of a good file; the checksum covers the body alone, so it
            // still matches.
            writeFile(path, patched(bytes, 16, version));
        }

        // For "missing" no branch wrote anything, so the path does not exist. The preview first
        // shows a titled two-page document, which must be untouched after the failed load.
        Document shown;
        shown.title = "Acta de evaluación";
        shown.pages.append(Page());
        shown.pages.append(Page());
        PreviewWindow w(shown);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
        // As the "Abrir" button runs it; the file is refused before it takes
        // more memory than a large school's report.
        const qint64 rise = peakRiseMb([&] { runGuarded([&] { w.loadFrom(path); }); });
        // The lines are read up to what a report of that file's size holds.
        const qint64 most =
            kind == "alike lines" ? 64 + 256 * QFileInfo(path).size() / 1'000'000 : 64;
        // For a 2 MB alike-lines file the bound is 64 + 256 x 2 = 576 MB; every other case gets 64
        // MB. A rise of -1, where memory cannot be read, passes.
        QVERIFY2(rise < most, qPrintable(QStringLiteral("%1 MB").arg(rise)));
        const auto boxes = ScriptedDialogs::takeShown();
        // Exactly one message box: the load reports once.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().text.contains(message), qPrintable(boxes.first().text));
        // The message names the file, with the system's separators.
        QVERIFY(boxes.first().text.contains(QDir::toNativeSeparators(path)));
        // The preview keeps its title, both pages and its window title.
        QCOMPARE(w.document().title, "Acta de evaluación");
        QCOMPARE(w.pageCount(), 2);
        QCOMPARE(w.view()->pageCount(), 2);
        QCOMPARE(w.windowTitle(), "Acta de evaluación");
    }

    // Accents count as typed; case as the box says.
    void findsAsTyped_data() {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QStringList>("hits");  // page:item name:start
        // In "INFORME  DE LA EVALUACIÓN" the word starts at 15: seven letters, two spaces, "DE", a
        // space, "LA", a space. The unnamed summary line "Resumen del grupo: evaluación final" has
        // it at 19.
        QTest::newRow("any case") << "evaluación" << false
                                  << QStringList{"1:Titulo:15", "1:alumno:0",  "2:Titulo:15",
                                                 "2:alumno:0",  "3:Titulo:15", "3:alumno:0",
                                                 "4::19"};
        // Only the summary writes it in lower case; the title is in capitals and the pupil line
        // starts with a capital E.
        QTest::newRow("match case") << "evaluación" << true << QStringList{"4::19"};
        // Accents are not folded: without the accent nothing matches.
        QTest::newRow("without the accent") << "evaluacion" << false << QStringList{};
        // 32 is past "OBSERVACIONES:" (14), a break, "Debe repasar" (12), a break and "las ": a
        // match may lie on a later line of its text.
        QTest::newRow("after a line break") << "Fracciones" << false << QStringList{"2:observa:32"};
        // In "Evaluación de Íñigo Peña" the surname starts at 20, and it is found in capitals
        // because case is ignored.
        QTest::newRow("name") << "PEÑA" << false << QStringList{"2:alumno:20"};
    }
    void findsAsTyped() {
        QFETCH(QString, needle);
        QFETCH(bool, matchCase);
        QFETCH(QStringList, hits);
        PreviewWindow w(sample());
        w.findChild<QCheckBox*>("matchCase")->setChecked(matchCase);
        w.setFindText(needle);
        QStringList found;
        // Hits come page by page in item order; the page is printed counting from 1 and the item
        // by its name.
        for (const TextHit& h : w.hits())
            found << QStringLiteral("%1:%2:%3")
                         .arg(h.page + 1)
                         .arg(nameOf(w.document().page(size_t(h.page)).items[size_t(h.item)]))
                         .arg(h.start);
        QCOMPARE(found, hits);
        // The status reads "No se ha encontrado", "1 coincidencia", or the count followed by
        // "coincidencias".
        QCOMPARE(w.findChild<QLabel*>("findStatus")->text(),
                 hits.isEmpty()     ? "No se ha encontrado"
                 : hits.size() == 1 ? QStringLiteral("1 coincidencia")
                                    : QStringLiteral("%1 coincidencias").arg(hits.size()));
    }

    // Next and previous go round the hits from the page shown, each shown
    // on its page and marked there.
    void findMovesThroughHitsAndMarksThem() {
        PreviewWindow w(sample());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
        w.findChild<QAction*>("actFind")->trigger();
        QVERIFY(w.findChild<QWidget*>("findBar")->isVisible());
        // showPlace takes a page index from 0, so 1 shows the second page.
        w.showPlace(1);
        // Typed: QTest types no accented letters, the line edit's insert does.
        w.findChild<QLineEdit*>("findText")->insert("Evaluación de");
        // "Evaluación de" appears once on each pupil page: hits 0 to 2 on pages 1 to 3.
        QCOMPARE(int(w.hits().size()), 3);
        auto* next = w.findChild<QPushButton*>("findNext");
        auto* previous = w.findChild<QPushButton*>("findPrevious");
        // From the second page, the first Next goes to hit 1 on that page, then to 2, then wraps
        // round to 0; Previous wraps from 0 back to 2, then goes to 1.
        const QList<std::pair<QPushButton*, int>> steps{
            {next, 1}, {next, 2}, {next, 0}, {previous, 2}, {previous, 1}};
        for (const auto& [button, hit] : steps) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(w.currentHit(), hit);
            const TextHit& h = w.hits()[size_t(hit)];
            // currentPage counts from 1 and TextHit::page from 0.
            QCOMPARE(w.currentPage(), h.page + 1);
            QCOMPARE(w.findChild<QLabel*>("findStatus")->text(),
                     QStringLiteral("Coincidencia %1 de 3").arg(hit + 1));
        }
        // The found words are marked where the page shows them, and only
        // while the find bar is open.
        const TextHit& h = w.hits()[1];
        const Page page = w.document().page(size_t(h.page));
        const auto& box = std::get<TextBox>(page.items[size_t(h.item)]);
        // textRangeRects gives, in page units, one rectangle for each line the found range covers;
        // this range lies on one line.
        const QRectF words = textRangeRects(box, h.start, h.length).first();
        const QRect at(w.viewportPoint(h.page, words.topLeft()),
                       w.viewportPoint(h.page, words.bottomRight()));
        QWidget* viewport = w.graphicsView()->viewport();
        // The mark must be on screen for the pixel count to mean anything.
        QVERIFY(viewport->rect().contains(at));
        // At least a fifth of the mark's area must show the tint.
        QVERIFY2(tintedAround(viewport, at) > at.width() * at.height() / 5,
                 qPrintable(QString::number(tintedAround(viewport, at))));
        // Three heights below the mark, the viewport shows no tint.
        const QRect elsewhere = at.translated(0, at.height() * 3);
        QCOMPARE(tintedAround(viewport, elsewhere), 0);
        // Closing the find bar takes the marks away.
        w.findChild<QAction*>("actFind")->trigger();
        QCOMPARE(tintedAround(viewport, at), 0);
    }

    // The mark stands on the found characters: the end of a left-aligned
    // line, the start of a right-aligned one, the second line of a wrapped
    // centred text.
    void markCoversTheFoundText_data() {
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("edge");  // which edge of the ink the mark meets
        QTest::newRow("left") << int(Qt::AlignLeft | Qt::AlignVCenter) << "Competencia matemática"
                              << "matemática"
                              << "right";
        QTest::newRow("right") << int(Qt::AlignRight | Qt::AlignTop) << "Comprensión oral y escrita"
                               << "Comprensión"
                               << "left";
        QTest::newRow("wrapped") << int(Qt::AlignHCenter | Qt::AlignVCenter)
                                 << "Competencias en ciencia y tecnología"
                                 << "tecnología"
                                 << "below";
    }
    void markCoversTheFoundText() {
        QFETCH(int, align);
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QString, edge);
        Page page;
        TextBox box;
        // The wrapped case gets a box 200 wide, so "tecnología" breaks onto a second line; the
        // other rows fit on one line in 400.
        box.rect = edge == "below" ? QRectF(100, 100, 200, 60) : QRectF(100, 100, 400, 30);
        box.text = text;
        box.font = Font::px(15, true);
        box.align = Qt::Alignment::fromInt(align);
        page.items.push_back(box);
        const QImage img = renderPage(page);
        int inkLeft = INT_MAX, inkRight = -1, inkBottom = -1;
        // Scans 5 units beyond the boxes on each side, enough to catch all the ink of the page's
        // only box.
        for (int y = 95; y < 170; ++y)
            for (int x = 95; x < 510; ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                    inkBottom = std::max(inkBottom, y);
                }
        const QList<QRectF> rects =
            textRangeRects(box, int(text.indexOf(needle)), int(needle.size()));
        // A match on one line yields one rectangle.
        QCOMPARE(rects.size(), 1);
        const QRectF r = rects.first();
        const QString where = QStringLiteral("mark %1,%2 %3x%4; ink %5..%6, bottom %7")
                                  .arg(r.x())
                                  .arg(r.y())
                                  .arg(r.width())
                                  .arg(r.height())
                                  .arg(inkLeft)
                                  .arg(inkRight)
                                  .arg(inkBottom);
        if (edge == "right") {
            // Left alignment puts "matemática" last, so the mark's right edge meets the ink's
            // within 3 units and its left edge lies well past the ink's.
            QVERIFY2(qAbs(r.right() - inkRight) < 3 && r.left() > inkLeft + 60, qPrintable(where));
        } else if (edge == "left") {
            // Right alignment with the needle first: the mark's left edge meets the ink's left
            // edge, and its right edge stops well short of the ink's.
            QVERIFY2(qAbs(r.left() - inkLeft) < 3 && r.right() < inkRight - 60, qPrintable(where));
        } else {
            // The mark lies below the first line, its top past 105, and ends within 8 units of the
            // lowest ink.
            QVERIFY2(r.top() > 105 && qAbs(r.bottom() - inkBottom) < 8, qPrintable(where));
        }
    }

    // One entry per part, in order; a click goes to its page. The tools
    // show and hide the panels and the full screen.
    void outlineAndTools() {
        PreviewWindow w(sample());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
        QTreeWidget* tree = w.outlineView();
        // The outline panel starts hidden.
        QVERIFY(!tree->isVisible());
        w.findChild<QAction*>("actOutline")->trigger();
        QVERIFY(tree->isVisible());
        // Waits until the panel has been given room before clicking in it.
        QTRY_VERIFY_WITH_TIMEOUT(tree->viewport()->width() > 50, Waits::kHangMs);
        QStringList entries;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            entries << tree->topLevelItem(i)->text(0);
        QCOMPARE(entries,
                 (QStringList{"Ana Núñez", "Íñigo Peña", "Lucía de la Fuente", "Resumen"}));
        // Clicked out of order; each entry's page is its own index, so entry i shows page i + 1.
        for (int i : {2, 0, 3, 1}) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              tree->visualItemRect(item).center());
            QCOMPARE(w.currentPage(), w.document().outline[size_t(i)].page + 1);
            QCOMPARE(w.currentPage(), i + 1);
        }

        QListView* thumbs = w.thumbnailView();
        QVERIFY(!thumbs->isVisible());
        w.findChild<QAction*>("actThumbnails")->trigger();
        QVERIFY(thumbs->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(thumbs->viewport()->height() > 50, Waits::kHangMs);
        // One thumbnail per page.
        QCOMPARE(thumbs->model()->rowCount(), 4);
        const QSize small = thumbs->model()
                                ->index(3, 0)
                                .data(Qt::DecorationRole)
                                .value<QIcon>()
                                .availableSizes()
                                .value(0);
        // Thumbnails are 120 wide, and the landscape summary's is less high than wide.
        QCOMPARE(small.width(), 120);
        QVERIFY(small.height() < small.width());                      // the landscape page
        // The selected thumbnail follows the page shown, whether reached by a click or by
        // showPlace.
        QCOMPARE(thumbs->currentIndex().row(), w.currentPage() - 1);  // the page shown
        QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, {},
                          thumbs->visualRect(thumbs->model()->index(2, 0)).center());
        QCOMPARE(w.currentPage(), 3);
        w.showPlace(0);
        QCOMPARE(thumbs->currentIndex().row(), 0);

        w.findChild<QAction*>("actOutline")->trigger();
        w.findChild<QAction*>("actThumbnails")->trigger();
        // With both panels off, the side panel that holds them is hidden.
        QVERIFY(!w.findChild<QWidget*>("sidePanel")->isVisible());
        w.findChild<QAction*>("actFullScreen")->trigger();
        QVERIFY(w.windowState() & Qt::WindowFullScreen);
        w.findChild<QAction*>("actFullScreen")->trigger();
        QVERIFY(!(w.windowState() & Qt::WindowFullScreen));
    }

    // The view shows each page it reaches with its texts where they stand,
    // blank paper blank, and a corrected text corrected.
    void pagesShowWhatTheyHold() {
        PreviewWindow w(sample());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
        QWidget* viewport = w.graphicsView()->viewport();
        // The dark pixels the viewport shows of a page's area.
        const auto ink = [&](int page, const QRectF& area) {
            const QImage shown = viewport->grab().toImage();
            // Converts the area from page units to viewport pixels through viewportPoint, clipped
            // to the grab.
            const QRect at = QRect(w.viewportPoint(page, area.topLeft()),
                                   w.viewportPoint(page, area.bottomRight()))
                                 .intersected(shown.rect());
            int dark = 0;
            for (int y = at.top(); y <= at.bottom(); ++y)
                for (int x = at.left(); x <= at.right(); ++x)
                    if (qGray(shown.pixel(x, y)) < 128) ++dark;
            return dark;
        };
        // On pages 1, 3 and 4 the first text box shows ink, and the same area 300 units lower
        // shows none.
        for (int page : {0, 2, 3}) {
            w.showPlace(page);
            const Page p = w.document().page(size_t(page));
            const TextBox* first = p.all<TextBox>().first();
            QVERIFY2(ink(page, first->rect) > 50, qPrintable(first->text));
            QCOMPARE(ink(page, first->rect.translated(0, 300)), 0);
        }
        w.showPlace(1);
        const int observa = itemIndex(w.document().page(1), "observa");
        const QRectF box = std::get<TextBox>(w.document().page(1).items[size_t(observa)]).rect;
        // A strip starting 60 units down the memo box: the three lines before the edit leave it
        // blank, as the first compare shows, and the six lines after it reach into it.
        const QRectF added(box.left(), box.top() + 60, box.width(), 40);
        QCOMPARE(ink(1, added), 0);
        w.setItemText(1, observa,
                      "OBSERVACIONES:\nDebe repasar\nlas fracciones,\nlas divisiones,\nlos "
                      "decimales\ny los porcentajes.");
        // After setItemText the view shows the new text without another call.
        QVERIFY(ink(1, added) > 50);
    }

    // A report of 4,000 pages opens in the preview without drawing them:
    // what it takes is that of the pages held, not that of pages drawn.
    void longReportOpensWithoutDrawingEveryPage() {
        // A row source of 64,000 rows whose text is each row's number, made when asked for.
        struct Numbers : RowSource {
            int at = 0;
            void first() override { at = 0; }
            void next() override { ++at; }
            bool eof() const override { return at >= 64'000; }
            QString text(const QString&) const override { return QString::number(at); }
        } rows;
        PageDesign d;
        d.rows = &rows;
        // Two columns of 130-unit bands, each of four lines padded with 40 spaces on both sides;
        // 64,000 rows make the 4,000 pages checked below, 16 bands a page.
        d.columns = 2;
        d.masterData = [&rows](Band& b) {
            b.height = 130;
            for (int line = 0; line < 4; ++line)
                b.text({0, line * 30.0, 380, 30},
                       QString(40, ' ') + "Etiqueta " + rows.text({}) + QString(40, ' '),
                       Font::pt(12, true));
        };
        Document doc = layout({d});
        QCOMPARE(doc.pages.size(), size_t(4000));
        PreviewWindow w(std::move(doc));
        // The rise covers showing the window and painting its viewport once; it must stay under 60
        // MB with 4,000 pages open.
        const qint64 rise = peakRiseMb([&] {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
            w.graphicsView()->viewport()->grab();
        });
        QCOMPARE(w.view()->pageCount(), 4000);
        QVERIFY2(rise < 60, qPrintable(QStringLiteral("%1 MB").arg(rise)));
    }

    // Escape in full screen leaves full screen, and the preview stays open
    // with its corrections; out of full screen Escape closes the preview.
    void escapeLeavesFullScreenFirst() {
        PreviewWindow w(sample());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
        const int observa = itemIndex(w.document().page(1), "observa");
        w.setItemText(1, observa, "OBSERVACIONES:\nCorregido.");
        auto* full = w.findChild<QAction*>("actFullScreen");
        full->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w.windowState() & Qt::WindowFullScreen, Waits::kHangMs);
        QWidget* viewport = w.graphicsView()->viewport();
        // The first Escape only leaves full screen: the action is unchecked and the edit kept.
        QTest::keyClick(viewport, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!(w.windowState() & Qt::WindowFullScreen), Waits::kHangMs);
        QVERIFY(!full->isChecked());
        QVERIFY(w.isVisible());
        QCOMPARE(std::get<TextBox>(w.document().page(1).items[size_t(observa)]).text,
                 "OBSERVACIONES:\nCorregido.");
        // The second Escape closes the window with the rejected result.
        QTest::keyClick(viewport, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), Waits::kHangMs);
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    // At 800 pixels wide every tool shows on its row, none put away behind
    // the row's overflow button, with the page count of a large school.
    void everyToolShowsAt800Pixels() {
        PreviewWindow w(sample());
        // A normal, not maximised, window 800 pixels wide.
        w.setWindowState(Qt::WindowNoState);
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
        QTRY_COMPARE_WITH_TIMEOUT(w.width(), 800, Waits::kHangMs);
        w.showPlace(3);
        auto* label = w.findChild<QLabel*>("pageLabel");
        // The widest page label a large school's report would show, so the page row must fit even
        // with it.
        label->setText("  Página 50000 de 50000  ");
        // Waits until the label is laid out at its full preferred width.
        QTRY_VERIFY_WITH_TIMEOUT(label->isVisible() && label->width() >= label->sizeHint().width(),
                                 Waits::kHangMs);
        for (const char* name : {"previewToolBar", "viewToolBar", "pageToolBar"}) {
            auto* bar = w.findChild<QToolBar*>(name);
            QVERIFY(bar);
            int tools = 0;
            for (QAction* a : bar->actions()) {
                if (a->isSeparator()) continue;
                QWidget* tool = bar->widgetForAction(a);
                // A tool whose action has no text is named in messages by its widget's object
                // name.
                const QString what = a->text().isEmpty() && tool ? tool->objectName() : a->text();
                QVERIFY2(tool && tool->isVisible(), qPrintable(what));
                const QRect at(tool->mapTo(&w, QPoint(0, 0)), tool->size());
                // Each tool lies wholly inside the window rather than in an overflow menu.
                QVERIFY2(w.rect().contains(at), qPrintable(what));
                ++tools;
            }
            // At least five tools on each of the three rows.
            QVERIFY(tools >= 5);
        }
    }

    // In edit mode a click on a text opens it for correction; the change
    // reaches the pages, the export and the find, and nothing else.
    void editedTextReachesTheExport() {
        TOLVANER_PEER_NEEDED(!QStandardPaths::findExecutable("pdftotext").isEmpty(),
                             "pdftotext (poppler-utils) is not installed");
        const Document original = sample();
        PreviewWindow w(original);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
        w.showPlace(1);
        const int observa = itemIndex(w.document().page(1), "observa");
        const QRectF box = std::get<TextBox>(w.document().page(1).items[size_t(observa)]).rect;
        const QPoint at = w.viewportPoint(1, box.center());
        // textItemAt maps a viewport point to a page and item: the memo's centre hits it, and
        // blank paper hits nothing.
        QCOMPARE(w.textItemAt(at), std::make_optional(std::make_pair(1, observa)));
        QCOMPARE(w.textItemAt(w.viewportPoint(1, {690, 600})), std::nullopt);  // blank paper

        // Out of edit mode a click edits nothing: by the time what it queued
        // has run, no edit dialog has opened (one that did is closed again).
        QWidget* viewport = w.graphicsView()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QString opened;
        bool ran = false;
        // Queued after the click's events, this runs once they are handled; any modal dialog other
        // than the window is noted and closed.
        QMetaObject::invokeMethod(
            &w,
            [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (dialog && dialog != &w) {
                    opened = dialog->objectName();
                    dialog->reject();
                }
                ran = true;
            },
            Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(ran, Waits::kHangMs);
        QCOMPARE(opened, QString());
        // The pages are still the original ones.
        QVERIFY(w.document().pages == original.pages);

        w.findChild<QAction*>("actEdit")->trigger();
        QString before;
        // The timer is set before the click: the click opens the modal dialog, its event loop
        // fires the timer, and answerEditDialog polls until the dialog is active.
        QTimer::singleShot(0, [&] {
            answerEditDialog([&](QPlainTextEdit* editor) {
                before = editor->toPlainText();
                editor->setPlainText("OBSERVACIONES:\nMejora en la expresión escrita.");
            });
        });
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTRY_COMPARE_WITH_TIMEOUT(
            std::get<TextBox>(w.document().page(1).items[size_t(observa)]).text,
            "OBSERVACIONES:\nMejora en la expresión escrita.", Waits::kHangMs);
        // The dialog opened with the memo's earlier text.
        QCOMPARE(before, "OBSERVACIONES:\nDebe repasar\nlas fracciones.");
        // Only that text changed.
        Document expected = original;
        Page edited = expected.page(1);
        std::get<TextBox>(edited.items[size_t(observa)]).text =
            "OBSERVACIONES:\nMejora en la expresión escrita.";
        expected.pages.replace(1, edited);
        // The document equals the original with only that one text replaced.
        QVERIFY(w.document().pages == expected.pages);
        w.setFindText("expresión escrita");
        // Find sees the edited text.
        QCOMPARE(int(w.hits().size()), 1);

        QTemporaryDir dir;
        w.exportTo(dir.filePath("x.pdf"));
        const QString text = runTool("pdftotext", {dir.filePath("x.pdf"), "-"});
        QVERIFY2(text.contains("Mejora en la expresión escrita."), qPrintable(text));
        // The exported PDF holds the new text and none of the old.
        QVERIFY(!text.contains("fracciones"));
    }

    // "Exportar..." writes a PDF, or one picture a page in the chosen format.
    void exportFormats_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("files");
        // Pictures go one file a page, numbered with two digits after a hyphen; the PDF is a
        // single file.
        QTest::newRow("pdf") << int(PreviewWindow::ExportFormat::Pdf) << "acta.pdf"
                             << QStringList{"acta.pdf"};
        QTest::newRow("png") << int(PreviewWindow::ExportFormat::Png) << "acta.png"
                             << QStringList{"acta-01.png", "acta-02.png", "acta-03.png",
                                            "acta-04.png"};
        QTest::newRow("jpeg") << int(PreviewWindow::ExportFormat::Jpeg) << "acta.jpg"
                              << QStringList{"acta-01.jpg", "acta-02.jpg", "acta-03.jpg",
                                             "acta-04.jpg"};
        QTest::newRow("bmp") << int(PreviewWindow::ExportFormat::Bmp) << "acta.bmp"
                             << QStringList{"acta-01.bmp", "acta-02.bmp", "acta-03.bmp",
                                            "acta-04.bmp"};
    }
    void exportFormats() {
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        PreviewWindow w(sample());
        const QStringList written =
            w.exportTo(dir.filePath(name), PreviewWindow::ExportFormat(format));
        QStringList names;
        for (const QString& f : written) names << QFileInfo(f).fileName();
        QCOMPARE(names, files);
        // The folder holds exactly the files reported, and nothing more.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
        if (format == int(PreviewWindow::ExportFormat::Pdf)) {
            // The PDF's page count is checked only when pdfinfo is found.
            if (!QStandardPaths::findExecutable("pdfinfo").isEmpty())
                QCOMPARE(ReportFiles::pdfPages(written.first()), 4);
            return;
        }
        // A4 at 150 per inch; the last page lies landscape.
        const QImage first(written.first()), last(written.last());
        // 210 mm at 150 per inch is 1240 pixels; 297 mm is 1753.9, written as 1754.
        QCOMPARE(first.size(), QSize(1240, 1754));
        QCOMPARE(last.size(), QSize(1754, 1240));
        // The shield's red stands at the top left of a pupil's page.
        const QColor red = first.pixelColor(QPoint(int(12 * 150 / 25.4), int(12 * 150 / 25.4)));
        QVERIFY2(red.red() > 200 && red.green() < 60, qPrintable(red.name()));
    }

    void exportToAnUnwritableFolderIsAnError() {
        PreviewWindow w(sample());
        QVERIFY_THROWS_EXCEPTION(
            Error, w.exportTo("/nonexistent-folder/x/acta.png", PreviewWindow::ExportFormat::Png));
        // Saving a prepared report to such a folder throws as well.
        QVERIFY_THROWS_EXCEPTION(Error, w.saveTo("/nonexistent-folder/x/acta.tvi"));
    }

    // Quick export: a PDF named after the report and today's date in the
    // documents folder, never over an earlier one, and the user is told where.
    void quickExportWritesIntoDocuments() {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        // HOME and XDG_CONFIG_HOME point into a temporary folder, so the documents folder resolves
        // inside it.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        PreviewWindow w(sample());
        const QString first = w.quickExport();
        const QString second = w.quickExport();
        // Restored right after the exports, before any check that could end the test early.
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);

        // Here the documents folder is Documents under the temporary home.
        QCOMPARE(documents, home.filePath("Documents"));
        const QString day = QDate::currentDate().toString("yyyy-MM-dd");
        QCOMPARE(first, QDir(documents).filePath("Informe individual " + day + ".pdf"));
        // The second export finds the first file and adds " (2)" instead of writing over it.
        QCOMPARE(second, QDir(documents).filePath("Informe individual " + day + " (2).pdf"));
        const auto boxes = ScriptedDialogs::takeShown();
        // One information box per export, telling where the file went.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].icon, QMessageBox::Information);
        QCOMPARE(boxes[0].text, "El informe se ha guardado en " + QDir::toNativeSeparators(first));
        const QString text = runTool("pdftotext", {first, "-"});
        // The content check runs only when pdftotext gave an answer.
        if (!text.isNull())
            QVERIFY2(text.contains("Evaluación de Lucía de la Fuente"), qPrintable(text));
    }
};

QTEST_MAIN(TestReportPreview)
#include "test_report_preview.moc"
