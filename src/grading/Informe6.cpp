/*
 * Produces the 6th-year individual report. run puts the school, locality and date sentence into
 * ReportValues. It empties the work table TTemporal and, in one transaction, writes one row per
 * ticked pupil of the course query through Grabardatos666. That procedure computes the marks with
 * Marks::pupilMarks and adds the observation. The rows are then read back sorted, and Frxinfor6
 * lays out one page per row for the preview. Frxinfor6GetValue answers the bracketed names the
 * page texts expand. Busy brackets the span in which window messages are processed, and on any
 * error the transaction is rolled back and the work table emptied before rethrowing.
 */
#include "grading/Informe6.h"

#include <QCoreApplication>
#include <optional>
#include <utility>

#include "data/Datos.h"
#include "grading/Marks.h"
#include "platform/Dialogs.h"
#include "report/Boxes.h"
#include "report/MarkScale.h"
#include "report/Preview.h"
#include "report/ReportData.h"

namespace Informe6 {

namespace {

using namespace Report;

const QString kSeis = QStringLiteral("6");
const QString kTres = QStringLiteral("3");

// Tells the asker of a run when it begins and stops letting window messages
// through; stopping is told once, also when an error passes.
class Busy {
public:
    // Busy is told true only when a handler was given; an empty handler makes the whole object do
    // nothing.
    explicit Busy(const BusyHandler& tell) : m_tell(tell) {
        if (m_tell) m_tell(true);
    }
    ~Busy() { release(); }
    void release() {
        if (!m_tell) return;
        // The handler is cleared before it is called. A second release, or the destructor after an
        // explicit release, finds it empty, so false is told at most once.
        const BusyHandler tell = std::exchange(m_tell, nullptr);
        tell(false);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    BusyHandler m_tell;
};

// ---------------------------------------------------------------- template

// Layout of the master band, in report units from its top-left corner. The
// scale runs from kScaleLeft (mark 0) to kScaleRight (mark 10).
constexpr double kScaleLeft = 313.70;
constexpr Report::MarkScale kScale(kScaleLeft);
constexpr double kScaleRight = kScale.x(10);  // 691.63
// Full-width texts end exactly at the right end of the scale, so boxes and bars share one right
// edge.
constexpr double kWidth = kScaleRight;        // the body is as wide as the scale reaches
constexpr double kMarkLeft = 262, kMarkWidth = 44;
constexpr double kRowHeight = 32;
constexpr double kBarHeight = 21.17;
constexpr double kObservaWidth = 661, kObservaHeight = 170;

// "Calificación" over "Numérica" above the mark column, the level codes
// above their ranges of the scale.
void scaleHeading(Band& b, double top, double codeSize) {
    // The caption box is widened by 10 on each side of the mark column, from 252 to 316.
    Report::MarkScale::caption(b, kMarkLeft - 10, top, kMarkWidth + 20, 11);
    struct Range {
        const char* code;
        double from, to;
    };
    static const Range ranges[] = {
        {"IN", 0, 5}, {"SU", 5, 6}, {"BI", 6, 7}, {"NT", 7, 9}, {"SB", 9, 10}};
    for (const Range& r : ranges)
        kScale.levelCode(b, QString::fromLatin1(r.code), r.from, r.to, top, 22, codeSize);
}

// The frame of a scale of `rows` rows: the level boundaries dotted grey,
// solid lines at its top, bottom and right end.
void scaleLines(Band& b, double top, int rows) {
    // For the competence scale, top 210 and 5 rows give a bottom of 210 + 5 * 32 = 370.
    const double bottom = top + rows * kRowHeight;
    kScale.levelLines(b, top, bottom);
    b.line({kScaleLeft, top}, {kScaleRight, top});
    b.line({kScaleLeft, bottom}, {kScaleRight, bottom});
    b.line({kScaleRight, top}, {kScaleRight, bottom});
}

// A mark's bar: green, a white frame; "---" is no bar, its frame white.
void bar(Band& b, const QString& name, double rowTop, const QString& mark) {
    // The bar is named so that the layout element can be found by name.
    kScale.bar(b, rowTop, kRowHeight, kBarHeight, mark, 0.1).name = name;
}

// One row of the scale: its label, its framed mark and its bar.
void markRow(Band& b, double top, const QString& label, bool indented, const QString& field,
             const QString& barName, double markSize, const Report::RowSource& rows) {
    // An empty label, as for the final mark row, draws no label. Indented labels are right-aligned
    // in 40 to 254, and the others are left-aligned from 0. Both end 8 units before the mark
    // column.
    if (!label.isEmpty()) {
        if (indented)
            b.text({40, top, kMarkLeft - 48, kRowHeight}, label, bold(12), kRightMiddle);
        else
            b.text({0, top, kMarkLeft - 8, kRowHeight}, label, bold(12), kLeftMiddle);
    }
    // The same field text feeds both the framed cell and the bar, so the number and the bar cannot
    // disagree.
    const QString mark = rows.text(field);
    auto& cell = framed(
        b.text({kMarkLeft, top + 5, kMarkWidth, kRowHeight - 10}, mark, bold(markSize), kCentre));
    cell.name = field;
    // With no inner gap, the centred mark uses the whole framed box, 22 units high (32 - 10).
    cell.gapX = cell.gapY = 0;
    bar(b, barName, top, mark);
}

// Fixed justified text, drawn in the footer of every page.
const QString kPie = QStringLiteral(
    "En cumplimiento del artículo 21 de la Ley orgánica 2/2006, de 3 de mayo, de Educación, "
    "modificada por la ley Orgánica 8/2013, de 9 de diciembre, para la mejora de la Calidad "
    "Educativa, todo el alumnado de sexto curso ha realizado una evaluación final "
    "individualizada. La finalidad del presente documento es informar a las familias sobre la "
    "situación personal de sus hijos/as en relación con el grado de adquisición de las "
    "competencias básicas evaluadas.");

}  // namespace

// ------------------------------------------------------------ the school

void readSchool(ReportValues& values, bool withCode) {
    const ReportData::School school = ReportData::readSchool();
    values.centro = school.deno;
    values.localidad = school.loca;
    values.provincia = school.provi;
    // The code is copied only when asked for. Otherwise values.codigo keeps whatever it held.
    if (withCode) values.codigo = school.codigo;
}

void Frxinfor6GetValue(const ReportValues& values, const QString& name, QVariant& value) {
    using Report::NamedValues;
    // The three checks are independent. A name matching none of them leaves `value` untouched, as
    // the caller passed it.
    if (NamedValues::is(name, QStringLiteral("centro"))) value = values.centro;
    if (NamedValues::is(name, QStringLiteral("LOCALIDAD"))) value = values.localidad;
    if (NamedValues::is(name, QStringLiteral("fecha"))) value = values.fecha;
}

// ---------------------------------------------------------------- template

Report::Document Frxinfor6(Report::RowSource& rows, const QByteArray& blason,
                           const Report::NamedValues::Handler& getValue) {
    Report::NamedValues values;
    // The handler is installed on `values`, whose expand calls below fill the bracketed names that
    // masterData does not set itself.
    values.setHandler(getValue);

    Report::PageDesign d;  // A4 portrait, 10 mm margins

    d.pageHeader = [&](Band& b) {
        // The shield is fitted into its box, whatever the picture's size.
        b.picture({0, 0, 170, 76}, blason).name = QStringLiteral("Picture1");
        // The band is taller than the 76-unit picture, leaving an 8-unit gap below it.
        b.height = 84;
    };

    d.pageFooter = [&](Band& b) {
        auto& t = b.text({0, 0, kWidth, 62}, kPie, Font::px(12), Qt::AlignJustify | Qt::AlignTop);
        t.name = QStringLiteral("PageFooter1");
        t.wordWrap = true;
    };

    d.rows = &rows;
    // Called once per row of `rows`. Every text below reads the current row, so nothing is carried
    // from one pupil to the next except what `values` holds.
    d.masterData = [&](Band& b) {
        b.outline = rows.text(QStringLiteral("alumno"));
        // MasterData1OnBeforePrint: the pupil's sex words.
        const QString sexo = rows.text(QStringLiteral("sexo"));
        QString memo6;  // the sex word cell
        // The words must be set before any expand below. Setting them later would print the
        // previous pupil's words on this page.
        if (sexo == QLatin1String("H")) {
            memo6 = QStringLiteral("Alumno");
            values.set(QStringLiteral("mysexo"), QStringLiteral("H"));
            values.set(QStringLiteral("mysexoTT"), QStringLiteral("DEL ALUMNO"));
            values.set(QStringLiteral("mysexoAA"), QStringLiteral("el alumno"));
            values.set(QStringLiteral("mysexoBB"), QStringLiteral("del alumno"));
        } else if (sexo == QLatin1String("M")) {
            memo6 = QStringLiteral("Alumna");
            values.set(QStringLiteral("mysexo"), QStringLiteral("M"));
            values.set(QStringLiteral("mysexoTT"), QStringLiteral("DE LA ALUMNA"));
            values.set(QStringLiteral("mysexoAA"), QStringLiteral("la alumna"));
            values.set(QStringLiteral("mysexoBB"), QStringLiteral("de la alumna"));
        } else {
            // Neither: the neutral word, never the one of the pupil before.
            memo6 = QStringLiteral("Alumno/a");
            values.set(QStringLiteral("mysexoTT"), QStringLiteral("DEL ALUMNO/A"));
            values.set(QStringLiteral("mysexoAA"), QStringLiteral("el/la alumno/a"));
            values.set(QStringLiteral("mysexoBB"), QStringLiteral("del alumno/a"));
        }

        b.text({0, 0, kWidth, 24}, values.expand(QStringLiteral("INFORME  [mysexoTT]")),
               bold(16).setUnderline(), kCentre)
            .name = QStringLiteral("Titulo");
        b.text({0, 28, kWidth, 22},
               QStringLiteral("Evaluación final individualizada de Educación Primaria. Curso "
                              "escolar 2015/2016"),
               bold(15).setUnderline(), kCentre);

        // The school.
        framed(b.text({0, 60, 70, 22}, QStringLiteral("Centro:"), bold(12), kLeftMiddle));
        // The school and pupil lines share four columns: label 0–70, value 70–430, label 430–510,
        // value 510 to kWidth.
        framed(b.text({70, 60, 360, 22}, values.expand(QStringLiteral("[CENTRO]")), bold(12),
                      kLeftMiddle))
            .name = QStringLiteral("Centro");
        framed(b.text({430, 60, 80, 22}, QStringLiteral("Localidad:"), bold(12), kLeftMiddle));
        framed(b.text({510, 60, kWidth - 510, 22}, values.expand(QStringLiteral("[LOCALIDAD]")),
                      bold(12), kLeftMiddle))
            .name = QStringLiteral("Localidad");

        // The pupil.
        framed(b.text({0, 88, 70, 24}, memo6, bold(13), kLeftMiddle)).name =
            QStringLiteral("Memo6");
        framed(
            b.text({70, 88, 360, 24}, rows.text(QStringLiteral("alumno")), bold(13), kLeftMiddle))
            .name = QStringLiteral("alumno");
        framed(b.text({430, 88, 80, 24}, QStringLiteral("C.I.E."), bold(13), kLeftMiddle));
        framed(b.text({510, 88, kWidth - 510, 24}, rows.text(QStringLiteral("cie")), bold(13),
                      kLeftMiddle))
            .name = QStringLiteral("cie");

        auto& resultados =
            framed(b.text({0, 124, kWidth, 28}, QStringLiteral("RESULTADOS  DE  LA  EVALUACIÓN"),
                          bold(16), kCentre));
        resultados.fill = QColor(240, 240, 240);

        const Font nivelFont = bold(13).setItalic();
        auto& nivel1 =
            framed(b.text({0, 156, kWidth, 24},
                          values.expand(QStringLiteral(
                              "Nivel alcanzado por [mysexoAA] en las competencias evaluadas.")),
                          nivelFont, kLeftMiddle));
        nivel1.fill = QColor(255, 255, 204);
        nivel1.name = QStringLiteral("Nivel1");

        // The competences.
        const double scale1 = 210;
        scaleHeading(b, 186, 15);
        struct Row {
            const char* label;
            bool indented;
            const char* field;
            const char* bar;
        };
        // The field names are the columns of "temporal" that Grabardatos666 fills. Each row's mark
        // and bar come from them.
        static const Row competences[] = {
            {"Competencia en comunicación lingüística", false, "CL", "s1"},
            {"Comprensión oral y escrita", true, "CLC", "S2"},
            {"Expresión escrita", true, "CLE", "s3"},
            {"Competencia matemática", false, "CM", "s4"},
            {"Competencias en ciencia y tecnología", false, "CCT", "s5"},
        };
        // The bound of 5 matches the five entries of `competences`.
        for (int i = 0; i < 5; ++i) {
            const Row& r = competences[i];
            markRow(b, scale1 + i * kRowHeight, QString::fromUtf8(r.label), r.indented,
                    QString::fromLatin1(r.field), QString::fromLatin1(r.bar), 13, rows);
        }
        scaleLines(b, scale1, 5);

        // The final mark.
        auto& nivel2 = framed(
            b.text({0, 384, kWidth, 24},
                   values.expand(QStringLiteral(
                       "Nivel alcanzado por [mysexoAA] en la evaluación final individualizada")),
                   nivelFont, kLeftMiddle));
        nivel2.fill = QColor(255, 255, 204);
        nivel2.name = QStringLiteral("Nivel2");
        // The final mark uses a one-row scale from 438 to 470, with its heading 24 above at 414.
        // The observations begin 20 below it.
        const double scale2 = 438;
        scaleHeading(b, 414, 12);
        markRow(b, scale2, QString(), false, QStringLiteral("CALI"), QStringLiteral("S6"), 12,
                rows);
        scaleLines(b, scale2, 1);

        auto& obs =
            framed(b.text({(kWidth - kObservaWidth) / 2, 490, kObservaWidth, kObservaHeight},
                          QStringLiteral("OBSERVACIONES:\n") + rows.text(QStringLiteral("observa")),
                          Font::px(13)));
        obs.name = QStringLiteral("observa");
        obs.wordWrap = true;
        obs.gapX = 6;
        obs.gapY = 4;
        // The observations box ends at 490 + 170 = 660, so 672 leaves a 12-unit margin below it.
        b.height = 672;
    };

    // Printed after the master band for the same row. The date and the tutor line use the same
    // `values`, so mysexoBB is still this pupil's word.
    d.child = [&](Band& b) {
        b.text({0, 12, kWidth, 22}, values.expand(QStringLiteral("[fecha]")), Font::px(15), kCentre)
            .name = QStringLiteral("fecha");
        b.text({0, 40, kWidth, 22}, values.expand(QStringLiteral("El/La  tutor/a [mysexoBB]")),
               Font::px(15), kCentre)
            .name = QStringLiteral("tutor");
        b.text({24, 92, 160, 14}, QStringLiteral("(Sello del centro)"), Font::px(9), kLeftMiddle);
        b.text({0, 166, kWidth, 22}, QStringLiteral("Fdo:"), Font::px(15), kCentre);
        // The band ends 2 units below the "Fdo:" line, which spans 166 to 188.
        b.height = 190;
    };

    return Report::layout({d}, QStringLiteral("Informe individual"));
}

// ---------------------------------------------------------------- the run

void Grabardatos666(const QString& numero) {
    Query* q6 = DMdatos->Q6;
    Table* t = DMdatos->TTemporal;
    // TTemporal must already be open. Each call appends one row, which is posted at the end even
    // when the pupil has no points.
    t->insert();
    t->setValue(QStringLiteral("alumno"), q6->text(QStringLiteral("alumno")));
    t->setValue(QStringLiteral("sexo"), q6->value(QStringLiteral("sexo")));
    t->setValue(QStringLiteral("cie"), q6->value(QStringLiteral("cie")));

    // ScratchQuery wraps Qayu for this one query. The pupil's points are selected by the `numero`
    // given, while the name, sex and CIE come from the current row of Q6.
    ScratchQuery q(DMdatos->Qayu);
    q->addSql(QStringLiteral("select * from puntuacion where numero=:pnumero"));
    q->setParam(QStringLiteral(":pnumero"), numero);
    q->open();
    auto setMarks = [t](const Marks::PupilMarks& m) {
        t->setValue(QStringLiteral("CL"), m.CL.text);
        t->setValue(QStringLiteral("CLC"), m.CLC.text);
        t->setValue(QStringLiteral("CLE"), m.CLE.text);
        t->setValue(QStringLiteral("CM"), m.CM.text);
        t->setValue(QStringLiteral("CCT"), m.CCT.text);
        t->setValue(QStringLiteral("CALI"), m.CALI.text);
    };
    if (q->isEmpty()) {
        // A default PupilMarks leaves every mark at Numbers::kNotSat, so the page shows the
        // no-mark text and its bars stay empty.
        setMarks(Marks::PupilMarks{});  // every mark "---"
    } else {
        // With more than one points row for `numero`, each row overwrites the marks, and the last
        // one read is what gets posted.
        for (q->first(); !q->eof(); q->next()) {
            // A Null field becomes nullopt, so pupilMarks can tell Null from an empty text when it
            // decides whether a competence was sat.
            setMarks(Marks::pupilMarks([&q](const QString& field) -> std::optional<QString> {
                if (q->isNull(field)) return std::nullopt;
                return q->text(field);
            }));
            // Only a pupil with points has his observation printed.
            ScratchQuery o(DMdatos->Qayu2);
            o->addSql(QStringLiteral("select * from observa6 where numero=:pnumero"));
            // The observation is keyed by Q6's own "numero" field, not by the `numero` parameter.
            o->setParam(QStringLiteral(":pnumero"), q6->text(QStringLiteral("numero")));
            o->open();
            // Null or empty observations are skipped. If several rows qualify, the last one is
            // kept.
            for (o->first(); !o->eof(); o->next())
                if (!o->isNull(QStringLiteral("observa")) &&
                    !o->text(QStringLiteral("observa")).isEmpty())
                    t->setValue(QStringLiteral("observa"), o->value(QStringLiteral("observa")));
        }
    }
    t->post();
}

void Grabardatos333(const QString& numero) {
    Q_UNUSED(numero);
    // Shown once for every ticked pupil of the 3rd year, since run calls this in its loop.
    Dialogs::plainMessage(QStringLiteral("En preparación"));
}

void run(const ReportRequest& request, ReportValues& values, QWidget* owner,
         const BusyHandler& busyHandler) {
    TDMdatos* dm = DMdatos;
    // Closing and reopening Tescudo makes it be read afresh for this run.
    dm->Tescudo->close();
    dm->Tescudo->open();
    readSchool(values);
    values.fecha.clear();
    // The sentence is built from the locality just read, so readSchool must come first.
    values.fecha = ReportData::dateSentence(values.localidad, request.fecha);
    // The work table is emptied and filled in one transaction: one write to
    // the disk instead of one a row.
    Transaction fill(*dm->BDID);
    // A whole year's rows are not held twice.
    const auto filling =
        ReportData::writeOnlyTemporal(dm->TTemporal, ReportData::AfterFill::KeepOpen);

    const QString& curso = request.curso;
    Query* course = courseQuery(curso);
    const QList<int>& ticked = request.ticked;
    Busy busy(busyHandler);
    try {
        // The grid (and the observations that follow it) stops following the
        // course query while the passes move it.
        ControlsDisabled firstPass(course);
        if (course) course->first();
        QCoreApplication::processEvents();
        int count = 0;
        for (int row : ticked) {
            QCoreApplication::processEvents();
            if (course) course->moveTo(row);
            ++count;
        }
        // No pupil ticked: the emptied work table is committed, and busy is released before the
        // message so the dialog does not run as busy.
        if (count == 0) {
            fill.commit();
            busy.release();
            Dialogs::plainMessage(QStringLiteral("No hay alumnos seleccionados"));
            return;
        }
        // Between passes the controls are re-enabled and the query rewound. The second pass then
        // detaches them again.
        firstPass.enable();
        if (course) course->first();
        ControlsDisabled secondPass(course);
        QCoreApplication::processEvents();
        for (int row : ticked) {
            QCoreApplication::processEvents();
            // Without a course query no pupil can be read, so every ticked row is skipped.
            if (!course) continue;
            course->moveTo(row);
            const QString numero = course->text(QStringLiteral("numero"));
            if (curso == kTres) Grabardatos333(numero);
            if (curso == kSeis) Grabardatos666(numero);
        }
        // Commit happens before the preview opens, so the report reads the written rows from the
        // database.
        secondPass.enable();
        fill.commit();
        busy.release();

        if (curso == kSeis) {
            // In the order of Orden, then in the order the rows were written.
            ScratchQuery qt = ReportData::openTemporal(QStringLiteral("Orden, rowid"));
            const QByteArray blason = ReportData::shield();
            // The report reads the sorted query qt, not TTemporal itself.
            Report::DatasetRows rows(*qt);
            Report::Document doc =
                Frxinfor6(rows, blason, [&values](const QString& name, QVariant& value) {
                    Frxinfor6GetValue(values, name, value);
                });
            // The document is moved into the preview, which is given `owner`.
            ReportPreview::show(std::move(doc), owner);
            // Qtemporal keeps the report's rows until the next report takes it.
            qt.leaveOpen();
        }
    } catch (...) {
        // Whatever failed, no pupil's marks are left behind in the work table.
        busy.release();
        // Rollback undoes the emptying and the pupils written so far together.
        fill.rollback();
        // Cleanup errors are swallowed, so the exception rethrown below is the one that started
        // the failure.
        try {
            dm->TTemporal->close();
            ReportData::emptyTemporal();
        } catch (...) {
        }
        throw;
    }

    // After a normal run the shield and work tables are closed and "temporal" is emptied.
    dm->Tescudo->close();
    dm->TTemporal->close();
    ReportData::emptyTemporal();
}

}  // namespace Informe6
