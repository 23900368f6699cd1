// The peer of the start-up measurement: a bare Qt program that shows one
// empty window and ends once it is first painted.
#include <QApplication>
#include <QWidget>

#include "platform/FirstPaint.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(1023, 740);
    FirstPaint watch(&w);
    w.show();
    return app.exec();
}
