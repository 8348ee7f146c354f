// Writes a laid-out report to a PDF file; needs no display (it works on Qt's offscreen
// platform).
#pragma once

#include <QtCore/QString>

#include "report/document.h"

namespace virno::report {

// ReportError when the document has no pages or the file cannot be written.
void writePdf(const Document& document, const QString& path);

}  // namespace virno::report
