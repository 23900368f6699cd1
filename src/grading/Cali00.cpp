/*
 * Lists one year's pupils, 3rd or 6th as Lcurso's text says, in a grid bound to that year's course
 * query, with a group filter, buttons to grade the current pupil or print the report and the
 * record, and an observations memo that only 6th-year pupils have. FormShow opens the course's
 * query, binds the grid, fills the groups and loads the memo, so it must run before the rest. The
 * grid and the query follow each other's current row, with m_syncing stopping the echo. Memo
 * typing becomes a pending edit of Observaciones6 that a move of the query posts. Every way out
 * closes the course queries.
 */
#include "grading/Cali00.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <array>
#include <memory>
#include <set>

#include "data/Datos.h"
#include "grading/Acta6.h"
#include "grading/Calificar3.h"
#include "grading/Calificar6.h"
#include "grading/Informe6.h"
#include "platform/FlatGroupBox.h"
#include "platform/Guard.h"
#include "platform/MemoLimit.h"
#include "platform/RowIndicator.h"
#include "platform/Widgets.h"

// ------------------------------------------------------------ grid helpers

namespace {

// Draws the cells: the current row and the selected rows yellow with black
// text; each column with its own alignment.
class GaluDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The column's alignment comes from the DataSource column's field: "cie" is left aligned, any
    // other field is centred, and so is every column when the model is no DataSource.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* source = qobject_cast<const DataSource*>(index.model());
        const QString field =
            source ? source->columns().value(index.column()).field.toLower() : QString();
        option->displayAlignment =
            Qt::AlignVCenter | (field == QLatin1String("cie") ? Qt::AlignLeft : Qt::AlignHCenter);
        const auto* view = qobject_cast<const QAbstractItemView*>(option->widget);
        const bool current =
            view && view->currentIndex().isValid() && view->currentIndex().row() == index.row();
        // The current row is drawn as selected even when it is not ticked, so the pupil being
        // worked on always shows yellow.
        if (current) option->state |= QStyle::State_Selected;
        if (option->state & QStyle::State_Selected) {
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                option->palette.setColor(group, QPalette::Highlight, Qt::yellow);
                option->palette.setColor(group, QPalette::HighlightedText, Qt::black);
            }
        }
        // Dropping the focus state removes the focus frame that would otherwise surround the
        // single current cell.
        option->state &= ~QStyle::State_HasFocus;
    }
};

// Compared with Lcurso's text to choose the year; any other text matches neither branch, and the
// grid then shows no year's list.
const QString kSeis = QStringLiteral("6");
const QString kTres = QStringLiteral("3");

}  // namespace

// ------------------------------------------------------------------ TFrmCali00

// No close box, and the window system's close request is refused: only
// "SALIR" leaves the list.
TFrmCali00::TFrmCali00(QWidget* parent) : Form(parent, Showing::Every, WindowClose::Refused) {
    setObjectName(QStringLiteral("FrmCali00"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("ALUMNADO DE 6º DE PRIMARIA"));
    setFixedSize(1023, 734);
    setFont(arialFont(12));
    buildControls();

    connect(DMdatos->Observaciones6, &Dataset::currentChanged, this,
            [this] { runGuarded([this] { loadMemo(); }); });
    connect(MEMO6, &QPlainTextEdit::textChanged, this,
            [this] { runGuarded([this] { memoEdited(); }); });
    connectGuarded(Cbgruposx, &CloseUpComboBox::closedUp, this, [this] { CbgruposxCloseUp(); });
    // A choice made with the keyboard on the closed list counts as well; one
    // made in the open list counts once, when the list has closed.
    connectGuarded(Cbgruposx, &QComboBox::activated, this, [this](int) {
        // When the open list's view is showing or closing, closedUp will apply the filter, so this
        // branch applies it only for a keyboard choice on the closed list and the filter runs once
        // per choice.
        if (!Cbgruposx->view()->isVisible() && !Cbgruposx->closingUp()) CbgruposxCloseUp();
    });
    connectGuarded(BtnBorrargrupo, &QPushButton::clicked, this, [this] { BtnBorrargrupoClick(); });
    connectGuarded(BtnCalificar, &QPushButton::clicked, this, [this] { BtnCalificarClick(); });
    connectGuarded(BtnInforme, &QPushButton::clicked, this, [this] { BtnInformeClick(); });
    connectGuarded(BtnActa, &QPushButton::clicked, this, [this] { BtnActaClick(); });
    connectGuarded(RzButton1, &QPushButton::clicked, this, [this] { RzButton1Click(); });
    connectGuarded(BtnSalir, &QPushButton::clicked, this, [this] { BtnSalirClick(); });
    connectGuarded(Galu->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   [this](const QModelIndex& current, const QModelIndex&) {
                       // m_syncing is set while showCurrentRow moves the grid to the query's row,
                       // so that move is not sent back to the query; before bindGrid, m_bound is
                       // null and nothing moves.
                       if (m_syncing || !current.isValid() || !m_bound || !m_bound->dataset())
                           return;
                       Dataset* list = m_bound->dataset();
                       try {
                           // Moving may post the pending observation and fail; the grid goes back
                           // to the row the query still stands on, and the error is thrown on to
                           // the caller.
                           list->moveTo(current.row());
                       } catch (...) {
                           // The observation typed for the pupil could not be
                           // stored: the list stays on him, to save it again.
                           showCurrentRow(list->currentRow());
                           throw;
                       }
                   });
    // The row indicator draws the ticks of selected rows, so it must repaint whenever the
    // selection changes.
    connect(Galu->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_indicator->viewport()->update(); });
}

