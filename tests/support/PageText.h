#pragma once

#include <QString>

#include "report/PageModel.h"

namespace PageText {

// The text of the named text box of a page, or a marker naming what is missing.
inline QString textOf(const Report::Page& p, const QString& name) {
    const auto* t = p.find<Report::TextBox>(name);
    return t ? t->text : QStringLiteral("<none: %1>").arg(name);
}

}  // namespace PageText
