/*
 * Toggles a plain-text edit's read-only state and swaps its Base brush between window colour and
 * normal base.
 */
#include "platform/Widgets.h"

#include <QApplication>
#include <QPlainTextEdit>

void setReadOnlyLook(QPlainTextEdit* memo, bool readOnly) {
    memo->setReadOnly(readOnly);
    QPalette p = memo->palette();
    p.setBrush(QPalette::Base, readOnly ? p.window() : QApplication::palette(memo).base());
    memo->setPalette(p);
}
