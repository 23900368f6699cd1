#include "school/Alumnos.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTimer>
#include <memory>

#include "data/Datos.h"
#include "platform/CloseUpComboBox.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/FlatComboBox.h"
#include "platform/Guard.h"
#include "platform/RowIndicator.h"
#include "platform/Widgets.h"
#include "school/Etiquetas.h"
#include "school/Tutores.h"

namespace {

constexpr unsigned kFormColor = 15719891;
constexpr unsigned kBorrargrupoColor = 14086611;
constexpr unsigned kDatosaluColor = 10482173;
constexpr unsigned kGrabarColor = 11986684;
constexpr unsigned kBorrarColor = 13893354;
constexpr unsigned kTutoresColor = 11986684;

// The columns of the grid, by index: field, title, width, horizontally
// centred. Column 0 is hidden and still counts.
struct GridColumn {
    const char* field;
    const char* title;
    int width;
    bool centred;
};
const GridColumn kColumns[] = {
    {"numero", "", 60, false},           {"cie", "CIE", 140, false},
    {"ape1", "1º Apellido", 205, false}, {"ape2", "2º Apellido", 205, false},
    {"nomb", "Nombre", 205, false},      {"sexo", "Sexo", 30, true},
    {"curso", "Curso", 38, true},        {"grupo", "Grupo", 38, false},
    {"medidas", "M.A.", 35, true},       {"norden", "Orden", 45, true},
};
constexpr int kMedidasColumn = 8;
constexpr int kOrdenPickItems = 35;

void fillColor(QWidget* w, unsigned bgr) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, winColor(bgr));
    pal.setColor(QPalette::Button, winColor(bgr));
    w->setPalette(pal);
}

void buttonColor(QPushButton* b, unsigned bgr) {
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                    " border: 1px solid #808080; padding: 4px; }"
                                    "QPushButton:pressed { border: 2px inset #606060; }")
                         .arg(winColor(bgr).name()));
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& at) {
    auto* b = named<QPushButton>(parent, name);
    b->setText(text);
    b->setGeometry(at);
    return b;
}

Table* talu() { return DMdatos->Talu; }

bool editing(const Dataset* d) {
    return d->state() == Dataset::State::Edit || d->state() == Dataset::State::Insert;
}

// The grid's model: the data source's columns, the Orden column editable,
// each column with its own alignment.
class AluModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        if (index.column() == AluGrid::kOrdenColumn) f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::EditRole) role = Qt::DisplayRole;
        if (role == Qt::TextAlignmentRole && index.isValid() &&
            index.column() < int(std::size(kColumns)))
            return int(Qt::AlignVCenter |
                       (kColumns[index.column()].centred ? Qt::AlignHCenter : Qt::AlignLeft));
        return QIdentityProxyModel::data(index, role);
    }

    // The form writes an edited Orden itself (see the delegate).
    bool setData(const QModelIndex&, const QVariant&, int) override { return false; }
};

