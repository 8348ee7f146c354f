#include "report/printer_output.h"

#include <QtPrintSupport/QPrinterInfo>

#include "report/error.h"
#include "report/renderer.h"

namespace virno::report {

void print(const Document& document, QPrinter& printer) {
    printer.setDocName(document.title);
    paintDocument(document, printer);
}

void printOnDefaultPrinter(const Document& document) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) throw ReportError("there is no default printer to print the report on");
    QPrinter printer(info, QPrinter::HighResolution);
    print(document, printer);
}

}  // namespace virno::report
