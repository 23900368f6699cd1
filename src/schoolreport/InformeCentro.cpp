/*
 * Builds the 6th-year school report and the form that prints it and keeps the school's
 * observations per course. BtnInfocentroClick reads the school, gets every sum from one
 * Infocen::sumAll call, writes the school's figures into the single CDScentro row (id "22") and
 * one CDScentrogrupo row per group, then hands both tables to FrxCentro6 and previews the result.
 * FrxCentro6 lays out a summary page from the school row and one block per group row, using the
 * chart helpers in the anonymous namespace. On the form, m_itemIndex tracks the chosen course,
 * TObservacentro is kept on the row of that course (id "3" or "6"), and RzDBMemo1 mirrors that
 * row's observacen field, with typing held as a pending edit until it is posted.
 */
#include "schoolreport/InformeCentro.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "data/DataSource.h"
#include "data/Datos.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/FlatGroupBox.h"
#include "platform/Guard.h"
#include "platform/MemoLimit.h"
#include "platform/Numbers.h"
#include "platform/Rounding.h"
#include "platform/Widgets.h"
#include "report/Boxes.h"
#include "report/MarkScale.h"
#include "report/Preview.h"
#include "report/ReportData.h"
#include "schoolreport/Infocen.h"

namespace InformeCentro {

namespace {

using namespace Report;
using ReportUnits::cm;

constexpr unsigned kBannerFill = 15790320;  // grey
constexpr unsigned kNivelFill = 13434879;   // pale yellow

// A chart, from the left of the printable area: captions end at 7.2 cm, the
// mark box follows, the scale's zero stands at 8.3 cm.
constexpr double kWidth = cm(19.0);
constexpr double kCaptionRight = cm(7.2);
// The mark box starts where the captions end and is 1 cm wide, so it ends at 8.2 cm, 0.1 cm short
// of the scale's zero.
constexpr double kMarkLeft = cm(7.2);
constexpr double kMarkWidth = cm(1.0);
constexpr double kZero = cm(8.3);
constexpr double kRow = cm(0.7);
constexpr double kBarHeight = cm(0.56);
constexpr double kHeading = 28;  // "Calificación / Numérica" and the level codes

// The scale is placed only by its zero; kScale.x(10) is used throughout as the right edge of every
// chart.
constexpr Report::MarkScale kScale(kZero);

const QString kTitulo = QStringLiteral("INFORME  FINAL  DEL  CENTRO");
const QString kSubtitulo = QStringLiteral(
    "Evaluación final individualizada de Educación Primaria. Curso escolar 2015/2016");

// Title, subtitle and the three school boxes, from `top`.
void schoolHeading(Band& b, double top, const Report::NamedValues& values) {
    // The title takes 24 and the subtitle 18 below it, so the boxes start 46 below `top`, leaving
    // a gap of 4.
    b.text({0, top, kWidth, 24}, kTitulo, bold(18), kCentre).name = QStringLiteral("Titulo");
    b.text({0, top + 24, kWidth, 18}, kSubtitulo, bold(13), kCentre).name =
        QStringLiteral("Subtitulo");
    struct Box {
        const char* label;
        const char* value;
        const char* name;
        double width;
        Qt::Alignment align;
    };
    // The widths are in cm and add up to 18.2; each value is a bracketed name that values.expand
    // turns into text through the handler given to FrxCentro6.
    static const Box boxes[] = {{"Centro", "[deno]", "deno", 9.8, Qt::AlignLeft},
                                {"Código", "[codi]", "codi", 1.8, Qt::AlignHCenter},
                                {"Localidad", "[loca]", "loca", 6.6, Qt::AlignLeft}};
    const double y = top + 46;
    // Centres the 18.2 cm row of boxes in the 19 cm chart: it starts (19 - 18.2) / 2 = 0.4 cm in.
    double x = (kWidth - cm(9.8 + 1.8 + 6.6)) / 2;
    for (const Box& box : boxes) {
        const double w = cm(box.width);
        // Each box is 36 high: the label takes 16 from y + 1, and the value takes 18 from y + 17,
        // ending at y + 35.
        b.rect({x, y, w, 36}, {}, Frame::all());
        b.text({x, y + 1, w, 16}, QString::fromUtf8(box.label), bold(11),
               box.align | Qt::AlignVCenter);
        b.text({x, y + 17, w, 18}, values.expand(QString::fromLatin1(box.value)), bold(13),
               box.align | Qt::AlignVCenter)
            .name = QString::fromLatin1(box.name);
        x += w;
    }
}

void banner(Band& b, double top) {
    auto& t = framed(b.text({0, top, kWidth, 30}, QStringLiteral("RESULTADOS  DE  LA  EVALUACIÓN"),
                            bold(16), kCentre));
    t.fill = winColor(kBannerFill);
    t.name = QStringLiteral("Resultados");
}

Report::TextBox& nivel(Band& b, double top, const QString& text, const QString& name) {
    auto& t = framed(b.text({0, top, kWidth, 22}, text, bold(13).setItalic(), kLeftMiddle));
    t.fill = winColor(kNivelFill);
    t.gapX = 6;
    t.name = name;
    return t;
}

// "Calificación" over "Numérica" above the mark boxes, the level codes above
// the scale.
void heading(Band& b, double top) {
    // The caption overhangs the mark box by 12 on each side, so both words fit over the 1 cm
    // column.
    Report::MarkScale::caption(b, kMarkLeft - 12, top, kMarkWidth + 24, 13);
    // Each level code's box is named "Nivel" plus its code, e.g. "NivelSU".
    const auto code = [&](const char* text, double from, double to) {
        kScale.levelCode(b, QString::fromLatin1(text), from, to, top, kHeading, 14).name =
            QStringLiteral("Nivel") + QString::fromLatin1(text);
    };
    // IN covers the whole span from 0.2 to 4.5; each other code is centred on its threshold, e.g.
    // SU runs from 4.6 to 5.4.
    code("IN", 0.2, 4.5);
    static const std::pair<const char*, double> codes[] = {
        {"SU", 5.0}, {"BI", 6.0}, {"NT", 7.0}, {"SB", 9.0}};
    for (const auto& [text, at] : codes) code(text, at - 0.4, at + 0.4);
}

// The bar of a mark: green, a white frame, starting at zero; "---" is none.
Report::Rect& bar(Band& b, const QString& name, double rowTop, const QString& mark) {
    auto& r = kScale.bar(b, rowTop, kRow, kBarHeight, mark, 0.5);
    // A bar of no width is not filled: a painter would leave a green hairline.
    if (!(r.rect.width() > 0)) r.fill = QColor();
    r.name = name;
    return r;
}

Report::TextBox& markBox(Band& b, double rowTop, const QString& mark, const QString& name,
                         unsigned sides) {
    // The group rows of finalChart leave out the top side, so each box uses the bottom of the box
    // above as its top and no line is drawn twice.
    auto& t = framed(b.text({kMarkLeft, rowTop, kMarkWidth, kRow}, mark, bold(13), kCentre), sides);
    // With no inner gaps the mark is centred in the whole 1 cm by 0.7 cm box.
    t.gapX = t.gapY = 0;
    t.name = name;
    return t;
}

// The five competences of a scope: caption, mark box and bar per row, and
// the scale's lines.
void competenceChart(Band& b, double top, const Report::RowSource& row,
                     const QStringList& barNames) {
    struct Line {
        const char* caption;
        bool indented;
        const char* field;
    };
    // The order of these rows fixes the bar names: barNames[0] to barNames[4] go to CLGLOBAL,
    // CCLCOM, CCLEXP, CMAT and CCT. The field name is both the row field read and the mark box's
    // name.
    static const Line lines[] = {
        {"Competencia en comunicación lingüística", false, "CLGLOBAL"},
        {"Comprensión oral y escrita", true, "CCLCOM"},
        {"Expresión escrita", true, "CCLEXP"},
        {"Competencia matemática", false, "CMAT"},
        {"Competencias en ciencia y tecnología", false, "CCT"},
    };
    heading(b, top);
    // The rows start 2 below the 28-high heading.
    const double rows = top + kHeading + 2;
    // Always five rows, so barNames must hold at least five names.
    for (int i = 0; i < 5; ++i) {
        const Line& l = lines[i];
        const double y = rows + i * kRow;
        const QString caption = QString::fromUtf8(l.caption);
        // Indented sub-captions run from 40 to 6 short of the caption edge and are right-aligned;
        // top-level ones start at 0 and are left-aligned.
        if (l.indented)
            b.text({40, y, kCaptionRight - 46, kRow}, caption, bold(12), kRightMiddle);
        else
            b.text({0, y, kCaptionRight - 4, kRow}, caption, bold(12), kLeftMiddle);
        const QString field = QString::fromLatin1(l.field);
        const QString mark = row.text(field);
        markBox(b, y, mark, field, Report::AllSides);
        bar(b, barNames[i], y, mark);
    }
    // Five rows of 0.7 cm, so the chart's frame closes 3.5 cm below the first row.
    const double bottom = rows + 5 * kRow;
    kScale.levelLines(b, rows, bottom);
    b.line({kScale.x(10), rows}, {kScale.x(10), bottom});
    b.line({kMarkLeft, rows}, {kScale.x(10), rows});
    b.line({kMarkLeft, bottom}, {kScale.x(10), bottom});
}

// The school's final mark and those of up to eight groups.
void finalChart(Band& b, double top, const Report::RowSource& row) {
    heading(b, top);
    const double rows = top + kHeading + 2;

    // Row 0 holds the school; groups 1 to 8 take the following rows, so the chart is always nine
    // rows (6.3 cm) tall.
    b.text({0, rows, kCaptionRight - 4, kRow}, QStringLiteral("RESULTADOS DEL CENTRO"), bold(12),
           kCentre)
        .name = QStringLiteral("LiteC");
    const QString global = row.text(QStringLiteral("globalcentro"));
    markBox(b, rows, global, QStringLiteral("GC"), Report::AllSides);
    bar(b, QStringLiteral("barc"), rows, global);

    // Until a group is shown the dotted lines keep the template's length.
    double dotted = cm(6.2);
    // Always eight group rows, whatever the number of groups; the fields read are Global_k and
    // nota_gk for k from 1 to 8.
    for (int k = 1; k <= 8; ++k) {
        const double y = rows + k * kRow;
        const QString grupo = row.text(QStringLiteral("Global_%1").arg(k));
        const QString nota = row.text(QStringLiteral("nota_g%1").arg(k));
        auto& caption = b.text({0, y, kCaptionRight - 4, kRow},
                               QStringLiteral("Resultados del Grupo ") + grupo, bold(12), kCentre);
        caption.name = QStringLiteral("Lite%1").arg(k);
        auto& box = markBox(b, y, nota, QStringLiteral("G%1").arg(k),
                            Report::Left | Report::Right | Report::Bottom);
        const QString barName = QStringLiteral("bar%1").arg(k);
        // A row with no group keeps its place but is drawn in white, with the not-sat mark for its
        // bar.
        if (grupo.isEmpty()) {
            // No k-th group: the row is there, blank.
            caption.font.color = Qt::white;
            box.font.color = Qt::white;
            box.frame.color = Qt::white;
            bar(b, barName, y, Numbers::kNotSat);
        } else {
            bar(b, barName, y, nota);
            // k only rises, so the last group shown sets the length: with three groups it is 0.7 *
            // 4 * kBarPerPoint.
            dotted = 0.7 * (k + 1) * kBarPerPoint;
        }
    }

    b.line({kMarkLeft, rows}, {kScale.x(10), rows});
    // The right edge goes down 3.5 cm, five rows, from the top line; the horizontal lines are
    // drawn at the top and at the fourth and fifth row boundaries.
    b.line({kScale.x(10), rows}, {kScale.x(10), rows + cm(3.5)});
    b.line({kMarkLeft, rows + 4 * kRow}, {kScale.x(10), rows + 4 * kRow});
    b.line({kMarkLeft, rows + 5 * kRow}, {kScale.x(10), rows + 5 * kRow});
    static const std::pair<const char*, double> dottedLines[] = {
        {"lineaSOB", 9.0}, {"LineaNT", 7.0}, {"LineaBI", 6.0}, {"LineaSU", 5.0}};
    // The dotted level lines stand at 9, 7, 6 and 5 on the scale and run down from the first row
    // by `dotted`.
    for (const auto& [name, at] : dottedLines)
        b.line({kScale.x(at), rows}, {kScale.x(at), rows + dotted}, Qt::gray, 1, LineStyle::Dot)
            .name = QString::fromLatin1(name);
}

Report::Picture& shield(Band& b, const QByteArray& blason) {
    // The shield is 4.5 by 2.02 cm at the band's origin; the title band is 2.52 cm high, so 0.5 cm
    // stays free under it.
    auto& p = b.picture({0, 0, cm(4.5), cm(2.02)}, blason);
    p.name = QStringLiteral("Picture1");
    return p;
}

}  // namespace

Report::Document FrxCentro6(Report::RowSource& centro, Report::RowSource& grupos,
                            const QByteArray& blason,
                            const Report::NamedValues::Handler& getValue) {
    // The lambdas below capture values, the row sources and blason by reference, so they may run
    // only inside the Report::layout call made before this function returns.
    Report::NamedValues values;
    values.setHandler(getValue);

    // Page 1: the school and its groups' final marks.
    Report::PageDesign summary;
    summary.reportTitle = [&](Band& b) {
        b.outline = QStringLiteral("Resumen del centro");
        shield(b, blason);
        b.height = cm(2.52);
    };
    summary.pageHeader = [&](Band& b) {
        schoolHeading(b, 0, values);
        b.height = cm(2.2);
    };
    // One masterData block is laid out per centro row; the form writes exactly one.
    summary.rows = &centro;
    // Fixed positions from the band top: banner at 4, first level bar at 40, competence chart at
    // 66, second level bar at 240, final chart at 266, all within the 14.7 cm band.
    summary.masterData = [&](Band& b) {
        banner(b, 4);
        nivel(b, 40,
              QStringLiteral("Nivel alcanzado por el alumnado del Centro en las competencias "
                             "evaluadas."),
              QStringLiteral("Nivel1"));
        competenceChart(b, 66, centro,
                        {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3"),
                         QStringLiteral("s4"), QStringLiteral("s5")});
        nivel(b, 240,
              QStringLiteral("Nivel alcanzado por el alumnado del Centro en la evaluación final "
                             "individualizada"),
              QStringLiteral("Nivel2"));
        finalChart(b, 266, centro);
        b.height = cm(14.7);
    };

    // The group pages: one block per group.
    Report::PageDesign groups;
    groups.pageHeader = [&](Band& b) {
        shield(b, blason);
        schoolHeading(b, 80, values);
        banner(b, 170);
        b.height = cm(5.5);
    };
    groups.rows = &grupos;
    groups.masterData = [&](Band& b) {
        // Each group block gets its own outline entry, named after the GRUPO field of the current
        // row.
        b.outline = QStringLiteral("Grupo ") + grupos.text(QStringLiteral("GRUPO"));
        nivel(b, 4,
              QStringLiteral("Nivel alcanzado por el alumnado del GRUPO  ") +
                  grupos.text(QStringLiteral("GRUPO")) +
                  QStringLiteral("  en las competencias evaluadas."),
              QStringLiteral("NivelGrupo"));
        competenceChart(b, 28, grupos,
                        {QStringLiteral("x1"), QStringLiteral("x2"), QStringLiteral("x3"),
                         QStringLiteral("x4"), QStringLiteral("x5")});
        b.height = cm(5.1);
    };
    // The summary band follows the last group block, so the observations box appears once, at the
    // end.
    groups.summary = [&](Band& b) {
        // The observations are kept by the form, not printed: the box only.
        auto& t = framed(b.text({(kWidth - cm(17.5)) / 2, cm(0.3), cm(17.5), cm(4.5)},
                                QStringLiteral("OBSERVACIONES:"), Font::px(13)));
        t.gapX = 6;
        t.gapY = 4;
        t.name = QStringLiteral("Observaciones");
    };

    // The summary page comes first, then the group pages.
    return Report::layout({summary, groups}, QStringLiteral("Informe de centro"));
}

}  // namespace InformeCentro