// Draws the cells in their colours and edits Orden with a pick list of
// "1" to "35" that also takes a typed number.
class GaluDelegate : public QStyledItemDelegate {
public:
    GaluDelegate(TFrmalumnos* form, QObject* parent) : QStyledItemDelegate(parent), m_form(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        if (index.column() != AluGrid::kOrdenColumn) return nullptr;
        auto* combo = new FlatComboBox(parent);
        combo->setObjectName(QStringLiteral("OrdenEditor"));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        for (int i = 1; i <= kOrdenPickItems; ++i) combo->addItem(QString::number(i));
        combo->setFocusPolicy(Qt::StrongFocus);
        connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [combo] { markEdited(combo); });
        // A number taken from the list is written at once. Enter in the cell
        // makes the list report an item taken as well; the delegate writes
        // that one itself and closes the editor before this runs, so an
        // editor already closed is left alone.
        auto* self = const_cast<GaluDelegate*>(this);
        connect(
            combo, &QComboBox::activated, self,
            [self, editor = QPointer<QComboBox>(combo)](int) {
                if (!editor || !editor->isVisible()) return;
                markEdited(editor);
                emit self->commitData(editor);
                emit self->closeEditor(editor);
            },
            Qt::QueuedConnection);
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        const QSignalBlocker block(combo);
        const QString text = index.data(Qt::DisplayRole).toString();
        const int at = combo->findText(text);
        combo->setCurrentIndex(at);
        combo->setEditText(text);
        // A key typed into the cell replaces its value.
        if (combo->lineEdit()) combo->lineEdit()->selectAll();
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        // Leaving a cell that was neither typed in nor picked from (its list
        // closed with Escape) writes nothing, and so moves nothing.
        if (!combo->property(kEdited).toBool()) return;
        const QString text = combo->currentText();
        runGuarded([&] { m_form->GaluColumns9UpdateData(text); });
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        // Up and Down leave the cell for the pupil above or below, as
        // anywhere else in the grid, and not for the list's item next to the
        // stored one: the grid writes what was typed, then moves, as a click
        // on another pupil does. An open list keeps its own keys.
        auto* combo = qobject_cast<QComboBox*>(object);
        if (combo && event->type() == QEvent::KeyPress && !combo->view()->isVisible()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
                !(key->modifiers() & Qt::AltModifier)) {
                const std::unique_ptr<QKeyEvent> move(key->clone());
                QApplication::sendEvent(m_form->Galu, move.get());
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != AluGrid::kOrdenColumn) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The drop-down button shows in every row, not only while editing;
        // the value is centred in what it leaves.
        const auto* grid = static_cast<const AluGrid*>(option.widget);
        const QStyle* style = grid->style();
        const QRect arrow = grid->ordenButton(option.rect);
        QStyleOptionViewItem text = option;
        text.rect.setRight(arrow.left() - 1);
        QStyledItemDelegate::paint(painter, text, index);
        QStyleOption a;
        a.rect = arrow.adjusted(2, 2, -2, -2);
        a.state = QStyle::State_Enabled;
        a.palette = option.palette;
        painter->save();
        painter->fillRect(arrow.adjusted(1, 1, -1, -1), option.palette.button());
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &a, painter, grid);
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool selected = option->state & QStyle::State_Selected;
        const bool noCode = index.column() == kMedidasColumn &&
                            index.data(Qt::DisplayRole).toString() == QLatin1String("X");
        // "X" (no measure) is written in its background's colour: it does
        // not show; the other codes show in black.
        QColor text = Qt::black;
        if (noCode) text = selected ? QColor(Qt::yellow) : QColor(Qt::white);
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            option->palette.setColor(group, QPalette::Highlight, Qt::yellow);
            option->palette.setColor(group, QPalette::HighlightedText, text);
            option->palette.setColor(group, QPalette::Text, text);
        }
        option->backgroundBrush = selected ? QBrush(Qt::yellow) : QBrush(Qt::white);
        option->state &= ~QStyle::State_HasFocus;
    }

private:
    // A number typed or taken from the list; only such a cell is written.
    static constexpr const char* kEdited = "ordenEdited";
    static void markEdited(QComboBox* combo) { combo->setProperty(kEdited, true); }

    TFrmalumnos* m_form;
};

}  // namespace

// ------------------------------------------------------------ DBRadioGroup

DBRadioGroup::DBRadioGroup(const QString& title, const QString& field,
                           const QList<QPair<QString, QString>>& items, int columns,
                           QWidget* parent)
    : FlatGroupBox(title, parent),
      m_field(field),
      m_group(new QButtonGroup(this)),
      m_columns(std::max(1, columns)) {
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i).first, this);
        b->setObjectName(objectName() + QString::number(i));
        m_group->addButton(b, i);
        m_buttons << b;
        m_values << items.at(i).second;
    }
}

void DBRadioGroup::setDataset(Dataset* dataset) {
    m_dataset = dataset;
    if (dataset) {
        connect(dataset, &Dataset::currentChanged, this, [this] { refresh(); });
        connect(dataset, &Dataset::stateChanged, this, [this] { refresh(); });
    }
    refresh();
}

