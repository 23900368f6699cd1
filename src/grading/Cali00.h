#pragma once

#include <QList>
#include <array>
#include <functional>

#include "grading/ReportRequest.h"
#include "grading/ReportValues.h"
#include "platform/CloseUpComboBox.h"
#include "platform/Form.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class DataSource;
class Query;
class RowIndicator;

// The pupil list of one year. The main window sets its mode (caption, the
// course code in Lcurso, which controls show, the row check boxes and the
// grid's width) before running it; every handler reads only the course code.
class TFrmCali00 : public Form {
    Q_OBJECT
public:
    explicit TFrmCali00(QWidget* parent = nullptr);
    ~TFrmCali00() override;

    // Row check boxes in the grid's indicator column; a ticked row is a
    // selected row of the grid.
    void setRowCheckBoxes(bool on);
    bool rowCheckBoxes() const { return m_rowCheckBoxes; }

    // The grid's selected rows (places in the course query's visible rows),
    // in the grid's order.
    QList<int> selectedRows() const;

    // The course query of the course code; null when the code is neither
    // "3" nor "6".
    Query* courseQuery() const;

    // What the report buttons ask of their runs: the report date, the course
    // code, the chosen group and the ticked rows.
    ReportRequest reportRequest() const;

    void FormShow() override;
    void CbgruposxCloseUp();
    void BtnBorrargrupoClick();
    void BtnCalificarClick();
    void BtnInformeClick();
    void BtnActaClick();
    void RzButton1Click();
    void BtnSalirClick();

    QLabel* Lcurso;
    QTableView* Galu;
    QGroupBox* RzGroupBox1;
    QPushButton* BtnCalificar;
    QPushButton* BtnInforme;
    QPushButton* BtnActa;
    QLabel* Label4;
    QDateEdit* DTPFechaB;
    QGroupBox* RzGroupBox2;
    QLabel* RzLabel6;
    CloseUpComboBox* Cbgruposx;
    QPushButton* BtnBorrargrupo;
    QGroupBox* RGobserva;
    QPlainTextEdit* MEMO6;
    QPushButton* RzButton1;
    QPushButton* BtnSalir;

    static constexpr int kMemoMaxLength = 400;

    // The texts the report templates print; set by the report buttons.
    ReportValues reportValues;

protected:
    void done(int result) override;
    // While a run lets window messages through, the list starts no other work.
    void busyChanged(bool busy) override;

private:
    void buildControls();
    void bindGrid(DataSource* source);
    void fillGroups(const QString& curso);
    void leaveData();
    bool observationsLive() const;
    void loadMemo();
    void memoEdited();
    void currentRowMoved(int row);
    void showCurrentRow(int row);
    // Runs a change of the course query's filter; when it fails (the typed
    // observation that goes first cannot be stored), the group list shows
    // again the group in effect.
    void refilter(const std::function<void()>& change);
    // Repaints one row of the grid and its indicator (nothing when none).
    void repaintRow(int row);

    RowIndicator* m_indicator = nullptr;
    DataSource* m_bound = nullptr;
    bool m_rowCheckBoxes = false;
    std::array<bool, 3> m_enabledBeforeBusy{};
    bool m_syncing = false;
    int m_shownRow = -1;  // the row the grid shows as current
    bool m_loadingMemo = false;
    int m_memoLength = 0;
    int m_groupInEffect = -1;  // the group list's item the course query shows
};
