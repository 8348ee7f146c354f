// The listing of a grid as a PDF file: read back with poppler's tools (page size, page count,
// text), and its pages turned into PNG pictures under the build folder for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "framework/C_Listagem5.h"
#include "report/paginator.h"
#include "report/pdf_output.h"
#include "tests/report/pdf_tools.h"
#include "tests/support/demo_session.h"
#include "toolkit/application.h"
#include "toolkit/dbgrid.h"
#include "toolkit/form.h"

namespace virno::framework {
namespace {

using namespace toolkit;
namespace fs = std::filesystem;

// The fixed print time passed to writePdf and layOut, so the issue text in each page footer is
// known in advance: expectPageFrame looks for it as "07/03/2024 09:05:02".
const QDateTime kPrintedAt(QDate(2024, 3, 7), QTime(9, 5, 2));

// The NOME of each row and the text the tests look for in the PDF: customer(3) gives "Cliente 3
// Ltda". The trailing " Ltda" keeps customer(1) from matching inside "Cliente 10 Ltda" or "Cliente
// 100 Ltda".
std::string customer(int code) {
    return "Cliente " + std::to_string(code) + " Ltda";
}

// One grid column to build: the data set field it shows, the heading the listing prints, and the
// width MontaListagem uses to place it and to choose the page orientation.
struct GridColumn {
    const char* field;
    const char* title;
    int width;
};

// The columns of a portrait listing, and one more that turns the page.
const std::vector<GridColumn> kNarrowColumns = {{"CODIGO", "Código", 60},
                                                {"NOME", "Descrição", 250},
                                                {"VALOR", "Valor", 90},
                                                {"DATA", "Data", 90}};
// The four narrow columns end well inside the 718-pixel portrait band; this 300-pixel column
// pushes the total past it, so the second test expects a landscape page.
const GridColumn kWideColumn = {"OBSERVACAO", "Observação", 300};

class ListagemPdf : public ::testing::Test {
  protected:
    void SetUp() override {
        demo.host().execute(
            "CREATE TABLE VIRNO.TESTE_LISTAGEM_PDF (CODIGO NUMBER(6), NOME VARCHAR2(60), "
            "VALOR NUMBER(12,2), DATA DATE, OBSERVACAO VARCHAR2(80))");
        // The query only gets its text here; fillRows opens it once the rows are committed, so the
        // listing sees them.
        rows.sql().add(
            "SELECT CODIGO, NOME, VALOR, DATA, OBSERVACAO FROM VIRNO.TESTE_LISTAGEM_PDF "
            "ORDER BY CODIGO");
        // The form is owner and parent of the grids built in buildListing; TearDown frees it.
        form = Create<TForm>(&Application::Instance(), "F_ListagemPdf");
        listagem.QRLabel1->setCaption(QStringLiteral("Listagem de Clientes"));
    }
    void TearDown() override { Free(form); }

    // Inserts rows 1 to count in one transaction, then opens the query in code order. DATA is day
    // code % 28 + 1 of March 2024: row 1 gives "02/03/2024", row 27 gives "28/03/2024" and row 28
    // wraps to "01/03/2024", so every string is a real date for TO_DATE.
    void fillRows(int count) {
        engine::Connection& host = demo.host();
        host.begin();
        engine::Statement insert = host.prepare(
            "INSERT INTO VIRNO.TESTE_LISTAGEM_PDF VALUES (:CODIGO, :NOME, :VALOR, "
            "TO_DATE(:DATA, 'DD/MM/YYYY'), :OBSERVACAO)");
        for (int code = 1; code <= count; ++code) {
            insert.bind("CODIGO", engine::Value(code));
            insert.bind("NOME", engine::Value(customer(code)));
            insert.bind("VALOR", engine::Value(code * 12.5));
            insert.bind("DATA", engine::Value(std::to_string(code % 28 + 1) + "/03/2024"));
            insert.bind("OBSERVACAO", engine::Value("Cadastro conferido em março"));
            insert.step();
        }
        host.commit();
        rows.open();
    }

    // The listing of a classic grid with these columns over the rows.
    void buildListing(const std::vector<GridColumn>& columns) {
        auto* grid = new TDBGrid(form, form, "DBGrid1");
        grid->SetDataSource(&source);
        for (const GridColumn& c : columns) {
            TColumn* column = grid->Columns().Add();
            column->SetFieldName(c.field);
            column->SetWidth(c.width);
            column->Title().SetCaption(c.title);
        }
        // MontaListagem reads the grid's columns and data source to build the heading and
        // data-text items and to set the page orientation.
        listagem.MontaListagem(grid);
    }

    // The listing as a PDF file under the build folder, its pages beside it as PNG pictures.
    fs::path writeListing(const std::string& name, int expectedPages) {
        const fs::path dir(VIRNO_LISTAGEM_OUTPUT_DIR);
        fs::create_directories(dir);
        const fs::path pdf = dir / (name + ".pdf");
        // Removed first so a failed write cannot leave an earlier run's file to be counted below.
        fs::remove(pdf);
        EXPECT_EQ(report::writePdf(listagem, QString::fromStdString(pdf.string()), kPrintedAt),
                  expectedPages);
        EXPECT_EQ(report::pdfPageCount(pdf), expectedPages);
        if (report::havePoppler()) {
            // Earlier pictures of this name, such as "retrato-1.png", go first, so a run with
            // fewer pages leaves no stale pages beside the new ones.
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.path().filename().string().starts_with(name + "-")) fs::remove(entry);
            EXPECT_TRUE(report::pdfToPng(pdf, dir / name, 60));
            EXPECT_TRUE(fs::exists(dir / (name + "-1.png")));
        }
        return pdf;
    }