TFrmCali00::~TFrmCali00() = default;

void TFrmCali00::buildControls() {
    Lcurso = named<QLabel>(this, "Lcurso");
    Lcurso->setGeometry(8, 8, 20, 16);
    Lcurso->hide();

    Galu = named<QTableView>(this, "Galu");
    Galu->setGeometry(24, 32, 456, 674);
    m_indicator = new RowIndicator(Galu);
    Galu->setVerticalHeader(m_indicator);
    Galu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Galu->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended selection lets several rows be ticked; the ticked rows go to the report and the
    // record through selectedRows.
    Galu->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Galu->setTabKeyNavigation(true);
    Galu->setShowGrid(true);
    Galu->setWordWrap(false);
    Galu->setItemDelegate(new GaluDelegate(Galu));
    Galu->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Galu->horizontalHeader()->setHighlightSections(false);
    Galu->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A model is always there, so that the selection model is stable.
    Galu->setModel(DMdatos->DSQ6);
    m_bound = nullptr;

    RzGroupBox1 = named<FlatGroupBox>(this, "RzGroupBox1");
    RzGroupBox1->setGeometry(504, 24, 496, 200);

    BtnCalificar = named<QPushButton>(RzGroupBox1, "BtnCalificar");
    BtnCalificar->setText(QStringLiteral("CALIFICAR\nALUMNO"));
    BtnCalificar->setGeometry(16, 20, 140, 52);
    BtnInforme = named<QPushButton>(RzGroupBox1, "BtnInforme");
    BtnInforme->setText(QStringLiteral("INFORME\nALUMNOS"));
    BtnInforme->setGeometry(176, 20, 140, 52);
    BtnActa = named<QPushButton>(RzGroupBox1, "BtnActa");
    BtnActa->setText(QStringLiteral("IMPRIMIR\nACTA"));
    BtnActa->setGeometry(336, 20, 140, 52);

    Label4 = named<QLabel>(RzGroupBox1, "Label4");
    Label4->setText(QStringLiteral("Fecha del informe"));
    Label4->setGeometry(16, 96, 160, 18);
    DTPFechaB = named<QDateEdit>(RzGroupBox1, "DTPFechaB");
    DTPFechaB->setCalendarPopup(true);
    DTPFechaB->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DTPFechaB->setGeometry(16, 118, 140, 26);

    RzGroupBox2 = named<FlatGroupBox>(RzGroupBox1, "RzGroupBox2");
    RzGroupBox2->setTitle(QStringLiteral("FILTRO"));
    RzGroupBox2->setGeometry(196, 88, 280, 96);
    RzLabel6 = named<QLabel>(RzGroupBox2, "RzLabel6");
    RzLabel6->setText(QStringLiteral("Grupo"));
    RzLabel6->setGeometry(16, 42, 50, 20);
    Cbgruposx = named<CloseUpComboBox>(RzGroupBox2, "Cbgruposx");
    Cbgruposx->setEditable(false);
    Cbgruposx->setFocusPolicy(Qt::StrongFocus);
    Cbgruposx->setGeometry(72, 38, 120, 28);
    BtnBorrargrupo = named<QPushButton>(RzGroupBox2, "BtnBorrargrupo");
    BtnBorrargrupo->setText(QStringLiteral("B"));
    BtnBorrargrupo->setGeometry(208, 38, 40, 28);

    RGobserva = named<FlatGroupBox>(this, "RGobserva");
    RGobserva->setTitle(QStringLiteral("OBSERVACIONES"));
    RGobserva->setGeometry(504, 248, 496, 330);
    MEMO6 = named<QPlainTextEdit>(RGobserva, "MEMO6");
    MEMO6->setGeometry(16, 28, 464, 240);
    MEMO6->setTabChangesFocus(true);
    RzButton1 = named<QPushButton>(RGobserva, "RzButton1");
    RzButton1->setText(QStringLiteral("GRABAR"));
    RzButton1->setGeometry(360, 280, 120, 36);

    BtnSalir = named<QPushButton>(this, "BtnSalir");
    BtnSalir->setText(QStringLiteral("SALIR"));
    BtnSalir->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // The picture sits on the right of the caption.
    BtnSalir->setLayoutDirection(Qt::RightToLeft);
    BtnSalir->setGeometry(860, 650, 140, 44);
}

