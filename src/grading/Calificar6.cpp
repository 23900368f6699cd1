/*
 * Builds the 6th-year answer form for one pupil from the Cells6 tables. There are four flat group
 * boxes, one per block, each with a banner and the block's cells centred in one or two rows. Each
 * cell has an item-number caption whose colour and underline come from the cell's entry. Edits and
 * lists get key, click and change handlers chosen by each cell's flags, and those handlers move
 * focus along the table through previous() and next(). Saving first gets a verdict for each block.
 * Blocks whose verdict is "M" are listed in a warning the user may cancel; otherwise the answers
 * and verdicts go to Grabar_alumno6.
 */
#include "grading/Calificar6.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "data/Datos.h"
#include "grading/Grabaresultados.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/FlatGroupBox.h"
#include "platform/Guard.h"
#include "platform/Widgets.h"

using namespace Cells6;

namespace {

// Windows colour values of the form's design (0x00BBGGRR).
constexpr unsigned kFormColor = 0xF2DDEF;    // RGB(239, 221, 242)
constexpr unsigned kBoxColor = 0xFEE7C7;     // RGB(199, 231, 254)
constexpr unsigned kBannerColor = 0xD2F9F8;  // RGB(248, 249, 210)
constexpr unsigned kEditColor = 0xDAE4FC;    // RGB(252, 228, 218)
constexpr unsigned kListColor = 0xD7EEFD;    // RGB(253, 238, 215)
constexpr unsigned kMaroon = 0x000080;
constexpr unsigned kPurple = 0x800080;

constexpr int kFormWidth = 1039;
constexpr int kFormHeight = 730;
constexpr int kEditWidth = 24;
constexpr int kListWidth = 50;
constexpr int kGap = 4;
constexpr int kCellHeight = 26;

// Background painting is switched on only for the Window role, so that setting a text colour does
// not make the widget fill its background.
void fill(QWidget* w, QPalette::ColorRole role, unsigned color) {
    QPalette p = w->palette();
    p.setColor(role, winColor(color));
    w->setPalette(p);
    if (role == QPalette::Window) w->setAutoFillBackground(true);
}

}  // namespace

// ------------------------------------------------------------ TFrmcalificar6