int DBRadioGroup::itemIndex() const { return m_group->checkedId(); }

void DBRadioGroup::refresh() {
    QString value;
    bool any = false;
    if (m_dataset && m_dataset->active() && !m_dataset->isEmpty() && m_dataset->hasField(m_field)) {
        any = !m_dataset->isNull(m_field);
        value = m_dataset->text(m_field);
    }
    const int at = any ? int(m_values.indexOf(value)) : -1;
    // An exclusive group cannot show "none chosen" by itself.
    m_group->setExclusive(false);
    for (int i = 0; i < m_buttons.size(); ++i) m_buttons.at(i)->setChecked(i == at);
    m_group->setExclusive(true);
}

void DBRadioGroup::resizeEvent(QResizeEvent* event) {
    FlatGroupBox::resizeEvent(event);
    const int top = 22, left = 8, rowH = 22;
    const int colW = (width() - 2 * left) / m_columns;
    // Items run down the first column, then across the next ones.
    const int rows = int((m_buttons.size() + m_columns - 1) / m_columns);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setGeometry(left + (i / rows) * colW, top + (i % rows) * rowH, colW - 2,
                                     rowH);
}

// ------------------------------------------------------------ AluGrid

void AluGrid::commitOpenEditor() {
    const QModelIndex at = currentIndex();
    if (!at.isValid()) return;
    QWidget* editor = indexWidget(at);
    if (!editor || state() != QAbstractItemView::EditingState) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void AluGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (model() && model()->rowCount() > 0) return;
    QPainter p(viewport());
    p.setFont(arialFont(32));  // 24 pt
    p.setPen(Qt::gray);
    p.drawText(viewport()->rect(), Qt::AlignCenter, QStringLiteral("NO HAY DATOS"));
}

QRect AluGrid::ordenButton(const QRect& cell) const {
    QStyleOptionComboBox box;
    box.initFrom(this);
    box.rect = cell;
    return style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxArrow, this);
}

void AluGrid::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    // A press on the drop-down button of an Orden cell opens its list.
    const QPoint pos = event->position().toPoint();
    const QModelIndex at = indexAt(pos);
    if (event->button() != Qt::LeftButton || !at.isValid() || at.column() != kOrdenColumn) return;
    if (!ordenButton(visualRect(at)).contains(pos)) return;
    if (currentIndex() != at) return;  // the form moved the selection elsewhere
    if (state() != QAbstractItemView::EditingState) edit(at);
    auto* combo = qobject_cast<QComboBox*>(indexWidget(at));
    if (!combo) return;
    // The list takes the press as its own: it opens, and the release of this
    // same click, which the open list receives, does not close it again.
    QMouseEvent press(QEvent::MouseButtonPress, combo->mapFrom(viewport(), pos),
                      event->globalPosition(), Qt::LeftButton, Qt::LeftButton, event->modifiers());
    QApplication::sendEvent(combo, &press);
}

void AluGrid::setSelection(const QRect&, QItemSelectionModel::SelectionFlags command) {
    // The form may move the current cell while a click or a drag is being
    // handled (to "CIE", or to the clicked pupil's new row after a stored
    // Orden re-sorts the grid): the highlight goes with the current cell,
    // never to the cell under the mouse.
    if (!selectionModel() || command == QItemSelectionModel::NoUpdate) return;
    const QModelIndex current = currentIndex();
    if (current.isValid())
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
}

// ------------------------------------------------------------ TFrmalumnos

