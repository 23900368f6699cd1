// The second peer of the start-up measurement: a bare Qt program that shows
// a main window with the widgets of the program's main window (the toolbar's
// ten buttons with their captions and 32-pixel pictures, the banner, the
// status bar's five panels, the same fonts and colours), and nothing else:
// no data, no style sheets. It ends once the window is first painted.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "platform/FirstPaint.h"

namespace {

QFont arial(int pixels) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Evaluación individualizada 6º Primaria (mayo 2016)"));
    w.resize(1023, 740);
    w.setFont(arial(12));
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, QColor(0xEF, 0xDD, 0xF2));
    w.setPalette(pal);
    w.setAutoFillBackground(true);
    w.setCentralWidget(new QWidget(&w));

    auto* bar = new QToolBar(&w);
    bar->setMovable(false);
    bar->setIconSize(QSize(32, 32));
    bar->setFont(arial(11));
    bar->setFixedHeight(72);
    w.addToolBar(Qt::TopToolBarArea, bar);
    const char* captions[] = {"Alumnos",       "CENTRO",      "VER  DATOS",  "CALIFICAR  3º",
                              "CALIFICAR  6º", "Informes 3º", "Informes 6º", "Informe CEN",
                              "Enviar",        "SALIR"};
    int hue = 0;
    for (const char* caption : captions) {
        QPixmap pm(32, 32);
        pm.fill(QColor::fromHsv(hue, 160, 200));
        hue += 36;
        auto* b = new QToolButton(bar);
        b->setText(QString::fromUtf8(caption));
        b->setIcon(QIcon(pm));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(81, 53);
        b->setAutoRaise(true);
        bar->addWidget(b);
    }

    auto* banner = new QLabel(
        QStringLiteral("VERSIÓN PROVISIONAL. EL LUNES 16 DE MAYO DE 2016 ESTÁRA LA VERSIÓN "
                       "DEFINITIVA"),
        &w);
    banner->setGeometry(24, 624, 945, 33);
    banner->setAlignment(Qt::AlignCenter);
    banner->setFont(arial(21));
    banner->setAutoFillBackground(true);

    auto* status = new QStatusBar(&w);
    status->setFixedHeight(21);
    status->setSizeGripEnabled(false);
    w.setStatusBar(status);
    const int widths[] = {100, 150, 650, 40, 40};
    const char* texts[] = {"", "",
                           "CORREO ELECTRÓNICO PARA CONSULTAS SOBRE EL PROGRAMA: "
                           "evaluacion.primaria@edu.valdemora.es",
                           "EV", ""};
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(QString::fromUtf8(texts[i]), status);
        l->setFixedWidth(widths[i]);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status->addWidget(l);
    }

    FirstPaint watch(&w);
    w.show();
    return app.exec();
}
