#include "report/printer_output.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>

#include "report/error.h"
#include "report/pdf_output.h"
#include "report/renderer.h"

namespace virno::report {

namespace {

// How many files of one name and moment a folder may hold before printing gives up.
constexpr int kMostNumberedCopies = 999;

std::string text(const QString& string) {
    return string.toStdString();
}

void printOn(const Document& document, const QPrinterInfo& info) {
    QPrinter printer(info, QPrinter::HighResolution);
    print(document, printer);
}

QString numbered(const QString& fileName, int copy) {
    if (copy == 1) return fileName;
    const QString stem = fileName.chopped(QStringLiteral(".pdf").size());
    return stem + QStringLiteral(" (%1).pdf").arg(copy);
}

// Gives the finished file the first free name of the numbered ones. Renaming never replaces
// a file, so a file that turns up meanwhile is not overwritten either.
QString moveToFreeName(const QString& finished, const QDir& folder, const QString& fileName) {
    for (int copy = 1; copy <= kMostNumberedCopies; ++copy) {
        const QString path = folder.filePath(numbered(fileName, copy));
        if (QFile::rename(finished, path)) return path;
        if (!QFileInfo::exists(path))
            throw ReportError("the report cannot be saved as \"" + text(path) + "\"");
    }
    throw ReportError("the folder \"" + text(folder.path()) + "\" holds too many reports named \"" +
                      text(fileName) + "\"");
}

// The PDF is written under a hidden temporary name first: a failure leaves no file behind, and
// no half-written file ever carries the report's name.
QString saveAsPdf(const Document& document, const QString& folderPath, const QDateTime& moment) {
    const QDir folder(folderPath);
    if (!folder.mkpath(QStringLiteral(".")))
        throw ReportError("the folder \"" + text(folderPath) + "\" for the report cannot be made");
    QTemporaryFile partial(folder.filePath(QStringLiteral(".relatorio-XXXXXX.pdf.part")));
    if (!partial.open())
        throw ReportError("the report cannot be written into the folder \"" + text(folderPath) +
                          "\": " + text(partial.errorString()));
    partial.close();
    writePdf(document, partial.fileName());
    const QString path =
        moveToFreeName(partial.fileName(), folder, pdfFileName(document.title, moment));
    partial.setAutoRemove(false);  // it is the report now
    return path;
}

}  // namespace

void print(const Document& document, QPrinter& printer) {
    printer.setDocName(document.title);
    paintDocument(document, printer);
}

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

// Windows refuses these in names, and a name may not end in a dot or a blank there; elsewhere
// only the slash is refused, but a file copied around should keep its name.
QString fileNameSafe(const QString& name) {
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    QString safe;
    for (const QChar c : name)
        safe += (c.unicode() < 0x20 || refused.contains(c)) ? QChar('_') : c;
    while (safe.endsWith('.') || safe.endsWith(' '))
        safe.chop(1);
    return safe.trimmed();
}

QString reportFileStem(const QString& title) {
    const QString stem = fileNameSafe(title);
    return stem.isEmpty() ? QStringLiteral("Relatorio") : stem;
}

QString pdfFileName(const QString& title, const QDateTime& moment) {
    return reportFileStem(title) + ' ' + moment.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) +
           QStringLiteral(".pdf");
}

PrintedTo printOrSaveAsPdf(const Document& document, const PrintTarget& target,
                           const QDateTime& moment) {
    const QPrinterInfo printer = target.printer ? *target.printer : QPrinterInfo::defaultPrinter();
    if (!printer.isNull()) {
        printOn(document, printer);
        return {PrintedTo::Kind::Printer, printer.printerName()};
    }
    const QString folder = target.pdfFolder.isEmpty() ? documentsFolder() : target.pdfFolder;
    return {PrintedTo::Kind::PdfFile, saveAsPdf(document, folder, moment)};
}

}  // namespace virno::report
