#pragma once

#include <QString>
#include <QStringList>

#include "report/PageModel.h"

namespace PageText {

// The text of the named text box of a page, or a marker naming what is missing.
inline QString textOf(const Report::Page& p, const QString& name) {
    const auto* t = p.find<Report::TextBox>(name);
    return t ? t->text : QStringLiteral("<none: %1>").arg(name);
}

// The place of the named item among the page's items; -1 when it has none.
inline int itemIndex(const Report::Page& p, const QString& name) {
    for (size_t i = 0; i < p.items.size(); ++i)
        if (Report::nameOf(p.items[i]) == name) return int(i);
    return -1;
}

// The document's outline as "text@page", pages counted from 1.
inline QStringList outlineOf(const Report::Document& doc) {
    QStringList out;
    for (const Report::OutlineEntry& e : doc.outline)
        out << QStringLiteral("%1@%2").arg(e.text).arg(e.page + 1);
    return out;
}

}  // namespace PageText
