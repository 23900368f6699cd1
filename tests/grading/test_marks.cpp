/*
 * Tests the grading code by building rows of item fields, passing them through Marks::rowFromMap
 * and Marks::pupilMarks, and comparing each competence mark's text, literal and computed flag.
 * Fixed cases check the LiteralNota bands, chosen totals, competences not sat and malformed
 * points. A randomized test works out every mark again as an exact fraction, rounds it half to
 * even on the exact decimal digits of its nearest double, and compares the result with the
 * program's strings. The helpers fields, put and spread turn a points total into per-item half
 * points, and pick maps a mark name to its struct member.
 */
#include <QRandomGenerator>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "grading/Marks.h"
#include "platform/Error.h"

namespace {

// Item fields written out here on their own, so that a wrong list in the
// program shows up as a wrong mark.
QStringList fields(const char* prefix, std::initializer_list<int> parts) {
    // Each count in parts is one part; its items are named prefix, part number, item number, with
    // item 10 written "a". So part 3 of fields("lc", {7, 6, 10, ...}) gives lc31 to lc39 and then
    // lc3a.
    QStringList out;
    int part = 1;
    for (int n : parts) {
        for (int i = 1; i <= n; ++i)
            out << QStringLiteral("%1%2%3")
                       .arg(QLatin1String(prefix))
                       .arg(part)
                       .arg(i == 10 ? QStringLiteral("a") : QString::number(i));
        ++part;
    }
    return out;
}

// Item counts are 35, 40, 36 and 17, the same divisors used as maximum points in scaled and in the
// CALI and CL sums below.
const QStringList kMA = fields("ma", {5, 5, 6, 4, 5, 4, 6});
const QStringList kCT = fields("ct", {3, 6, 4, 6, 6, 5, 6, 4});
const QStringList kLC = fields("lc", {7, 6, 10, 8, 5});
const QStringList kLE = fields("le", {9, 8});

// Decimal comma as in the sheet: 0 halves gives "0", 1 gives "0,5", and any other value gives "1".
QString pointText(int halves) {
    return halves == 0   ? QStringLiteral("0")
           : halves == 1 ? QStringLiteral("0,5")
                         : QStringLiteral("1");
}

// A competence's fields with the given points (halves per item); empty list:
// not sat (every field Null).
void put(QHash<QString, QString>& row, const QStringList& names, const QList<int>& halves) {
    // An empty halves list writes a Null QString into every field; otherwise halves needs at least
    // names.size() entries.
    for (int i = 0; i < names.size(); ++i)
        row.insert(names[i], halves.isEmpty() ? QString() : pointText(halves[i]));
}

// Items for a total of `points` (a multiple of 0,5): ones, then one half.
QList<int> spread(const QStringList& names, double points) {
    QList<int> out;
    if (points < 0) return out;
    // Fills whole items first: 17.5 over kMA gives 35 halves, so 17 items get 2, one gets 1 and
    // the rest 0. Halves beyond 2 per item are dropped, and a negative total returns the empty
    // list that put turns into "not sat".
    int halves = int(points * 2);
    for (int i = 0; i < names.size(); ++i) {
        const int h = std::min(2, halves);
        out << h;
        halves -= h;
    }
    return out;
}

// Any argument below zero leaves that competence unsat.
Marks::PupilMarks marksFor(double ma, double ct, double lc, double le) {
    QHash<QString, QString> row;
    put(row, kMA, spread(kMA, ma));
    put(row, kCT, spread(kCT, ct));
    put(row, kLC, spread(kLC, lc));
    put(row, kLE, spread(kLE, le));
    return Marks::pupilMarks(Marks::rowFromMap(row));
}

// Any name not matched falls through to CALI.
const Marks::Mark& pick(const Marks::PupilMarks& m, const QString& name) {
    if (name == "CLC") return m.CLC;
    if (name == "CLE") return m.CLE;
    if (name == "CL") return m.CL;
    if (name == "CM") return m.CM;
    if (name == "CCT") return m.CCT;
    return m.CALI;
}

// --- the second calculation: exact fractions and decimal strings ---

struct Frac {
    long long n, d;
};
// Reduces by the gcd; since gcd(0, d) is d, a zero numerator becomes 0/1.
Frac frac(long long n, long long d) {
    const long long g = std::gcd(n, d);
    return {n / g, d / g};
}
// Cross-multiplies and reduces the sum.
Frac add(Frac a, Frac b) { return frac(a.n * b.d + b.n * a.d, a.d * b.d); }

// The double nearest to n/d: the quotient written out to 60 decimals, read
// back by the C library (which rounds correctly).
double nearest(Frac f) {
    // Long division: integer part, a point, then 60 digits, each taken from the running remainder
    // times 10; 1/8 reads "0.125000…". Assumes n >= 0 and d > 0.
    QByteArray s = QByteArray::number(f.n / f.d) + '.';
    long long r = f.n % f.d;
    for (int i = 0; i < 60; ++i) {
        r *= 10;
        s += char('0' + r / f.d);
        r %= f.d;
    }
    return std::strtod(s.constData(), nullptr);
}

// x (>= 0) rounded to n decimals, halves to even, on its exact decimal digits;
// returns the whole number of 10^-n.
long long roundDigits(double x, int n) {
    // digits joins integer and fraction digits, so keep = dot + n stops after n decimals. For 0.25
    // and n = 1: digits "025…", k = 2, next '5', nothing after it and k even, so k stays 2, giving
    // "0,2".
    char buf[200];
    std::snprintf(buf, sizeof buf, "%.100f", x);  // exact for these doubles
    const QByteArray s(buf);
    const int dot = s.indexOf('.');
    const QByteArray digits = s.left(dot) + s.mid(dot + 1);
    const int keep = dot + n;
    long long k = digits.left(keep).toLongLong();
    const char next = digits[keep];
    // The rest is non-zero unless every digit after next is '0'.
    const bool restNonZero = digits.mid(keep + 1).count('0') != digits.size() - keep - 1;
    // Rounds up above a half, or on an exact half only when k is odd (half to even).
    if (next > '5' || (next == '5' && (restNonZero || (k % 2)))) ++k;
    return k;
}

// k counts tenths when n is 1: 50 gives "5", 62 gives "6,2"; when n is 0, k is printed as it is.
QString tenthsText(long long k, int n) {
    if (n == 0 || k % 10 == 0) return QString::number(n == 0 ? k : k / 10);
    return QStringLiteral("%1,%2").arg(k / 10).arg(k % 10);
}

// Exact fraction, then the nearest double, then rounding on its digits, then text.
QString expected(Frac f, int n) { return tenthsText(roundDigits(nearest(f), n), n); }

}  // namespace