// ------------------------------------------------------------------ the form

namespace {

constexpr unsigned kGroupColor = 14021330;
// The id values of the two observation rows: item 0 (3rd year) locates "3" and item 1 (6th year)
// locates "6".
const QString kSeis = QStringLiteral("6");
const QString kTres = QStringLiteral("3");

// While the figures are computed: the label shows, and it goes again
// however the run ends, so that an error does not leave it claiming work.
class Processing {
public:
    // repaint paints the label at once, since the work that follows runs before control goes back
    // to the event loop.
    explicit Processing(QLabel* label) : m_label(label) {
        m_label->show();
        m_label->repaint();
    }
    ~Processing() { end(); }
    // end can be called early and again from the destructor; clearing m_label makes the second
    // call do nothing.
    void end() {
        if (!m_label) return;
        m_label->hide();
        m_label->repaint();
        m_label = nullptr;
    }

private:
    QLabel* m_label;
};

}  // namespace

// Only SALIR closes the form.
TFrmInformeCentro::TFrmInformeCentro(QWidget* parent)
    : Form(parent, Showing::First, WindowClose::Refused) {
    setObjectName(QStringLiteral("FrmInformeCentro"));
    setWindowTitle(QStringLiteral("INFORME DE CENTRO"));
    // With CustomizeWindowHint only the title is shown, with no close button, so only SALIR ends
    // the form.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(636, 444);
    setFont(arialFont(13));

    RGcursos = new FlatGroupBox(QStringLiteral("CURSO"), this);
    RGcursos->setObjectName(QStringLiteral("RGcursos"));
    RGcursos->setGeometry(24, 20, 290, 120);
    RGcursos->setFont(arialFont(14));
    RGcursos->setAutoFillBackground(true);
    {
        QPalette pal = RGcursos->palette();
        pal.setColor(QPalette::Window, winColor(kGroupColor));
        RGcursos->setPalette(pal);
    }
    RGcursosGroup = new QButtonGroup(this);
    const QStringList items{QStringLiteral("3º de Primaria"), QStringLiteral("6º de Primaria")};
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i], RGcursos);
        item->setObjectName(QStringLiteral("RGcursos%1").arg(i));
        item->setGeometry(20, 34 + i * 40, 250, 30);
        item->setFont(arialFont(14));
        item->setAutoFillBackground(true);
        RGcursosGroup->addButton(item, i);
        RGcursosItems << item;
        paintItem(i, false);
    }
    // The toggle signal is not yet connected here, so m_itemIndex is set by hand and the chosen
    // colour waits for FormShow.
    RGcursosItems[1]->setChecked(true);
    m_itemIndex = 1;

    BtnInfocentro = new QPushButton(QStringLiteral("IMPRMIR"), this);
    BtnInfocentro->setObjectName(QStringLiteral("BtnInfocentro"));
    BtnInfocentro->setGeometry(340, 40, 130, 44);
    BtnInfocentro->setFont(arialFont(14));
    BtnInfocentro->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    BtnSalir = new QPushButton(QStringLiteral("SALIR"), this);
    BtnSalir->setObjectName(QStringLiteral("BtnSalir"));
    BtnSalir->setGeometry(484, 40, 130, 44);
    BtnSalir->setFont(arialFont(14));
    BtnSalir->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    // The label stays hidden except while Processing holds it.
    lavisox = new QLabel(QStringLiteral("Procesando los datos"), this);
    lavisox->setObjectName(QStringLiteral("lavisox"));
    lavisox->setGeometry(24, 150, 590, 40);
    lavisox->setFont(arialFont(26));
    lavisox->setAlignment(Qt::AlignCenter);
    // On the window colour.
    lavisox->setAutoFillBackground(true);
    {
        QPalette pal = lavisox->palette();
        pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Base));
        lavisox->setPalette(pal);
    }
    lavisox->hide();

    RzGroupBox3 = new FlatGroupBox(QStringLiteral("OBSERVACIONES INFORME DE CENTRO"), this);
    RzGroupBox3->setObjectName(QStringLiteral("RzGroupBox3"));
    RzGroupBox3->setGeometry(24, 198, 590, 230);
    RzGroupBox3->setFont(arialFont(14));
    RzDBMemo1 = new QPlainTextEdit(RzGroupBox3);
    RzDBMemo1->setObjectName(QStringLiteral("RzDBMemo1"));
    RzDBMemo1->setGeometry(12, 28, 566, 142);
    RzDBMemo1->setFont(arialFont(13, false));
    RzButton2 = new QPushButton(QStringLiteral("GRABAR"), RzGroupBox3);
    RzButton2->setObjectName(QStringLiteral("RzButton2"));
    RzButton2->setGeometry(448, 180, 130, 38);
    RzButton2->setFont(arialFont(14));

    // The observations are rows of the Observacentro table in DMdatos->BDID, one per course id.
    TObservacentro = new Table(DMdatos->BDID, QStringLiteral("Observacentro"), this);
    TObservacentro->setObjectName(QStringLiteral("TObservacentro"));
    DSOC = new DataSource(TObservacentro, this);
    DSOC->setObjectName(QStringLiteral("DSOC"));

    // Every move to another row refills the memo from that row.
    connect(TObservacentro, &Dataset::currentChanged, this,
            [this] { runGuarded([this] { loadMemo(); }); });
    // setPlainText also emits textChanged; loadMemo sets m_loadingMemo so that memoEdited ignores
    // its own loads.
    connect(RzDBMemo1, &QPlainTextEdit::textChanged, this,
            [this] { runGuarded([this] { memoEdited(); }); });
    connect(RGcursosGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // idToggled fires for the unchecked button and for the checked one; only the newly
        // checked, different id goes on.
        if (!checked || id == m_itemIndex) return;
        bool moved = false;
        // moved stays false unless RGcursosChanging returns true inside runGuarded; in that case
        // the previous choice is restored below.
        runGuarded([this, id, &moved] { moved = RGcursosChanging(id); });
        if (moved) {
            m_itemIndex = id;
            return;
        }
        // The observation typed for the course could not be stored: the
        // course stays chosen, with its text, to save it again.
        paintItem(id, false);
        // With no previous choice there is nothing to go back to, so every item is unchecked.
        if (m_itemIndex < 0) {
            setRGcursosItemIndex(-1);
            return;
        }
        paintItem(m_itemIndex, true);
        // Checking the old item re-enters this handler with id equal to m_itemIndex, which returns
        // at once.
        RGcursosItems[m_itemIndex]->setChecked(true);
    });
    connectGuarded(BtnInfocentro, &QPushButton::clicked, this, [this] { BtnInfocentroClick(); });
    connectGuarded(BtnSalir, &QPushButton::clicked, this, [this] { BtnSalirClick(); });
    connectGuarded(RzButton2, &QPushButton::clicked, this, [this] { RzButton2Click(); });
}

