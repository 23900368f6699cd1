// The program's rounding: halves to even, taken exactly.
#include <QTest>

#include "platform/Error.h"
#include "platform/Rounding.h"

// Redondear(n, x) rounds x to n decimals, and each tie in these rows is judged on the exact value
// of the double x rather than on a rounded product, so the row names' decimal texts can mislead.
class TestRounding : public QObject {
    Q_OBJECT
private slots:
    void redondear_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("result");
        // 6.25 times 10 is exactly 62.5, a true tie, so even 62 wins and the result is 6.2; 6.75
        // gives 67.5, which goes to even 68.
        QTest::newRow("62.5 tenths go to 62") << 1 << 6.25 << 6.2;
        QTest::newRow("67.5 tenths go to 68") << 1 << 6.75 << 6.8;
        QTest::newRow("4.5 to 4") << 0 << 4.5 << 4.0;
        QTest::newRow("5.5 to 6") << 0 << 5.5 << 6.0;
        QTest::newRow("2.5 to 2") << 0 << 2.5 << 2.0;
        // 6.45 as a double lies above the half: the exact product says so
        // (a plain double product gives 64.5 and rounds down).
        QTest::newRow("6.45 double is above the half") << 1 << 6.45 << 6.5;
        QTest::newRow("0.15 double is below the half") << 1 << 0.15 << 0.1;
        QTest::newRow("0.35 double is below the half") << 1 << 0.35 << 0.3;
        QTest::newRow("negative half to even") << 1 << -6.25 << -6.2;
        QTest::newRow("whole stays") << 1 << 7.0 << 7.0;
        QTest::newRow("zero") << 0 << 0.0 << 0.0;
        // 4503599627370497 is 2^52 + 1, an exact double; times 100 it passes 2^53, where a double
        // product could lose the odd last unit, yet the whole must come back unchanged.
        QTest::newRow("large whole") << 2 << 4503599627370497.0 << 4503599627370497.0;
        QTest::newRow("two decimals") << 2 << 1.005 << 1.0;  // 1.005 is 1.00499...
    }
    void redondear() {
        QFETCH(int, n);
        QFETCH(double, x);
        QFETCH(double, result);
        QCOMPARE(Redondear(n, x), result);
    }

    // A negative count of decimals is refused with an Error.
    void redondearRejectsBadDecimals() { QVERIFY_THROWS_EXCEPTION(Error, Redondear(-1, 1.0)); }

    void nearestDoubleRoundsCorrectly_data() {
        QTest::addColumn<qint64>("num");
        QTest::addColumn<qint64>("den");
        QTest::addColumn<double>("result");
        // nearestDouble(num, den) must equal the double nearest the exact quotient num/den.
        QTest::newRow("tenth") << qint64(1) << qint64(10) << 0.1;
        QTest::newRow("negative") << qint64(-129) << qint64(20) << -6.45;
        QTest::newRow("whole") << qint64(516) << qint64(80) << 6.45;
        QTest::newRow("third") << qint64(1) << qint64(3) << 1.0 / 3;
        // 2^53 + 1 is a tie between 2^53 and 2^53 + 2: even wins.
        QTest::newRow("tie above 2^53")
            << qint64(9007199254740993) << qint64(1) << 9007199254740992.0;
        // 2^53 + 3 lies halfway between 2^53 + 2, whose last mantissa bit is odd, and 2^53 + 4,
        // which wins.
        QTest::newRow("tie, odd below")
            << qint64(9007199254740995) << qint64(1) << 9007199254740996.0;
        // 3 × (2^53 + 1) still fits in qint64, so the tie must be found in the exact quotient, not
        // in a rounded division.
        QTest::newRow("large / 3")
            << qint64(9007199254740993) * 3 << qint64(3) << 9007199254740992.0;
    }
    void nearestDoubleRoundsCorrectly() {
        QFETCH(qint64, num);
        QFETCH(qint64, den);
        QFETCH(double, result);
        QCOMPARE(Rounding::nearestDouble(num, den), result);
    }

    void groupMeanOfExactHalf() {
        // 516 science points over 20 pupils: 6.45 exactly, whose double lies
        // above the half.
        QCOMPARE(Rounding::roundExact(1, 516 * 10, 40 * 20), 6.5);
    }
};

QTEST_APPLESS_MAIN(TestRounding)
#include "test_rounding.moc"