void TFrmCali00::setRowCheckBoxes(bool on) {
    m_rowCheckBoxes = on;
    m_indicator->setCheckBoxes(on);
}

// selectedIndexes gives one index per selected cell; the set keeps each row once and sorted, so
// rows 5 and 2 ticked across all columns give {2, 5}.
QList<int> TFrmCali00::selectedRows() const {
    std::set<int> rows;
    for (const QModelIndex& i : Galu->selectionModel()->selectedIndexes()) rows.insert(i.row());
    return QList<int>(rows.begin(), rows.end());
}

Query* TFrmCali00::courseQuery() const { return ::courseQuery(Lcurso->text()); }

// With no group chosen, grupo is left at its default rather than set to an empty text.
ReportRequest TFrmCali00::reportRequest() const {
    ReportRequest request;
    request.fecha = DTPFechaB->date();
    request.curso = Lcurso->text();
    if (Cbgruposx->currentIndex() != -1) request.grupo = Cbgruposx->currentText();
    request.ticked = selectedRows();
    return request;
}

// Each control's enabled state is saved on busy and restored on not busy, so calls must alternate;
// a second busy call would save the states it had already disabled.
void TFrmCali00::busyChanged(bool busy) {
    // The controls that could start other work; given back as they were.
    const std::array<QWidget*, 3> controls{RzGroupBox1, Galu, BtnSalir};
    for (size_t i = 0; i < controls.size(); ++i) {
        if (busy) {
            m_enabledBeforeBusy[i] = controls[i]->isEnabled();
            controls[i]->setEnabled(false);
        } else {
            controls[i]->setEnabled(m_enabledBeforeBusy[i]);
        }
    }
}

// done is the exit for accept, reject and any other close, so the data is left the same way
// whichever path closes the form.
void TFrmCali00::done(int result) {
    // Every way out leaves the course queries unfiltered and closed, so the
    // next opening starts from the whole year.
    runGuarded([this] { leaveData(); });
    Form::done(result);
}

void TFrmCali00::bindGrid(DataSource* source) {
    m_bound = source;
    source->setColumns({{QStringLiteral("numero"), QString()},
                        {QStringLiteral("norden"), QStringLiteral("Nº. Orden")},
                        {QStringLiteral("cie"), QStringLiteral("CIE  alumnado")},
                        {QStringLiteral("grupo"), QStringLiteral("Grupo")}});
    // setModel makes a new selection model, but the constructor's connections are on the old one;
    // the old one is moved to the new model and put back, and the new one is deleted later.
    if (Galu->model() != source) {
        // The selection model goes with the model: keep the one we listen to.
        QItemSelectionModel* selection = Galu->selectionModel();
        Galu->setModel(source);
        QItemSelectionModel* fresh = Galu->selectionModel();
        selection->setModel(source);
        Galu->setSelectionModel(selection);
        fresh->deleteLater();
    }
    // Column 0 is numero, kept in the model for lookups but hidden, with an empty title.
    Galu->setColumnHidden(0, true);
    Galu->setColumnWidth(1, 65);
    Galu->setColumnWidth(2, 300);
    Galu->setColumnWidth(3, 45);
    // UniqueConnection stops a second FormShow from connecting the same source twice; a source
    // bound earlier stays connected, and currentRowMoved ignores it.
    connect(source, &DataSource::currentRowChanged, this, &TFrmCali00::currentRowMoved,
            Qt::UniqueConnection);
    // The grid shows the query's current row at once; -1 when the source has no dataset clears the
    // current index.
    currentRowMoved(source->dataset() ? source->dataset()->currentRow() : -1);
}

void TFrmCali00::currentRowMoved(int row) {
    // With no sender the call is direct, as from bindGrid; from a signal, only the bound source
    // counts.
    if (sender() && sender() != m_bound) return;
    showCurrentRow(row);
}