TFrmInformeCentro::~TFrmInformeCentro() = default;

int TFrmInformeCentro::RGcursosItemIndex() const { return m_itemIndex; }

void TFrmInformeCentro::setRGcursosItemIndex(int index) {
    // For a non-negative index the change goes through the idToggled handler, so it runs
    // RGcursosChanging; setting the index already chosen toggles nothing.
    if (index < 0) {
        // An exclusive group cannot show "none chosen" by itself.
        RGcursosGroup->setExclusive(false);
        for (auto* item : RGcursosItems) item->setChecked(false);
        RGcursosGroup->setExclusive(true);
        if (m_itemIndex >= 0) paintItem(m_itemIndex, false);
        m_itemIndex = -1;
        return;
    }
    RGcursosItems[index]->setChecked(true);
}

void TFrmInformeCentro::paintItem(int index, bool chosen) {
    // Yellow marks the chosen course; both roles are set so the background and the button area
    // match.
    const QColor color = chosen ? QColor(Qt::yellow) : winColor(kGroupColor);
    QPalette pal = RGcursosItems[index]->palette();
    pal.setColor(QPalette::Window, color);
    pal.setColor(QPalette::Button, color);
    RGcursosItems[index]->setPalette(pal);
}

void TFrmInformeCentro::done(int result) {
    // However the form ends, typing not saved with GRABAR is dropped.
    TObservacentro->close();
    Form::done(result);
}