TFrmcalificar6::TFrmcalificar6(QWidget* parent) : AnswerFormBase(parent) {
    setObjectName(QStringLiteral("Frmcalificar6"));
    setWindowTitle(QStringLiteral("CALIFICAR  (ALUMNADO  6º  PRIMARIA)"));
    resize(kFormWidth, kFormHeight);
    setSizeGripEnabled(true);
    setFont(arialFont(14));
    fill(this, QPalette::Window, kFormColor);

    // Buttons first: they open the tab order.
    BtnGrabar6 = new QPushButton(QStringLiteral("GRABAR  DATOS"), this);
    BtnGrabar6->setObjectName(QStringLiteral("BtnGrabar6"));
    BtnGrabar6->setGeometry(851, 52, 172, 38);
    BtnSalir = new QPushButton(QStringLiteral("SALIR"), this);
    BtnSalir->setObjectName(QStringLiteral("BtnSalir"));
    BtnSalir->setGeometry(919, 8, 104, 34);

    auto label = [this](const QString& text, const QString& name, QRect geometry) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(geometry);
        return l;
    };
    label(QStringLiteral("C.I.E. alumno/a:"), QStringLiteral("Label1"), {16, 14, 130, 22});
    Lalu6 = label({}, QStringLiteral("Lalu6"), {150, 14, 200, 22});
    label(QStringLiteral("Nº de orden:"), QStringLiteral("Label2"), {380, 14, 100, 22});
    Lorden6 = label({}, QStringLiteral("Lorden6"), {484, 14, 80, 22});
    Lnumero6 = label({}, QStringLiteral("Lnumero6"), {580, 14, 80, 22});
    // Lnumero6 holds the key that FormShow and the save use; it is never shown.
    Lnumero6->setVisible(false);
    Laviso1 =
        label(QStringLiteral("Si en alguna de las competencias, faltara asignar a alguna de las "
                             "preguntas su correspondiente respuesta, NO SE GRABARÁN DATOS "
                             "DE DICHA COMPETENCIA."),
              QStringLiteral("Laviso1"), {16, 50, 820, 42});
    // Word wrap lets the long notice run over two lines within its 42-pixel height.
    Laviso1->setWordWrap(true);

    // One group box per block: a banner, then the cells in item order, in
    // two rows where the block is long.
    const std::array<int, 4> boxTop{104, 276, 402, 574};
    // These arrays are indexed by the block's enum value. Two-row blocks get 160 pixels and
    // one-row blocks 110.
    const std::array<int, 4> boxHeight{160, 110, 160, 110};
    // Gives the item number at which a block's second row begins. A value that matches no cell's
    // item keeps the whole block on one row.
    const std::array<int, 4> secondRowFrom{36, 0, 31, 0};
    std::array<QGroupBox*, 4> boxes{};
    for (const BlockInfo& b : blocks()) {
        const int bi = int(b.block);
        auto* box = new FlatGroupBox(this);
        box->setObjectName(QLatin1String(b.box));
        box->setGeometry(8, boxTop[bi], kFormWidth - 16, boxHeight[bi]);
        fill(box, QPalette::Window, kBoxColor);
        boxes[bi] = box;
        auto* banner = new QLabel(QString::fromUtf8(b.banner), box);
        banner->setObjectName(QLatin1String(b.box) + QStringLiteral("Banner"));
        banner->setAlignment(Qt::AlignCenter);
        banner->setGeometry(2, 2, box->width() - 4, 24);
        banner->setFont(arialFont(15));
        fill(banner, QPalette::Window, kBannerColor);

        // Rows of cells, each centred in the box.
        QList<QList<int>> rows{{}};
        for (int i = b.first; i < b.first + b.count; ++i) {
            if (cells()[i].item == secondRowFrom[bi]) rows.append(QList<int>{});
            rows.last().append(i);
        }
        for (int r = 0; r < rows.size(); ++r) {
            // Starting at -kGap leaves n-1 gaps between n cells; for example, three edits give -4
            // + 3*28 = 80.
            int width = -kGap;
            for (int i : rows[r]) width += (cells()[i].isList() ? kListWidth : kEditWidth) + kGap;
            int x = (box->width() - width) / 2;
            // Rows are 60 pixels apart. Each has a 19-pixel caption with the cell below it from
            // top+20 to top+46, so a second row at top 98 ends at 144, inside a 160-pixel box.
            const int top = 38 + r * 60;
            for (int i : rows[r]) {
                const Cell& c = cells()[i];
                const int w = c.isList() ? kListWidth : kEditWidth;
                QWidget* widget =
                    c.isList() ? static_cast<QWidget*>(makeList(i, box)) : makeEdit(i, box);
                widget->setGeometry(x, top + 20, w, kCellHeight);
                m_cells[size_t(i)] = widget;

                auto* caption = new QLabel(QString::number(c.item), box);
                caption->setObjectName(QLatin1String(c.name) + QStringLiteral("Caption"));
                caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
                caption->setGeometry(x - kGap / 2, top, w + kGap, 19);
                QFont f = arialFont(16);
                const bool underlined = c.caption == Caption::MaroonUnderlined ||
                                        c.caption == Caption::PurpleUnderlined;
                f.setUnderline(underlined);
                caption->setFont(f);
                QPalette p = caption->palette();
                switch (c.caption) {
                    case Caption::Black:
                        p.setColor(QPalette::WindowText, Qt::black);
                        break;
                    case Caption::Maroon:
                    case Caption::MaroonUnderlined:
                        p.setColor(QPalette::WindowText, winColor(kMaroon));
                        break;
                    case Caption::Purple:
                    case Caption::PurpleUnderlined:
                        p.setColor(QPalette::WindowText, winColor(kPurple));
                        break;
                    // This choice keeps the colour the caption inherits.
                    case Caption::WindowText:
                        break;
                }
                caption->setPalette(p);
                x += w + kGap;
            }
        }
    }
    RGCT6 = boxes[0];
    RzGroupBox1 = boxes[1];
    RzGroupBox2 = boxes[2];
    RzGroupBox3 = boxes[3];

    // Tab order: the two buttons, then each block in its own order.
    QWidget* last = BtnSalir;
    // Tab order starts at the save button, then goes to SALIR, and then to each block's cells in
    // the order of the names in its tabOrder list.
    setTabOrder(BtnGrabar6, BtnSalir);
    for (const BlockInfo& b : blocks()) {
        for (int k = 0; k < b.count; ++k) {
            QWidget* w = cell(indexOf(QLatin1String(b.tabOrder[size_t(k)])));
            setTabOrder(last, w);
            last = w;
        }
    }

    // Only lists flagged ChangeMoves advance on a choice. activated is emitted for user choices,
    // so loading answers into a list does not move the focus.
    for (int i = 0; i < kCount; ++i) {
        if (!cells()[i].has(ChangeMoves)) continue;
        auto* list = static_cast<AnswerList*>(cell(i));
        connectGuarded(list, &QComboBox::activated, this, [this, i](int) { listChange(i); });
    }
    connectGuarded(BtnGrabar6, &QPushButton::clicked, this, [this] { BtnGrabar6Click(); });
    connectGuarded(BtnSalir, &QPushButton::clicked, this, [this] { BtnSalirClick(); });
}

