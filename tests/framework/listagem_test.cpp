// The listing built from a grid's columns, laid out into pages without painting: where the
// columns go, when the page turns, how the texts align, which columns print, and the logo.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/common.h"
#include "framework/C_Listagem5.h"
#include "report/paginator.h"
#include "tests/support/demo_session.h"
#include "toolkit/application.h"
#include "toolkit/cxgrid.h"
#include "toolkit/cxgridtableview.h"
#include "toolkit/dbgrid.h"
#include "toolkit/form.h"

namespace virno::framework {
namespace {

using namespace toolkit;

// What leftOf returns for a name the page does not hold; in PlacementCase it marks a grid column
// the listing leaves out.
constexpr int kNoColumn = -1;

// Each test reads one row, N 1, VALOR 2.5, TEXTO 'um', DATA 01/02/2024 and no FOTO, from a query
// opened in SetUp, so every grid built with data has fields whose kinds MontaListagem can look up.
class Listagem : public ::testing::Test {
  protected:
    void SetUp() override {
        demo.host().execute(
            "CREATE TABLE VIRNO.TESTE_LISTAGEM (N NUMBER(6), VALOR NUMBER(12,2), "
            "TEXTO VARCHAR2(40), DATA DATE, FOTO BLOB)");
        demo.host().execute(
            "INSERT INTO VIRNO.TESTE_LISTAGEM (N, VALOR, TEXTO, DATA) "
            "VALUES (1, 2.5, 'um', TO_DATE('01/02/2024', 'DD/MM/YYYY'))");
        rows.sql().add("SELECT N, VALOR, TEXTO, DATA, FOTO FROM VIRNO.TESTE_LISTAGEM ORDER BY N");
        rows.open();
        form = Create<TForm>(&Application::Instance(), "F_Listagem");
    }
    void TearDown() override { Free(form); }

    // withData false leaves the grid without a data source, for the test of a grid with no data
    // set.
    TDBGrid* classicGrid(bool withData = true) {
        auto* grid = new TDBGrid(form, form, "DBGrid1");
        if (withData) grid->SetDataSource(&source);
        return grid;
    }
    TColumn* addColumn(TDBGrid* grid, const std::string& field, int width,
                       const std::string& title = "Coluna") {
        TColumn* column = grid->Columns().Add();
        column->SetFieldName(field);
        column->SetWidth(width);
        column->Title().SetCaption(title);
        return column;
    }
    template <typename View = TcxGridDBTableView>
    View* tableView(bool withData = true) {
        auto* grid = new TcxGrid(form, form, "cxGrid1");
        auto* view = new View(form, grid, "cxGrid1DBTableView1");
        auto* level = new TcxGridLevel(form, grid, "cxGrid1Level1");
        level->SetGridView(view);
        if (withData) view->SetDataSource(&source);
        return view;
    }
    TcxGridDBColumn* addColumn(TcxGridDBTableView* view, const std::string& field, int width,
                               const std::string& caption = "Coluna") {
        // Each column gets a distinct component name from the running count, since one view may
        // hold several columns on one field: the first call on N names it "cxN1".
        auto* column = new TcxGridDBColumn(form, view, "cx" + field + std::to_string(++made));
        column->SetFieldName(field);
        column->SetWidth(width);
        column->SetCaption(caption);
        return column;
    }

    // Headings and data texts are named by the grid column's 1-based position, "QRLabelColuna2"
    // for the second, whether or not earlier columns were printed.
    static const report::PlacedItem* heading(const report::Page& page, int number) {
        return page.findItem("QRLabelColuna" + std::to_string(number));
    }
    static const report::PlacedItem* dataText(const report::Page& page, int number) {
        return page.findItem("QRDBTextColuna" + std::to_string(number));
    }
    static int leftOf(const report::Page& page, const std::string& name) {
        const report::PlacedItem* item = page.findItem(name);
        return item == nullptr ? kNoColumn : item->rect.left();
    }

