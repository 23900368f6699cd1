#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "FormCells.h"
#include "Pupil6.h"
#include "data/Datos.h"
#include "grading/Calificar6.h"
#include "support/TableRows.h"
#include "support/Waits.h"

// Helpers shared by the tests of the 6th-year answer form.
namespace Form6 {

// The form as the pupil list opens it, shown and active.
inline std::unique_ptr<TFrmcalificar6> open(const QString& numero, const QString& cie = "CIE-1",
                                            const QString& orden = "4") {
    auto f = std::make_unique<TFrmcalificar6>();
    f->Lalu6->setText(cie);
    f->Lorden6->setText(orden);
    f->Lnumero6->setText(numero);
    f->show();
    if (!QTest::qWaitForWindowActive(f.get(), Waits::kHangMs)) return nullptr;
    return f;
}

using FormCells::edit;
using FormCells::list;
using TableRows::row;
using TableRows::rowCount;

// Names of a block's cells in item order.
inline QStringList names(int block) {
    const auto& b = Cells6::blocks()[block];
    QStringList out;
    for (int k = 0; k < b.count; ++k) out << QLatin1String(Cells6::cells()[b.first + k].name);
    return out;
}

// Puts tokens into the cells of a block straight (no keys): a text into an
// edit cell, the item of that text into a list ("" chooses nothing).
inline void put(TFrmcalificar6& f, int block, const QStringList& tokens) {
    const QStringList n = names(block);
    for (int k = 0; k < n.size(); ++k) {
        if (auto* e = edit(f, n[k]))
            e->setText(tokens[k]);
        else
            list(f, n[k])->setCurrentIndex(list(f, n[k])->findText(tokens[k]));
    }
}

inline void putPupil(TFrmcalificar6& f) {
    for (int b = 0; b < 4; ++b) put(f, b, Pupil6::answers(b));
}

// The point of one answer by the key written out in Pupil6.
inline QString point(char key, const QString& answer) {
    if (key == 'o' || key == 'L')
        return answer == QLatin1String("X") ? QStringLiteral("0") : answer;
    return answer == QString(QChar::fromLatin1(key)) ? QStringLiteral("1") : QStringLiteral("0");
}

// A "Respuestas" row holding the realistic pupil's answers.
inline void insertAnswers(const QString& numero, const QString& cie) {
    QStringList cols{"numero", "cie"};
    QVariantList values{numero, cie};
    for (int b = 0; b < 4; ++b) {
        cols += Pupil6::fields(b);
        for (const QString& a : Pupil6::answers(b)) values << a;
    }
    QStringList marks(cols.size(), QStringLiteral("?"));
    DMdatos->BDID->exec(QStringLiteral("INSERT INTO Respuestas (%1) VALUES (%2)")
                            .arg(cols.join(','), marks.join(',')),
                        values);
}

// The realistic pupil's rows, as saved, checked field by field.
inline void verifyPupilRows(const QString& numero, const QList<int>& blocks = {0, 1, 2, 3}) {
    const QVariantMap r = row("Respuestas", numero);
    const QVariantMap p = row("Puntuacion", numero);
    QVERIFY(!r.isEmpty());
    QVERIFY(!p.isEmpty());
    for (int b = 0; b < 4; ++b) {
        const QStringList fields = Pupil6::fields(b);
        const QStringList answers = Pupil6::answers(b);
        for (int k = 0; k < fields.size(); ++k) {
            const QString& f = fields[k];
            if (blocks.contains(b)) {
                QCOMPARE(r.value(f).toString(), answers[k]);
                QCOMPARE(p.value(f).toString(), point(Pupil6::kKey[b][k], answers[k]));
            } else {
                QVERIFY2(r.value(f).isNull() && p.value(f).isNull(), qPrintable(f));
            }
        }
    }
}

}  // namespace Form6
