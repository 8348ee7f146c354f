#include "report/preview_window.h"

#include <algorithm>

#include <QtGui/QAction>
#include <QtPrintSupport/QPrintDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include "report/pdf_output.h"
#include "report/printer_output.h"
#include "report/renderer.h"

namespace virno::report {

namespace {
constexpr qreal kZoomStep = 1.25;
}

PreviewWindow::PreviewWindow(Document document, QWidget* parent)
    : QDialog(parent),
      document_(std::move(document)),
      printer_(QPrinter::HighResolution),
      view_(nullptr),
      pageNumber_(new QLabel(this)) {
    setWindowTitle(document_.title);
    printer_.setPageLayout(document_.pageSetup.pageLayout());
    printer_.setDocName(document_.title);
    view_ = new QPrintPreviewWidget(&printer_, this);
    QObject::connect(view_, &QPrintPreviewWidget::paintRequested, this,
                     [this](QPrinter* printer) { paintDocument(document_, *printer); });
    QObject::connect(view_, &QPrintPreviewWidget::previewChanged, this,
                     [this] { showPageNumber(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildToolBar();
    layout->addWidget(view_);
    resize(900, 700);
}

void PreviewWindow::buildToolBar() {
    auto* bar = new QToolBar(this);
    auto add = [&](const QString& text, auto handler) {
        QAction* action = bar->addAction(text);
        QObject::connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add(tr("Fit width"), [this] { view_->fitToWidth(); });
    add(tr("Whole page"), [this] { view_->fitInView(); });
    add(tr("Zoom in"), [this] { view_->zoomIn(kZoomStep); });
    add(tr("Zoom out"), [this] { view_->zoomOut(kZoomStep); });
    bar->addSeparator();
    add(tr("First"), [this] { goToPage(1); });
    add(tr("Previous"), [this] { goToPage(view_->currentPage() - 1); });
    bar->addWidget(pageNumber_);
    add(tr("Next"), [this] { goToPage(view_->currentPage() + 1); });
    add(tr("Last"), [this] { goToPage(view_->pageCount()); });
    bar->addSeparator();
    add(tr("Print"), [this] { printPages(); });
    add(tr("Save as PDF"), [this] { saveAsPdf(); });
    add(tr("Close"), [this] { accept(); });
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

void PreviewWindow::goToPage(int number) {
    view_->setCurrentPage(std::clamp(number, 1, std::max(1, view_->pageCount())));
    showPageNumber();
}

void PreviewWindow::showPageNumber() {
    pageNumber_->setText(
        QStringLiteral(" %1 / %2 ").arg(view_->currentPage()).arg(view_->pageCount()));
}

void PreviewWindow::printPages() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) print(document_, printer);
}

void PreviewWindow::saveAsPdf() {
    const QString path = QFileDialog::getSaveFileName(this, tr("Save as PDF"), QString(),
                                                      QStringLiteral("PDF (*.pdf)"));
    if (!path.isEmpty()) writePdf(document_, path);
}

void showPreview(const Document& document, QWidget* parent) {
    PreviewWindow window(document, parent);
    window.exec();
}

}  // namespace virno::report
