// Qt's own dialogs that the preview opens, on a machine set to English: the
// print dialog (with its options and the printer's properties) and the file
// dialog speak Spanish all the same.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "platform/Translations.h"
#include "report/PagePainter.h"
#include "report/PreparedReport.h"
#include "report/Preview.h"
#include "support/CupsFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFiles.h"
#include "support/Waits.h"

using namespace Report;

namespace {

// Every text a person reads in a window and its children: captions,
// labels, buttons, tabs, choices, tool tips, and the headers and rows of
// its lists.
QStringList textsOf(QWidget* window) {
    QStringList out{window->windowTitle()};
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        out << w->toolTip();
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) out << g->title();
        if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->placeholderText();
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) out << t->tabText(i);
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            const QAbstractItemModel* m = v->model();
            const QModelIndex root = v->rootIndex();
            for (int c = 0; c < m->columnCount(root); ++c)
                out << m->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < m->rowCount(root); ++r)
                for (int c = 0; c < m->columnCount(root); ++c)
                    out << m->index(r, c, root).data().toString();
        }
    }
    out.removeAll(QString());
    return out;
}

// The texts of a file list that its columns cut, a header's or a row's, each
// as "text (needs N px, has M)".
QStringList cutTexts(QTreeView* list) {
    QStringList out;
    const QAbstractItemModel* m = list->model();
    const QModelIndex root = list->rootIndex();
    const QHeaderView* header = list->header();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const int has = header->sectionSize(c);
        const auto check = [&](const QString& text, int needs) {
            if (needs > has)
                out << QStringLiteral("%1 (needs %2 px, has %3)").arg(text).arg(needs).arg(has);
        };
        check(m->headerData(c, Qt::Horizontal).toString(), header->sectionSizeHint(c));
        for (int r = 0; r < m->rowCount(root); ++r) {
            const QModelIndex at = m->index(r, c, root);
            check(at.data().toString(), list->sizeHintForIndex(at).width());
        }
    }
    return out;
}

// Once the modal window that `ready` accepts is open, runs `act` on it.
void whenModal(const std::function<bool(QWidget*)>& ready,
               const std::function<void(QWidget*)>& act) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && ready(modal)) {
        act(modal);
        return;
    }
    QTimer::singleShot(20, [=] { whenModal(ready, act); });
}

// English that Qt's dialogs show where its Spanish translation falls short,
// and the English of the system's locale: none may stay.
const QList<QRegularExpression> kEnglish{
    QRegularExpression("^Pages$"),
    QRegularExpression("^Double Sided Printing$"),
    QRegularExpression("^Off$"),
    QRegularExpression("^(Long|Short) side binding$"),
    QRegularExpression("^Advanced$"),
    QRegularExpression("^There are conflicts"),
    QRegularExpression("^Specify pages or ranges"),
    QRegularExpression("^Folder$"),
    QRegularExpression("^unknown$"),
    QRegularExpression("^(PDF|plain text) document$"),
    QRegularExpression("\\d:\\d\\d [AP]M$"),  // a time of day in English
};

}  // namespace

class TestReportDialogs : public QObject {
    Q_OBJECT
    CupsFixture cups;
    QTemporaryDir home;

