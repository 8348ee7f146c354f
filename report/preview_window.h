// The print preview of a laid-out report: a window of the toolkit showing the report's pages,
// with zoom, paging, and commands to print them or save them as PDF. Tests and automation
// scripts see it as any window of the toolkit: its class is "TReportPreview" and its buttons
// answer to their names (`click SaveAsPdf`).
#pragma once

#include <string_view>

#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtPrintSupport/QPrinter>

#include "report/document.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/form.h"

namespace virno::report {

class PreviewWindow : public toolkit::TForm {
  public:
    // The save dialog's caption, kinds of file and default extension.
    static constexpr std::string_view kSaveTitle = "Salvar como PDF";
    static constexpr std::string_view kPdfFilter = "PDF (*.pdf)";
    static constexpr std::string_view kPdfExtension = "pdf";

    // The window belongs to `owner`, which frees it. It shows `document`, whole pages at first.
    PreviewWindow(toolkit::TComponent* owner, Document document);
    std::string ClassName() const override { return "TReportPreview"; }

    const Document& document() const { return document_; }
    QPrintPreviewWidget& view() { return *view_; }

    // Pages from 1; a number past either end goes to that end.
    void GoToPage(int number);
    // The system's print dialog, then the chosen printer. ReportError when a driver acts for
    // the user: no driver can answer that dialog.
    void PrintPages();
    // Asks for a file (SaveDialog) and writes the report there as PDF; nothing on Cancel.
    // ReportError when the file cannot be written.
    void SavePdf();

    toolkit::TToolBar* ToolBar;
    toolkit::TSpeedButton* FitWidth;
    toolkit::TSpeedButton* WholePage;
    toolkit::TSpeedButton* ZoomIn;
    toolkit::TSpeedButton* ZoomOut;
    toolkit::TSpeedButton* FirstPage;
    toolkit::TSpeedButton* PriorPage;
    toolkit::TLabel* PageNumber;  // "current / count"
    toolkit::TSpeedButton* NextPage;
    toolkit::TSpeedButton* LastPage;
    toolkit::TSpeedButton* PrintReport;
    toolkit::TSpeedButton* SaveAsPdf;
    toolkit::TSpeedButton* ClosePreview;
    toolkit::TControl* Pages;  // the pages themselves
    toolkit::TSaveDialog* SaveDialog;

  protected:
    // Esc closes the preview; Page Up and Page Down turn the pages.
    void FormKeyDown(toolkit::TComponent* sender, int& key, toolkit::ShiftState shift) override;

  private:
    void BuildToolBar();
    toolkit::TSpeedButton* AddButton(std::string name, std::string_view caption,
                                     std::string_view hint, std::function<void()> command);
    void ShowPageNumber();

    Document document_;
    QPrinter printer_;
    QPrintPreviewWidget* view_ = nullptr;
};

// Shows the preview of `document` modally, owned by the application object, and returns once
// it is closed; the window is freed however it ends.
void showPreview(const Document& document);

}  // namespace virno::report
