#pragma once

#include <QString>
#include <QTest>
#include <memory>

#include "data/Datos.h"
#include "grading/Cali00.h"
#include "grading/Cali00Setup.h"

// What the tests of the 6th-year reports share: the pupil list that opens
// them, the school, the work table. Point rows come from support/PointRows.h.
namespace Reports6 {

// The pupil list as it opens for the 6th-year reports, or for the 3rd year.
inline std::unique_ptr<TFrmCali00> openList(bool thirdYear = false) {
    auto form = std::make_unique<TFrmCali00>();
    if (thirdYear)
        setUpCalificar3(form.get());
    else
        setUpInformes6(form.get());
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
    return form;
}

inline void setSchool() {
    DMdatos->BDID->exec(QStringLiteral("DELETE FROM centro"));
    DMdatos->BDID->exec(
        QStringLiteral("INSERT INTO centro (codigo, deno, loca, provi) VALUES (?,?,?,?)"),
        {QStringLiteral("45000123"), QStringLiteral("C.E.I.P. Los Almendros"),
         QStringLiteral("Sotoclaro"), QStringLiteral("Valdemora")});
}

inline int temporalRows() {
    return DMdatos->BDID->select(QStringLiteral("SELECT count(*) FROM temporal"))
        .value(0)
        .value(0)
        .toInt();
}

}  // namespace Reports6
