// The print preview of a laid-out report: its pages on screen with zoom and paging, and
// commands to print them or save them as PDF. Modal: the caller waits until it is closed.
#pragma once

#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

#include "report/document.h"

namespace virno::report {

class PreviewWindow : public QDialog {
  public:
    explicit PreviewWindow(Document document, QWidget* parent = nullptr);

    const Document& document() const { return document_; }
    QPrintPreviewWidget& view() { return *view_; }

    // The commands of the toolbar.
    void goToPage(int number);
    void printPages();
    void saveAsPdf();

  private:
    void buildToolBar();
    void showPageNumber();

    Document document_;
    QPrinter printer_;
    QPrintPreviewWidget* view_;
    QLabel* pageNumber_;
};

// Shows the preview modally and returns when it is closed.
void showPreview(const Document& document, QWidget* parent = nullptr);

}  // namespace virno::report
