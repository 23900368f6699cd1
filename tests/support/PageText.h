#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "report/PageModel.h"
#include "support/ReportFiles.h"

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

// What of the document is not in the PDF written from it, page by page: the
// pages that differ in number, or each word of a page's texts that the same
// page of the file does not hold. Empty when every page and word is there.
inline QString missingFromPdf(const Report::Document& doc, const QString& pdf) {
    const int pages = ReportFiles::pdfPages(pdf);
    if (pages != int(doc.pages.size()))
        return QStringLiteral("the file has %1 pages, the report %2")
            .arg(pages)
            .arg(doc.pages.size());
    QStringList missing;
    for (int i = 0; i < pages; ++i) {
        const QStringList inFile = ReportFiles::pdfWords(pdf, i + 1);
        const QStringList words = doc.page(size_t(i)).texts().join(u' ').split(
            QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString& w : words)
            if (!inFile.contains(w)) missing << QStringLiteral("%1@%2").arg(w).arg(i + 1);
    }
    return missing.join(u' ');
}

}  // namespace PageText
