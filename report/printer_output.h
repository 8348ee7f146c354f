// Prints a laid-out report straight to a printer, without preview.
#pragma once

#include <QtPrintSupport/QPrinter>

#include "report/document.h"

namespace virno::report {

// On the given printer (whatever its output: a device, or a file when so set up).
void print(const Document& document, QPrinter& printer);
// On the system's default printer; ReportError when none is set up.
void printOnDefaultPrinter(const Document& document);

}  // namespace virno::report
