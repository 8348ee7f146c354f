#include "report/pdf_output.h"

#include <QtGui/QPdfWriter>

#include "report/renderer.h"

namespace virno::report {

namespace {
// Fine enough for text and rules, small enough for pictures.
constexpr int kPdfResolution = 600;
}  // namespace

void writePdf(const Document& document, const QString& path) {
    QPdfWriter writer(path);
    writer.setResolution(kPdfResolution);
    writer.setTitle(document.title);
    writer.setCreator(QStringLiteral("VIRNO"));
    paintDocument(document, writer);
}

}  // namespace virno::report
