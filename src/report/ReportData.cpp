#include "report/ReportData.h"

#include "data/Datos.h"

namespace ReportData {

void emptyTemporal() {
    Query* q = DMdatos->Qayuzz;
    q->close();
    q->clearSql();
    q->addSql(QStringLiteral("delete from temporal"));
    q->execSql();
    q->close();
    q->clearSql();
}

}  // namespace ReportData
