#pragma once

#include <QLabel>
#include <QPushButton>

#include "platform/Form.h"

// The import form: copies the school and its 3rd- and 6th-year pupils from
// the school-management database ("Escuela") into the evaluation database.
class TFrmCarga : public Form {
    Q_OBJECT
public:
    explicit TFrmCarga(QWidget* parent = nullptr);

    void RzButton1Click();
    void BtnSalirClick();

    QLabel* RzLabel1;
    QPushButton* RzButton1;
    QPushButton* BtnSalir;

    static inline const QString kCaption = QStringLiteral("CARGAR DATOS DE ALUMNOS");
    static inline const QString kDoneText = QStringLiteral("Finalizado el proceso de importación.");
    static inline const QString kDoneCaption = QStringLiteral("Importación desde hoja de cálculo");
    // Said after kDoneText when source rows were left out (their list goes
    // in the box's details).
    static QString leftOutText(int rows);
};