    static bool shows(const std::string& text, const std::string& wanted) {
        return text.find(wanted) != std::string::npos;
    }

    testing::DemoSession demo;
    db::Query rows{"Data_Base"};
    // source is built from &rows, and members are built in declaration order, so rows must stay
    // above it.
    db::DataSource source{&rows};
    TForm* form = nullptr;
    TF_Listagem5 listagem;
};

// The headings, footer texts and title every page of the listing shows.
void expectPageFrame(const std::string& page, const std::vector<GridColumn>& columns) {
    // Called on a whole PDF's text or on one page's text; the number after "Página:" is checked by
    // each test on its own.
    for (const GridColumn& c : columns)
        EXPECT_TRUE(page.find(c.title) != std::string::npos) << c.title << " in\n" << page;
    for (const char* text : {"Listagem de Clientes", "VIRNO - Sistemas Corporativos",
                             "Emissão:", "07/03/2024 09:05:02", "Página:"})
        EXPECT_TRUE(page.find(text) != std::string::npos) << text << " in\n" << page;
}

TEST_F(ListagemPdf, AFewRowsPrintOnOnePortraitPage) {
    fillRows(5);
    buildListing(kNarrowColumns);
    // The orientation is decided by MontaListagem, so it is checked before any PDF is written.
    ASSERT_EQ(listagem.pageSetup().orientation(), report::Orientation::Portrait);
    const fs::path pdf = writeListing("retrato", 1);
    // The skip comes after writeListing, so without poppler the PDF is still written and its page
    // count checked; only the text checks are skipped.
    if (!report::havePoppler()) GTEST_SKIP() << "poppler-utils is not installed: pages unread";
    EXPECT_FALSE(report::pdfIsLandscape(pdf));
    const std::string text = report::pdfText(pdf);
    expectPageFrame(text, kNarrowColumns);
    for (int code = 1; code <= 5; ++code)
        EXPECT_TRUE(shows(text, customer(code))) << customer(code);
    EXPECT_TRUE(shows(text, "02/03/2024"));  // a date column prints its dates
    // The \b keeps "Página: 1" from matching "Página: 10"; \s+ allows however pdfText spaces the
    // label from the number.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(Página:\s+1\b)"))) << text;
}

TEST_F(ListagemPdf, AWideListingPrintsOnALandscapePage) {
    fillRows(5);
    std::vector<GridColumn> columns = kNarrowColumns;
    columns.push_back(kWideColumn);
    buildListing(columns);
    ASSERT_EQ(listagem.pageSetup().orientation(), report::Orientation::Landscape);
    const fs::path pdf = writeListing("paisagem", 1);
    if (!report::havePoppler()) GTEST_SKIP() << "poppler-utils is not installed: pages unread";
    EXPECT_TRUE(report::pdfIsLandscape(pdf));
    const std::string text = report::pdfText(pdf);
    expectPageFrame(text, columns);
    EXPECT_TRUE(shows(text, "Cadastro conferido em março"));
    EXPECT_TRUE(shows(text, customer(5)));
}

TEST_F(ListagemPdf, TwoHundredRowsTakeThePagesTheBandHeightsAllow) {
    constexpr int kRows = 200;
    fillRows(kRows);
    buildListing(kNarrowColumns);
    // Each page holds the page header and the column header at its top and the footer at its
    // bottom; the detail bands fill what is left between them.
    const int body = listagem.pageSetup().printableHeight() - listagem.QRBand2->height() -
                     listagem.ColumnHeaderBand1->height() - listagem.QRBand4->height();
    // Only whole detail bands fit: with, say, 900 pixels of body and 17-pixel detail bands, 52
    // rows fit a page, and 200 rows need (200 + 51) / 52 = 4 pages by the rounding-up division
    // below.
    const int perPage = body / listagem.DetailBand1->height();
    ASSERT_GT(perPage, 0);
    const int expectedPages = (kRows + perPage - 1) / perPage;
    // At least three pages, so the last page is never page 2 and its checks cannot be confused
    // with the first page's boundary.
    ASSERT_GT(expectedPages, 2);
    // layOut paginates without writing a file; its count must match the band arithmetic before the
    // PDF is checked.
    EXPECT_EQ(report::layOut(listagem, kPrintedAt).pageCount(), expectedPages);

    const fs::path pdf = writeListing("duzentas_linhas", expectedPages);
    if (!report::havePoppler()) GTEST_SKIP() << "poppler-utils is not installed: pages unread";
    // Only page 1's text, so rows on later pages cannot satisfy the checks.
    const std::string first = report::pdfText(pdf, 1, 1);
    expectPageFrame(first, kNarrowColumns);
    EXPECT_TRUE(shows(first, customer(1))) << first;
    // Page 1 ends exactly at row perPage: that row is on it and the next one is not.
    EXPECT_TRUE(shows(first, customer(perPage)));
    EXPECT_FALSE(shows(first, customer(perPage + 1)));
    const std::string last = report::pdfText(pdf, expectedPages, expectedPages);
    expectPageFrame(last, kNarrowColumns);
    EXPECT_TRUE(shows(last, customer(kRows)));
    // The last row of the page before the last, e.g. row 156 with 52 rows a page over 4 pages,
    // must not appear on the last page.
    EXPECT_FALSE(shows(last, customer((expectedPages - 1) * perPage)));
    EXPECT_TRUE(
        std::regex_search(last, std::regex("Página:\\s+" + std::to_string(expectedPages) + "\\b")))
        << last;
}

}  // namespace
}  // namespace virno::framework
