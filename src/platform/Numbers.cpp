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

std::optional<double> fromText(const QString& text) {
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
