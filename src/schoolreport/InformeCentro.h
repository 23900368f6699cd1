#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include "platform/Form.h"
#include "report/BandLayout.h"
#include "report/NamedValues.h"
#include "report/PageModel.h"

class DataSource;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class Table;

// The school report of the 6th year: the template, laid out over the school
// row of CDScentro and the group rows of CDScentrogrupo.
namespace InformeCentro {

// Page 1 (the school and up to eight groups) and the group pages, one block
// per group row, with the observations box after the last one. The rows are
// read by field name (any case); [deno], [codi] and [loca] are asked of
// `getValue`.
Report::Document FrxCentro6(Report::RowSource& centro, Report::RowSource& grupos,
                            const QByteArray& blason, const Report::NamedValues::Handler& getValue);

}  // namespace InformeCentro

// The school report form: keeps the school's observations per course and
// prints the school report.
class TFrmInformeCentro : public Form {
    Q_OBJECT
public:
    explicit TFrmInformeCentro(QWidget* parent = nullptr);
    ~TFrmInformeCentro() override;

    QGroupBox* RGcursos;
    QButtonGroup* RGcursosGroup;  // its two items, ids 0 and 1
    QList<QRadioButton*> RGcursosItems;
    QPushButton* BtnInfocentro;
    QPushButton* BtnSalir;
    QLabel* lavisox;
    QGroupBox* RzGroupBox3;
    QPlainTextEdit* RzDBMemo1;
    QPushButton* RzButton2;
    Table* TObservacentro;
    DataSource* DSOC;

    static constexpr int kMemoMaxLength = 400;

    // The chosen item of RGcursos, -1 when none; setting it from code runs
    // RGcursosChanging as a user's choice does.
    int RGcursosItemIndex() const;
    void setRGcursosItemIndex(int index);

    void FormShow() override;
    // Always lets the change happen.
    bool RGcursosChanging(int newIndex);
    void RzButton2Click();
    void BtnSalirClick();
    void BtnInfocentroClick();
    void FrxCentro6GetValue(const QString& name, QVariant& value) const;

    // The school's marks, as the report button leaves them.
    QString CMAT, CCT, CCLCOM, CCLEXP, CLGLOBAL;
    // The school as the report shows it.
    QString deno, loca, codi;

    void done(int result) override;

private:
    void paintItem(int index, bool chosen);
    void locateCourse(int index);
    void loadMemo();
    void memoEdited();

    int m_itemIndex = -1;
    bool m_loadingMemo = false;
    int m_memoLength = 0;
};