TFrmalumnos::TFrmalumnos(QWidget* parent) : Form(parent) {
    setObjectName(QStringLiteral("Frmalumnos"));
    setWindowTitle(QStringLiteral("ALUMNADO"));
    // Sizeable, with the standard title-bar buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(1015, 748);
    setFont(arialFont(12));  // 9 pt
    fillColor(this, kFormColor);

    Qetiqueta = new Query(DMdatos->BDID, this);
    Qetiqueta->setObjectName(QStringLiteral("Qetiqueta"));

    buildControls();

    Table* t = talu();
    connect(t, &Dataset::currentChanged, this, [this] { runGuarded([this] { datasetMoved(); }); });

    connectGuarded(Galu->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this](const QModelIndex& current, const QModelIndex& previous) {
                       if (m_syncing || !current.isValid()) return;
                       if (current.row() != previous.row()) gridRowChosen(current.row());
                       if (current.column() != previous.column()) columnEntered();
                   });
    connectGuarded(Galu, &QAbstractItemView::clicked, this, [this] { GaluCellClick(); });

    connect(numero, &QLineEdit::textChanged, this,
            [this] { runGuarded([this] { numeroChange(); }); });
    connectGuarded(Cbgrupos, &QComboBox::activated, this, [this](int) { CbgruposChange(); });
    connectGuarded(Cbgrupos, &CloseUpComboBox::closedUp, this, [this] { CbgruposCloseUp(); });
    connectGuarded(BtnBorrargrupo, &QPushButton::clicked, this, [this] { BtnBorrargrupoClick(); });
    connectGuarded(Btnacceder, &QPushButton::clicked, this, [this] { BtnaccederClick(); });
    connectGuarded(BtnBorrar, &QPushButton::clicked, this, [this] { BtnBorrarClick(); });
    connectGuarded(RzButton2, &QPushButton::clicked, this, [this] { RzButton2Click(); });
    connectGuarded(BtnSalir, &QPushButton::clicked, this, [this] { BtnSalirClick(); });
    connectGuarded(RzButton1, &QPushButton::clicked, this, [this] { RzButton1Click(); });
    connectGuarded(BtnListado, &QPushButton::clicked, this, [this] { BtnListadoClick(); });
    for (int i = 0; i < RGselItems.size(); ++i)
        connectGuarded(RGselItems.at(i), &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && i != m_scope) RGselChanging(i);
        });
}

TFrmalumnos::~TFrmalumnos() {
    // Whatever way the form ends, Talu is left closed and unfiltered.
    disconnect(DMdatos->Talu, nullptr, this, nullptr);
    try {
        leaveData();
    } catch (...) {
        Table* t = talu();
        t->cancel();
        try {
            t->setFiltered(false);
        } catch (...) {
        }
        t->close();
    }
}

