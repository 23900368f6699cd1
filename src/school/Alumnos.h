#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QTableView>

#include "platform/FlatGroupBox.h"
#include "platform/Form.h"

class CloseUpComboBox;
class QButtonGroup;
class QFrame;
class QIdentityProxyModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Dataset;
class Query;

// A radio group that shows one field of the current row of a dataset: the
// item whose stored value equals the field's value is chosen, none when no
// item matches (a Null, an unknown code). It shows only; it writes nothing.
class DBRadioGroup : public FlatGroupBox {
    Q_OBJECT
public:
    // items: caption and stored value, in order; laid out in `columns`.
    DBRadioGroup(const QString& title, const QString& field,
                 const QList<QPair<QString, QString>>& items, int columns, QWidget* parent);
    void setDataset(Dataset* dataset);
    // The chosen item's index, -1 when none.
    int itemIndex() const;
    QList<QRadioButton*> buttons() const { return m_buttons; }
    // Re-reads the field of the current row.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_field;
    QList<QString> m_values;
    QList<QRadioButton*> m_buttons;
    QButtonGroup* m_group;
    Dataset* m_dataset = nullptr;
    int m_columns;
};

// The pupils grid: shows "NO HAY DATOS" when it has no row, and lets its
// open editor be written back on demand. Its highlight is always its current
// cell, wherever a click or a drag went.
class AluGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    // Writes an open cell editor back to the row and closes it.
    void commitOpenEditor();
    // The Orden column, whose drop-down button shows in every row.
    static constexpr int kOrdenColumn = 9;
    // Where an Orden cell shows its drop-down button.
    QRect ordenButton(const QRect& cell) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
};

// The pupils of "alumnos": the whole school, one year or one group; the
// order number of each pupil in his group, the deletion of a pupil with his
// results, the labels and the group list, and the tutors form. Works on the
// data module's Talu, which it leaves closed and unfiltered however it closes.
class TFrmalumnos : public Form {
    Q_OBJECT
public:
    explicit TFrmalumnos(QWidget* parent = nullptr);
    ~TFrmalumnos() override;

    void FormShow() override;
    void RGselChanging(int newIndex);
    void Buscargrupos(const QString& curso);
    void filtrado(int n);
    void CbgruposChange();
    void CbgruposCloseUp();
    void BtnBorrargrupoClick();
    void numeroChange();
    void GaluCellClick();
    void GaluColEnter();
    // An edited Orden text is about to be written into the current row;
    // throws (and writes nothing) when it is no whole number of the
    // small-integer range. An empty text writes Null.
    void GaluColumns9UpdateData(const QString& text);
    void BtnaccederClick();
    void BtnBorrarClick();
    void RzButton2Click();
    void BtnSalirClick();
    void RzButton1Click();
    void BtnListadoClick();

    // The chosen item of RGsel (0 "Todos ", 1 3rd year, 2 6th year).
    int selectedScope() const { return m_scope; }
    // The grid's selected column index (0 is the hidden numero column).
    int selectedColumn() const;
    void setSelectedColumn(int column);

    AluGrid* Galu;
    QGroupBox* RGsel;
    QList<QRadioButton*> RGselItems;
    QLabel* LGrupo;
    CloseUpComboBox* Cbgrupos;
    QPushButton* BtnBorrargrupo;
    QFrame* Datosalu;
    QLineEdit* ape1;
    QLineEdit* ape2;
    QLineEdit* nombre;
    DBRadioGroup* RGMedidas;
    DBRadioGroup* RzDBRadioGroup1;
    QLineEdit* numero;
    QPushButton* BtnSalir;
    QPushButton* Btnacceder;
    QPushButton* BtnBorrar;
    QPushButton* RzButton2;
    QGroupBox* GBidentificacion;
    QPushButton* RzButton1;
    QPushButton* BtnListado;
    QWidget* P4;
    // The pupils to label, with the school code.
    Query* Qetiqueta;

    static constexpr unsigned kRGselColor = 14475514;

protected:
    void done(int result) override;

private:
    void buildControls();
    void leaveData();
    void datasetMoved();
    void gridRowChosen(int row);
    void columnEntered();
    void paintScopeItem(int index, bool chosen);

    QIdentityProxyModel* m_model = nullptr;
    int m_scope = 0;
    bool m_syncing = false;
};
