#include <QTest>

#include "SchoolFixture.h"
#include "data/Datos.h"
#include "platform/Error.h"
#include "schoolreport/Infocen.h"
#include "schoolreport/InformeCentro.h"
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
    void rounding();

    void groupFigures_data();
    void groupFigures();
    void schoolFigures();
    void oneReadingGivesEachSetsFigures();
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

void TestInfocen::rounding() {
    for (auto f : {&Infocen::RedondearValor, &TFrmInformeCentro::Redondear}) {
        QCOMPARE(f(1, 6.25), 6.2);
        QCOMPARE(f(1, 6.75), 6.8);
        QCOMPARE(f(0, 4.5), 4.0);
        QCOMPARE(f(1, 6.45), 6.5);  // the double 6.45 lies above the half
    }
}

// The fixture's groups (see SchoolFixture::groups).
void TestInfocen::groupFigures_data() {
    QTest::addColumn<QString>("grupo");
    QTest::addColumn<QStringList>("marks");  // CMAT, CCT, CCLCOM, CCLEXP, CLGLOBAL, final
    // Only p1, p2 and p5 count; p5 is in the mathematics set only.
    QTest::newRow("6A") << "6A" << QStringList{"5", "6,2", "7,5", "7,5", "7,5", "6,4"};
    QTest::newRow("mathematics only")
        << "6B" << QStringList{"2,9", "---", "---", "---", "---", "---"};
    QTest::newRow("no point rows") << "6C" << QStringList{"---", "---", "---", "---", "---", "---"};
    QTest::newRow("no such group") << "6Z" << QStringList{"---", "---", "---", "---", "---", "---"};
}

void TestInfocen::groupFigures() {
    QFETCH(QString, grupo);
    QFETCH(QStringList, marks);
    TestEnv env;
    SchoolFixture::groups();
    const QStringList got{Infocen::MatematicasGrupo6(grupo), Infocen::CienciasGrupo6(grupo),
                          Infocen::ComprensionGrupo6(grupo), Infocen::ExpresionGrupo6(grupo),
                          Infocen::LenguaGrupo6(grupo),      Infocen::GlobalGrupo6(grupo)};
    QCOMPARE(got, marks);
    // The scratch queries are left closed and cleared.
    QVERIFY(!DMdatos->Qayu->active());
    QVERIFY(!DMdatos->Qayu2->active());
    QVERIFY(DMdatos->Qayu2->sql().isEmpty());
}

void TestInfocen::schoolFigures() {
    TestEnv env;
    SchoolFixture::groups();
    // Mathematics over p1, p2, p5 and p7: 62,5 / 140 * 10 = 4,46.
    QCOMPARE(Infocen::schoolMatematicas(), QStringLiteral("4,5"));
    QCOMPARE(Infocen::schoolCiencias(), QStringLiteral("6,2"));
    QString com, exp, len;
    Infocen::schoolLengua(com, exp, len);
    QCOMPARE((QStringList{com, exp, len}), (QStringList{"7,5", "7,5", "7,5"}));
    // 1,339 + 1,875 + 1,8 + 1,2 = 6,214.
    QCOMPARE(Infocen::GlobalCentro6(), QStringLiteral("6,2"));

    // The left-out measures weigh: with them counted the figures move.
    DMdatos->BDID->exec(QStringLiteral("UPDATE alumnos SET medidas='X' WHERE numero='600003'"));
    QCOMPARE(Infocen::schoolCiencias(), QStringLiteral("7,5"));  // 90 / 120 * 10
}

// The school report reads the point rows once for all its figures: they are
// those that each set's own statement gives, for the school and each group.
void TestInfocen::oneReadingGivesEachSetsFigures() {
    TestEnv env;
    SchoolFixture::groups();
    // A first item that is empty, not Null, leaves the pupil out of the set;
    // a pupil of no group counts for the school only.
    SchoolFixture::pupil("600010", "6", "6B");
    PointRows::add("600010", 20, 30, 18, 9);
    DMdatos->BDID->exec(QStringLiteral("UPDATE Puntuacion SET ct11='' WHERE numero='600010'"));
    SchoolFixture::pupil("600011", "6", QString());
    PointRows::add("600011", 12.5, 33, 30, 11);

    const Infocen::AllSums all = Infocen::sumAll();
    QVERIFY(!DMdatos->Qayu->active());
    // The figures as the report takes them from the sums.
    auto marks = [](const std::array<Sums, 3>& s) {
        const Infocen::Figures f = Infocen::figures(s);
        return QStringList{f.matematicas, f.ciencias, f.comprension,
                           f.expresion,   f.lengua,   f.global};
    };
    for (const QString grupo : {"6A", "6B", "6C"}) {
        const QStringList each{Infocen::MatematicasGrupo6(grupo), Infocen::CienciasGrupo6(grupo),
                               Infocen::ComprensionGrupo6(grupo), Infocen::ExpresionGrupo6(grupo),
                               Infocen::LenguaGrupo6(grupo),      Infocen::GlobalGrupo6(grupo)};
        QCOMPARE(marks(all.groups.value(grupo)), each);
    }
    QString com, exp, len;
    Infocen::schoolLengua(com, exp, len);
    const QStringList school{Infocen::schoolMatematicas(), Infocen::schoolCiencias(), com, exp, len,
                             Infocen::GlobalCentro6()};
    QCOMPARE(marks(all.school), school);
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
    QCOMPARE(Infocen::CienciasGrupo6(QStringLiteral("6D")), QStringLiteral("6,5"));
    QCOMPARE(Infocen::schoolCiencias(), QStringLiteral("6,5"));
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
    // 255 * 40 / (256 * 40) * 10 = 9,96.
    QCOMPARE(Infocen::CienciasGrupo6(QStringLiteral("6E")), QStringLiteral("10"));
    QCOMPARE(Infocen::MatematicasGrupo6(QStringLiteral("6E")), QStringLiteral("10"));
    QCOMPARE(Infocen::LenguaGrupo6(QStringLiteral("6E")), QStringLiteral("10"));
    QCOMPARE(Infocen::GlobalGrupo6(QStringLiteral("6E")), QStringLiteral("10"));
}

void TestInfocen::pointThatIsNoNumber() {
    TestEnv env;
    SchoolFixture::groups();
    DMdatos->BDID->exec(QStringLiteral("UPDATE Puntuacion SET ct12='A' WHERE numero='600002'"));
    QVERIFY_THROWS_EXCEPTION(Error, Infocen::CienciasGrupo6(QStringLiteral("6A")));
    QVERIFY_THROWS_EXCEPTION(Error, Infocen::GlobalCentro6());
    // Mathematics does not read science points.
    QCOMPARE(Infocen::MatematicasGrupo6(QStringLiteral("6A")), QStringLiteral("5"));
}

QTEST_MAIN(TestInfocen)
#include "test_infocen.moc"
