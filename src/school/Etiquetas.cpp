/*
 * Produces the two printouts of the pupils form: four labels per pupil, and a list of each year
 * and group. Both use the scope chosen on the form: the whole school, one year, or one group. Each
 * handler queries alumnos and writes rows into the data module's temporal table inside one
 * transaction. It then reads them back by year, group, order number and row id, lays out a report
 * and shows its preview. The labels empty temporal afterwards; the list leaves its rows there.
 * Neither handler does anything when Talu is closed or empty.
 */
#include "school/Etiquetas.h"

#include <QComboBox>
#include <QStringBuilder>
#include <memory>

#include "data/Datos.h"
#include "platform/CloseUpComboBox.h"
#include "platform/Dialogs.h"
#include "report/Boxes.h"
#include "report/Preview.h"
#include "report/ReportData.h"
#include "school/Alumnos.h"

namespace Etiquetas {

namespace {

using namespace Report;
using ReportUnits::mm;

// The scope codes that selectionScope returns and addSelection tests.
const QString kTodos = QStringLiteral("1");
const QString kCurso = QStringLiteral("2");
const QString kGrupo = QStringLiteral("3");

// "temporal" read back by year and group, each in the order its rows were
// written.
const QString kReadBack = QStringLiteral("curso,grupo,Orden,rowid");

// The pupils with a year and a group, narrowed to the selection; the year
// and group are bound.
void addSelection(Query& q, const QString& scope, const QString& curso, const QString& grupo,
                  const QString& prefix) {
    // Pupils whose year or group is empty or Null are never included, whatever the scope.
    q.addSql(QStringLiteral("where %1curso<>'' and %1curso is not null and %1grupo<>'' and "
                            "%1grupo is not null")
                 .arg(prefix));
    if (scope == kTodos) return;
    // A year scope adds only the year. A group scope adds both the year and the group, each bound
    // as a parameter.
    q.addSql(QStringLiteral(" and %1curso=:pcurso").arg(prefix));
    q.setParam(QStringLiteral(":pcurso"), curso);
    if (scope == kGrupo) {
        q.addSql(QStringLiteral(" and %1grupo=:pgrupo").arg(prefix));
        q.setParam(QStringLiteral(":pgrupo"), grupo);
    }
}

// A row that cannot be stored is reported and left out; the run goes on
// with the next one.
void postRow(Table* t) {
    try {
        t->post();
    } catch (...) {
        // cancel drops the half-built row so that the next insert starts clean; the message gives
        // no cause.
        t->cancel();
        Dialogs::plainMessage(QStringLiteral("error"));
    }
}

struct Selection {
    QString scope;
    QString curso;
    QString grupo;
};

Selection selectionOf(const TFrmalumnos& form) {
    Selection s;
    const int item = form.selectedScope();
    s.scope = selectionScope(item, form.Cbgrupos->currentIndex(), form.Cbgrupos->currentText());
    s.curso = item == 1 ? QStringLiteral("3") : QStringLiteral("6");
    s.grupo = form.Cbgrupos->currentText();
    return s;
}

bool viewEmpty() {
    const Table* t = DMdatos->Talu;
    // A closed table counts as empty, so both buttons do nothing until the form has shown some
    // pupils.
    return !t->active() || t->isEmpty();
}

}  // namespace

// Example: item 1 with group index 2 and text A gives kGrupo. Item 2 with no group chosen, index
// -1, gives kCurso. Item 0 gives kTodos whatever the group.
QString selectionScope(int scopeItem, int groupIndex, const QString& groupText) {
    if (scopeItem == 0) return kTodos;
    return groupIndex != -1 && !groupText.isEmpty() ? kGrupo : kCurso;
}

// ------------------------------------------------------------------ labels

QString labelText(const Report::RowSource& row) {
    // Put together in one piece: a whole school's labels are hundreds of
    // thousands of them.
    const auto blanks = [](int n) { return QString(n, QLatin1Char(' ')); };
    const auto f = [&](const QString& field) { return row.text(field); };
    // Four lines per label. The first holds the label number, such as 2 de 4, after 60 blanks. The
    // second holds the school code, the third the C.I.E. and internal number, and the fourth the
    // year, group and order number.
    return blanks(60) % QStringLiteral("Etiqueta nº: ") % f(QStringLiteral("Prueba")) % blanks(1) %
           QLatin1Char('\n') % blanks(4) % QStringLiteral("Centro: ") %
           f(QStringLiteral("codigo")) % blanks(31) % QLatin1Char('\n') % blanks(4) %
           QStringLiteral("C.I.E.: ") % f(QStringLiteral("cie")) % blanks(2) %
           QStringLiteral("Nº int:") % f(QStringLiteral("numero")) % blanks(2) % QLatin1Char('\n') %
           blanks(4) % QStringLiteral("Curso:  ") % f(QStringLiteral("curso")) %
           QStringLiteral("º Primaria   Grupo: ") % f(QStringLiteral("grupo")) %
           QStringLiteral("   Número: ") % f(QStringLiteral("norden")) % blanks(1);
}

Report::Document frxETIQUETA(Report::RowSource& rows) {
    Report::PageDesign d;  // A4 portrait
    d.margins = QMarginsF(0, mm(4), 0, mm(4));
    d.rows = &rows;
    d.columns = 2;
    // Two columns of 105 mm fill the 210 mm width of A4. Each label is 36 mm high, so 289 mm
    // between the margins holds eight rows, sixteen labels.
    d.columnWidth = mm(105);
    d.masterData = [&rows](Band& b) {
        b.height = mm(36);
        auto& t = b.text({0, 0, mm(105), mm(36)}, labelText(rows),
                         Font::pt(12, true, QStringLiteral("Times New Roman")),
                         Qt::AlignLeft | Qt::AlignVCenter);
        t.name = QStringLiteral("etiqueta");
        t.frame = Frame{Report::Left | Report::Right | Report::Top, Report::LineStyle::Dot, 0.1,
                        Qt::black};
        t.gapX = t.gapY = 4;
        // Each label keeps its four lines.
        t.wordWrap = false;
    };
    return Report::layout({d}, QStringLiteral("Etiquetas"));
}

void RzButton1Click(TFrmalumnos& form) {
    if (viewEmpty()) return;
    const Selection sel = selectionOf(form);
    TDMdatos* dm = DMdatos;
    ScratchQuery q(form.Qetiqueta);
    q->addSql(
        QStringLiteral("SELECT c.codigo,a.cie,a.grupo,a.curso,a.numero,a.norden FROM alumnos a, "
                       "centro c"));
    // The a. prefix names the pupils' columns in this join with centro.
    addSelection(*q, sel.scope, sel.curso, sel.grupo, QStringLiteral("a."));
    // Within a group, by order number: a pupil's labels follow each other.
    q->addSql(QStringLiteral(" order by a.curso,a.grupo,a.norden,a.numero,c.rowid"));
    q->open();

    Table* t = dm->TTemporal;
    {
        // Emptied and filled in one transaction: one write to the disk
        // instead of one a label.
        Transaction fill(*dm->BDID);
        const auto filling = ReportData::writeOnlyTemporal(t, ReportData::AfterFill::Close);
        for (q->first(); !q->eof(); q->next()) {
            // Four rows per pupil, numbered 1 de 4 to 4 de 4 in Prueba; a group of 25 pupils gives
            // 100 rows.
            for (int k = 1; k <= 4; ++k) {
                t->insert();
                // norden is copied as an integer and the other fields as text.
                t->setValue(QStringLiteral("norden"), q->integer(QStringLiteral("norden")));
                for (const char* field : {"codigo", "cie", "curso", "grupo", "numero"})
                    t->setValue(QString::fromLatin1(field), q->text(QString::fromLatin1(field)));
                t->setValue(QStringLiteral("Prueba"), QString::number(k) + QStringLiteral(" de 4"));
                postRow(t);
            }
        }
        // Reached only after every pupil's rows have been written.
        fill.commit();
    }
    q->close();

    Report::StatementRows rows = ReportData::temporalRows(kReadBack);
    ReportPreview::show(frxETIQUETA(rows), &form);

    ReportData::emptyTemporal();
    // Opened again once "temporal" is emptied: opened before, it would have
    // held every label's row while nothing read it.
    t->open();
}

// ------------------------------------------------------------------ list

Report::Document frxlistado(Report::RowSource& rows) {
    const Font f10 = Font::pt(10, true);
    const Font f9 = Font::pt(9, true);

    Report::PageDesign d;  // A4 portrait, 10 mm margins
    d.pageHeader = [&](Band& b) {
        b.height = mm(15);
        b.text({mm(10), 0, mm(13), mm(6)}, QStringLiteral("Curso:"), f10,
               Qt::AlignRight | Qt::AlignVCenter);
        b.text({mm(23), 0, mm(54), mm(6)},
               rows.text(QStringLiteral("curso")) + QStringLiteral("º de PRIMARIA"), f10,
               kLeftMiddle)
            .name = QStringLiteral("Curso");
        b.text({mm(77), 0, mm(16), mm(6)}, QStringLiteral("GRUPO:"), f10, kLeftMiddle);
        b.text({mm(93), 0, mm(8), mm(6)}, rows.text(QStringLiteral("grupo")), f10, kCentre).name =
            QStringLiteral("Grupo");
        const struct {
            const char* title;
            double from, to;
            bool small;
        } heads[] = {{"Nº Orden", 3, 19, true},
                     {"Nº interno", 19, 41, true},
                     {"Alumnado", 41, 135, false},
                     {"C.I.E.", 135, 185, false}};
        for (const auto& h : heads)
            framed(b.text({mm(h.from), mm(9), mm(h.to - h.from), mm(6)}, QString::fromUtf8(h.title),
                          h.small ? f9 : f10, kCentre));
    };
    d.rows = &rows;
    // A row flagged "1" closes its year and group: the next row begins a
    // new page.
    auto closedGroup = std::make_shared<bool>(false);
    auto lastGroup = std::make_shared<QString>();
    d.masterData = [&rows, closedGroup, lastGroup, f10, f9](Band& b) {
        b.height = mm(6);
        b.startNewPage = *closedGroup;
        *closedGroup = rows.text(QStringLiteral("control")) == QLatin1String("1");
        // The outline: where each year and group begins.
        const QString group = rows.text(QStringLiteral("curso")) +
                              QStringLiteral("º Primaria, grupo ") +
                              rows.text(QStringLiteral("grupo"));
        // Only the first row of each year and group gets an outline entry.
        if (group != *lastGroup) b.outline = *lastGroup = group;
        const struct {
            const char* field;
            double from, to;
            bool small, left;
        } cells[] = {{"norden", 3, 19, false, false},
                     {"numero", 19, 41, true, false},
                     {"alumno", 41, 135, false, true},
                     {"cie", 135, 185, false, true}};
        for (const auto& c : cells) {
            const QString field = QString::fromLatin1(c.field);
            auto& t = framed(b.text({mm(c.from), 0, mm(c.to - c.from), mm(6)}, rows.text(field),
                                    c.small ? f9 : f10, c.left ? kLeftMiddle : kCentre));
            t.name = field;
            if (c.left) t.gapX = mm(1);
        }
    };
    return Report::layout({d}, QStringLiteral("Listado por grupos"));
}

void BtnListadoClick(TFrmalumnos& form) {
    if (viewEmpty()) return;
    const Selection sel = selectionOf(form);
    TDMdatos* dm = DMdatos;
    Table* t = dm->TTemporal;
    {
        // Emptied and filled in one transaction: one write to the disk instead of
        // one a pupil.
        Transaction fill(*dm->BDID);
        const auto filling = ReportData::writeOnlyTemporal(t, ReportData::AfterFill::Close);

        ScratchQuery groups(dm->Qayu);
        groups->addSql(QStringLiteral("Select distinct curso, grupo from alumnos"));
        // An empty prefix, because this query reads alumnos alone.
        addSelection(*groups, sel.scope, sel.curso, sel.grupo, QString());
        groups->addSql(QStringLiteral(" order by curso,grupo"));
        groups->open();

        for (groups->first(); !groups->eof(); groups->next()) {
            ScratchQuery pupils(dm->Qayu2);
            // A Null part of the name joins as an empty text.
            pupils->addSql(QStringLiteral(
                "SELECT coalesce(ape1,'')||' '||coalesce(ape2,'')||', '||coalesce(nomb,'') as "
                "alumno,cie,curso,grupo,numero,norden FROM alumnos where curso=:pcurso and "
                "grupo=:pgrupo order by curso,grupo,norden"));
            // Each group's pupils are read by its own year and group, in order-number order.
            pupils->setParam(QStringLiteral(":pcurso"), groups->text(QStringLiteral("curso")));
            pupils->setParam(QStringLiteral(":pgrupo"), groups->text(QStringLiteral("grupo")));
            pupils->open();
            // Counted whole, however large the group.
            const int inGroup = pupils->recordCount();
            for (pupils->first(); !pupils->eof(); pupils->next()) {
                t->insert();
                t->setValue(QStringLiteral("norden"), pupils->integer(QStringLiteral("norden")));
                for (const char* field : {"alumno", "cie", "curso", "grupo", "numero"})
                    t->setValue(QString::fromLatin1(field),
                                pupils->text(QString::fromLatin1(field)));
                // control is 1 only on the row whose recNo equals the group's count, its last row;
                // a group of 28 flags row 28.
                t->setValue(QStringLiteral("control"),
                            pupils->recNo() == inGroup ? QStringLiteral("1") : QStringLiteral("0"));
                postRow(t);
            }
        }
        fill.commit();
    }

    // Read back by year, group, Orden and rowid, so each group's rows come out together, in the
    // order they were written.
    Report::StatementRows rows = ReportData::temporalRows(kReadBack);
    ReportPreview::show(frxlistado(rows), &form);
    // The list's rows stay in "temporal" until the next run empties it.
}

}  // namespace Etiquetas
