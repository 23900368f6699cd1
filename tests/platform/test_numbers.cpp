#include <QLocale>
#include <QtTest>
#include <cstring>

#include "platform/Numbers.h"

namespace {

// Reading a number as a full reading does it: blanks trimmed, the comma as
// the separator, no point.
std::optional<double> fullReading(const QString& text) {
    QString s = text.trimmed();
    if (s.isEmpty() || s.contains(QLatin1Char('.'))) return std::nullopt;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok) return std::nullopt;
    return v;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    // Whatever the program writes, points, marks and figures, reads back as
    // the very double a full reading gives.
    void readsBackWhatItWrites() {
        QList<double> values;
        for (int k = 0; k <= 20000; ++k) values << k / 2.0 << k / 100.0 << k / 7.0;
        values << 1e15 - 1 << 123456789.125 << 0.1 << 0.3 << 2.675 << 6.45 << 1e-5;
        for (double x : values) {
            const QString text = Numbers::toText(x);
            const auto read = Numbers::fromText(text);
            const auto full = fullReading(text);
            QVERIFY2(read && full, qPrintable(text));
            QVERIFY2(sameBits(*read, *full), qPrintable(text));
        }
    }

    void readsOtherTextsAsAFullReading_data() {
        QTest::addColumn<QString>("text");
        for (const char* t :
             {"0", "0,5", " 7 ", "-1,5", "+2", "007", "00,5", "1,", ",5", "1,2,3", "1.5", "", " ",
              "abc", "1e3", "12345678901234567", "0,123456789012345678", "١٢"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void readsOtherTextsAsAFullReading() {
        QFETCH(QString, text);
        const auto read = Numbers::fromText(text);
        const auto full = fullReading(text);
        QCOMPARE(read.has_value(), full.has_value());
        if (read) QVERIFY(sameBits(*read, *full));
    }
};

QTEST_APPLESS_MAIN(TestNumbers)
#include "test_numbers.moc"
