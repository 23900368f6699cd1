#include "platform/Numbers.h"

#include <QLocale>

#include "platform/Error.h"

namespace Numbers {

QString toText(double value) {
    if (value == 0) value = 0;  // no "-0"
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

namespace {

// The texts the program writes itself ("0", "1", "0,5", "6,25"): at most 15
// digits, no sign, no blanks, no leading zero before another digit. Their
// value is a whole number of at most 15 digits over a power of ten, both
// exact in a double, so the one division rounds as a full reading would.
std::optional<double> plainDecimal(const QString& text) {
    const qsizetype n = text.size();
    if (n == 0 || n > 16) return std::nullopt;
    qint64 digits = 0;
    int count = 0, decimals = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9') {
            if (i == 1 && text.at(0) == u'0' && decimals < 0) return std::nullopt;
            digits = digits * 10 + (c - u'0');
            ++count;
            if (decimals >= 0) ++decimals;
        } else if (c == u',' && decimals < 0 && i > 0 && i + 1 < n) {
            decimals = 0;
        } else {
            return std::nullopt;
        }
    }
    if (count > 15) return std::nullopt;
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    return double(digits) / kPowers[decimals < 0 ? 0 : decimals];
}

}  // namespace

std::optional<double> fromText(const QString& text) {
    if (auto v = plainDecimal(text)) return v;
    QString s = text.trimmed();
    if (s.isEmpty() || s.contains(QLatin1Char('.'))) return std::nullopt;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok) return std::nullopt;
    return v;
}

double parse(const QString& text) {
    if (auto v = fromText(text)) return *v;
    throw Error(QStringLiteral("«%1» no es un valor numérico válido").arg(text));
}

}  // namespace Numbers
