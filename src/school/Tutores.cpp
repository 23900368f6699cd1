/*
 * Builds the tutors window, a fixed-size dialog in its own colour and font whose one SALIR button
 * closes it as rejected.
 */
#include "school/Tutores.h"

#include <QPushButton>
#include <QStyle>

#include "platform/Colors.h"
#include "platform/Guard.h"
#include "platform/Widgets.h"

TFrmTutores::TFrmTutores(QWidget* parent) : Form(parent, Showing::First, WindowClose::Refused) {
    setObjectName(QStringLiteral("FrmTutores"));
    setWindowTitle(QStringLiteral("Tutores de los grupos"));
    // No title-bar buttons: only SALIR closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(1016, 675);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, winColor(16508618));
    setPalette(pal);
    setFont(arialFont(12));

    BtnSalir = new QPushButton(QStringLiteral("SALIR"), this);
    BtnSalir->setObjectName(QStringLiteral("BtnSalir"));
    BtnSalir->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Right-to-left direction puts the close icon after the text, on the button's right.
    BtnSalir->setLayoutDirection(Qt::RightToLeft);
    BtnSalir->setGeometry(860, 616, 130, 40);
    connectGuarded(BtnSalir, &QPushButton::clicked, this, [this] { BtnSalirClick(); });
}

// Closing through done() ends the dialog with a rejected result, so a caller waiting on it sees no
// acceptance.
void TFrmTutores::BtnSalirClick() { done(QDialog::Rejected); }
