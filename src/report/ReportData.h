#pragma once

// What the report runs of every subsystem share in the data module.
namespace ReportData {

// Empties the work table "temporal" through the scratch query Qayuzz.
void emptyTemporal();

}  // namespace ReportData