void TFrmInformeCentro::locateCourse(int index) {
    // Any index other than 0 or 1 leaves the table where it is.
    if (index == 0) TObservacentro->locate(QStringLiteral("id"), kTres);
    if (index == 1) TObservacentro->locate(QStringLiteral("id"), kSeis);
}

void TFrmInformeCentro::FormShow() {
    paintItem(1, true);
    // Closing and reopening reads the rows afresh before the 6th-year row, chosen in the
    // constructor, is located and the memo filled.
    TObservacentro->close();
    TObservacentro->open();
    locateCourse(1);
    loadMemo();
}

bool TFrmInformeCentro::RGcursosChanging(int newIndex) {
    // The old item loses its yellow before the new one gets it; with no previous choice only the
    // new one is painted.
    if (m_itemIndex >= 0) paintItem(m_itemIndex, false);
    paintItem(newIndex, true);
    locateCourse(newIndex);
    return true;
}

void TFrmInformeCentro::loadMemo() {
    QString text;
    // A closed or empty table gives an empty memo.
    if (TObservacentro->active() && !TObservacentro->isEmpty())
        text = TObservacentro->text(QStringLiteral("observacen"));
    // m_memoLength is the length limitTyping compares the next edit against.
    m_memoLength = int(text.size());
    // When the text is the same, the widget is not reset, which would lose its cursor and undo
    // history.
    if (text == RzDBMemo1->toPlainText()) return;
    m_loadingMemo = true;
    RzDBMemo1->setPlainText(text);
    m_loadingMemo = false;
}