void TFrmalumnos::buildControls() {
    Galu = named<AluGrid>(this, "Galu");
    Galu->setGeometry(10, 10, 995, 440);
    Galu->setVerticalHeader(new RowIndicator(Galu));
    Galu->setSelectionMode(QAbstractItemView::SingleSelection);
    Galu->setSelectionBehavior(QAbstractItemView::SelectItems);
    Galu->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    Galu->setTabKeyNavigation(true);
    Galu->setWordWrap(false);
    Galu->setItemDelegate(new GaluDelegate(this, Galu));
    Galu->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Galu->horizontalHeader()->setHighlightSections(false);
    Galu->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    Galu->verticalHeader()->setDefaultSectionSize(22);
    QList<DataSource::Column> columns;
    for (const GridColumn& c : kColumns)
        columns.append({QString::fromLatin1(c.field), QString::fromUtf8(c.title)});
    DMdatos->DSalu->setColumns(columns);
    m_model = new AluModel(this);
    m_model->setSourceModel(DMdatos->DSalu);
    Galu->setModel(m_model);
    for (int i = 0; i < int(std::size(kColumns)); ++i) Galu->setColumnWidth(i, kColumns[i].width);
    Galu->setColumnHidden(0, true);

    auto* scopeBox = named<FlatGroupBox>(this, "RGsel");
    RGsel = scopeBox;
    RGsel->setTitle(QStringLiteral("SELECCIONAR"));
    RGsel->setGeometry(10, 462, 230, 272);
    fillColor(RGsel, kRGselColor);
    RGsel->setFont(arialFont(12));
    // The caption alone is underlined: the controls inside take the box's
    // font, and with it any underline it had.
    scopeBox->setTitleUnderlined(true);
    auto* scope = new QButtonGroup(RGsel);
    const char* const items[] = {"Todos ", "3º primaria", "6º Primaria"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(items[i]), RGsel);
        b->setObjectName(QStringLiteral("RGsel%1").arg(i));
        b->setFont(arialFont(15));  // 11 pt
        b->setGeometry(14, 30 + i * 36, 200, 30);
        b->setAutoFillBackground(true);
        scope->addButton(b, i);
        RGselItems << b;
    }
    {
        const QSignalBlocker block(RGselItems.at(0));
        RGselItems.at(0)->setChecked(true);
    }
    LGrupo = named<QLabel>(RGsel, "LGrupo");
    LGrupo->setText(QStringLiteral("Grupo"));
    LGrupo->setFont(arialFont(12));
    LGrupo->setGeometry(14, 160, 60, 20);
    Cbgrupos = named<CloseUpComboBox>(RGsel, "Cbgrupos");
    Cbgrupos->setEditable(false);
    Cbgrupos->setFont(arialFont(12));
    Cbgrupos->setFocusPolicy(Qt::StrongFocus);
    Cbgrupos->setGeometry(14, 184, 110, 28);
    Cbgrupos->setEnabled(false);
    BtnBorrargrupo = button(RGsel, "BtnBorrargrupo", QStringLiteral("B"), {136, 184, 36, 28});
    BtnBorrargrupo->setFont(arialFont(12));
    buttonColor(BtnBorrargrupo, kBorrargrupoColor);

    Datosalu = named<QFrame>(this, "Datosalu");
    Datosalu->setGeometry(250, 462, 470, 272);
    Datosalu->setFrameShape(QFrame::Panel);
    Datosalu->setFrameShadow(QFrame::Raised);
    fillColor(Datosalu, kDatosaluColor);
    const struct {
        const char* caption;
        const char* name;
        QLineEdit** edit;
    } names[] = {{"1º APELLIDO", "ape1", &ape1},
                 {"2º APELLIDO", "ape2", &ape2},
                 {"NOMBRE", "nombre", &nombre}};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(QString::fromUtf8(names[i].caption), Datosalu);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        l->setGeometry(12, 12 + i * 32, 100, 24);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* e = named<QLineEdit>(Datosalu, names[i].name);
        e->setMaxLength(30);
        e->setGeometry(120, 12 + i * 32, 300, 24);
        e->setEnabled(false);
        *names[i].edit = e;
    }
    RGMedidas = new DBRadioGroup(
        QStringLiteral("Medidas adoptadas (M.A.)"), QStringLiteral("medidas"),
        {{QStringLiteral("SIN medidas"), QStringLiteral("X")},
         {QStringLiteral("Refuerzo educativo"), QStringLiteral("RE")},
         {QStringLiteral("Adaptación curricular significativa"), QStringLiteral("ACS")},
         {QStringLiteral("Desconocimiento de la Lengua castellana"), QStringLiteral("DLC")},
         {QStringLiteral("Adaptación de acceso"), QStringLiteral("AA")},
         {QStringLiteral("Programa de ampliación"), QStringLiteral("PA")}},
        1, Datosalu);
    RGMedidas->setObjectName(QStringLiteral("RGMedidas"));
    RGMedidas->setGeometry(12, 112, 276, 152);
    RGMedidas->setEnabled(false);
    RzDBRadioGroup1 = new DBRadioGroup(QStringLiteral("Sexo"), QStringLiteral("sexo"),
                                       {{QStringLiteral("Hombre"), QStringLiteral("H")},
                                        {QStringLiteral("Mujer"), QStringLiteral("M")}},
                                       2, Datosalu);
    RzDBRadioGroup1->setObjectName(QStringLiteral("RzDBRadioGroup1"));
    RzDBRadioGroup1->setGeometry(296, 112, 164, 52);
    RzDBRadioGroup1->setEnabled(false);
    RGMedidas->setDataset(talu());
    RzDBRadioGroup1->setDataset(talu());
    Datosalu->setEnabled(false);

    numero = named<QLineEdit>(this, "numero");
    numero->setGeometry(0, 0, 10, 10);
    numero->hide();

    Btnacceder =
        button(this, "Btnacceder", QStringLiteral("GRABAR MODIFICACIONES"), {730, 462, 275, 36});
    buttonColor(Btnacceder, kGrabarColor);
    BtnBorrar = button(this, "BtnBorrar", QStringLiteral("BORRAR"), {730, 504, 275, 36});
    buttonColor(BtnBorrar, kBorrarColor);
    RzButton2 = button(this, "RzButton2", QStringLiteral("TUTORES"), {730, 546, 275, 36});
    buttonColor(RzButton2, kTutoresColor);

    GBidentificacion = named<FlatGroupBox>(this, "GBidentificacion");
    GBidentificacion->setTitle(QStringLiteral("IDENTIFICACIÓN  ALUMNADO"));
    GBidentificacion->setGeometry(730, 590, 275, 100);
    RzButton1 = button(GBidentificacion, "RzButton1", QStringLiteral("IMPRIMIR ETIQUETAS "),
                       {12, 24, 250, 30});
    BtnListado = button(GBidentificacion, "BtnListado", QStringLiteral("LISTADO POR GRUPOS"),
                        {12, 60, 250, 30});

    BtnSalir = button(this, "BtnSalir", QStringLiteral("SALIR"), {875, 700, 130, 38});
    BtnSalir->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BtnSalir->setLayoutDirection(Qt::RightToLeft);  // the picture right of the caption

    // Only a place to put the focus: small, transparent, no border.
    P4 = named<QWidget>(this, "P4");
    P4->setGeometry(4, 738, 8, 8);
    P4->setFocusPolicy(Qt::StrongFocus);
}

