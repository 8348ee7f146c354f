// Lays a report out into pages without painting anything: page headers and column headers at
// the top of each page, one detail band per data row while it fits above the page footers, then
// the footers at the bottom of the page. A page is finished before the next one starts, so the
// pages can go to their output one by one: no item prints the page count, which would only be
// known at the end.
#pragma once

#include <functional>

#include <QtCore/QDateTime>

#include "report/document.h"
#include "report/report.h"

namespace virno::report {

// Receives each page as soon as it is finished, in order, with what all pages share. The page
// is the sink's to keep (it may move it out) or to leave: the layout drops it afterwards.
using PageSink = std::function<void(const DocumentInfo& document, Page& page)>;

// Runs the report's before-print event, then each band's before printing it. The data set is
// opened when closed and left on the row it stood on. Texts print `printedAt` as the date and
// time of printing. Hands every page to `sink` and keeps none; returns how many there were (0
// when the before-print event cancelled, or an empty data set does not print). Throws what the
// events and the sink throw, and ReportError for items that cannot be filled (a data text
// without its field).
int layOut(Report& report, const QDateTime& printedAt, const PageSink& sink);

// The same, with every page kept in the document.
Document layOut(Report& report, const QDateTime& printedAt = QDateTime::currentDateTime());

}  // namespace virno::report
