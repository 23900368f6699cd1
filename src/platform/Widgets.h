#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class QPlainTextEdit;

// Small helpers the forms are built with.

// Arial at a size in pixels (96 per inch), bold unless told otherwise;
// Liberation Sans stands in where Arial is not installed.
inline QFont arialFont(int pixels, bool bold = true) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A new control of type T in parent, named as the forms name it, so that
// tests and the rest of the form find it by its name.
template <typename T>
T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A memo that takes no typing looks it, as a read-only edit does: its page in
// the colour of what it lies on instead of the white of one that takes typing.
void setReadOnlyLook(QPlainTextEdit* memo, bool readOnly);