void TFrmalumnos::done(int result) {
    bool left = false;
    runGuarded([&] {
        Galu->commitOpenEditor();
        leaveData();
        left = true;
    });
    // A pending Orden that cannot be stored keeps the form open, as any
    // other failure does.
    if (!left) return;
    Form::done(result);
}

void TFrmalumnos::leaveData() {
    Table* t = talu();
    // Switching the filter off stores a pending Orden; so does this when no
    // filter is on.
    if (editing(t)) t->post();
    t->setFiltered(false);
    t->close();
}

void TFrmalumnos::paintScopeItem(int index, bool chosen) {
    if (index < 0 || index >= RGselItems.size()) return;
    QRadioButton* b = RGselItems.at(index);
    QPalette pal = b->palette();
    const QColor color = chosen ? QColor(Qt::yellow) : winColor(kRGselColor);
    pal.setColor(QPalette::Window, color);
    pal.setColor(QPalette::Button, color);
    b->setPalette(pal);
}

void TFrmalumnos::FormShow() {
    paintScopeItem(0, true);
    Table* t = talu();
    t->close();
    t->setFiltered(false);
    t->open();
    datasetMoved();
}

int TFrmalumnos::selectedColumn() const {
    const QModelIndex at = Galu->currentIndex();
    return at.isValid() ? at.column() : 1;
}

void TFrmalumnos::setSelectedColumn(int column) {
    const QModelIndex at = Galu->currentIndex();
    if (!at.isValid() || at.column() == column) return;
    Galu->setCurrentIndex(m_model->index(at.row(), column));
}

void TFrmalumnos::datasetMoved() {
    Table* t = talu();
    const int row = t->active() ? t->currentRow() : -1;
    // The grid stands on the dataset's current row, in the column it had.
    const int column = selectedColumn();
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount())
        Galu->selectionModel()->setCurrentIndex(m_model->index(row, column),
                                                QItemSelectionModel::ClearAndSelect);
    else
        Galu->selectionModel()->clear();
    m_syncing = false;
    Galu->verticalHeader()->viewport()->update();
    Galu->viewport()->update();

    const QString key = row >= 0 ? t->text(QStringLiteral("numero")) : QString();
    if (numero->text() != key)
        numero->setText(key);  // numeroChange follows the text
    else
        numeroChange();  // another pupil of the same number is another pupil still
}