void TFrmInformeCentro::memoEdited() {
    if (m_loadingMemo) return;
    // Keeps the text within kMemoMaxLength (400) and returns the length to remember for the next
    // edit.
    m_memoLength = limitTyping(RzDBMemo1, m_memoLength, kMemoMaxLength, m_loadingMemo);
    // With no row to hold it, typed text stays only in the widget.
    if (!TObservacentro->active() || TObservacentro->isEmpty()) return;
    // The typed text is the pending edit of the course's row: GRABAR posts
    // it, and so does a move to the other course's row.
    if (TObservacentro->state() == Dataset::State::Browse) TObservacentro->edit();
    TObservacentro->setValue(QStringLiteral("observacen"), RzDBMemo1->toPlainText());
}

void TFrmInformeCentro::RzButton2Click() {
    // Switching to edit first lets GRABAR post the current row even when nothing was typed.
    if (TObservacentro->state() == Dataset::State::Browse) TObservacentro->edit();
    TObservacentro->post();
}

void TFrmInformeCentro::BtnSalirClick() {
    TObservacentro->close();
    done(QDialog::Rejected);
}

void TFrmInformeCentro::FrxCentro6GetValue(const QString& name, QVariant& value) const {
    using Report::NamedValues;
    // Names other than these three leave `value` untouched.
    if (NamedValues::is(name, QStringLiteral("deno"))) value = deno;
    if (NamedValues::is(name, QStringLiteral("LOCA"))) value = loca;
    if (NamedValues::is(name, QStringLiteral("codi"))) value = codi;
}

