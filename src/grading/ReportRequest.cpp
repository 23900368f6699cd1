/*
 * Looks up the course query for a course code among DMdatos's queries.
 */
#include "grading/ReportRequest.h"

#include "data/Datos.h"

Query* courseQuery(const QString& curso) {
    if (curso == QLatin1String("6")) return DMdatos->Q6;
    if (curso == QLatin1String("3")) return DMdatos->Q3;
    return nullptr;
}