class TestMarks : public QObject {
    Q_OBJECT
private slots:
    // Band edges checked with nextafter on both sides; negative values and anything above 10
    // expect an empty literal.
    void literalNota_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("literal");
        const QString in = "INSUFICIENTE", su = "SUFICIENTE", bi = "BIEN", nt = "NOTABLE",
                      sb = "SOBRESALIENTE";
        QTest::newRow("-0.1") << -0.1 << QString();
        QTest::newRow("-1") << -1.0 << QString();
        QTest::newRow("0") << 0.0 << in;
        QTest::newRow("4.9") << 4.9 << in;
        QTest::newRow("just below 5") << std::nextafter(5.0, 0.0) << in;
        QTest::newRow("5") << 5.0 << su;
        QTest::newRow("5.9") << 5.9 << su;
        QTest::newRow("6") << 6.0 << bi;
        QTest::newRow("6.9") << 6.9 << bi;
        QTest::newRow("7") << 7.0 << nt;
        QTest::newRow("8.9") << 8.9 << nt;
        QTest::newRow("just below 9") << std::nextafter(9.0, 0.0) << nt;
        QTest::newRow("9") << 9.0 << sb;
        QTest::newRow("10") << 10.0 << sb;
        QTest::newRow("just above 10") << std::nextafter(10.0, 11.0) << QString();
        QTest::newRow("10.5") << 10.5 << QString();
    }
    void literalNota() {
        QFETCH(double, x);
        QFETCH(QString, literal);
        QCOMPARE(LiteralNota(x), literal);
    }

    // Marks are 10·points/max per competence; CL is LC·6/36 + LE·4/17; CALI is MA·3/35 + CT·3/40 +
    // LC·12/180 + LE·8/85, rounded to a whole number.
    void pupilMarks_data() {
        // Points per competence; -1: not sat.
        QTest::addColumn<double>("ma");
        QTest::addColumn<double>("ct");
        QTest::addColumn<double>("lc");
        QTest::addColumn<double>("le");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        // 17.5 of 35 is exactly 5.
        QTest::newRow("maths 17,5") << 17.5 << -1.0 << -1.0 << -1.0 << "CM"
                                    << "5"
                                    << "SUFICIENTE";
        // 25 of 40 is 6.25, an exact half, which rounds to the even 6,2; 27 gives 6.75, which
        // rounds to 6,8.
        QTest::newRow("science 25") << -1.0 << 25.0 << -1.0 << -1.0 << "CCT"
                                    << "6,2"
                                    << "BIEN";
        QTest::newRow("science 27") << -1.0 << 27.0 << -1.0 << -1.0 << "CCT"
                                    << "6,8"
                                    << "BIEN";
        // 18.5·6/36 + 8·4/17 is about 4.965, which rounds to 5 at one decimal.
        QTest::newRow("CL 4.965") << -1.0 << -1.0 << 18.5 << 8.0 << "CL"
                                  << "5"
                                  << "SUFICIENTE";
        QTest::newRow("CLC 18,5") << -1.0 << -1.0 << 18.5 << 8.0 << "CLC"
                                  << "5,1"
                                  << "SUFICIENTE";
        QTest::newRow("CLE 8") << -1.0 << -1.0 << 18.5 << 8.0 << "CLE"
                               << "4,7"
                               << "INSUFICIENTE";
        QTest::newRow("CLC 18") << -1.0 << -1.0 << 18.0 << 8.5 << "CLC"
                                << "5"
                                << "SUFICIENTE";
        QTest::newRow("CLE 8,5") << -1.0 << -1.0 << 18.0 << 8.5 << "CLE"
                                 << "5"
                                 << "SUFICIENTE";
        QTest::newRow("CL 18 and 8,5") << -1.0 << -1.0 << 18.0 << 8.5 << "CL"
                                       << "5"
                                       << "SUFICIENTE";
        // 0.3 + 1.5 + 1.1 + 1.6 = 4.5, which rounds to the even 4. In the next rows 1.5 goes to 2,
        // 2.4 + 0.1 = 2.5 goes to 2, and 3.5 goes to 4.
        QTest::newRow("CALI 4.5") << 3.5 << 20.0 << 16.5 << 17.0 << "CALI"
                                  << "4"
                                  << "INSUFICIENTE";
        QTest::newRow("CALI 1.5") << 0.0 << 20.0 << 0.0 << 0.0 << "CALI"
                                  << "2"
                                  << "INSUFICIENTE";
        QTest::newRow("CALI 2.4 + 0.1") << 0.0 << 32.0 << 1.5 << 0.0 << "CALI"
                                        << "2"
                                        << "INSUFICIENTE";
        QTest::newRow("CALI 3.5") << 3.5 << 28.0 << 16.5 << 0.0 << "CALI"
                                  << "4"
                                  << "INSUFICIENTE";
        QTest::newRow("all full CALI") << 35.0 << 40.0 << 36.0 << 17.0 << "CALI"
                                       << "10"
                                       << "SOBRESALIENTE";
        QTest::newRow("all full CL") << 35.0 << 40.0 << 36.0 << 17.0 << "CL"
                                     << "10"
                                     << "SOBRESALIENTE";
        QTest::newRow("all full CLE") << 35.0 << 40.0 << 36.0 << 17.0 << "CLE"
                                      << "10"
                                      << "SOBRESALIENTE";
        QTest::newRow("sat with 0") << 0.0 << -1.0 << -1.0 << -1.0 << "CM"
                                    << "0"
                                    << "INSUFICIENTE";
        QTest::newRow("maths not sat") << -1.0 << 20.0 << 10.0 << 10.0 << "CM"
                                       << "---"
                                       << "------";
        QTest::newRow("no expression: CLC") << -1.0 << -1.0 << 20.0 << -1.0 << "CLC"
                                            << "5,6"
                                            << "SUFICIENTE";
        QTest::newRow("no expression: CLE") << -1.0 << -1.0 << 20.0 << -1.0 << "CLE"
                                            << "---"
                                            << "------";
        QTest::newRow("no expression: CL") << -1.0 << -1.0 << 20.0 << -1.0 << "CL"
                                           << "---"
                                           << "------";
        QTest::newRow("no expression: CALI") << 30.0 << 30.0 << 20.0 << -1.0 << "CALI"
                                             << "---"
                                             << "------";
    }
    void pupilMarks() {
        QFETCH(double, ma);
        QFETCH(double, ct);
        QFETCH(double, lc);
        QFETCH(double, le);
        QFETCH(QString, mark);
        QFETCH(QString, text);
        QFETCH(QString, literal);
        const Marks::PupilMarks all = marksFor(ma, ct, lc, le);
        const Marks::Mark& m = pick(all, mark);
        QCOMPARE(m.text, text);
        QCOMPARE(m.literal, literal);
        // Computed must be true exactly when a value was printed, not "---".
        QCOMPARE(m.computed, text != "---");
    }

    void noPointRow() {
        // A row with no fields at all: every mark is uncomputed.
        const Marks::PupilMarks m = Marks::pupilMarks({});
        for (const char* name : {"CLC", "CLE", "CL", "CM", "CCT", "CALI"}) {
            QCOMPARE(pick(m, name).text, QStringLiteral("---"));
            QCOMPARE(pick(m, name).literal, QStringLiteral("------"));
        }
    }

    void presenceTestReadsTheFirstField() {
        // An empty first field: not sat, whatever the rest holds.
        QHash<QString, QString> row;
        put(row, kMA, spread(kMA, 30));
        // ma11 is the first kMA field.
        row["ma11"] = "";
        QCOMPARE(Marks::pupilMarks(Marks::rowFromMap(row)).CM.text, QStringLiteral("---"));
        // Field names in any case.
        QHash<QString, QString> upper;
        // Upper-case names, every item "1": 35 of 35 points, so the mark is 10.
        for (const QString& f : kMA) upper.insert(f.toUpper(), "1");
        QCOMPARE(Marks::pupilMarks(Marks::rowFromMap(upper)).CM.text, QStringLiteral("10"));
    }

    void pointThatIsNoNumberIsAnError() {
        QHash<QString, QString> row;
        put(row, kCT, spread(kCT, 10));
        row["ct84"] = "0.5";  // the point is no separator here
        QVERIFY_THROWS_EXCEPTION(Error, Marks::pupilMarks(Marks::rowFromMap(row)));
        row["ct84"] = QString();  // Null inside a sat competence
        QVERIFY_THROWS_EXCEPTION(Error, Marks::pupilMarks(Marks::rowFromMap(row)));
    }

    void randomRowsAgreeWithExactFractions_data() {
        QTest::addColumn<bool>("ties");
        QTest::newRow("any points") << false;
        // Totals on a lattice where CALI and CL often fall exactly on a half:
        // there the exact value decides, and plain double sums go wrong.
        QTest::newRow("exact halves") << true;
    }
    void randomRowsAgreeWithExactFractions() {
        QFETCH(bool, ties);
        // Fixed seeds keep the rows the same on every run.
        QRandomGenerator rng(ties ? 20160501 : 20160502);
        const QStringList* lists[4] = {&kMA, &kCT, &kLC, &kLE};
        const int step[4] = {7, 1, 3, 17};  // lattice steps, in halves
        // s·wn/(count·wd); CLC, for example, is LC·10/36.
        auto scaled = [](Frac s, long long count, long long wn, long long wd) {
            return frac(s.n * wn, s.d * count * wd);
        };
        // The value is an exact half when 2·f·10^n is a whole, odd number: with cali = 9/2 and n =
        // 0, t = 18, and 18/2 = 9 is odd.
        auto isTie = [](Frac f, int n) {  // f * 10^n lies exactly on a half
            const long long t = f.n * (n ? 10 : 1) * 2;
            return t % f.d == 0 && (t / f.d) % 2 != 0;
        };
        int tested = 0;
        // Stops after 300 checked rows or 100000 attempts; the final QCOMPARE fails if too few
        // rows were ties.
        for (int attempt = 0; tested < 300 && attempt < 100000; ++attempt) {
            long long h[4] = {0, 0, 0, 0};  // halves per competence
            bool sat[4];
            QList<int> items[4];
            for (int c = 0; c < 4; ++c) {
                const int n = int(lists[c]->size());
                // In ties mode every competence is sat; otherwise each is skipped with a chance of
                // 1 in 10.
                sat[c] = ties || rng.bounded(10) != 0;
                if (!sat[c]) continue;
                if (ties) {
                    // A lattice total, spread over random items.
                    h[c] = step[c] * rng.bounded(2 * n / step[c] + 1);
                    items[c] = QList<int>(n, 0);
                    // Adds 1 or 2 halves to random items, never taking an item above 2.
                    for (long long left = h[c]; left > 0;) {
                        int& it = items[c][int(rng.bounded(n))];
                        const int add =
                            int(std::min<long long>({left, 2 - it, 1 + rng.bounded(2)}));
                        it += add;
                        left -= add;
                    }
                } else {
                    for (int i = 0; i < n; ++i) {
                        // Each item gets 0, 1 or 2 halves.
                        items[c] << int(rng.bounded(3));
                        h[c] += items[c].last();
                    }
                }
            }
            // Sums as fractions of halves.
            const Frac MA{h[0], 2}, CT{h[1], 2}, LC{h[2], 2}, LE{h[3], 2};
            const Frac cl = add(scaled(LC, 36, 6, 1), scaled(LE, 17, 4, 1));
            const Frac cali = add(add(scaled(MA, 35, 3, 1), scaled(CT, 40, 3, 1)),
                                  add(scaled(LC, 36, 12, 5), scaled(LE, 17, 8, 5)));
            // In ties mode a row counts only if CALI or CL falls exactly on a half.
            if (ties && !isTie(cali, 0) && !isTie(cl, 1)) continue;
            ++tested;

            QHash<QString, QString> row;
            // Items left empty for an unsat competence become Null fields.
            for (int c = 0; c < 4; ++c) put(row, *lists[c], items[c]);
            const Marks::PupilMarks m = Marks::pupilMarks(Marks::rowFromMap(row));
            auto check = [&](const Marks::Mark& got, bool needed, Frac exact, int n) {
                // An uncomputed mark must read "---".
                const QString want = needed ? expected(exact, n) : QStringLiteral("---");
                QVERIFY2(got.text == want,
                         qPrintable(QStringLiteral("row %1: %2 instead of %3 (%4/%5)")
                                        .arg(tested)
                                        .arg(got.text, want)
                                        .arg(exact.n)
                                        .arg(exact.d)));
            };
            check(m.CLC, sat[2], scaled(LC, 36, 10, 1), 1);
            check(m.CLE, sat[3], scaled(LE, 17, 10, 1), 1);
            check(m.CL, sat[2] && sat[3], cl, 1);
            check(m.CM, sat[0], scaled(MA, 35, 10, 1), 1);
            check(m.CCT, sat[1], scaled(CT, 40, 10, 1), 1);
            // CALI is rounded to a whole number; the others to one decimal.
            check(m.CALI, sat[0] && sat[1] && sat[2] && sat[3], cali, 0);
        }
        QCOMPARE(tested, 300);
    }
};

// Runs without a QApplication instance.
QTEST_APPLESS_MAIN(TestMarks)
#include "test_marks.moc"
