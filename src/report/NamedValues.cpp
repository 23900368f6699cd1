/*
 * Looks up the values a template prints by name: the template's own variables first, keyed in
 * lower case, then the owning form's handler, which may overwrite the result. expand() substitutes
 * each bracketed name in a text through that same lookup.
 */
#include "report/NamedValues.h"

#include <QList>

namespace Report {

NamedValues::Handler NamedValues::answering(
    std::initializer_list<std::pair<QString, const QString*>> names) {
    QList<std::pair<QString, const QString*>> list(names.begin(), names.end());
    return [list](const QString& name, QVariant& value) {
        for (const auto& [known, text] : list)
            if (is(name, known)) {
                // The text is read through its pointer at each call, so the handler answers with
                // the string as it is now; the first name that matches wins.
                value = *text;
                return;
            }
    };
}

QVariant NamedValues::value(const QString& name) const {
    QVariant v = m_vars.value(name.toLower());
    if (m_handler) m_handler(name, v);
    return v;
}

QString NamedValues::expand(const QString& text) const {
    QString out;
    out.reserve(text.size());
    int pos = 0;
    while (pos < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), pos);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        // An unclosed '[' ends the substitution and the rest is copied as it is: "[a]x[b" gives
        // the value of a, then "x[b".
        if (open < 0 || close < 0) {
            out += text.mid(pos);
            break;
        }
        out += text.mid(pos, open - pos);
        out += value(text.mid(open + 1, close - open - 1)).toString();
        pos = close + 1;
    }
    return out;
}

}  // namespace Report
