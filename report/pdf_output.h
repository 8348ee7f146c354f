// Writes a report to a PDF file; needs no display (it works on Qt's offscreen platform). The file
// is written under a temporary name and put in place only once complete: a report that fails on
// its way leaves no truncated file behind, and a file of that name from before stays as it was.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include "report/document.h"
#include "report/report.h"

namespace virno::report {

// The resolution of the PDF files, in dots per inch: fine enough for text and rules, small
// enough for pictures.
inline constexpr int kPdfResolution = 600;

// A document already laid out. ReportError when it has no pages or the file cannot be written.
void writePdf(const Document& document, const QString& path);

// Lays the report out (as layOut() does, texts printing `printedAt` as the time of printing) and
// paints each page as soon as it is laid out, keeping none: memory does not grow with the
// number of pages. Returns the number of pages. ReportError when the report gives no pages or
// the file cannot be written, and what the layout throws.
int writePdf(Report& report, const QString& path,
             const QDateTime& printedAt = QDateTime::currentDateTime());

}  // namespace virno::report