AnswerEdit* TFrmcalificar6::makeEdit(int index, QWidget* parent) {
    const Cell& c = cells()[index];
    // Every edit filters key presses by its kind; click, key-down and key-up handlers are added
    // only where the cell's flags ask for them.
    unsigned handlers = AnswerCells::OnKeyPress;
    if (c.has(Click)) handlers |= AnswerCells::OnClick;
    if (c.has(KeyDown)) handlers |= AnswerCells::OnKeyDown;
    if (c.has(KeyUp)) handlers |= AnswerCells::OnKeyUp;
    const Kind kind = c.kind;
    auto* edit = new AnswerEdit(
        this, index, QLatin1String(c.name), [kind](QChar ch) { return accepts(kind, ch); },
        handlers, parent);
    edit->setColours(winColor(kEditColor));
    return edit;
}

AnswerList* TFrmcalificar6::makeList(int index, QWidget* parent) {
    const Cell& c = cells()[index];
    QStringList items;
    // Every list offers the same kListItems; only lists flagged KeyDown get a key-down handler.
    for (const char* item : kListItems) items << QLatin1String(item);
    auto* list = new AnswerList(this, index, QLatin1String(c.name), items,
                                c.has(KeyDown) ? AnswerCells::OnKeyDown : 0u, parent);
    list->setFieldColour(winColor(kListColor));
    return list;
}

void TFrmcalificar6::FormShow() { loadAnswers(*DMdatos->RESPU2, Lnumero6->text()); }

void TFrmcalificar6::BtnSalirClick() {
    // Closes the answer and score datasets before the form itself closes.
    DMdatos->RESPU2->close();
    DMdatos->Puntu2->close();
    close();
}

void TFrmcalificar6::Comprobar_grabacion_CT6(QString& veredicto) const {
    // Each check reads the current answers and writes the verdict for one block into the given
    // string.
    veredicto = verdict(Block::CT, answers());
}
void TFrmcalificar6::Comprobar_grabacion_MA6(QString& veredicto) const {
    veredicto = verdict(Block::MA, answers());
}
void TFrmcalificar6::Comprobar_grabacion_LCC6(QString& veredicto) const {
    veredicto = verdict(Block::LCC, answers());
}
void TFrmcalificar6::Comprobar_grabacion_LCE6(QString& veredicto) const {
    veredicto = verdict(Block::LCE, answers());
}

void TFrmcalificar6::BtnGrabar6Click() {
    // Verdicts are filled in the order CT, MA, LCC, LCE. The loop below indexes them by the
    // block's enum value, so the two orders must agree.
    Veredictos6 v;
    Comprobar_grabacion_CT6(v[0]);
    Comprobar_grabacion_MA6(v[1]);
    Comprobar_grabacion_LCC6(v[2]);
    Comprobar_grabacion_LCE6(v[3]);
    QString warning;
    for (const BlockInfo& b : blocks()) {
        if (v[size_t(b.block)] != QLatin1String("M")) continue;
        const QString line = QString::fromUtf8(b.warning);
        // Warnings are joined with '\r'; two "M" blocks give "first\rsecond\r¿Grabamos los
        // datos?".
        warning = warning.isEmpty() ? line : warning + QLatin1Char('\r') + line;
    }
    if (!warning.isEmpty()) {
        warning += QStringLiteral("\r¿Grabamos los datos?");
        const auto answer =
            Dialogs::show(this, QMessageBox::Warning, QStringLiteral("Grabar datos"), warning,
                          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        // Cancel stops the save. When no block has an "M" verdict, the save goes ahead without a
        // question.
        if (answer != QMessageBox::Ok) return;
    }
    Grabar_alumno6(answers(), v, Lnumero6->text(), Lalu6->text());
}

// ------------------------------------------------------- keyboard and mouse

void TFrmcalificar6::focusCell(int index) { cell(index)->setFocus(); }

// Key code 37 moves focus to the previous cell and, unless the cell keeps its caret, calls
// colocar_al_principio on that cell's name. The function returns false when there is no previous
// cell, leaving the key unhandled.
bool TFrmcalificar6::cellKeyDown(int index, int virtualKey) {
    const Cell& c = cells()[index];
    if (virtualKey == 37) {
        const int p = previous(index);
        if (p < 0) return false;
        focusCell(p);
        if (!c.has(LeftKeepsCaret)) colocar_al_principio(nameOf(p));
        return true;
    }
    if (virtualKey == 39) {
        // Key code 39 moves to the next cell, or refocuses the same cell when it is flagged
        // RightStays; the end of the table returns false.
        const int n = c.has(RightStays) ? index : next(index);
        if (n < 0) return false;
        focusCell(n);
        colocar_al_principio(nameOf(n));
        return true;
    }
    return false;
}

void TFrmcalificar6::cellKeyUp(int index) {
    // On key release the cell takes the focus again, and colocar_al_principio is called with its
    // name.
    focusCell(index);
    colocar_al_principio(nameOf(index));
}

void TFrmcalificar6::listChange(int index) {
    // A choice in a list moves to the next cell; at the last cell nothing happens.
    const int n = next(index);
    if (n < 0) return;
    focusCell(n);
    colocar_al_principio(nameOf(n));
}
