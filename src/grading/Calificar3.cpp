/*
 * Builds the 3rd-year answer form for one pupil from the Cells3 tables. It has a framed header of
 * pupil labels, three group boxes each with a banner, and one edit or list per table row with a
 * caption above it. The first two blocks hold a single centred row of cells. The expression block
 * splits its cells into three labelled columns by section. Showing the form loads the pupil's
 * stored answers from RESPU3, keyed by the hidden Lnumero3 text. The save button passes the
 * answers, that number and the pupil label to Grabar_alumno3.
 */
#include "grading/Calificar3.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "data/Datos.h"
#include "grading/Grabaresultados3.h"
#include "platform/Guard.h"
#include "platform/Widgets.h"

using namespace Cells3;

namespace {

const QColor kFormColor(231, 218, 239);
const QColor kEditColor(252, 228, 218);
const QColor kNavy(0, 0, 128);

constexpr int kFormWidth = 892;
constexpr int kFormHeight = 504;
constexpr int kEditWidth = 24;
constexpr int kListWidth = 50;
constexpr int kEditGap = 4;
constexpr int kListGap = 6;
constexpr int kCellHeight = 26;
constexpr int kBanner = 30;

void fillWindow(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // Needed so that the palette's Window colour is painted behind the widget rather than only
    // stored in the palette.
    w->setAutoFillBackground(true);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

// Width of a row of cells standing side by side.
int rowWidth(int first, int count) {
    // Adds each cell's width and its trailing gap (a list takes 50+6, an edit 24+4), then removes
    // one gap chosen by the first cell's kind; for example, three edits give 3*28-4 = 80. The row
    // must hold at least one cell.
    int width = 0;
    for (int i = first; i < first + count; ++i)
        width += cells()[size_t(i)].isList() ? kListWidth + kListGap : kEditWidth + kEditGap;
    return width - (cells()[size_t(first)].isList() ? kListGap : kEditGap);
}

}  // namespace

TFrmcalificar3::TFrmcalificar3(QWidget* parent) : AnswerFormBase(parent) {
    setObjectName(QStringLiteral("Frmcalificar3"));
    setWindowTitle(QStringLiteral("CALIFICAR  (ALUMNADO  3º  PRIMARIA)"));
    resize(kFormWidth, kFormHeight);
    setSizeGripEnabled(true);
    setFont(arialFont(14));
    fillWindow(this, kFormColor);

    // Header: the pupil, as the pupil list sets it.
    const QString framed = QStringLiteral(
        "QLabel { background-color: white; border: 1px solid rgb(128, 128, 128); padding-left: "
        "4px; }");
    RzLabel1 = makeLabel(this, "RzLabel1", QStringLiteral("C.I.E. alumno/a:"), {16, 16, 132, 24});
    Lalu3 = makeLabel(this, "Lalu3", {}, {150, 16, 190, 24});
    RzLabel5 = makeLabel(this, "RzLabel5", QStringLiteral("Nº de orden:"), {372, 16, 100, 24});
    Lorden3 = makeLabel(this, "Lorden3", {}, {474, 16, 64, 24});
    Lnumero3 = makeLabel(this, "Lnumero3", {}, {560, 16, 80, 24});
    // Lnumero3 holds the key that FormShow and the save use; it stays hidden but still gets the
    // header font in the loop below.
    Lnumero3->setVisible(false);
    for (QLabel* l : {RzLabel1, Lalu3, RzLabel5, Lorden3, Lnumero3}) {
        l->setFont(arialFont(16));
        l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    }
    // Every visible one white in a flat grey frame.
    for (QLabel* l : {RzLabel1, Lalu3, RzLabel5, Lorden3}) l->setStyleSheet(framed);

    // Three blocks: a banner, then the cells in item order in one row.
    const QString boxStyle = QStringLiteral(
        "#%1 { background-color: rgb(217, 236, 218); border: 1px solid rgb(0, 0, 128); }");
    // The first box stops at x=744, which leaves room for the save button placed at x=752 beside
    // it.
    const std::array<QRect, 3> boxGeometry{QRect{8, 58, 736, 104}, QRect{8, 176, 876, 104},
                                           QRect{8, 294, 876, 156}};
    std::array<QGroupBox*, 3> boxes{};
    for (size_t b = 0; b < 3; ++b) {
        const BlockInfo& info = blocks()[b];
        auto* box = new QGroupBox(this);
        box->setObjectName(QLatin1String(info.box));
        box->setGeometry(boxGeometry[b]);
        // The selector matches the box's own object name, so the frame and fill apply to the box
        // and not to the cells and labels inside it.
        box->setStyleSheet(boxStyle.arg(QLatin1String(info.box)));
        boxes[b] = box;
        auto* banner =
            makeLabel(box, "", QString::fromUtf8(info.banner), {1, 1, box->width() - 2, kBanner});
        banner->setObjectName(QLatin1String(info.box) + QStringLiteral("Banner"));
        banner->setAlignment(Qt::AlignCenter);
        banner->setFont(arialFont(16));
        banner->setStyleSheet(QStringLiteral("background-color: rgb(248, 249, 210);"));
    }
    RzGroupBox1 = boxes[0];
    RzGroupBox2 = boxes[1];
    RzGroupBox3 = boxes[2];

    // Lays out the cells of one section from x, captions above the cells.
    auto placeRow = [this](QGroupBox* box, int first, int count, int x, int top) {
        for (int i = first; i < first + count; ++i) {
            const Cell& c = cells()[size_t(i)];
            const int w = c.isList() ? kListWidth : kEditWidth;
            const int gap = c.isList() ? kListGap : kEditGap;
            QWidget* widget = nullptr;
            if (c.isList()) {
                // On the window colour, in a navy frame.
                auto* list =
                    new AnswerList(this, i, QLatin1String(c.name), items(c.marks), 0u, box);
                list->setFrameColour(kNavy);
                widget = list;
            } else {
                const Kind kind = c.kind;
                // A filtered cell takes only the characters its kind accepts; any other edit takes
                // any printable character. In the table only the first six mathematics rows set
                // the filter.
                const AnswerCells::Rule rule =
                    c.filter ? AnswerCells::Rule([kind](QChar ch) { return accepts(kind, ch); })
                             : AnswerCells::Rule(typable);
                unsigned handlers = AnswerCells::OnClick;
                // The key-press handler is installed only where there is a filter to apply.
                if (c.filter) handlers |= AnswerCells::OnKeyPress;
                auto* edit = new AnswerEdit(this, i, QLatin1String(c.name), rule, handlers, box);
                edit->setColours(kEditColor, QApplication::palette().color(QPalette::Base));
                widget = edit;
            }
            widget->setGeometry(x, top + 22, w, kCellHeight);
            // Cells are stored by their table index, the same index that the tab order and cell(i)
            // use.
            m_cells[size_t(i)] = widget;

            auto* caption = new QLabel(QLatin1String(c.caption), box);
            caption->setObjectName(QLatin1String(c.name) + QStringLiteral("Caption"));
            caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            // The caption is centred over its cell and widened by half a gap on each side, 20
            // pixels high, with the cell starting 22 pixels lower.
            caption->setGeometry(x - gap / 2, top, w + gap, 20);
            caption->setFont(arialFont(16));
            // List captions keep the palette's text colour; edit captions are set to black.
            if (!c.isList()) {
                QPalette p = caption->palette();
                p.setColor(QPalette::WindowText, Qt::black);
                caption->setPalette(p);
            }
            x += w + gap;
        }
    };
    for (size_t b = 0; b < 2; ++b) {
        const BlockInfo& info = blocks()[b];
        QGroupBox* box = boxes[b];
        // Each of the first two blocks is centred horizontally: x = (box width - row width) / 2.
        placeRow(box, info.first, info.count, (box->width() - rowWidth(info.first, info.count)) / 2,
                 kBanner + 10);
    }

    // The expression block: dictation, language knowledge and written marks
    // side by side, each under its section label.
    {
        const BlockInfo& info = blocks()[2];
        constexpr int kColumn[3] = {274, 264, 274};
        constexpr int kColumnGap = 24;
        // The three columns plus two gaps take 274+264+274+48 = 860 pixels, so in the 876-wide box
        // the first column starts at (876-860)/2 = 8.
        int x =
            (RzGroupBox3->width() - (kColumn[0] + kColumn[1] + kColumn[2] + 2 * kColumnGap)) / 2;
        for (size_t s = 0; s < 3; ++s) {
            const SectionInfo& section = expressionSections()[s];
            auto* label = makeLabel(RzGroupBox3, section.label, QString::fromUtf8(section.caption),
                                    {x, kBanner + 12, kColumn[s], 26});
            label->setAlignment(Qt::AlignCenter);
            label->setFont(arialFont(14));
            label->setStyleSheet(QStringLiteral(
                "background-color: rgb(243, 242, 222); border: 1px solid rgb(0, 0, 128);"));
            // Collects the run of rows that belong to this section. The run is contiguous in the
            // table; for example dictation gives first 41, count 5.
            int first = -1, count = 0;
            for (int i = info.first; i < info.first + info.count; ++i) {
                if (cells()[size_t(i)].section != section.section) continue;
                if (first < 0) first = i;
                ++count;
            }
            // Cells are centred within their column and sit 50 pixels below the top, under the
            // 26-pixel section label that starts at 42.
            placeRow(RzGroupBox3, first, count, x + (kColumn[s] - rowWidth(first, count)) / 2,
                     kBanner + 50);
            x += kColumn[s] + kColumnGap;
        }
    }

    const QString buttonStyle = QStringLiteral(
        "QPushButton { background-color: rgb(%1); border: 2px solid rgb(%2); border-radius: 3px; "
        "padding: 2px 6px; }"
        "QPushButton:pressed { background-color: rgb(%3); }"
        "QPushButton:focus { border-style: dotted; }");
    BtnSalir = new QPushButton(QStringLiteral("SALIR"), this);
    BtnSalir->setObjectName(QStringLiteral("BtnSalir"));
    BtnSalir->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // The picture sits on the right of the caption.
    BtnSalir->setLayoutDirection(Qt::RightToLeft);
    BtnSalir->setGeometry(772, 10, 110, 36);
    BtnSalir->setStyleSheet(buttonStyle.arg(QStringLiteral("243, 230, 150"),
                                            QStringLiteral("128, 0, 0"),
                                            QStringLiteral("222, 206, 120")));
    BtnGrabar6 = new QPushButton(QStringLiteral("GRABAR  DATOS"), this);
    BtnGrabar6->setObjectName(QStringLiteral("BtnGrabar6"));
    BtnGrabar6->setGeometry(752, 88, 132, 44);
    BtnGrabar6->setStyleSheet(buttonStyle.arg(QStringLiteral("252, 231, 209"),
                                              QStringLiteral("128, 128, 128"),
                                              QStringLiteral("232, 206, 180")));

    // Tab order: the blocks in their own order, then the two buttons.
    QWidget* last = nullptr;
    // Chains the cells in the order given by tabOrder() (mathematics, comprehension, knowledge,
    // written, dictation), then SALIR, then the save button.
    for (int i : tabOrder()) {
        if (last) setTabOrder(last, cell(i));
        last = cell(i);
    }
    setTabOrder(last, BtnSalir);
    setTabOrder(BtnSalir, BtnGrabar6);
    // The form opens on the first answer.
    cell(0)->setFocus();

    connectGuarded(BtnGrabar6, &QPushButton::clicked, this, [this] { BtnGrabar6Click(); });
    connectGuarded(BtnSalir, &QPushButton::clicked, this, [this] { BtnSalirClick(); });
}

// Lnumero3 must already hold the pupil's number when the form is shown, because it is the key used
// to look up the stored answers.
void TFrmcalificar3::FormShow() { loadAnswers(*DMdatos->RESPU3, Lnumero3->text()); }

void TFrmcalificar3::BtnSalirClick() { close(); }

void TFrmcalificar3::BtnGrabar6Click() {
    // Passes the current cell values together with the hidden number and the shown pupil label.
    Grabar_alumno3(answers(), Lnumero3->text(), Lalu3->text());
}