void TFrmCali00::showCurrentRow(int row) {
    // The grid shows the course query's current row; it does not select it.
    m_syncing = true;
    // A row outside the model, such as -1 for an empty list, leaves the grid with no current row.
    if (row >= 0 && row < Galu->model()->rowCount())
        Galu->selectionModel()->setCurrentIndex(Galu->model()->index(row, 1),
                                                QItemSelectionModel::NoUpdate);
    else
        Galu->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_syncing = false;
    // The whole row shows the current row: the row left and the row reached
    // are painted again, not the whole grid (a report run moves through
    // hundreds of rows).
    if (row != m_shownRow) repaintRow(m_shownRow);
    repaintRow(row);
    m_shownRow = row;
}

void TFrmCali00::repaintRow(int row) {
    // Rows outside the model, including -1, have nothing to repaint.
    if (row < 0 || row >= Galu->model()->rowCount()) return;
    const int y = Galu->rowViewportPosition(row);
    const int height = Galu->rowHeight(row);
    Galu->viewport()->update(QRect(0, y, Galu->viewport()->width(), height));
    m_indicator->viewport()->update(QRect(0, y, m_indicator->viewport()->width(), height));
}

// Fills the group list with the course's distinct non-empty groups in order, with the list's
// signals blocked so filling triggers no filtering.
void TFrmCali00::fillGroups(const QString& curso) {
    ScratchQuery q(DMdatos->Qayu2);
    q->addSql(
        QStringLiteral("select distinct grupo from alumnos where grupo is not null and grupo<>'' "
                       "and curso=:pcurso order by grupo"));
    q->setParam(QStringLiteral(":pcurso"), curso);
    q->open();
    const QSignalBlocker block(Cbgruposx);
    Cbgruposx->clear();
    q->first();
    while (!q->eof()) {
        Cbgruposx->addItem(q->text(QStringLiteral("grupo")));
        q->next();
    }
    q.release();
    // Filling chose the first group by itself: no group is chosen yet.
    Cbgruposx->setCurrentIndex(-1);
    // -1 matches a query that carries no group filter.
    m_groupInEffect = -1;
}

void TFrmCali00::FormShow() {
    DTPFechaB->setDate(QDate::currentDate());
    const QString curso = Lcurso->text();
    // The other year's query is closed and this one is reopened, so the list is read afresh from
    // the whole year; only the 6th year opens its observations table.
    if (curso == kTres) {
        DMdatos->Q6->close();
        DMdatos->Q3->close();
        DMdatos->Q3->open();
        bindGrid(DMdatos->DSQ3);
        fillGroups(kTres);
    }
    if (curso == kSeis) {
        DMdatos->Q3->close();
        DMdatos->Q6->close();
        DMdatos->Q6->open();
        bindGrid(DMdatos->DSQ6);
        DMdatos->Observaciones6->close();
        DMdatos->Observaciones6->open();
        fillGroups(kSeis);
    }
    loadMemo();
}

// m_groupInEffect is the list index whose filter the query holds; if the change fails, the list
// goes back to it, with signals blocked so no new filtering starts.
void TFrmCali00::refilter(const std::function<void()>& change) {
    try {
        change();
    } catch (...) {
        const QSignalBlocker block(Cbgruposx);
        Cbgruposx->setCurrentIndex(m_groupInEffect);
        throw;
    }
    m_groupInEffect = Cbgruposx->currentIndex();
}

void TFrmCali00::CbgruposxCloseUp() {
    Query* q = courseQuery();
    if (!q) return;
    // The filter is switched off before it is replaced, then switched on again, so the new group's
    // filter takes effect.
    refilter([&] {
        q->setFiltered(false);
        // The group goes in as a value; with no group chosen it is the empty text.
        q->setFilter({{QStringLiteral("grupo"), Cbgruposx->currentText()}});
        q->setFiltered(true);
    });
    // A new filter is a new list: nothing in it is ticked.
    Galu->clearSelection();
    loadMemo();
}

// The list is emptied even when the query has no filter; the query is refiltered only when a
// filter is on.
void TFrmCali00::BtnBorrargrupoClick() {
    {
        const QSignalBlocker block(Cbgruposx);
        Cbgruposx->setCurrentIndex(-1);
    }
    Query* q = courseQuery();
    if (!q || !q->filtered()) return;
    refilter([&] { q->setFiltered(false); });
    Galu->clearSelection();
    loadMemo();
}