    testing::DemoSession demo;
    db::Query rows{"Data_Base"};
    db::DataSource source{&rows};
    TForm* form = nullptr;
    TF_Listagem5 listagem;
    int made = 0;
};

struct PlacementCase {
    const char* name;
    std::vector<int> widths;
    report::Orientation orientation;
    std::vector<int> lefts;  // of each grid column as printed; kNoColumn for one left out
};

TEST_F(Listagem, ColumnsGoLeftToRightAndTurnThePageOnceWhenTheyOverflow) {
    // Columns start at 1 and each next one 10 pixels after the previous ends: widths 100, 200, 300
    // give 1, 1+100+10 = 111 and 111+200+10 = 321. Widths 300 and 407 end at 311+407 = 718, the
    // portrait band width, so one pixel more turns the page. A column too wide even for landscape
    // is left out and the next takes its place, as 200 at 111 after the dropped 1100; later
    // columns keep their own numbers.
    const std::vector<PlacementCase> cases = {
        {"fit", {100, 200, 300}, report::Orientation::Portrait, {1, 111, 321}},
        {"exact fit", {300, 407}, report::Orientation::Portrait, {1, 311}},
        {"one pixel over", {300, 408}, report::Orientation::Landscape, {1, 311}},
        {"third overflows",
         {300, 300, 200, 100},
         report::Orientation::Landscape,
         {1, 311, 621, 831}},
        {"too wide for landscape",
         {100, 1100, 200},
         report::Orientation::Landscape,
         {1, kNoColumn, 111}},
        {"wide then narrow",
         {300, 300, 500, 100},
         report::Orientation::Landscape,
         {1, 311, kNoColumn, 621}},
        {"two too wide",
         {100, 1100, 1200, 200},
         report::Orientation::Landscape,
         {1, kNoColumn, kNoColumn, 111}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        TF_Listagem5 report;
        TDBGrid* grid = classicGrid();
        for (int width : c.widths)
            addColumn(grid, "TEXTO", width);
        report.MontaListagem(grid);
        const report::Document document = report::layOut(report);
        // The grid is deleted before the checks, which read only the document and the report's own
        // items.
        delete grid;

        ASSERT_GE(document.pageCount(), 1);
        const report::Page& page = document.pages.front();
        // The orientation is read from the laid-out document, not from the report.
        EXPECT_EQ(document.pageSetup.orientation(), c.orientation);
        int printed = 0;
        for (size_t index = 0; index < c.lefts.size(); ++index) {
            const int number = static_cast<int>(index) + 1;
            SCOPED_TRACE(number);
            EXPECT_EQ(leftOf(page, "QRLabelColuna" + std::to_string(number)), c.lefts[index]);
            EXPECT_EQ(leftOf(page, "QRDBTextColuna" + std::to_string(number)), c.lefts[index]);
            // A left-out column has no items to measure, so only the name lookups above are
            // checked for it.
            if (c.lefts[index] == kNoColumn) continue;
            ++printed;
            EXPECT_EQ(heading(page, number)->rect.width(), c.widths[index]);
            EXPECT_EQ(dataText(page, number)->rect.width(), c.widths[index]);
        }
        // A left-out column adds neither a heading nor a data text to the bands.
        EXPECT_EQ(static_cast<int>(report.ColumnHeaderBand1->items().size()), printed);
        EXPECT_EQ(static_cast<int>(report.DetailBand1->items().size()), printed);

        // The issue and page texts move right with the page, once however many columns overflow.
        const int shift = c.orientation == report::Orientation::Landscape ? 328 : 0;
        // The design items themselves move, not only their placed copies: both the frames and the
        // positions on the page are checked, while QRLabel4 stays at 0 either way.
        EXPECT_EQ(report.QRLabel5->frame().left, 393 + shift);
        EXPECT_EQ(report.QRSysData1->frame().left, 451 + shift);
        EXPECT_EQ(report.QRLabel6->frame().left, 624 + shift);
        EXPECT_EQ(leftOf(page, "QRLabel5"), 393 + shift);
        EXPECT_EQ(leftOf(page, "QRSysData1"), 451 + shift);
        EXPECT_EQ(leftOf(page, "QRLabel6"), 624 + shift);
        EXPECT_EQ(report.QRLabel4->frame().left, 0);
        // The page number keeps against the band's right edge.
        const report::PlacedItem* number = page.findItem("QRSysData2");
        ASSERT_NE(number, nullptr);
        // QRect::right is left + width - 1, so the +1 puts the item's edge exactly at bandWidth.
        EXPECT_EQ(number->rect.right() + 1, report.bandWidth());
    }
}

TEST_F(Listagem, HeadingsAreBoldTransparentAndCarryTheTitlesAndDataTextsTheirFields) {
    TDBGrid* grid = classicGrid();
    addColumn(grid, "N", 60, "Número");
    addColumn(grid, "TEXTO", 120, "Descrição");
    listagem.MontaListagem(grid);
    const report::Document document = report::layOut(listagem);
    const report::Page& page = document.pages.front();

    // The fixture's single row: N 1 prints as "1" and TEXTO as "um".
    const std::vector<std::pair<QString, QString>> wanted = {{"Número", "1"}, {"Descrição", "um"}};
    for (size_t index = 0; index < wanted.size(); ++index) {
        const int number = static_cast<int>(index) + 1;
        SCOPED_TRACE(number);
        const report::PlacedItem* title = heading(page, number);
        const report::PlacedItem* value = dataText(page, number);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(title->text, wanted[index].first);
        EXPECT_TRUE(title->font.bold());
        // No background means the heading is printed transparent.
        EXPECT_FALSE(title->background.has_value());
        EXPECT_EQ(value->text, wanted[index].second);
        EXPECT_FALSE(value->font.bold());
    }
    // MontaListagem takes the grid's data set as the report's own.
    EXPECT_EQ(listagem.dataSet(), &rows);
}

struct AlignmentCase {
    const char* field;
    Qt::Alignment classic;
    Qt::Alignment advanced;
};

TEST_F(Listagem, AlignmentFollowsTheFieldKindAndTheKindOfGrid) {
    // The classic grid right-aligns only the numeric fields N and VALOR; the table view
    // right-aligns every field except the blob FOTO. A heading takes the same alignment as its
    // data text.
    const std::vector<AlignmentCase> cases = {
        {"N", Qt::AlignRight, Qt::AlignRight},    {"VALOR", Qt::AlignRight, Qt::AlignRight},
        {"TEXTO", Qt::AlignLeft, Qt::AlignRight}, {"DATA", Qt::AlignLeft, Qt::AlignRight},
        {"FOTO", Qt::AlignLeft, Qt::AlignLeft},
    };
    TF_Listagem5 fromGrid;
    TDBGrid* grid = classicGrid();
    TF_Listagem5 fromView;
    TcxGridDBTableView* view = tableView();
    for (const AlignmentCase& c : cases) {
        addColumn(grid, c.field, 80);
        addColumn(view, c.field, 80);
    }
    fromGrid.MontaListagem(grid);
    fromView.MontaListagem(view);
    const report::Page gridPage = report::layOut(fromGrid).pages.front();
    const report::Page viewPage = report::layOut(fromView).pages.front();
    for (size_t index = 0; index < cases.size(); ++index) {
        const AlignmentCase& c = cases[index];
        SCOPED_TRACE(c.field);
        const int number = static_cast<int>(index) + 1;
        for (const report::PlacedItem* item :
             {heading(gridPage, number), dataText(gridPage, number)}) {
            ASSERT_NE(item, nullptr);
            // The mask drops the vertical flags, so only the horizontal choice is compared.
            EXPECT_EQ(item->alignment & Qt::AlignHorizontal_Mask, c.classic);
        }
        for (const report::PlacedItem* item :
             {heading(viewPage, number), dataText(viewPage, number)}) {
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->alignment & Qt::AlignHorizontal_Mask, c.advanced);
        }
    }
    // A column whose field cannot be found has no kind to go by.
    EXPECT_EQ(ListingAlignment(GridKind::TableView, std::nullopt), Qt::AlignLeft);
}

TEST_F(Listagem, HiddenColumnsPrintExceptInABandedView) {
    TF_Listagem5 fromGrid;
    TDBGrid* grid = classicGrid();
    addColumn(grid, "N", 50);
    addColumn(grid, "TEXTO", 80)->SetVisible(false);
    addColumn(grid, "VALOR", 50);
    fromGrid.MontaListagem(grid);

    TF_Listagem5 fromView;
    TcxGridDBTableView* view = tableView();
    addColumn(view, "N", 50);
    addColumn(view, "TEXTO", 80)->SetVisible(false);
    addColumn(view, "VALOR", 50);
    fromView.MontaListagem(view);

    TF_Listagem5 fromBanded;
    auto* banded = tableView<TcxGridDBBandedTableView>();
    addColumn(banded, "N", 50);
    addColumn(banded, "TEXTO", 80)->SetVisible(false);
    addColumn(banded, "VALOR", 50);
    fromBanded.MontaListagem(banded);

    struct Case {
        const char* name;
        // A reference, so each case reads the report it names.
        TF_Listagem5& report;
        std::vector<int> lefts;
        std::vector<std::string> fields;
    };
    const std::vector<std::string> all = {"N", "TEXTO", "VALOR"};
    // In the classic grid and the table view the hidden TEXTO column prints, so VALOR sits at
    // 61+80+10 = 151; the banded view leaves TEXTO out and VALOR moves up to 61.
    for (const Case& c : {Case{"classic grid", fromGrid, {1, 61, 151}, all},
                          Case{"table view", fromView, {1, 61, 151}, all},
                          Case{"banded view", fromBanded, {1, 61}, {"N", "VALOR"}}}) {
        SCOPED_TRACE(c.name);
        const report::Document document = report::layOut(c.report);
        const auto& texts = c.report.DetailBand1->items();
        ASSERT_EQ(texts.size(), c.fields.size());
        ASSERT_EQ(c.report.ColumnHeaderBand1->items().size(), c.lefts.size());
        for (size_t index = 0; index < c.lefts.size(); ++index) {
            // The data texts come in grid order, so each one's field shows which column it prints.
            const auto& text = static_cast<const report::DataText&>(*texts[index]);
            EXPECT_EQ(text.dataField(), c.fields[index]);
            EXPECT_EQ(leftOf(document.pages.front(), text.name()), c.lefts[index]);
        }
    }
}

// A column bound to no field of the data set (or to none at all) prints its heading over blank
// cells, left-aligned, and the columns beside it print as usual.
TEST_F(Listagem, AColumnWithoutItsFieldPrintsBlank) {
    TDBGrid* grid = classicGrid();
    addColumn(grid, "N", 50, "Número");
    addColumn(grid, "SUMIU", 60, "Sumiu");
    addColumn(grid, "", 60, "Nenhum");
    addColumn(grid, "TEXTO", 80, "Texto");
    listagem.MontaListagem(grid);
    const report::Document document = report::layOut(listagem);
    ASSERT_EQ(document.pageCount(), 1);
    const report::Page& page = document.pages.front();
    // Columns 2 and 3 are the two without a field of the data set.
    for (int number : {2, 3}) {
        SCOPED_TRACE(number);
        ASSERT_NE(dataText(page, number), nullptr);
        EXPECT_TRUE(dataText(page, number)->text.isEmpty());
        EXPECT_EQ(dataText(page, number)->alignment, Qt::AlignLeft);
    }
    EXPECT_EQ(heading(page, 2)->text, "Sumiu");
    EXPECT_EQ(dataText(page, 1)->text, "1");
    EXPECT_EQ(dataText(page, 4)->text, "um");
}

TEST_F(Listagem, AGridWithoutADataSetBuildsNoColumnsButThePageStillPrints) {
    TDBGrid* grid = classicGrid(false);
    addColumn(grid, "N", 50);
    TcxGridDBTableView* view = tableView(false);
    addColumn(view, "N", 50);

    TF_Listagem5 fromGrid;
    fromGrid.setDataSet(&rows);  // the grid's (none) replaces whatever the report had
    fromGrid.MontaListagem(grid);
    TF_Listagem5 fromView;
    fromView.MontaListagem(view);
    TF_Listagem5 fromBanded;
    // The cast picks the banded-view overload of MontaListagem for a null view.
    fromBanded.MontaListagem(static_cast<TcxGridDBBandedTableView*>(nullptr));
    // With no data set each report builds no column items, yet its one page still carries the
    // title, the company text and the page number.
    for (TF_Listagem5* report : {&fromGrid, &fromView, &fromBanded}) {
        EXPECT_EQ(report->dataSet(), nullptr);
        EXPECT_TRUE(report->ColumnHeaderBand1->items().empty());
        EXPECT_TRUE(report->DetailBand1->items().empty());
        const report::Document document = report::layOut(*report);
        ASSERT_EQ(document.pageCount(), 1);
        EXPECT_NE(document.pages.front().findItem("QRLabel1"), nullptr);
        EXPECT_NE(document.pages.front().findItem("QRLabel4"), nullptr);
        EXPECT_NE(document.pages.front().findItem("QRSysData2"), nullptr);
    }
}

TEST_F(Listagem, TheLogoIsTheCompanysOrNoneAndIsReadOncePerReport) {
    // Logos of two companies are read straight from common; they must differ so the printed image
    // shows which company's logo was used.
    const std::optional<QImage> first = common::RetornaLogotipoEmpresa();
    demo.host().setCurrentCompany(2);
    const std::optional<QImage> second = common::RetornaLogotipoEmpresa();
    ASSERT_TRUE(first && second);
    ASSERT_NE(*first, *second);

    demo.host().setCurrentCompany(1);
    TF_Listagem5 report;
    // The tag stays 0 until a layout reads the logo and is 1 afterwards, marking the logo as read
    // for this report.
    EXPECT_EQ(report.QRImage1->tag(), 0);
    const report::Document printed = report::layOut(report);
    const report::PlacedItem* logo = printed.pages.front().findItem("QRImage1");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->image, *first);
    EXPECT_EQ(logo->rect, QRect(4, 2, 145, 61));
    EXPECT_EQ(report.QRImage1->tag(), 1);