    // The documents folder, where the file dialogs open, with a folder, a
    // report and a PDF of the one-page report returned.
    Document documentsWithReports() {
        const QDir documents(home.filePath("Documents"));
        documents.mkpath("Informes");
        Document doc;
        doc.title = QStringLiteral("Informe");
        doc.pages.append(Page());
        savePrepared(doc, documents.filePath("informe.tvi"));
        exportPdf(doc, documents.filePath("acta.pdf"));
        return doc;
    }

private slots:
    void initTestCase() {
        TOLVANER_START_CUPS(cups);
        ScriptedDialogs::install();
        // The file dialogs open in the documents folder of this home.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    }
    void cleanupTestCase() { cups.stop(); }

    void dialogsSpeakSpanish_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("spanish");  // texts that show the dialog was read
        QTest::newRow("print dialog")
            << "actPrintDialog" << QStringList{"Páginas",     "Impresión a doble cara",
                                               "Desactivada", "Encuadernado por el lado largo",
                                               "Avanzado",    "Opciones de trabajo"};
        // A folder and a report, or a folder and a PDF, as each lists them.
        QTest::newRow("open dialog") << "actOpen" << QStringList{"Carpeta", "desconocido"};
        QTest::newRow("export dialog") << "actExportPdf" << QStringList{"Carpeta", "documento PDF"};
    }
    void dialogsSpeakSpanish() {
        QFETCH(QString, action);
        QFETCH(QStringList, spanish);
        const Document doc = documentsWithReports();
        PreviewWindow w(doc);
        QStringList texts;
        if (action == "actPrintDialog") {
            whenModal([](QWidget* m) { return qobject_cast<QPrintDialog*>(m) != nullptr; },
                      [&](QWidget* dialog) {
                          // Its options shown and the printer's properties
                          // opened, as a person opens them.
                          for (auto* b : dialog->findChildren<QPushButton*>())
                              if (b->text().contains(">>")) b->click();
                          whenModal([dialog](QWidget* m) { return m != dialog; },
                                    [&, dialog](QWidget* properties) {
                                        texts << textsOf(properties) << textsOf(dialog);
                                        qobject_cast<QDialog*>(properties)->reject();
                                        qobject_cast<QDialog*>(dialog)->reject();
                                    });
                          dialog->findChild<QPushButton*>("properties")->click();
                      });
        } else {
            // Once the folder's two entries and their dates are listed.
            whenModal(
                [](QWidget* m) {
                    auto* list = m->findChild<QTreeView*>();
                    return list && list->model()->rowCount(list->rootIndex()) == 2 &&
                           !list->model()->index(1, 3, list->rootIndex()).data().isNull();
                },
                [&](QWidget* dialog) {
                    texts << textsOf(dialog);
                    qobject_cast<QDialog*>(dialog)->reject();
                });
        }
        w.findChild<QAction*>(action)->trigger();

        for (const QString& text : spanish)
            QVERIFY2(texts.contains(text), qPrintable(text + " not among: " + texts.join('|')));
        for (const QRegularExpression& english : kEnglish)
            for (const QString& text : texts)
                QVERIFY2(!english.match(text).hasMatch(), qPrintable(text));
        QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    }

    // The Spanish texts of the file list are wider than its English ones:
    // no column cuts a size, a type or a date.
    void fileListShowsWholeTexts() {
        const Document doc = documentsWithReports();
        const QDir documents(home.filePath("Documents"));
        // A PDF of some kilobytes, its size written with a decimal comma.
        const QString big = documents.filePath("grande.pdf");
        QByteArray pdf = TestFiles::readFile(documents.filePath("acta.pdf"));
        pdf.append(QByteArray(11 * 1024 + 512 - pdf.size(), ' '));
        TestFiles::writeFile(big, pdf);
        const auto removeBig = qScopeGuard([&] { QFile::remove(big); });

        PreviewWindow w(doc);
        QStringList cut{"dialog not seen"};
        whenModal(
            [](QWidget* m) {
                // Once the big file and every date are listed.
                auto* list = m->findChild<QTreeView*>();
                if (!list || !list->isVisible()) return false;
                const QModelIndex root = list->rootIndex();
                bool big = false;
                for (int r = 0; r < list->model()->rowCount(root); ++r) {
                    if (list->model()->index(r, 3, root).data().isNull()) return false;
                    big = big || list->model()->index(r, 0, root).data() == "grande.pdf";
                }
                return big;
            },
            [&](QWidget* dialog) {
                auto* list = dialog->findChild<QTreeView*>();
                // Sized as the rows come in: once every text fits, or never.
                if (!QTest::qWaitFor([&] { return cutTexts(list).isEmpty(); }, Waits::kHangMs))
                    cut = cutTexts(list);
                else
                    cut.clear();
                qobject_cast<QDialog*>(dialog)->reject();
            });
        w.findChild<QAction*>("actExportPdf")->trigger();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
        QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    }
};

int main(int argc, char** argv) {
    // A machine set to English, whatever runs the test.
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    QApplication app(argc, argv);
    installSpanishTranslation(app);
    TestReportDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_report_dialogs.moc"