void TFrmInformeCentro::BtnInfocentroClick() {
    // m_itemIndex is -1 only after setRGcursosItemIndex(-1) or a failed change with no earlier
    // choice.
    if (m_itemIndex < 0) {
        Dialogs::plainMessage(QStringLiteral("Falta el curso"));
        return;
    }
    TDMdatos* dm = DMdatos;
    // The figures are those of the 6th year whichever course is chosen: no
    // 3rd-year school report exists.
    Processing processing(lavisox);
    // The shield table is opened before the try block and closed on both the normal and the error
    // path.
    Table* escudo = dm->Tescudo;
    escudo->close();
    escudo->open();
    try {
        // Kept in members so that FrxCentro6GetValue can give them to the report's boxes.
        const ReportData::School school = ReportData::readSchool();
        deno = school.deno;
        loca = school.loca;
        codi = school.codigo;

        // Every figure, the school's and each group's, from one reading of
        // the point rows.
        const Infocen::AllSums sums = Infocen::sumAll();
        const Infocen::Figures whole = Infocen::figures(sums.school);
        CMAT = whole.matematicas;
        CCT = whole.ciencias;
        CCLCOM = whole.comprension;
        CCLEXP = whole.expresion;
        CLGLOBAL = whole.lengua;

        MemTable* centro = dm->CDScentro;
        // The school table is rebuilt with one row, id "22"; each pass of the group loop below
        // locates that row again to add the group's name and final mark.
        centro->emptyDataSet();
        centro->insert();
        centro->setValue(QStringLiteral("id"), QStringLiteral("22"));
        centro->setValue(QStringLiteral("CCT"), CCT);
        centro->setValue(QStringLiteral("CMAT"), CMAT);
        centro->setValue(QStringLiteral("CCLCOM"), CCLCOM);
        centro->setValue(QStringLiteral("CCLEXP"), CCLEXP);
        centro->setValue(QStringLiteral("CLGLOBAL"), CLGLOBAL);
        centro->setValue(QStringLiteral("globalcentro"), whole.global);
        centro->post();

        MemTable* grupos = dm->CDScentrogrupo;
        grupos->emptyDataSet();
        // Indexing on orden makes the group rows read back in the order k in which they were
        // inserted.
        grupos->clearIndexDefs();
        grupos->addIndexDef(QStringLiteral("yomo"), {QStringLiteral("orden")});
        grupos->setIndexName(QStringLiteral("yomo"));

        // The groups in ascending order, as every group list of the program.
        ScratchQuery qg(dm->Qayuzz);
        qg->addSql(
            QStringLiteral("select distinct grupo from alumnos where curso='6' and grupo<>'' and "
                           "grupo is not null order by grupo"));
        qg->open();
        int k = 0;
        for (qg->first(); !qg->eof(); qg->next()) {
            ++k;
            const QString grupo = qg->text(QStringLiteral("grupo"));
            // A group with no points gets a default array whose counts are 0, so its figures come
            // out as "---".
            const Infocen::Figures g = Infocen::figures(sums.groups.value(grupo));
            // If the school row is not found the group is skipped entirely, but k has already
            // advanced, so that number stays unused.
            if (!centro->locate(QStringLiteral("id"), QStringLiteral("22"))) continue;
            centro->edit();
            // Only the first eight groups reach the summary page's fields; every group still gets
            // its own row.
            if (k <= 8) {
                centro->setValue(QStringLiteral("global_%1").arg(k), grupo);
                centro->setValue(QStringLiteral("nota_g%1").arg(k), g.global);
            }
            centro->post();
            grupos->insert();
            grupos->setValue(QStringLiteral("orden"), k);
            grupos->setValue(QStringLiteral("GRUPO"), grupo);
            grupos->setValue(QStringLiteral("CCT"), g.ciencias);
            grupos->setValue(QStringLiteral("CMAT"), g.matematicas);
            grupos->setValue(QStringLiteral("CCLCOM"), g.comprension);
            grupos->setValue(QStringLiteral("CCLEXP"), g.expresion);
            grupos->setValue(QStringLiteral("CLGLOBAL"), g.lengua);
            grupos->post();
        }
        // The query is released and the label hidden before the preview opens, so neither lasts
        // while it is open.
        qg.release();
        processing.end();

        const QByteArray blason = ReportData::shield();
        // The two tables are read through row adapters, matching the field names FrxCentro6 asks
        // for.
        Report::DatasetRows centroRows(*centro);
        Report::DatasetRows grupoRows(*grupos);
        Report::Document doc = InformeCentro::FrxCentro6(
            centroRows, grupoRows, blason,
            [this](const QString& name, QVariant& value) { FrxCentro6GetValue(name, value); });
        ReportPreview::show(std::move(doc), this);
    } catch (...) {
        escudo->close();
        throw;
    }
    escudo->close();
}
