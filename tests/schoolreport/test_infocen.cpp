#include <QTest>

#include "SchoolFixture.h"
#include "data/Datos.h"
#include "platform/Error.h"
#include "schoolreport/Infocen.h"
#include "support/PointRows.h"
#include "support/TestEnv.h"

using Infocen::Sums;
Q_DECLARE_METATYPE(Infocen::Sums)

class TestInfocen : public QObject {
    Q_OBJECT
private slots:
    void competenceMark_data();
    void competenceMark();
    void languageMark_data();
    void languageMark();
    void finalMark_data();
    void finalMark();

    // Through the reading the school report makes.
    void groupFigures_data();
    void groupFigures();
    void schoolFigures();
    void whoCountsInASet();
    void meanOnTheHalfGoesUp();
    void largeGroupKeepsItsCount();
    void pointThatIsNoNumber();
};

// Group means, each figure worked out by hand.
void TestInfocen::competenceMark_data() {
    QTest::addColumn<double>("sum");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("mark");
    // 516 / 800 * 10 is 6,45 exactly; its nearest double lies above the half.
    QTest::newRow("6,45 -> 6,5") << 516.0 << qint64(20) << 40 << "6,5";
    // 50 / 80 * 10 is 6,25 exactly, a double: the half goes to the even tenth.
    QTest::newRow("6,25 -> 6,2") << 50.0 << qint64(2) << 40 << "6,2";
    QTest::newRow("6,75 -> 6,8") << 54.0 << qint64(2) << 40 << "6,8";
    QTest::newRow("full marks") << 105.0 << qint64(3) << 35 << "10";
    QTest::newRow("no points") << 0.0 << qint64(4) << 17 << "0";
    QTest::newRow("halves") << 17.5 << qint64(1) << 35 << "5";
    QTest::newRow("2,857 -> 2,9") << 10.0 << qint64(1) << 35 << "2,9";
    QTest::newRow("nobody") << 0.0 << qint64(0) << 36 << "---";
}

void TestInfocen::competenceMark() {
    QFETCH(double, sum);
    QFETCH(qint64, n);
    QFETCH(int, items);
    QFETCH(QString, mark);
    QCOMPARE(Infocen::competenceMark(sum, n, items), mark);
}

void TestInfocen::languageMark_data() {
    QTest::addColumn<double>("lc");
    QTest::addColumn<double>("le");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("mark");
    QTest::newRow("3 + 2") << 18.0 << 8.5 << qint64(1) << "5";
    QTest::newRow("4,965 -> 5") << 18.5 << 8.0 << qint64(1) << "5";
    QTest::newRow("two pupils 4,5 + 3") << 54.0 << 25.5 << qint64(2) << "7,5";
    QTest::newRow("nobody") << 0.0 << 0.0 << qint64(0) << "---";
}

void TestInfocen::languageMark() {
    QFETCH(double, lc);
    QFETCH(double, le);
    QFETCH(qint64, n);
    QFETCH(QString, mark);
    QCOMPARE(Infocen::languageMark(lc, le, n), mark);
}

void TestInfocen::finalMark_data() {
    QTest::addColumn<Sums>("ma");
    QTest::addColumn<Sums>("ct");
    QTest::addColumn<Sums>("lengua");
    QTest::addColumn<QString>("mark");
    // 0,3 + 1,5 + 1,1 + 1,6 = 4,5: one decimal here, not the pupil's whole mark.
    QTest::newRow("4,5") << Sums{1, 3.5} << Sums{1, 0, 20} << Sums{1, 0, 0, 16.5, 17} << "4,5";
    // Each term over its own set: 1,5 + 1,875 + 1,8 + 1,2 = 6,375.
    QTest::newRow("own sets") << Sums{3, 52.5} << Sums{2, 0, 50} << Sums{2, 0, 0, 54, 25.5}
                              << "6,4";
    QTest::newRow("all points") << Sums{2, 70} << Sums{2, 0, 80} << Sums{2, 0, 0, 72, 34} << "10";
    QTest::newRow("nobody sat science") << Sums{2, 70} << Sums{} << Sums{2, 0, 0, 72, 34} << "---";
    QTest::newRow("nobody sat language") << Sums{2, 70} << Sums{2, 0, 80} << Sums{} << "---";
}

void TestInfocen::finalMark() {
    QFETCH(Sums, ma);
    QFETCH(Sums, ct);
    QFETCH(Sums, lengua);
    QFETCH(QString, mark);
    QCOMPARE(Infocen::finalMark(ma, ct, lengua), mark);
}

namespace {

// A scope's figures as the school report takes them from its sums: CMAT, CCT,
// CCLCOM, CCLEXP, CLGLOBAL and the final mark.
QStringList marks(const std::array<Sums, 3>& sets) {
    const Infocen::Figures f = Infocen::figures(sets);
    return {f.matematicas, f.ciencias, f.comprension, f.expresion, f.lengua, f.global};
}

}  // namespace

// The fixture's groups (see SchoolFixture::groups).
void TestInfocen::groupFigures_data() {
    QTest::addColumn<QString>("grupo");
    QTest::addColumn<QStringList>("expected");  // CMAT, CCT, CCLCOM, CCLEXP, CLGLOBAL, final
    // Only p1, p2 and p5 count; p5 is in the mathematics set only.
    QTest::newRow("6A") << "6A" << QStringList{"5", "6,2", "7,5", "7,5", "7,5", "6,4"};
    QTest::newRow("mathematics only")
        << "6B" << QStringList{"2,9", "---", "---", "---", "---", "---"};
    QTest::newRow("no point rows") << "6C" << QStringList{"---", "---", "---", "---", "---", "---"};
    QTest::newRow("no such group") << "6Z" << QStringList{"---", "---", "---", "---", "---", "---"};
}

