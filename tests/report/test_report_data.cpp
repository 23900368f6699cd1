// What the report runs share: the date sentence under their reports.
#include <QDate>
#include <QTest>

#include "report/ReportData.h"

// ReportData::dateSentence(town, date) must give "En <town>, a <day> de <month> de <year>", with
// the month's Spanish name in lower case and the day without a leading zero.
class TestReportData : public QObject {
    Q_OBJECT
private slots:
    void dateSentence_data();
    void dateSentence();
};

void TestReportData::dateSentence_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("sentence");
    // QCOMPARE matches the text exactly: two blanks stand between the words, but only one stands
    // between «a» and the day.
    QTest::newRow("1 May") << QDate(2016, 5, 1) << "En  Sotoclaro,  a 1  de  mayo  de  2016";
    QTest::newRow("15 May") << QDate(2016, 5, 15) << "En  Sotoclaro,  a 15  de  mayo  de  2016";
    QTest::newRow("9 September") << QDate(2016, 9, 9)
                                 << "En  Sotoclaro,  a 9  de  septiembre  de  2016";
    QTest::newRow("31 December") << QDate(2015, 12, 31)
                                 << "En  Sotoclaro,  a 31  de  diciembre  de  2015";
    QTest::newRow("January") << QDate(2017, 1, 20) << "En  Sotoclaro,  a 20  de  enero  de  2017";
}

void TestReportData::dateSentence() {
    QFETCH(QDate, date);
    QFETCH(QString, sentence);
    QCOMPARE(ReportData::dateSentence(QStringLiteral("Sotoclaro"), date), sentence);
}

QTEST_APPLESS_MAIN(TestReportData)
#include "test_report_data.moc"
