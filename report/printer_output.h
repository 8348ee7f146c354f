// Prints a laid-out report straight to a printer, without preview; on a machine without a
// printer, the report goes to a PDF file instead.
#pragma once

#include <optional>

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include "report/document.h"

namespace virno::report {

// On the given printer (whatever its output: a device, or a file when so set up).
void print(const Document& document, QPrinter& printer);

// Where a report printed at once goes.
struct PrintTarget {
    // The printer to print on, a null one meaning that there is none; unset, the system's
    // default printer as it stands when printing.
    std::optional<QPrinterInfo> printer;
    // The folder of the PDF file written when there is no printer; empty for documentsFolder().
    QString pdfFolder;
};

// Where a report printed at once went.
struct PrintedTo {
    enum class Kind { Printer, PdfFile };
    Kind kind = Kind::Printer;
    QString where;  // the printer's name, or the path of the PDF file
};

// The user's documents folder; the home folder where the system knows none.
QString documentsFolder();

// The name with an underscore for each character that a file system refuses in names (control
// characters and <>:"/\|?*), without blanks at its ends nor dots at its end.
QString fileNameSafe(const QString& name);

// The report's title as the stem of a file name (fileNameSafe), "Relatorio" when nothing is left.
QString reportFileStem(const QString& title);

// "<title> <yyyy-MM-dd HH-mm-ss>.pdf", without the characters that file systems refuse in names.
QString pdfFileName(const QString& title, const QDateTime& moment);

// Prints on the target's printer; when there is none, writes a PDF file named by pdfFileName()
// into the target's folder (made when missing), numbering the name " (2)", " (3)", ... rather
// than overwriting a file already there. ReportError when the printer refuses or the file
// cannot be written, which then leaves no file behind.
PrintedTo printOrSaveAsPdf(const Document& document, const PrintTarget& target = {},
                           const QDateTime& moment = QDateTime::currentDateTime());

}  // namespace virno::report
