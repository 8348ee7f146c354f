#include "report/pdf_output.h"

#include <QtCore/QSaveFile>
#include <QtGui/QPdfWriter>

#include "report/error.h"
#include "report/paginator.h"
#include "report/renderer.h"

namespace virno::report {

namespace {

// A PDF writer on a temporary file that takes the file's name only when committed; dropped
// uncommitted, the temporary file goes with it.
class PdfFile {
  public:
    explicit PdfFile(const QString& path) : path_(path), file_(path), writer_(&file_) {
        if (!file_.open(QIODevice::WriteOnly)) throw error(file_.errorString());
        writer_.setResolution(kPdfResolution);
        writer_.setCreator(QStringLiteral("VIRNO"));
    }

    QPdfWriter& writer() { return writer_; }
    // Taken when painting starts.
    void setTitle(const QString& title) { writer_.setTitle(title); }

    void commit() {
        if (!file_.commit()) throw error(file_.errorString());
    }

  private:
    ReportError error(const QString& reason) const {
        return ReportError("cannot write the PDF file \"" + path_.toStdString() +
                           "\": " + reason.toStdString());
    }

    QString path_;
    QSaveFile file_;
    QPdfWriter writer_;  // after the file: it writes into it until destroyed
};

}  // namespace

void writePdf(const Document& document, const QString& path) {
    PdfFile pdf(path);
    pdf.setTitle(document.title);
    paintDocument(document, pdf.writer());
    pdf.commit();
}

int writePdf(Report& report, const QString& path, const QDateTime& printedAt) {
    PdfFile pdf(path);
    PagePainter painter(pdf.writer());
    layOut(report, printedAt, [&](const DocumentInfo& document, Page& page) {
        if (painter.pageCount() == 0) pdf.setTitle(document.title);
        painter.paint(document, page);
    });
    painter.finish();
    pdf.commit();
    return painter.pageCount();
}

}  // namespace virno::report
