#pragma once

#include <QString>

// The texts the pupil list keeps for its report templates. Each report button
// sets the ones it prints and they stay until the next report button.
struct ReportValues {
    QString centro;     // school name, `deno` of "centro"
    QString localidad;  // `loca`
    QString provincia;  // `provi`
    QString codigo;     // `codigo`
    QString fecha;      // the date sentence
};