void TFrmCali00::BtnCalificarClick() {
    const QString curso = Lcurso->text();
    // Nothing happens with no course or an empty list; otherwise the grading form gets the name,
    // order number and number of the query's current pupil.
    if (curso.isEmpty()) return;
    if (curso == kTres && DMdatos->DSQ3->dataset()->isEmpty()) return;
    if (curso == kSeis && DMdatos->DSQ6->dataset()->isEmpty()) return;
    if (curso == kTres) {
        Query* q3 = DMdatos->Q3;
        auto form = std::make_unique<TFrmcalificar3>(this);
        form->Lalu3->setText(q3->text(QStringLiteral("cie")));
        form->Lorden3->setText(q3->text(QStringLiteral("norden")));
        form->Lnumero3->setText(q3->text(QStringLiteral("numero")));
        runModal(std::move(form));
    }
    if (curso == kSeis) {
        Query* q6 = DMdatos->Q6;
        auto form = std::make_unique<TFrmcalificar6>(this);
        form->Lalu6->setText(q6->text(QStringLiteral("cie")));
        form->Lorden6->setText(q6->text(QStringLiteral("norden")));
        form->Lnumero6->setText(q6->text(QStringLiteral("numero")));
        runModal(std::move(form));
    }
}

void TFrmCali00::BtnInformeClick() {
    // The busy callback lets the report disable the starting controls while it runs.
    Informe6::run(reportRequest(), reportValues, this, [this](bool busy) { setBusy(busy); });
}

void TFrmCali00::BtnActaClick() { Acta6::run(reportRequest(), reportValues, this); }

// Observations are live only for a 6th-year list that is open and not empty, with its observations
// table open.
bool TFrmCali00::observationsLive() const {
    return Lcurso->text() == kSeis && DMdatos->Q6->active() && !DMdatos->Q6->isEmpty() &&
           DMdatos->Observaciones6->active();
}

void TFrmCali00::loadMemo() {
    // Typing is taken only while there is a pupil to store it for: never for
    // a 3rd-year pupil, who has no observation, nor on an empty list.
    const bool live = observationsLive();
    setReadOnlyLook(MEMO6, !live);
    QString text;
    if (live) text = DMdatos->Observaciones6->text(QStringLiteral("observa"));
    // Unchanged text leaves the memo and its caret alone.
    if (text == MEMO6->toPlainText()) return;
    // The flag makes memoEdited ignore the textChanged that setPlainText emits, so loading is not
    // taken for typing.
    m_loadingMemo = true;
    MEMO6->setPlainText(text);
    m_loadingMemo = false;
    // The loaded length is the baseline limitTyping compares the next change against.
    m_memoLength = int(text.size());
}

void TFrmCali00::memoEdited() {
    if (m_loadingMemo) return;
    // limitTyping gets the length before this change and returns the new one, which is kept for
    // the next change; the text is held to kMemoMaxLength.
    m_memoLength = limitTyping(MEMO6, m_memoLength, kMemoMaxLength, m_loadingMemo);
    if (!observationsLive()) return;
    // The typed text is the pending edit of the pupil's observation row; a
    // move of the course query posts it for that pupil.
    Table* t = DMdatos->Observaciones6;
    // A row already being edited keeps its pending edit; only a browsing row enters edit state.
    if (t->state() == Dataset::State::Browse) t->edit();
    t->setValue(QStringLiteral("observa"), MEMO6->toPlainText());
}

// Stores the memo for the query's current pupil straight away: his observation row is edited if
// found by numero, or inserted otherwise.
void TFrmCali00::RzButton1Click() {
    // No observation exists for a 3rd-year pupil.
    if (Lcurso->text() != kSeis) return;
    if (DMdatos->DSQ6->dataset()->isEmpty()) return;
    Query* q6 = DMdatos->Q6;
    Table* obs = DMdatos->Observaciones6;
    const QString numero = q6->text(QStringLiteral("numero"));
    const QString typed = MEMO6->toPlainText();
    if (obs->locate(QStringLiteral("numero"), numero))
        obs->edit();
    else
        obs->insert();
    // numero is copied as the query's value, not its display text, so the stored key matches the
    // pupil's row.
    obs->setValue(QStringLiteral("numero"), q6->value(QStringLiteral("numero")));
    obs->setValue(QStringLiteral("observa"), typed);
    obs->post();
}

// Filters are switched off before the queries are closed, so the next opening starts from the
// whole year.
void TFrmCali00::leaveData() {
    DMdatos->Q3->setFiltered(false);
    DMdatos->Q3->close();
    DMdatos->Q6->setFiltered(false);
    DMdatos->Q6->close();
    DMdatos->Tescudo->close();
    DMdatos->Observaciones6->close();
    DMdatos->TTemporal->close();
}

void TFrmCali00::BtnSalirClick() {
    leaveData();
    accept();
}
