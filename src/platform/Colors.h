#pragma once

#include <QColor>

// Colours are kept as Windows colour values (0x00BBGGRR, as the forms were
// designed with): 15916527 is red 0xEF, green 0xDE, blue 0xF2.
inline QColor winColor(unsigned int bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
