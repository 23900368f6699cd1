/*
 * Puts a new pupil list into one of three modes by setting its caption and the course code in
 * Lcurso, which every handler reads, and by showing or hiding the report controls, the observation
 * box and the grading button. The two 6th-year modes set each control they touch explicitly, so
 * either one gives the same result whatever state the form starts in. The 3rd-year mode sets only
 * the caption and the code.
 */
#include "grading/Cali00Setup.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "grading/Cali00.h"

// The form as designed is the 3rd-year entry mode but for its caption and
// course code.
void setUpCalificar3(TFrmCali00* form) {
    form->setWindowTitle(QStringLiteral("ALUMNADO DE 3º DE PRIMARIA"));
    form->Lcurso->setText(QStringLiteral("3"));
}

void setUpCalificar6(TFrmCali00* form) {
    form->setWindowTitle(QStringLiteral("ALUMNADO DE 6º DE PRIMARIA"));
    form->Lcurso->setText(QStringLiteral("6"));
    form->BtnInforme->setVisible(false);
    form->BtnActa->setVisible(false);
    form->BtnInforme->setEnabled(false);
    form->BtnActa->setEnabled(false);
    form->DTPFechaB->setVisible(false);
    form->DTPFechaB->setEnabled(false);
    form->Label4->setVisible(false);
    form->RGobserva->setVisible(true);
    form->BtnCalificar->setVisible(true);
    form->BtnCalificar->setEnabled(true);
    // Grading has no row check boxes; the reports mode below turns them on, so that ticked rows
    // become the grid's selected rows that the reports use.
    form->setRowCheckBoxes(false);
    form->Galu->resize(456, form->Galu->height());
}

void setUpInformes6(TFrmCali00* form) {
    form->setWindowTitle(QStringLiteral("ALUMNADO DE 6º DE PRIMARIA"));
    form->Lcurso->setText(QStringLiteral("6"));
    form->BtnInforme->setVisible(true);
    form->BtnInforme->setEnabled(true);
    form->BtnActa->setVisible(true);
    form->BtnActa->setEnabled(true);
    form->DTPFechaB->setVisible(true);
    form->DTPFechaB->setEnabled(true);
    form->Label4->setVisible(true);
    form->RGobserva->setVisible(false);
    form->BtnCalificar->setVisible(false);
    form->BtnCalificar->setEnabled(false);
    form->setRowCheckBoxes(true);
    form->Galu->resize(470, form->Galu->height());
}
