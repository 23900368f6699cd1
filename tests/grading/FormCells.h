#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QWidget>

// Reaching the cells of either year's answer form by name, and the focus.
namespace FormCells {

inline QLineEdit* edit(QWidget& f, const QString& name) { return f.findChild<QLineEdit*>(name); }
inline QComboBox* list(QWidget& f, const QString& name) { return f.findChild<QComboBox*>(name); }

inline QWidget* focused() { return QApplication::focusWidget(); }
inline QString focusName() {
    return focused() ? focused()->objectName() : QStringLiteral("<none>");
}

// Where the caret of the focused edit cell stands: -1 when no edit cell has
// the focus, -2 when it has a selection.
inline int caret() {
    auto* e = qobject_cast<QLineEdit*>(focused());
    if (!e) return -1;
    return e->hasSelectedText() ? -2 : e->cursorPosition();
}

// "ma1=B;xx5=1,3": edit cells' texts (caret left after the text); lists by
// item ("" chooses nothing).
inline void put(QWidget& f, const QString& assignments) {
    for (const QString& part : assignments.split(';', Qt::SkipEmptyParts)) {
        const QString name = part.section('=', 0, 0);
        const QString value = part.section('=', 1);
        if (auto* e = edit(f, name))
            e->setText(value);
        else
            list(f, name)->setCurrentIndex(list(f, name)->findText(value));
    }
}

}  // namespace FormCells
