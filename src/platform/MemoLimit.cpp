/*
 * Takes back what typing put over the limit by removing the excess characters just before the
 * cursor, with the change flag raised during the removal.
 */
#include "platform/MemoLimit.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

int limitTyping(QPlainTextEdit* memo, int lengthBefore, int maxLength, bool& changing) {
    const int length = int(memo->toPlainText().size());
    const int allowed = std::max(lengthBefore, maxLength);
    if (length > allowed) {
        QTextCursor cursor = memo->textCursor();
        const int end = cursor.position();
        // With 105 characters, 100 allowed and the cursor at 50, characters 45 to 50 go; the start
        // never goes below 0.
        cursor.setPosition(std::max(0, end - (length - allowed)));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        changing = true;
        cursor.removeSelectedText();
        changing = false;
        memo->setTextCursor(cursor);
    }
    return int(memo->toPlainText().size());
}
