// The peer of the start-up measurement: a bare Qt program that shows one
// empty window and ends as soon as it is shown.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

class Window : public QWidget {
protected:
    void showEvent(QShowEvent*) override {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window w;
    w.resize(1023, 740);
    w.show();
    return app.exec();
}
