// Lays a report out into pages without painting anything: page headers and column headers at
// the top of each page, one detail band per data row while it fits above the page footers, then
// the footers at the bottom of the page. The page count is known once this returns.
#pragma once

#include <QtCore/QDateTime>

#include "report/document.h"
#include "report/report.h"

namespace virno::report {

// Runs the report's before-print event, then each band's before printing it. The data set is
// opened when closed and left on the row it stood on. Texts print `printedAt` as the date and
// time of printing. Throws what the events throw, and ReportError for items that cannot be
// filled (a data text without its field).
Document layOut(Report& report, const QDateTime& printedAt = QDateTime::currentDateTime());

}  // namespace virno::report