    // The same report keeps the logo it read; a new one reads the company's anew.
    demo.host().setCurrentCompany(2);
    const report::Document reprinted = report::layOut(report);
    const report::PlacedItem* again = reprinted.pages.front().findItem("QRImage1");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->image, *first);
    TF_Listagem5 next;
    const report::Document nextPrinted = report::layOut(next);
    const report::PlacedItem* other = nextPrinted.pages.front().findItem("QRImage1");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->image, *second);
}

TEST_F(Listagem, NoLogoPrintsNoPictureAndNoError) {
    struct Case {
        const char* name;
        const char* setUp;
    };
    // The second case gives company 3 a LOGOTIPO whose bytes do not read as a picture; the first
    // case runs no statement.
    for (const Case& c :
         {Case{"no logo", ""}, Case{"unreadable logo",
                                    "UPDATE VIRNO_FIS.EMPRESA SET LOGOTIPO = "
                                    "HEXTORAW('00112233') WHERE CODIGO_EMPRESA = 3"}}) {
        SCOPED_TRACE(c.name);
        demo.host().setCurrentCompany(3);
        if (*c.setUp != '\0') demo.host().execute(c.setUp);
        TF_Listagem5 report;
        // The design-time picture is there before layout and cleared by it, so nothing prints in
        // its place.
        ASSERT_FALSE(report.QRImage1->picture().isNull());  // the picture as designed
        const report::Document document = report::layOut(report);
        EXPECT_EQ(document.pages.front().findItem("QRImage1"), nullptr);
        EXPECT_NE(document.pages.front().findItem("QRLabel1"), nullptr);
        EXPECT_TRUE(report.QRImage1->picture().isNull());
    }
}

