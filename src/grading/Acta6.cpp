/*
 * Builds a 6th-year group's official record. It fills the work table "temporal" with the group's
 * pupils and their marks, counts enrolled, not-presented and positive pupils into a Counts, and
 * lays out an A4 landscape report over those rows. run() fixes the order of steps: the school
 * values first, then "temporal" emptied and filled in one transaction, with Acta_Grabar_alumnos
 * calling Acta_calcular_CALIFICACION once per pupil. After that come the not-presented counts, and
 * last frxacta6, with frxacta6GetValue answering the template's names from the counts and the
 * school values.
 */
#include "grading/Acta6.h"

#include <QCollator>
#include <QLocale>
#include <QScopeGuard>
#include <algorithm>
#include <optional>
#include <tuple>

#include "data/Datos.h"
#include "grading/Informe6.h"
#include "grading/Marks.h"
#include "platform/Dialogs.h"
#include "report/Boxes.h"
#include "report/Preview.h"
#include "report/ReportData.h"

namespace Acta6 {

namespace {

using namespace Report;

// The course passed to every query of the run, so the record always lists 6th-year pupils.
const QString kSeis = QStringLiteral("6");
// The list always runs to this order number, with blank rows below the pupils.
constexpr int kListRows = 30;

// The index order must match the Measure enum, because measureOf and Counts::byName both turn an
// index into its code through this table.
const char* const kCodes[kMeasures] = {"RE", "ACS", "DLC", "PA", "AA"};

// Any other sex text gives nullopt, and that pupil is then left out of every count by sex.
std::optional<Sex> sexOf(const QString& sexo) {
    if (sexo == QLatin1String("H")) return H;
    if (sexo == QLatin1String("M")) return M;
    return std::nullopt;
}

// ---------------------------------------------------------------- template

// Printable area of A4 landscape with 10 mm margins.
constexpr double kWidth = ReportUnits::mm(277);

// The list's columns: number, name, measure, then per competence and for the
// final mark a literal cell and a mark cell.
constexpr double kOrdenW = 30, kAlumnoW = 300, kMedidasW = 36;
// The three competence blocks and the final-mark block share, equally, the width left after the
// number, name and measure columns.
constexpr double kBlocksLeft = kOrdenW + kAlumnoW + kMedidasW;
constexpr double kBlockW = (kWidth - kBlocksLeft) / 4;
// Each block's mark cell takes whatever the 118-wide literal cell leaves of the block.
constexpr double kLiteralW = 118, kMarkW = kBlockW - kLiteralW;
constexpr double kRowH = 18;

// blockLeft(0) to blockLeft(2) are the competences and blockLeft(3) is the final mark.
double blockLeft(int i) { return kBlocksLeft + i * kBlockW; }

// These field names are the ones Acta_calcular_CALIFICACION writes into "temporal". masterBand
// also reads each with "_literal" appended for the literal cell.
const char* const kMarkFields[4] = {"CL", "CM", "CCT", "CALI"};

const QString kNota1 = QStringLiteral(
    "Las calificaciones se expresarán en los niveles: IN - SU -BI - NT -SB, acompañadas de su "
    "equivalente numérico, con un decimal en las diferentes competencia  y con un número entero "
    "en la calificación final.");
const QString kNota2 = QStringLiteral(
    "En la columna (2), se consignará, cuando proceda, RE( Refuerzo educativo), ACS (Adaptación "
    "Curricular significativa), PA (Programa de Ampliación), DLC (Desconocimiento de la Lengua "
    "Castellana) o AA (Adaptación de acceso)");

void titleBand(Band& b, const QByteArray& blason, const Report::NamedValues& values) {
    // The shield is fitted into its box, whatever the picture's size.
    b.picture({0, 0, 170, 76}, blason).name = QStringLiteral("Picture1");
    b.text({0, 4, kWidth, 24}, QStringLiteral("ACTA DE LA EVALUACIÓN FINAL INDIVIDUALIZADA"),
           bold(15), kCentre)
        .name = QStringLiteral("Titulo");
    b.text({184, 46, 420, 22}, QStringLiteral("Sexto curso de Educación Primaria"), bold(15),
           kLeftMiddle)
        .name = QStringLiteral("Curso");
    b.text({kWidth - 320, 46, 320, 22}, values.expand(QStringLiteral("Grupo: [grupo]")), bold(15),
           kRightMiddle)
        .name = QStringLiteral("Grupo");

    // The school line: five cells of a caption over a value.
    struct Cell {
        const char* caption;
        const char* value;
        const char* name;
        double width;
        double size;
        bool centred;
    };
    static const Cell cells[] = {
        {"Año académico", "2015/2016", "Curso_academico", 120, 13, true},
        {"Centro", "[deno]", "deno", 380, 12, false},
        {"Código de centro", "[codi]", "codi", 140, 12, true},
        {"Localidad", "[loca]", "loca", 230, 12, false},
        {"Provincia", "[provi]", "provi", 0, 12, true},
    };
    const double top = 82;
    double x = 0;
    for (const Cell& c : cells) {
        // A width of 0 makes the last cell take the rest of the line, starting at x = 120 + 380 +
        // 140 + 230 = 870.
        const double w = c.width > 0 ? c.width : kWidth - x;
        const Qt::Alignment a = c.centred ? kCentre : kLeftMiddle;
        // The caption is framed left, top and right, and the value below it left, right and
        // bottom, so each pair prints as one box.
        framed(b.text({x, top, w, 18}, QString::fromUtf8(c.caption), bold(c.size), a),
               Report::Left | Report::Top | Report::Right);
        framed(b.text({x, top + 18, w, 20}, values.expand(QString::fromUtf8(c.value)), bold(c.size),
                      a),
               Report::Left | Report::Right | Report::Bottom)
            .name = QString::fromLatin1(c.name);
        x += w;
    }

    // The counts: enrolled and not presented, by sex and measure.
    const double t = 132;
    const double labelW = 96, valueW = 64;
    // A 96-wide label column comes first, then six 64-wide value columns. Columns 0 to 2 are
    // enrolled and columns 3 to 5 are not presented, which is why heads[i % 3] repeats Hombres,
    // Mujeres, Total.
    auto col = [&](int i) { return labelW + i * valueW; };
    framed(b.text({0, t, labelW, 54}, QString()));
    framed(b.text({col(0), t, 3 * valueW, 36}, QStringLiteral("ALUMNADO MATRICULADO"), bold(12),
                  kCentre));
    framed(b.text({col(3), t, 3 * valueW, 36},
                  QStringLiteral("ALUMNADO NO PRESENTADO\nA UNA O MÁS PRUEBAS"), bold(12),
                  kCentre));
    static const char* const heads[] = {"Hombres", "Mujeres", "Total"};
    for (int i = 0; i < 6; ++i)
        framed(b.text({col(i), t + 36, valueW, kRowH}, QString::fromLatin1(heads[i % 3]), bold(11),
                      kCentre));
    struct CountRow {
        const char* label;
        const char* names[6];
    };
    // These names are Counts::byName keys in upper case. frxacta6GetValue lowercases a name before
    // looking it up, so "HRE" finds "hre".
    static const CountRow rows[] = {
        {"Nº TOTAL", {"TH", "TM", "TT", "THNP", "TMNP", "TTNP"}},
        {"RE", {"HRE", "MRE", "TRE", "HNPRE", "MNPRE", "TNPRE"}},
        {"ACS", {"HACS", "MACS", "TACS", "HNPACS", "MNPACS", "TNPACS"}},
        {"PA", {"HPA", "MPA", "TPA", "HNPPA", "MNPPA", "TNPPA"}},
        {"DLC", {"HDLC", "MDLC", "TDLC", "HNPDLC", "MNPDLC", "TNPDLC"}},
        {"AA", {"HAA", "MAA", "TAA", "HNPAA", "MNPAA", "TNPAA"}},
    };
    for (int r = 0; r < 6; ++r) {
        const double y = t + 54 + r * kRowH;
        framed(b.text({0, y, labelW, kRowH}, QString::fromUtf8(rows[r].label), bold(11), kCentre));
        for (int i = 0; i < 6; ++i) {
            const QString name = QString::fromLatin1(rows[r].names[i]);
            // The count's name is also given to the cell, so the printed value and the cell name
            // are the same handler key.
            framed(b.text({col(i), y, valueW, kRowH}, values.text(name), bold(11), kCentre)).name =
                name;
        }
    }

    // The positive marks, beside the counts and as tall as they are.
    const double px = col(6) + 30, pw = kWidth - px, valW = 80, rowH = 27;
    framed(b.text({px, t, pw, 54}, QStringLiteral("ALUMNADO PRESENTADO CON CALIFICACIÓN POSITIVA"),
                  bold(12), kCentre));
    static const std::pair<const char*, const char*> positives[] = {
        {"Competencia en comunicación lingüística", "caliCL"},
        {"Competencia matemática", "caliCM"},
        {"Competencia en ciencia y tecnología", "caliCCT"},
        {"Calificación final", "caliFinal"},
    };
    for (int r = 0; r < 4; ++r) {
        // Four rows of 27 (108) match six count rows of 18 (108) under the same 54-high head, so
        // both boxes end on the same line.
        const double y = t + 54 + r * rowH;
        framed(b.text({px, y, pw - valW, rowH}, QString::fromUtf8(positives[r].first), bold(12),
                      kLeftMiddle))
            .gapX = 6;
        const QString name = QString::fromLatin1(positives[r].second);
        framed(b.text({px + pw - valW, y, valW, rowH}, values.text(name), bold(12), kCentre)).name =
            name;
    }
    // The band is 132 + 54 + 108 + 12 = 306 high.
    b.height = t + 54 + 6 * kRowH + 12;
}

void pageHeaderBand(Band& b) {
    auto& banner = framed(b.text({0, 0, kWidth, 22},
                                 QStringLiteral("CALIFICACIONES OBTENIDAS POR EL ALUMNADO EN LAS "
                                                "DIFERENTES COMPETENCIAS Y CALIFICACIÓN FINAL"),
                                 bold(12), kCentre));
    banner.fill = QColor(240, 240, 240);
    banner.name = QStringLiteral("Cabecera");

    // There are two header rows: r1 at 22 (34 high) and r2 at 56 (kRowH high). The measure column
    // and the final-mark block span both rows, while each competence block splits into its name
    // and a "Calificación" cell.
    const double r1 = 22, h1 = 34, r2 = r1 + h1, h2 = kRowH;
    framed(b.text({0, r1, kOrdenW + kAlumnoW, h1},
                  QStringLiteral("Relación alfabética del alumnado"), bold(12), kCentre));
    framed(b.text({0, r2, kOrdenW, h2}, QStringLiteral("Nº"), Font::px(12), kCentre));
    framed(b.text({kOrdenW, r2, kAlumnoW, h2}, QStringLiteral("Apellidos y Nombre"), Font::px(12),
                  kCentre));
    framed(b.text({kOrdenW + kAlumnoW, r1, kMedidasW, h1 + h2}, QStringLiteral("(2)"), Font::px(12),
                  kCentre));
    static const char* const competences[] = {
        "Competencia en\ncomunicación lingüística",
        "Competencia\nmatemática",
        "Competencia en\nciencia y tecnología",
    };
    for (int i = 0; i < 3; ++i) {
        framed(b.text({blockLeft(i), r1, kBlockW, h1}, QString::fromUtf8(competences[i]), bold(12),
                      kCentre));
        framed(b.text({blockLeft(i), r2, kBlockW, h2}, QStringLiteral("Calificación"), bold(12),
                      kCentre));
    }
    framed(b.text({blockLeft(3), r1, kBlockW, h1 + h2}, QStringLiteral("Calificación final"),
                  bold(12), kCentre));
    b.height = r2 + h2;
}

void masterBand(Band& b, const Report::RowSource& rows) {
    auto cell = [&](double x, double w, const QString& field, const Font& f, Qt::Alignment a) {
        // Each cell shows the current row's field of that name and takes the field's name.
        // wordWrap off keeps a long name or literal on the row's single line.
        auto& t = framed(b.text({x, 0, w, kRowH}, rows.text(field), f, a));
        t.name = field;
        t.wordWrap = false;
        return &t;
    };
    cell(0, kOrdenW, QStringLiteral("Orden"), Font::px(12), kCentre);
    cell(kOrdenW, kAlumnoW, QStringLiteral("alumno"), Font::px(12), kLeftMiddle);
    cell(kOrdenW + kAlumnoW, kMedidasW, QStringLiteral("medidas"), Font::px(12), kCentre);
    for (int i = 0; i < 4; ++i) {
        const QString field = QString::fromLatin1(kMarkFields[i]);
        // Within each block the literal grade sits on the left and the number on the right,
        // matching the header's block widths.
        cell(blockLeft(i), kLiteralW, field + QStringLiteral("_literal"), bold(12), kCentre);
        cell(blockLeft(i) + kLiteralW, kMarkW, field, bold(12), kCentre);
    }
    b.height = kRowH;
}

void summaryBand(Band& b, const Report::NamedValues& values) {
    double y = 8;
    for (const auto& [mark, note, name] :
         {std::tuple{"(1)", &kNota1, "Nota1"}, std::tuple{"(2)", &kNota2, "Nota2"}}) {
        b.text({0, y, 24, 32}, QString::fromLatin1(mark), Font::px(12));
        auto& t = b.text({24, y, kWidth - 24, 32}, *note, Font::px(12));
        t.name = QString::fromLatin1(name);
        t.wordWrap = true;
        y += 34;
    }
    // The date sentence that run() builds, centred below the notes.
    b.text({0, y + 8, kWidth, 22}, values.expand(QStringLiteral("[fecha]")), Font::px(15), kCentre)
        .name = QStringLiteral("fecha");
    b.text({kWidth / 2 - 40, y + 34, 80, 42}, QStringLiteral("Sello\ndel\ncentro"), Font::px(11),
           kCentre)
        .name = QStringLiteral("Sello");

    static const char* const blocks[] = {
        "Vº Bº\nEl/La  Director/a o titula del centro",
        "EI/La Profesor/a corrector/a de las\npruebas en Lengua Castellana",
        "EI/La Profesor/a corrector/a de la\nprueba de matemáticas",
        "EI/La Profesor/a corrector/a de la\nprueba de Ciencia y Tecnología",
    };
    // Four signature blocks, each a quarter of the width. Every block gets the same "tuto" line,
    // 92 below its caption.
    const double top = y + 84, w = kWidth / 4;
    const QString tuto = values.expand(QStringLiteral("[tuto]"));
    for (int i = 0; i < 4; ++i) {
        b.text({i * w, top, w, 34}, QString::fromUtf8(blocks[i]), Font::px(13), kCentre).name =
            QStringLiteral("Firma%1").arg(i + 1);
        b.text({i * w, top + 92, w, 20}, tuto, Font::px(13), kCentre).name = QStringLiteral("tuto");
    }
    b.height = top + 116;
}

}  // namespace

// ------------------------------------------------------------------ counts

QHash<QString, int> Counts::byName() const {
    // Keys are lower case. For example, enrolled[H][ACS] = 2 and enrolled[M][ACS] = 3 give "hacs"
    // 2, "macs" 3 and "tacs" 5, and the not-presented keys add "np" after the sex letter.
    QHash<QString, int> out;
    for (int m = 0; m < kMeasures; ++m) {
        const QString code = QString::fromLatin1(kCodes[m]).toLower();
        out.insert(QStringLiteral("h") + code, enrolled[H][m]);
        out.insert(QStringLiteral("m") + code, enrolled[M][m]);
        out.insert(QStringLiteral("t") + code, enrolled[H][m] + enrolled[M][m]);
        out.insert(QStringLiteral("hnp") + code, notPresented[H][m]);
        out.insert(QStringLiteral("mnp") + code, notPresented[M][m]);
        out.insert(QStringLiteral("tnp") + code, notPresented[H][m] + notPresented[M][m]);
    }
    out.insert(QStringLiteral("th"), total[H]);
    out.insert(QStringLiteral("tm"), total[M]);
    out.insert(QStringLiteral("tt"), total[H] + total[M]);
    out.insert(QStringLiteral("thnp"), totalNotPresented[H]);
    out.insert(QStringLiteral("tmnp"), totalNotPresented[M]);
    out.insert(QStringLiteral("ttnp"), totalNotPresented[H] + totalNotPresented[M]);
    out.insert(QStringLiteral("calicl"), caliCL);
    out.insert(QStringLiteral("calicm"), caliCM);
    out.insert(QStringLiteral("calicct"), caliCCT);
    out.insert(QStringLiteral("califinal"), caliFinal);
    return out;
}

// The match is exact and case-sensitive, so "re", "X" or an empty code all give kMeasures, which
// callers treat as no measure.
Measure measureOf(const QString& code) {
    for (int m = 0; m < kMeasures; ++m)
        if (code == QLatin1String(kCodes[m])) return Measure(m);
    return kMeasures;
}

// ---------------------------------------------------------------- the run

void Acta_Grabar_alumnos(Counts& counts, const QString& curso, const QString& grupo) {
    // Only the enrolled and positive counts are reset here. The not-presented counts and the
    // totals belong to Acta_calcular_NO_presentados, so a full record needs both calls.
    for (auto& bySex : counts.enrolled) bySex.fill(0);
    counts.caliCL = counts.caliCM = counts.caliCCT = counts.caliFinal = 0;

    ScratchQuery q(DMdatos->Qayu);
    // Pupils with no first surname or no cie are left out. coalesce lets a missing second surname
    // or first name still produce a name, such as "Pérez , Ana".
    q->addSql(
        QStringLiteral("select numero,coalesce(ape1,'')||' '||coalesce(ape2,'')||', '||"
                       "coalesce(nomb,'') as alumno, cie,sexo,grupo,medidas from alumnos where"));
    q->addSql(
        QStringLiteral(" ape1 is not null and ape1<>'' and cie is not null and cie<>'' and "
                       "curso=:pcurso and grupo=:pgrupo order by alumno, numero"));
    q->setParam(QStringLiteral(":pcurso"), curso);
    q->setParam(QStringLiteral(":pgrupo"), grupo);
    q->open();

    struct Pupil {
        QString numero, alumno, cie, sexo;
        QVariant medidas;
    };
    QList<Pupil> pupils;
    for (q->first(); !q->eof(); q->next())
        pupils.append({q->text(QStringLiteral("numero")), q->text(QStringLiteral("alumno")),
                       q->text(QStringLiteral("cie")), q->text(QStringLiteral("sexo")),
                       q->value(QStringLiteral("medidas"))});
    // Alphabetical as a reader expects it: accents and lower-case particles
    // ("Álvarez", "de la Fuente") in their place, not after "Z".
    QCollator collator{QLocale(QLocale::Spanish, QLocale::Spain)};
    // stable_sort keeps the query's order (name, then numero) for names the collator finds equal.
    std::stable_sort(pupils.begin(), pupils.end(), [&](const Pupil& a, const Pupil& b) {
        return collator.compare(a.alumno, b.alumno) < 0;
    });

    Table* t = DMdatos->TTemporal;
    int orden = 0;
    for (const Pupil& p : pupils) {
        t->insert();
        // Orden is the pupil's 1-based place after sorting, and it is the number printed in the
        // list.
        t->setValue(QStringLiteral("Orden"), ++orden);
        t->setValue(QStringLiteral("alumno"), p.alumno);
        t->setValue(QStringLiteral("numero"), p.numero);
        t->setValue(QStringLiteral("cie"), p.cie);
        const QString medidas = p.medidas.isNull() ? QString() : p.medidas.toString();
        // An "X" is not copied into the list's measure column. It is also no measure code, so
        // measureOf gives kMeasures and it is not counted either.
        if (medidas != QLatin1String("X")) t->setValue(QStringLiteral("medidas"), p.medidas);
        t->post();
        // A null or empty measure counts nothing. An unknown code or a sex other than H and M also
        // counts nothing.
        if (!p.medidas.isNull() && !medidas.isEmpty()) {
            const Measure m = measureOf(medidas);
            const std::optional<Sex> s = sexOf(p.sexo);
            if (m != kMeasures && s) ++counts.enrolled[*s][m];
        }
        // This runs after post(), so that locate() in Acta_calcular_CALIFICACION finds the row
        // just written.
        Acta_calcular_CALIFICACION(counts, p.cie, p.numero);
    }
    // With 22 pupils, rows 23 to 30 are added with only their number. With 30 or more pupils, none
    // are added.
    for (int k = orden + 1; k <= kListRows; ++k) {
        t->insert();
        t->setValue(QStringLiteral("Orden"), k);
        t->post();
    }
}

void Acta_calcular_CALIFICACION(Counts& counts, const QString& cie, const QString& numero) {
    ScratchQuery q(DMdatos->Qayuzz);
    q->addSql(QStringLiteral("select * from puntuacion where numero=:pnumero and cie=:pcie"));
    q->setParam(QStringLiteral(":pnumero"), numero);
    q->setParam(QStringLiteral(":pcie"), cie);
    q->open();
    std::optional<Marks::PupilMarks> marks;
    // If several point rows match, only the last one read is kept.
    for (q->first(); !q->eof(); q->next())
        marks = Marks::pupilMarks([&q](const QString& field) -> std::optional<QString> {
            if (q->isNull(field)) return std::nullopt;
            return q->text(field);
        });

    Table* t = DMdatos->TTemporal;
    // The row is found by both numero and cie. When none matches, nothing is written and nothing
    // is counted.
    if (t->locate({QStringLiteral("numero"), QStringLiteral("cie")}, {numero, cie})) {
        t->edit();
        // Without a point row every mark is "---" and every literal "------".
        const Marks::PupilMarks m = marks.value_or(Marks::PupilMarks{});
        const std::pair<const char*, const Marks::Mark*> fields[] = {
            {"CL", &m.CL}, {"CM", &m.CM}, {"CCT", &m.CCT}, {"CALI", &m.CALI}};
        for (const auto& [field, mark] : fields) {
            const QString name = QString::fromLatin1(field);
            t->setValue(name, mark->text);
            t->setValue(name + QStringLiteral("_literal"), mark->literal);
        }
        // The final mark needs every competence sat, so the others are there.
        if (marks && m.CALI.computed && m.CALI.value >= 5) {
            ++counts.caliFinal;
            if (m.CCT.value >= 5) ++counts.caliCCT;
            if (m.CM.value >= 5) ++counts.caliCM;
            if (m.CL.value >= 5) ++counts.caliCL;
        }
        t->post();
    }
}

void Acta_calcular_NO_presentados(Counts& counts, const QString& curso, const QString& grupo) {
    for (auto& bySex : counts.notPresented) bySex.fill(0);
    counts.total.fill(0);
    counts.totalNotPresented.fill(0);

    ScratchQuery a(DMdatos->Qayuzz);
    a->addSql(
        QStringLiteral("select sexo,medidas,numero,cie,curso,grupo from alumnos a where cie is not "
                       "null and cie<>'' and curso=:pcurso and grupo=:pgrupo"));
    a->setParam(QStringLiteral(":pcurso"), curso);
    a->setParam(QStringLiteral(":pgrupo"), grupo);
    a->open();
    // A pupil whose sex is neither H nor M is left out of the totals and of the not-presented
    // counts.
    for (a->first(); !a->eof(); a->next()) {
        const std::optional<Sex> s = sexOf(a->text(QStringLiteral("sexo")));
        if (s) ++counts.total[*s];
        ScratchQuery r(DMdatos->Qayu);
        // This is one query per pupil, matched by cie only. The pupil counts as not presented when
        // an answer row has a null or empty first item (ct11, ma11, lc11 or le11) in any
        // competence.
        r->addSql(
            QStringLiteral("select cie,ct11,ma11,lc11,le11 from respuestas p where cie=:pcie and "
                           "(ct11 is null or ct11='' or ma11 is null or ma11='' or lc11 is null or "
                           "lc11='' or le11 is null or le11='')"));
        r->setParam(QStringLiteral(":pcie"), a->text(QStringLiteral("cie")));
        r->open();
        // A pupil with no answer row at all is not counted as not presented.
        if (!r->isEmpty() && s) {
            ++counts.totalNotPresented[*s];
            // Such a pupil is counted in the total even with no measure. The measure split only
            // counts the five known codes.
            if (!a->isNull(QStringLiteral("medidas"))) {
                const Measure m = measureOf(a->text(QStringLiteral("medidas")));
                if (m != kMeasures) ++counts.notPresented[*s][m];
            }
        }
    }
}

void frxacta6GetValue(const ReportValues& values, const Counts& counts, const QString& grupo,
                      const QString& name, QVariant& value) {
    using Report::NamedValues;
    // Each check matches at most one name. A name none of them matches keeps the value it came
    // with, unless it is a count name below.
    if (NamedValues::is(name, QStringLiteral("grupo"))) value = grupo;
    if (NamedValues::is(name, QStringLiteral("deno"))) value = values.centro;
    if (NamedValues::is(name, QStringLiteral("loca"))) value = values.localidad;
    if (NamedValues::is(name, QStringLiteral("provi"))) value = values.provincia;
    if (NamedValues::is(name, QStringLiteral("codi"))) value = values.codigo;
    if (NamedValues::is(name, QStringLiteral("fecha"))) value = values.fecha;
    if (NamedValues::is(name, QStringLiteral("tuto")))
        value = QStringLiteral("Fdo:") + QString(43, QLatin1Char(' '));
    // The name map is rebuilt on every call and compared in lower case, so "TH" and "th" both find
    // the same count.
    const QHash<QString, int> all = counts.byName();
    const auto it = all.constFind(name.toLower());
    if (it == all.constEnd()) return;
    // The positive counts always print; the others print nothing for none.
    if (name.startsWith(QLatin1String("cali"), Qt::CaseInsensitive))
        value = QString::number(*it);
    else
        value = *it == 0 ? QString() : QString::number(*it);
}

Report::Document frxacta6(Report::RowSource& rows, const QByteArray& blason,
                          const Report::NamedValues::Handler& getValue) {
    Report::NamedValues values;
    values.setHandler(getValue);

    Report::PageDesign d;  // A4, 10 mm margins
    d.orientation = QPageLayout::Landscape;
    // Each band is built by its own function, and the title band also labels the document's
    // outline entry with the group.
    d.reportTitle = [&](Band& b) {
        titleBand(b, blason, values);
        b.outline = QStringLiteral("Grupo ") + values.text(QStringLiteral("grupo"));
    };
    d.pageHeader = [&](Band& b) { pageHeaderBand(b); };
    d.rows = &rows;
    d.masterData = [&](Band& b) { masterBand(b, rows); };
    d.summary = [&](Band& b) { summaryBand(b, values); };
    return Report::layout({d}, QStringLiteral("Acta de evaluación"));
}

void run(const ReportRequest& request, ReportValues& values, QWidget* owner) {
    const QString& grupo = request.grupo;
    if (grupo.isEmpty()) {
        Dialogs::plainMessage(QStringLiteral("Falta el grupo"));
        return;
    }
    TDMdatos* dm = DMdatos;
    // Tescudo is open while the school values and the shield are read, and it is closed again at
    // the end of the run.
    dm->Tescudo->close();
    dm->Tescudo->open();
    Informe6::readSchool(values, true);
    values.fecha.clear();
    values.fecha = ReportData::dateSentence(values.localidad, request.fecha);
    // The work table is emptied and filled in one transaction: one write to
    // the disk instead of one a row, and nothing half-filled on an error.
    Transaction fill(*dm->BDID);
    // Rolled back on an error: the rows in memory go with it.
    auto forget = qScopeGuard([dm] { dm->TTemporal->close(); });
    // The table is emptied, then closed and reopened, so that its open set starts with no rows
    // before the group's rows are written.
    ReportData::emptyTemporal();
    dm->TTemporal->close();
    dm->TTemporal->open();

    // Always the 6th year: in the 3rd-year mode the record is that of the
    // 6th-year group of the chosen name.
    Counts counts;
    Acta_Grabar_alumnos(counts, kSeis, grupo);
    // The transaction ends once the list and its marks are written. The not-presented counts that
    // follow only read.
    fill.commit();
    forget.dismiss();
    Acta_calcular_NO_presentados(counts, kSeis, grupo);

    // In the order of Orden, then in the order the rows were written.
    ScratchQuery qt = ReportData::openTemporal(QStringLiteral("Orden, rowid"));
    const QByteArray blason = ReportData::shield();
    Report::DatasetRows rows(*qt);
    // The handler holds counts by reference, and by this point every count is complete.
    Report::Document doc = frxacta6(rows, blason, [&](const QString& name, QVariant& value) {
        frxacta6GetValue(values, counts, grupo, name, value);
    });
    ReportPreview::show(std::move(doc), owner);
    // "temporal" keeps the record's rows, and Qtemporal its reading of them;
    // the next report empties and takes them first.
    qt.leaveOpen();
    dm->Tescudo->close();
}

}  // namespace Acta6