void TFrmalumnos::gridRowChosen(int row) {
    Table* t = talu();
    if (!t->active() || row == t->currentRow()) return;
    if (editing(t)) {
        // Storing the pending row may re-sort the view: find the chosen
        // pupil again afterwards.
        const QVariant chosen = t->valueAt(row, QStringLiteral("numero"));
        const QVariant cie = t->valueAt(row, QStringLiteral("cie"));
        try {
            t->post();
        } catch (...) {
            // Not stored: the grid stays on the pupil whose Orden is pending.
            datasetMoved();
            throw;
        }
        t->locate({QStringLiteral("numero"), QStringLiteral("cie")}, {chosen, cie});
        return;
    }
    t->moveTo(row);
}

void TFrmalumnos::columnEntered() { GaluColEnter(); }

void TFrmalumnos::GaluCellClick() {
    const int c = selectedColumn();
    if (c >= 2 && c <= 8) setSelectedColumn(1);
}

void TFrmalumnos::GaluColEnter() {
    const int c = selectedColumn();
    if (c >= 2 && c <= 8) setSelectedColumn(1);
}

void TFrmalumnos::RGselChanging(int newIndex) {
    paintScopeItem(m_scope, false);
    paintScopeItem(newIndex, true);
    m_scope = newIndex;
    if (newIndex == 0) {
        {
            const QSignalBlocker block(Cbgrupos);
            Cbgrupos->clear();
        }
        Cbgrupos->setEnabled(false);
        talu()->setFiltered(false);
        return;
    }
    Cbgrupos->setEnabled(true);
    Buscargrupos(newIndex == 1 ? QStringLiteral("3") : QStringLiteral("6"));
    filtrado(newIndex);
}

void TFrmalumnos::Buscargrupos(const QString& curso) {
    const QSignalBlocker block(Cbgrupos);
    Cbgrupos->clear();
    ScratchQuery q(DMdatos->Qayu);
    q->addSql(
        QStringLiteral("select distinct grupo from alumnos where curso=:pcurso and grupo is not "
                       "null and grupo<>'' order by grupo"));
    q->setParam(QStringLiteral(":pcurso"), curso);
    q->open();
    for (q->first(); !q->eof(); q->next()) Cbgrupos->addItem(q->text(QStringLiteral("grupo")));
    q.release();
    // Filling chose the first group by itself: none is chosen yet.
    Cbgrupos->setCurrentIndex(-1);
}

void TFrmalumnos::filtrado(int n) {
    const QString curso = n == 1 ? QStringLiteral("3") : QStringLiteral("6");
    const QString grupo = Cbgrupos->currentIndex() >= 0 ? Cbgrupos->currentText() : QString();
    Table* t = talu();
    t->setFiltered(false);
    // The year and group go in as values, never joined into a text.
    QList<Condition> filter{{QStringLiteral("curso"), curso}};
    if (!grupo.isEmpty()) filter.append({QStringLiteral("grupo"), grupo});
    t->setFilter(filter);
    t->setFiltered(true);
    if (t->active()) t->first();
}

void TFrmalumnos::CbgruposChange() {
    if (m_scope == 1 || m_scope == 2) filtrado(m_scope);
}

void TFrmalumnos::CbgruposCloseUp() { P4->setFocus(); }

void TFrmalumnos::BtnBorrargrupoClick() {
    {
        const QSignalBlocker block(Cbgrupos);
        Cbgrupos->setCurrentIndex(-1);
    }
    if (m_scope == 1 || m_scope == 2) filtrado(m_scope);
}

