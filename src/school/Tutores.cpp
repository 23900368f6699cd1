#include "school/Tutores.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QStyle>

#include "platform/Colors.h"
#include "platform/Guard.h"

TFrmTutores::TFrmTutores(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmTutores"));
    setWindowTitle(QStringLiteral("Tutores de los grupos"));
    // No title-bar buttons: only SALIR closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(1016, 675);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, winColor(16508618));
    setPalette(pal);

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    setFont(font);

    BtnSalir = new QPushButton(QStringLiteral("SALIR"), this);
    BtnSalir->setObjectName(QStringLiteral("BtnSalir"));
    BtnSalir->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BtnSalir->setLayoutDirection(Qt::RightToLeft);
    BtnSalir->setGeometry(860, 616, 130, 40);
    connectGuarded(BtnSalir, &QPushButton::clicked, this, [this] { BtnSalirClick(); });
    disarmDefaultKeys(this);
}

void TFrmTutores::BtnSalirClick() { done(QDialog::Rejected); }

void TFrmTutores::closeEvent(QCloseEvent* event) {
    // A close asked by the window system is refused: only SALIR closes it.
    if (event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}
