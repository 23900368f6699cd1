// Printing through a real print queue: a CUPS scheduler of the test's own
// with a PDF queue (cups-pdf) as the system's default destination.

#include <QAbstractButton>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "report/BandLayout.h"
#include "report/Preview.h"
#include "support/CupsFixture.h"
#include "support/PageText.h"
#include "support/ReportFiles.h"
#include "support/ScriptedDialogs.h"

using namespace Report;
using PageText::itemIndex;
using ReportFiles::pdfPages;
using ReportFiles::pdfWords;

namespace {

QString newToken() {
    return QStringLiteral("T%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                     QLatin1Char('0'));
}

// Two pupils' pages; the token names the report, so that the queue's file
// can be told from any other.
Document twoPages(const QString& token) {
    PageDesign d;
    ListRows rows({{{"n", "1"}, {"alumno", "Ana Núñez"}}, {{"n", "2"}, {"alumno", "Íñigo Peña"}}});
    d.rows = &rows;
    d.masterData = [&](Band& b) {
        b.height = 900;
        b.text({0, 0, 500, 24}, "Página del alumno " + rows.text("n"), Font::px(16, true)).name =
            "titulo";
        b.text({0, 40, 500, 24}, "Evaluación de " + rows.text("alumno"), Font::px(13)).name =
            "alumno";
        b.text({0, 80, 600, 60}, "OBSERVACIONES: sin observaciones", Font::px(13)).name = "observa";
    };
    return layout({d}, "Informe " + token);
}

// Answers the print dialog once it is open: the page range and the copies,
// through its own controls.
void answerPrintDialog(int from, int to, int copies, QString* problem) {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
        QTimer::singleShot(50, [=] { answerPrintDialog(from, to, copies, problem); });
        return;
    }
    auto* range = dialog->findChild<QAbstractButton*>(QStringLiteral("printRange"));
    auto* fromBox = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
    auto* toBox = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
    auto* copiesBox = dialog->findChild<QSpinBox*>(QStringLiteral("copies"));
    if (!range || !fromBox || !toBox || !copiesBox) {
        QStringList names;
        for (QWidget* w : dialog->findChildren<QWidget*>())
            if (!w->objectName().isEmpty()) names << w->objectName();
        *problem = "print dialog controls not found among: " + names.join(' ');
        dialog->reject();
        return;
    }
    range->click();
    fromBox->setValue(from);
    toBox->setValue(to);
    copiesBox->setValue(copies);
    dialog->accept();
}

}  // namespace

class TestReportPrint : public QObject {
    Q_OBJECT
    CupsFixture cups;
    QStringList printed;  // the queue's files, removed at the end

private slots:
    void initTestCase() {
        TOLVANER_START_CUPS(cups);
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QFAIL("pdftotext (poppler-utils) is not installed");
        ScriptedDialogs::install();
    }
    void cleanupTestCase() {
        for (const QString& f : printed) QFile::remove(f);
        cups.stop();
    }

    // The preview's print button: the system's default queue, every page,
    // a text corrected in the preview printed as corrected.
    void printsOnTheDefaultQueue() {
        QCOMPARE(QPrinterInfo::defaultPrinterName(), cups.queue());
        const QString token = newToken();
        PreviewWindow w(twoPages(token));
        const int observa = itemIndex(w.document().page(1), "observa");
        w.setItemText(1, observa, "OBSERVACIONES: corregida en la vista previa");
        w.findChild<QAction*>("actPrint")->trigger();
        QVERIFY2(ScriptedDialogs::takeShown().isEmpty(), "the print reported an error");

        const QStringList files = cups.waitForOutput(token);
        printed << files;
        QCOMPARE(files.size(), 1);
        QTemporaryDir dir;
        const QString exported = dir.filePath("export.pdf");
        w.exportTo(exported);
        QCOMPARE(pdfPages(files.first()), 2);
        QCOMPARE(pdfPages(exported), 2);
        const QStringList text = pdfWords(files.first());
        QVERIFY2(text == pdfWords(exported),
                 qPrintable(text.join(' ') + "\n" + pdfWords(exported).join(' ')));
        const QString joined = text.join(' ');
        QVERIFY2(joined.contains("Página del alumno 2 Evaluación de Íñigo Peña OBSERVACIONES: "
                                 "corregida en la vista previa"),
                 qPrintable(joined));
        QVERIFY(joined.contains("Evaluación de Ana Núñez OBSERVACIONES: sin observaciones"));
        QCOMPARE(cups.sheetsPerJob().last(), 2);
    }

    // "Imprimir...": the dialog's page range and copies reach the queue.
    void printDialogKeepsRangeAndCopies() {
        const QString token = newToken();
        PreviewWindow w(twoPages(token));
        QString problem;
        QTimer::singleShot(0, [&] { answerPrintDialog(2, 2, 3, &problem); });
        w.findChild<QAction*>("actPrintDialog")->trigger();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(ScriptedDialogs::takeShown().isEmpty());

        const QStringList files = cups.waitForOutput(token);
        printed << files;
        QCOMPARE(files.size(), 1);
        // Page 2 only, three times over: the queue made the copies.
        const QStringList page2 = QString(
                                      "Página del alumno 2 Evaluación de Íñigo Peña "
                                      "OBSERVACIONES: sin observaciones")
                                      .split(' ');
        QCOMPARE(pdfWords(files.first()), page2 + page2 + page2);
        QCOMPARE(pdfPages(files.first()), 3);
        QCOMPARE(cups.sheetsPerJob().last(), 3);
    }
};

QTEST_MAIN(TestReportPrint)
#include "test_report_print.moc"