TEST_F(Listagem, TheListingLayoutOverridesTheCommonOne) {
    TF_Relatorio_Default5 base;
    // The common report's values, against which the listing's differ below: a taller header band
    // (66 against 56), a lower title (40 against 26), two shapes disabled and a detail band of its
    // own.
    EXPECT_EQ(base.QRBand2->height(), 56);
    EXPECT_EQ(base.QRLabel1->frame().top, 26);
    EXPECT_TRUE(base.QRShape2->enabled());
    EXPECT_TRUE(base.ShapeRodape->enabled());
    EXPECT_FALSE(base.QRBand4->frame().top);
    EXPECT_EQ(base.QRLabel5->frame().left, 388);
    EXPECT_EQ(base.findBand("DetailBand1"), nullptr);

    EXPECT_EQ(listagem.QRBand2->height(), 66);
    EXPECT_EQ(listagem.QRLabel1->frame().top, 40);
    EXPECT_FALSE(listagem.QRShape2->enabled());
    EXPECT_FALSE(listagem.ShapeRodape->enabled());
    EXPECT_TRUE(listagem.QRBand4->frame().top);
    EXPECT_EQ(listagem.title(), QStringLiteral("Visualização"));
    EXPECT_EQ(listagem.bandWidth(), 718);
    const report::Page page = report::layOut(listagem).pages.front();
    // The company text prints with a leading blank.
    EXPECT_EQ(page.findItem("QRLabel4")->text, QStringLiteral(" VIRNO - Sistemas Corporativos"));
    EXPECT_EQ(page.findItem("QRLabel1")->text, QStringLiteral("Título do Relatório"));
    EXPECT_EQ(page.findItem("QRLabel1")->font.pointSize(), 14);
    EXPECT_EQ(page.findItem("QRShape2"), nullptr);
}

}  // namespace
}  // namespace virno::framework