void TestInfocen::groupFigures() {
    QFETCH(QString, grupo);
    QFETCH(QStringList, expected);
    TestEnv env;
    SchoolFixture::groups();
    QCOMPARE(marks(Infocen::sumAll().groups.value(grupo)), expected);
    // The scratch query is left closed and cleared.
    QVERIFY(!DMdatos->Qayu->active());
    QVERIFY(DMdatos->Qayu->sql().isEmpty());
}

void TestInfocen::schoolFigures() {
    TestEnv env;
    SchoolFixture::groups();
    // Mathematics over p1, p2, p5 and p7: 62,5 / 140 * 10 = 4,46. The final
    // mark: 1,339 + 1,875 + 1,8 + 1,2 = 6,214.
    QCOMPARE(marks(Infocen::sumAll().school),
             (QStringList{"4,5", "6,2", "7,5", "7,5", "7,5", "6,2"}));

    // The left-out measures weigh: with them counted the figures move.
    DMdatos->BDID->exec(QStringLiteral("UPDATE alumnos SET medidas='X' WHERE numero='600003'"));
    const Infocen::Figures counted = Infocen::figures(Infocen::sumAll().school);
    QCOMPARE(counted.ciencias, QStringLiteral("7,5"));  // 90 / 120 * 10
}

// A first item that is empty, not Null, leaves the pupil out of the set; a
// pupil of no group counts for the school only.
void TestInfocen::whoCountsInASet() {
    TestEnv env;
    SchoolFixture::groups();
    SchoolFixture::pupil("600010", "6", "6B");
    PointRows::add("600010", 20, 30, 18, 9);
    DMdatos->BDID->exec(QStringLiteral("UPDATE Puntuacion SET ct11='' WHERE numero='600010'"));
    SchoolFixture::pupil("600011", "6", QString());
    PointRows::add("600011", 12.5, 33, 30, 11);

    const Infocen::AllSums all = Infocen::sumAll();
    QCOMPARE(marks(all.groups.value("6A")), (QStringList{"5", "6,2", "7,5", "7,5", "7,5", "6,4"}));
    // Mathematics 30 / 70 * 10 = 4,29; language 18 / 36 * 6 + 9 / 17 * 4 =
    // 5,12; nobody in the science set.
    QCOMPARE(marks(all.groups.value("6B")), (QStringList{"4,3", "---", "5", "5,3", "5,1", "---"}));
    QCOMPARE(marks(all.groups.value("6C")),
             (QStringList{"---", "---", "---", "---", "---", "---"}));
    // Mathematics 95 / 210 * 10 = 4,52; science 83 / 120 * 10 = 6,92;
    // comprehension 102 / 144 * 10 = 7,08; expression 45,5 / 68 * 10 = 6,69;
    // language 4,25 + 2,68 = 6,93; final 1,357 + 2,075 + 1,7 + 1,071 = 6,2.
    QCOMPARE(marks(all.school), (QStringList{"4,5", "6,9", "7,1", "6,7", "6,9", "6,2"}));
}

// The group mean that must not be rounded from its exact value: 20 pupils
// with 516 science points.
void TestInfocen::meanOnTheHalfGoesUp() {
    TestEnv env;
    DMdatos->BDID->beginTransaction();
    for (int i = 1; i <= 20; ++i) {
        const QString numero = QStringLiteral("6%1").arg(i, 5, 10, QLatin1Char('0'));
        SchoolFixture::pupil(numero, "6", "6D");
        PointRows::add(numero, -1, i <= 16 ? 26 : 25, -1, -1);
    }
    DMdatos->BDID->commit();
    const Infocen::AllSums all = Infocen::sumAll();
    QCOMPARE(Infocen::figures(all.groups.value("6D")).ciencias, QStringLiteral("6,5"));
    QCOMPARE(Infocen::figures(all.school).ciencias, QStringLiteral("6,5"));
}

// A group of more than 255 pupils still has its figures.
void TestInfocen::largeGroupKeepsItsCount() {
    TestEnv env;
    DMdatos->BDID->beginTransaction();
    for (int i = 1; i <= 256; ++i) {
        const QString numero = QStringLiteral("6%1").arg(i, 5, 10, QLatin1Char('0'));
        SchoolFixture::pupil(numero, "6", "6E");
        PointRows::add(numero, 35, i == 1 ? 0 : 40, 36, 17);
    }
    DMdatos->BDID->commit();
    // Science 255 * 40 / (256 * 40) * 10 = 9,96.
    QCOMPARE(marks(Infocen::sumAll().groups.value("6E")),
             (QStringList{"10", "10", "10", "10", "10", "10"}));
}

void TestInfocen::pointThatIsNoNumber() {
    TestEnv env;
    SchoolFixture::groups();
    // p5 did not sit science: his science points are not read.
    DMdatos->BDID->exec(QStringLiteral("UPDATE Puntuacion SET ct12='A' WHERE numero='600005'"));
    QCOMPARE(marks(Infocen::sumAll().groups.value("6A")),
             (QStringList{"5", "6,2", "7,5", "7,5", "7,5", "6,4"}));
    // p2 did: the report has no figures, and the error names the point.
    DMdatos->BDID->exec(QStringLiteral("UPDATE Puntuacion SET ct12='A' WHERE numero='600002'"));
    try {
        Infocen::sumAll();
        QFAIL("a point that is no number gave figures");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("«A»")), qPrintable(e.message()));
    }
    QVERIFY(!DMdatos->Qayu->active());
}

QTEST_MAIN(TestInfocen)
#include "test_infocen.moc"
