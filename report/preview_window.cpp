/*
 * Wraps a laid-out Document in a modal toolkit form whose client area is a QPrintPreviewWidget
 * drawing into the member printer_. The widget asks for its pages through paintRequested, and the
 * whole document is painted into the printer it hands over. Tool bar buttons and Page Up, Page
 * Down and Esc drive the widget's zoom and paging through GoToPage. The page label is refreshed
 * both after each GoToPage and whenever the widget signals previewChanged. Printing and saving
 * work from document_ alone, through a printer of their own or a PDF file.
 */
#include "report/preview_window.h"

#include <algorithm>

#include <QtPrintSupport/QPrintDialog>

#include "engine/cleanup.h"
#include "report/error.h"
#include "report/pdf_output.h"
#include "report/printer_output.h"
#include "report/renderer.h"
#include "toolkit/application.h"

namespace virno::report {

using namespace toolkit;

namespace {

// Each press multiplies or divides the scale by this: two presses of ZoomIn from 100% give
// 156.25%.
constexpr qreal kZoomStep = 1.25;
constexpr int kToolBarHeight = 30;
constexpr int kButtonHeight = 26;
// (30 - 26) / 2 = 2 pixels above and below, centring each button in the tool bar.
constexpr int kButtonTop = (kToolBarHeight - kButtonHeight) / 2;
constexpr int kPageNumberWidth = 80;
constexpr int kWindowWidth = 980;
constexpr int kWindowHeight = 700;

}  // namespace

PreviewWindow::PreviewWindow(TComponent* owner, Document document)
    : TForm(owner, "ReportPreview"),
      document_(std::move(document)),
      printer_(QPrinter::HighResolution) {
    SetCaption(ss(document_.title));
    SetBorderIcons(true, true, true);
    SetClientSize(kWindowWidth, kWindowHeight);
    SetPosition(TPosition::ScreenCenter);
    SetKeyPreview(true);

    // Set before the widget is made on printer_, so the preview's pages take the report's paper
    // size and margins.
    printer_.setPageLayout(document_.pageSetup.pageLayout());
    printer_.setDocName(document_.title);
    view_ = new QPrintPreviewWidget(&printer_, Widget());
    // The widget passes the printer to paint on; paintDocument starts it, paints every page and
    // ends it.
    QObject::connect(view_, &QPrintPreviewWidget::paintRequested, view_, [this](QPrinter* printer) {
        // Every page is drawn at once: a long listing takes a while. Qt calls this, so a
        // failure goes to the application's handler from here.
        Application::Instance().Dispatch(this, [this, printer] {
            WaitCursor wait(TScreenCursor::HourGlass);
            paintDocument(document_, *printer);
        });
    });
    // Painting changes the widget's page count, so the label is refreshed here as well as after
    // paging.
    QObject::connect(view_, &QPrintPreviewWidget::previewChanged, view_,
                     [this] { ShowPageNumber(); });
    BuildToolBar();
    Pages = new TControl(this, this, "Pages", view_);
    Pages->SetAlign(TAlign::Client);
    view_->show();

    SaveDialog = new TSaveDialog(this, "SaveDialog");
    SaveDialog->SetTitle(std::string(kSaveTitle));
    SaveDialog->SetFilter(std::string(kPdfFilter));
    SaveDialog->SetDefaultExt(std::string(kPdfExtension));
}

void PreviewWindow::BuildToolBar() {
    ToolBar = new TToolBar(this, this, "ToolBar");
    ToolBar->SetAlign(TAlign::Top);
    ToolBar->SetBounds(0, 0, kWindowWidth, kToolBarHeight);
    FitWidth = AddButton("FitWidth", "Largura", "Ajustar à largura da janela",
                         [this] { view_->fitToWidth(); });
    WholePage = AddButton("WholePage", "Página inteira", "Mostrar a página inteira",
                          [this] { view_->fitInView(); });
    ZoomIn = AddButton("ZoomIn", "Ampliar", "Ampliar", [this] { view_->zoomIn(kZoomStep); });
    ZoomOut = AddButton("ZoomOut", "Reduzir", "Reduzir", [this] { view_->zoomOut(kZoomStep); });
    FirstPage = AddButton("FirstPage", "Primeira", "Primeira página", [this] { GoToPage(1); });
    PriorPage = AddButton("PriorPage", "Anterior", "Página anterior",
                          [this] { GoToPage(view_->currentPage() - 1); });
    PageNumber = new TLabel(this, ToolBar, "PageNumber");
    PageNumber->SetAlignment(Qt::AlignCenter);
    PageNumber->SetBounds(0, kButtonTop, kPageNumberWidth, kButtonHeight);
    NextPage = AddButton("NextPage", "Próxima", "Próxima página",
                         [this] { GoToPage(view_->currentPage() + 1); });
    LastPage =
        AddButton("LastPage", "Última", "Última página", [this] { GoToPage(view_->pageCount()); });
    PrintReport =
        AddButton("PrintReport", "Imprimir", "Imprimir o relatório", [this] { PrintPages(); });
    SaveAsPdf =
        AddButton("SaveAsPdf", "Salvar PDF", "Salvar o relatório como PDF", [this] { SavePdf(); });
    ClosePreview =
        AddButton("ClosePreview", "Fechar", "Fechar a visualização", [this] { Close(); });
}

// A flat button at the next place of the tool bar, as wide as its caption needs.
TSpeedButton* PreviewWindow::AddButton(std::string name, std::string_view caption,
                                       std::string_view hint, std::function<void()> command) {
    auto* button = new TSpeedButton(this, ToolBar, std::move(name), std::string(caption));
    button->SetHint(std::string(hint));
    button->SetShowHint(true);
    // The button's preferred width plus 8 pixels of margin for its caption.
    button->SetBounds(0, kButtonTop, button->Widget()->sizeHint().width() + 8, kButtonHeight);
    button->OnClick = [command = std::move(command)](TComponent*) { command(); };
    return button;
}

void PreviewWindow::GoToPage(int number) {
    // The upper bound is at least 1, so clamp keeps low <= high even with no pages. With 7 pages,
    // 9 goes to 7 and 0 goes to 1.
    view_->setCurrentPage(std::clamp(number, 1, std::max(1, view_->pageCount())));
    ShowPageNumber();
}

void PreviewWindow::ShowPageNumber() {
    PageNumber->SetCaption(std::to_string(view_->currentPage()) + " / " +
                           std::to_string(view_->pageCount()));
    // A caption sizes its label to the text: the number keeps its place between the buttons.
    PageNumber->SetBounds(PageNumber->Left(), kButtonTop, kPageNumberWidth, kButtonHeight);
}

void PreviewWindow::PrintPages() {
    if (Application::Instance().Driver())
        throw ReportError("the print dialog cannot be answered here: save the report as PDF");
    // A printer of its own: what the dialog changes does not reach printer_, which the preview
    // keeps painting into.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(document_.pageSetup.pageLayout());
    QPrintDialog dialog(&printer, Widget());
    if (dialog.exec() == QDialog::Accepted) print(document_, printer);
}

void PreviewWindow::SavePdf() {
    // Suggests the title's file stem plus the extension. A title of "Vendas" gives "Vendas.pdf",
    // and a title with nothing usable left gives "Relatorio.pdf".
    SaveDialog->SetFileName(ss(reportFileStem(document_.title)) + "." + std::string(kPdfExtension));
    if (!SaveDialog->Execute()) return;
    WaitCursor wait(TScreenCursor::HourGlass);
    // Writes to a temporary file first, so a failed write leaves an existing file of that name
    // untouched.
    writePdf(document_, qs(SaveDialog->FileName()));
}

void PreviewWindow::FormKeyDown(TComponent*, int& key, ShiftState) {
    switch (key) {
        case keys::kEscape:
            key = 0;
            Close();
            break;
        // GoToPage clamps, so Page Up on the first page stays there.
        case keys::kPageUp:
            key = 0;
            GoToPage(view_->currentPage() - 1);
            break;
        case keys::kPageDown:
            key = 0;
            GoToPage(view_->currentPage() + 1);
            break;
        default:
            break;
    }
}

void showPreview(const Document& document) {
    auto* window = Create<PreviewWindow>(&Application::Instance(), document);
    // ShowModal returns once the window is closed; Free runs after it even when it throws.
    engine::finally([window] { window->ShowModal(); }, [window] { Free(window); });
}

}  // namespace virno::report