void TFrmalumnos::numeroChange() {
    Table* t = talu();
    if (!t->active() || t->isEmpty()) {
        Datosalu->setEnabled(false);
        return;
    }
    Datosalu->setEnabled(true);
    nombre->setText(t->text(QStringLiteral("nomb")));
    ape1->setText(t->text(QStringLiteral("ape1")));
    ape2->setText(t->text(QStringLiteral("ape2")));
}

void TFrmalumnos::GaluColumns9UpdateData(const QString& text) {
    Table* t = talu();
    if (!t->active() || t->isEmpty()) return;
    QVariant value;
    const QString typed = text.trimmed();
    if (!typed.isEmpty()) {
        bool ok = false;
        const int n = typed.toInt(&ok);
        if (!ok || n < -32768 || n > 32767)
            throw Error(QStringLiteral("«%1» no es un valor entero válido").arg(text));
        value = n;
    }
    // Written into the row, not stored: moving to another pupil, a change
    // of the filter, GRABAR MODIFICACIONES or closing stores it.
    t->edit();
    t->setValue(QStringLiteral("norden"), value);
    Galu->viewport()->update();
    // The editor is still being written back: move off it once that is done.
    QTimer::singleShot(0, this, [this] {
        setSelectedColumn(1);
        P4->setFocus();
    });
}

void TFrmalumnos::BtnaccederClick() {
    Table* t = talu();
    if (!t->active() || t->isEmpty()) return;
    t->edit();
    const struct {
        QLineEdit* edit;
        const char* field;
    } names[] = {{nombre, "nomb"}, {ape1, "ape1"}, {ape2, "ape2"}};
    for (const auto& n : names)
        if (!n.edit->text().trimmed().isEmpty())
            t->setValue(QString::fromLatin1(n.field), n.edit->text());
    t->post();
}

void TFrmalumnos::BtnBorrarClick() {
    Table* t = talu();
    if (!t->active() || t->isEmpty()) return;
    const QString question = QStringLiteral("¿Quiere BORRAR todos los datos del alumno/a  ") +
                             t->text(QStringLiteral("ape1")) + QLatin1Char(' ') +
                             t->text(QStringLiteral("ape2")) + QLatin1Char(',') +
                             t->text(QStringLiteral("nomb")) + QStringLiteral(" ?");
    if (Dialogs::show(this, QMessageBox::Warning, QStringLiteral("Borrar profesor/a"), question,
                      QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;

    const QString curso = t->text(QStringLiteral("curso"));
    const QVariant key = t->value(QStringLiteral("numero"));
    const QVariant cie = t->value(QStringLiteral("cie"));
    QStringList tables;
    if (curso == QLatin1String("6"))
        tables = {QStringLiteral("respuestas"), QStringLiteral("puntuacion"),
                  QStringLiteral("observa6")};
    else if (curso == QLatin1String("3"))
        tables = {QStringLiteral("respu3"), QStringLiteral("puntu3")};

    try {
        // The pupil and his results go together or not at all.
        Transaction transaction(*DMdatos->BDID);
        for (const QString& table : tables) {
            ScratchQuery q(DMdatos->Qayu);
            q->addSql(QStringLiteral("delete from %1 where numero=:pnumero").arg(table));
            q->setParam(QStringLiteral(":pnumero"), key);
            q->execSql();
        }
        t->remove();
        transaction.commit();
    } catch (...) {
        // Rolled back by now: the rows in memory must show what the file holds,
        // and the grid the pupil that is still there.
        try {
            if (t->active()) {
                t->cancel();
                t->refresh();
                t->locate({QStringLiteral("numero"), QStringLiteral("cie")}, {key, cie});
            }
        } catch (...) {
        }
        throw;
    }
    t->refresh();
    Dialogs::plainMessage(QStringLiteral("Datos borrados"));
}

void TFrmalumnos::RzButton2Click() { runModal(std::make_unique<TFrmTutores>(this)); }

void TFrmalumnos::BtnSalirClick() { close(); }

void TFrmalumnos::RzButton1Click() { Etiquetas::RzButton1Click(*this); }

void TFrmalumnos::BtnListadoClick() { Etiquetas::BtnListadoClick(*this); }
