#include "school/Carga.h"

#include <QStyle>

#include "data/Datos.h"
#include "platform/Colors.h"
#include "platform/Guard.h"
#include "platform/Widgets.h"
#include "school/Importer.h"

namespace {

QString colorName(unsigned int bgr) { return winColor(bgr).name(); }

}  // namespace

// No title-bar buttons, and the window system's close request is refused:
// only SALIR closes the form.
TFrmCarga::TFrmCarga(QWidget* parent) : Form(parent, Showing::First, WindowClose::Refused) {
    setObjectName(QStringLiteral("FrmCarga"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(440, 260);
    setFont(arialFont(13));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, winColor(15786709));
    setPalette(pal);

    RzLabel1 = new QLabel(this);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    // Two lines; the second begins with a blank.
    RzLabel1->setText(QStringLiteral("IMPORTAR DATOS DEL\n PROGRAMA PUPITRAL"));
    RzLabel1->setAlignment(Qt::AlignCenter);
    RzLabel1->setFont(arialFont(19));  // 14 pt
    RzLabel1->setAutoFillBackground(true);
    QPalette lp = RzLabel1->palette();
    lp.setColor(QPalette::Window, QColor(Qt::white));
    lp.setColor(QPalette::WindowText, QColor(Qt::black));
    RzLabel1->setPalette(lp);
    RzLabel1->setGeometry(24, 20, 392, 72);

    RzButton1 = new QPushButton(QStringLiteral("IMPORTAR DATOS"), this);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    RzButton1->setFont(arialFont(16));  // 12 pt
    RzButton1->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; }"
                       "QPushButton:pressed { border: 2px inset #808080; }")
            .arg(colorName(13365242)));
    RzButton1->setGeometry(110, 116, 220, 44);

    BtnSalir = new QPushButton(QStringLiteral("SALIR"), this);
    BtnSalir->setObjectName(QStringLiteral("BtnSalir"));
    BtnSalir->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Glyph right of the caption.
    BtnSalir->setLayoutDirection(Qt::RightToLeft);
    BtnSalir->setStyleSheet(
        QStringLiteral(
            "QPushButton { background-color: %1; border: 2px solid %2; padding: 2px 8px; }"
            "QPushButton:pressed { border-style: inset; }")
            .arg(colorName(9889523), QColor(128, 0, 0).name()));
    BtnSalir->setGeometry(300, 204, 116, 36);

    connectGuarded(RzButton1, &QPushButton::clicked, this, [this] { RzButton1Click(); });
    connectGuarded(BtnSalir, &QPushButton::clicked, this, [this] { BtnSalirClick(); });
}

void TFrmCarga::RzButton1Click() {
    Importer::run(*DMdatos);
    Dialogs::show(this, QMessageBox::Information, kDoneCaption, kDoneText, QMessageBox::Ok);
}

void TFrmCarga::BtnSalirClick() { close(); }
