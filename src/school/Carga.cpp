/*
 * Builds the import form, a fixed-size dialog with a title label and two buttons, and runs the
 * import when IMPORTAR DATOS is pressed. The click hands the data module to Importer::run and
 * reports the outcome. When no row was left out, an information box is shown. Otherwise a warning
 * is shown: its text adds the count of rows left out, and its details list each of those rows with
 * its reason. SALIR is the only way to close the form, since the Form base refuses the window
 * system's close request.
 */
#include "school/Carga.h"

#include <QStyle>

#include "data/Datos.h"
#include "platform/Colors.h"
#include "platform/Guard.h"
#include "platform/Widgets.h"
#include "school/Importer.h"

namespace {

// Gives the colour that winColor makes of the value as a #rrggbb name, which is the form a style
// sheet accepts.
QString colorName(unsigned int bgr) { return winColor(bgr).name(); }

}  // namespace

// No title-bar buttons, and the window system's close request is refused:
// only SALIR closes the form.
TFrmCarga::TFrmCarga(QWidget* parent) : Form(parent, Showing::First, WindowClose::Refused) {
    setObjectName(QStringLiteral("FrmCarga"));
    setWindowTitle(kCaption);
    // CustomizeWindowHint with only WindowTitleHint keeps the title but leaves out the close,
    // minimize and maximize buttons.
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
    const Importer::Result result = Importer::run(*DMdatos);
    // An empty leftOut list means every source row was stored; only then does the plain
    // information box appear.
    if (result.leftOut.isEmpty()) {
        Dialogs::show(this, QMessageBox::Information, kDoneCaption, kDoneText, QMessageBox::Ok);
        return;
    }
    // One entry a row left out, in the details: there may be too many for
    // the box itself. The dash tells where a wrapped entry begins.
    QStringList lines;
    // Example: two rows left out give two lines of the form "- row: reason." joined by a newline,
    // and the main text ends with leftOutText(2).
    for (const Importer::LeftOut& l : result.leftOut)
        lines.append(QStringLiteral("- ") + l.row + QStringLiteral(": ") + l.reason +
                     QLatin1Char('.'));
    Dialogs::show(this, QMessageBox::Warning, kDoneCaption,
                  kDoneText + QStringLiteral("\n\n") + leftOutText(int(result.leftOut.size())),
                  QMessageBox::Ok, QMessageBox::NoButton, lines.join(QLatin1Char('\n')));
}

// Chooses the wording by count. A count of 1 gives the singular sentence, and any other count,
// zero included, gives the plural one with the number put in place of %1.
QString TFrmCarga::leftOutText(int rows) {
    if (rows == 1)
        return QStringLiteral(
            "No se ha importado 1 registro de PUPITRAL, que no puede guardarse "
            "tal como está. Pulse «Mostrar los detalles...» para ver cuál y "
            "por qué.");
    return QStringLiteral(
               "No se han importado %1 registros de PUPITRAL, que no pueden guardarse "
               "tal como están. Pulse «Mostrar los detalles...» para ver cuáles y "
               "por qué.")
        .arg(rows);
}

// The only way out of the form, since its title bar has no close button and the window system's
// request is refused.
void TFrmCarga::BtnSalirClick() { close(); }
