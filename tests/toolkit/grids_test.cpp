// The data grids on real Qt views (offscreen in CTest), over queries of a demo database that has
// one table of many rows.
#include <gtest/gtest.h>

#include "tests/support/demo_session.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <filesystem>

#include "db/query.h"
#include "suitedb/suitedb.h"
#include "tests/support/scripted_user.h"
#include "toolkit/application.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/grids.h"
#include "toolkit/grids_p.h"

namespace virno::toolkit {
namespace {

using testing::PressKey;
using testing::TypeText;

// Far more rows than any view here shows, so reading them all on open would show in
// fetchedRowCount; the last row has N 5000 and TEXTO "linha 5000".
constexpr int kManyRows = 5000;

// Lets the grids do what they left for the event loop (reading rows, following changes).
void settle() {
    // Several passes, so that events posted while earlier ones are handled also run before the
    // test checks anything.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The texts of a view's column, row by row.
std::vector<std::string> columnTexts(const QTableView* view, int column) {
    // Reads through the view's model, so it gives only the rows the grid holds so far, not all
    // rows of the query.
    std::vector<std::string> texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts.push_back(ss(view->model()->index(row, column).data().toString()));
    return texts;
}

// The horizontal header texts, which are the column captions the grid shows.
std::vector<std::string> titles(const QTableView* view) {
    std::vector<std::string> texts;
    for (int column = 0; column < view->model()->columnCount(); ++column)
        texts.push_back(ss(view->model()->headerData(column, Qt::Horizontal).toString()));
    return texts;
}

void clickCell(QTableView* view, int row, int column) {
    // Clicks the centre of the cell's visual rect, so the cell must be laid out in the viewport
    // for the click to land on it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(row, column)).center());
}

// A window with the Enter rule of the windows that preview keys: in a classic grid Enter selects
// the next visible column, or the first one after the last.
class TGridForm : public TForm {
  public:
    // Key preview lets FormKeyPress see each key before the focused grid does.
    explicit TGridForm(TComponent* owner) : TForm(owner, "F_Grade") {
        SetClientSize(420, 300);
        SetKeyPreview(true);
    }

  protected:
    // Only Enter is handled, and only when the active control is a TDBGrid; any other key or
    // control leaves key as it was. With 3 visible columns and index 2 selected, next is 3, which
    // is not below 3, so selection wraps to 0.
    void FormKeyPress(TComponent*, char& key) override {
        auto* grid = dynamic_cast<TDBGrid*>(ActiveControl());
        if (key != '\r' || !grid) return;
        const int next = grid->SelectedIndex() + 1;
        grid->SetSelectedIndex(next < grid->VisibleColumnCount() ? next : 0);
    }
};

// One demo database for the suite (the grids change no rows in it), a connection "Data_Base" of
// the test's own session, a query with its data source, and a window for the grids.
class GridData : public ::testing::Test {
  protected:
    // Builds the database once for all tests of the suite; each test opens only SELECTs over it,
    // so rows stay as built.
    static void SetUpTestSuite() {
        // path() is a function-local static, so the static suite hooks and the per-test SetUp
        // share one file name.
        path() = virno::testing::processTempFile("grids.db");
        // Removes files left by an earlier run before the demo database is created.
        virno::testing::removeDatabaseFiles(path());
        auto connection = suitedb::open(path(), suitedb::OpenMode::CreateDemo);
        connection->execute("CREATE TABLE VIRNO.MUITAS (N NUMBER(6) NOT NULL, TEXTO VARCHAR2(20))");
        // One transaction around the 5000 inserts, committed once at the end.
        connection->begin();
        for (int n = 1; n <= kManyRows; ++n) {
            connection->execute("INSERT INTO VIRNO.MUITAS (N, TEXTO) VALUES (:N, :TEXTO)",
                                {{"N", n}, {"TEXTO", "linha " + std::to_string(n)}});
        }
        connection->commit();
    }
    // The files go only after every test of the suite has run.
    static void TearDownTestSuite() { virno::testing::removeDatabaseFiles(path()); }
    static std::string& path() {
        static std::string file;
        return file;
    }

    // Each test gets its own session, connection, query and window; only the database file is
    // shared.
    void SetUp() override {
        database.adoptHandle(session.connect(path(), "VIRNO", 1));
        // An exception reaching the application's handler during a test is reported as a failure
        // with its message.
        Application::Instance().SetOnException(
            [](TComponent*, const std::exception& error) { ADD_FAILURE() << error.what(); });
        form = Create<TGridForm>(&Application::Instance());
    }
    void TearDown() override {
        Free(form);
        // Cleared so no later code reports through a handler installed by this fixture.
        Application::Instance().SetOnException(nullptr);
    }

    // Replaces the whole SQL text with the one statement, then opens; grids bound to source follow
    // the new fields.
    void Open(const std::string& sql) {
        query.sql().assign({sql});
        query.open();
    }

    // Client alignment makes the grid fill the window; several grids can share the one data
    // source.
    TDBGrid* NewGrid(const std::string& name = "DBGrid1") {
        auto* grid = new TDBGrid(form, form, name);
        grid->SetAlign(TAlign::Client);
        grid->SetDataSource(&source);
        return grid;
    }

    void Show() {
        form->Show();
        // A fatal failure here returns only from Show, not from the calling test, which goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
        settle();
    }

    // Declaration order matters: database and query refer to session, and source to query, so
    // members are destroyed source first and session last.
    db::Session session;
    db::Database database{"Data_Base", session};
    db::Query query{"Data_Base", session};
    db::DataSource source{&query};
    // Created in SetUp with the application as owner and freed in TearDown.
    TForm* form = nullptr;
};

TEST_F(GridData, ReadsOnlyTheRowsTheViewShows) {
    TDBGrid* grid = NewGrid();
    Open("SELECT N, TEXTO FROM VIRNO.MUITAS ORDER BY N");
    Show();
    QTableView* view = grid->TableView();
    const int held = view->model()->rowCount();
    // The model holds at least enough rows to fill the viewport, yet far fewer than the 5000 of
    // the query.
    EXPECT_GE(held * view->verticalHeader()->defaultSectionSize(), view->viewport()->height());
    EXPECT_LT(query.fetchedRowCount(), 200);

    // Dragging the scroll bar to its end reads more; the data set stays where it was.
    view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    settle();
    // Scrolling to the end makes the grid read more rows, though still not all of them.
    EXPECT_GT(view->model()->rowCount(), held);
    EXPECT_GT(query.fetchedRowCount(), held);
    EXPECT_LT(query.fetchedRowCount(), kManyRows);
    // Scrolling only moves the view: the current record stays on the first row.
    EXPECT_EQ(query.recNo(), 1);
    EXPECT_TRUE(query.bof());
    EXPECT_FALSE(query.eof());
    EXPECT_EQ(view->currentIndex().row(), 0);

    // Ctrl+End goes to the data set's last row, and the grid with it.
    grid->SetFocus();
    // Ctrl+End moves the data set itself, which reads every row; the grid then holds all 5000 and
    // its current row is index 4999.
    PressKey(Qt::Key_End, Qt::ControlModifier);
    settle();
    EXPECT_EQ(query.recNo(), kManyRows);
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(view->model()->rowCount(), kManyRows);
    EXPECT_EQ(view->currentIndex().row(), kManyRows - 1);
    EXPECT_EQ(view->currentIndex().siblingAtColumn(0).data().toString(), "5000");
}

TEST_F(GridData, ColumnsAreMadeFromTheFieldsUntilColumnsAreDefined) {
    TDBGrid* grid = NewGrid();
    QTableView* view = grid->TableView();
    Open("SELECT CODIGO_FORMA_PAGAMENTO, DESCRICAO FROM VIRNO_PDV.FORMA_PAGAMENTO");
    // With no columns defined, the grid makes one per field, titled by the field name.
    EXPECT_EQ(titles(view), (std::vector<std::string>{"CODIGO_FORMA_PAGAMENTO", "DESCRICAO"}));

    Open("SELECT N, TEXTO, N * 2 DOBRO FROM VIRNO.MUITAS ORDER BY N");
    EXPECT_EQ(titles(view), (std::vector<std::string>{"N", "TEXTO", "DOBRO"}));
    // A made column is bound to the query's own field object.
    EXPECT_EQ(grid->Columns()[2]->Field(), query.findField("DOBRO"));
    query.close();
    // Made columns go when the query closes.
    EXPECT_EQ(grid->Columns().Count(), 0);

    // A defined column outlives closing and reopening, and is then the only one shown, with its
    // own caption.
    TColumn* texto = grid->Columns().Add();
    texto->SetFieldName("TEXTO");
    texto->Title().SetCaption("Texto");
    query.open();
    EXPECT_EQ(titles(view), (std::vector<std::string>{"Texto"}));
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), "linha 1");

    // Clearing the defined columns makes the grid fall back to the fields of the open query.
    grid->Columns().Clear();
    EXPECT_EQ(titles(view), (std::vector<std::string>{"N", "TEXTO", "DOBRO"}));
}

TEST_F(GridData, ATitleClickReportsItsColumnAndMayReopenTheList) {
    TDBGrid* grid = NewGrid();
    Open("SELECT N, TEXTO, N * 2 DOBRO FROM VIRNO.MUITAS ORDER BY N");
    // Column 0 (N) is hidden but keeps its place in the model, so sections 1 and 2 are TEXTO and
    // DOBRO.
    grid->Columns()[0]->SetVisible(false);
    std::vector<std::string> clicked;
    // The handler reopens the query sorted by the clicked column, descending, from inside the
    // click.
    grid->OnTitleClick = [&](TColumn* column) {
        clicked.push_back(column->FieldName());
        Open("SELECT N, TEXTO, N * 2 DOBRO FROM VIRNO.MUITAS ORDER BY \"" + column->FieldName() +
             "\" DESC");
    };
    Show();
    QHeaderView* header = grid->TableView()->horizontalHeader();
    auto clickTitle = [&](int section) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
        settle();
    };
    clickTitle(2);
    // After DOBRO descending, the first row has N 5000.
    EXPECT_EQ(grid->TableView()->model()->index(0, 0).data().toString(), "5000");
    clickTitle(1);
    EXPECT_EQ(clicked, (std::vector<std::string>{"DOBRO", "TEXTO"}));
    // Sorted as text, descending, "linha 999" comes before "linha 5000", so it is the first row.
    EXPECT_EQ(grid->TableView()->model()->index(0, 1).data().toString(), "linha 999");
}

TEST_F(GridData, EnterSelectsTheNextVisibleColumnAndKeepsTheRow) {
    TDBGrid* grid = NewGrid();
    Open("SELECT N, TEXTO, N * 2 DOBRO, N * 3 TRIPLO FROM VIRNO.MUITAS ORDER BY N");
    // Hiding TEXTO leaves N, DOBRO and TRIPLO visible, at indexes 0, 1 and 2.
    grid->Columns()[1]->SetVisible(false);
    // Two steps put the data set on record 3, which is grid row 2.
    query.next();
    query.next();
    Show();
    grid->SetFocus();
    EXPECT_EQ(grid->VisibleColumnCount(), 3);
    std::vector<std::string> selected;
    for (int i = 0; i < 3; ++i) {
        PressKey(Qt::Key_Return);
        selected.push_back(grid->SelectedColumn()->FieldName());
        EXPECT_EQ(query.recNo(), 3);
        EXPECT_EQ(grid->TableView()->currentIndex().row(), 2);
    }
    // Trace of TGridForm's rule: 0 to 1 (DOBRO), 1 to 2 (TRIPLO), then 3 is not below 3, so back
    // to 0 (N).
    EXPECT_EQ(selected, (std::vector<std::string>{"DOBRO", "TRIPLO", "N"}));
}

TEST_F(GridData, TheGridsRowIsTheDataSetsRow) {
    TDBGrid* grid = NewGrid();
    TDBGrid* other = NewGrid("DBGrid2");
    // The first grid is given the top 150 pixels, so the second, still client-aligned, takes the
    // rest and both can be clicked.
    grid->SetAlign(TAlign::Top);
    grid->SetHeight(150);
    Open("SELECT N, TEXTO FROM VIRNO.MUITAS WHERE N <= 20 ORDER BY N");
    Show();
    QTableView* view = grid->TableView();
    query.next();
    query.next();
    // Moving the data set moves the grid's current row with it.
    EXPECT_EQ(view->currentIndex().row(), 2);

    clickCell(view, 5, 1);
    // A click on view row 5 makes record 6 current, with N 6.
    EXPECT_EQ(query.recNo(), 6);
    EXPECT_EQ(query.fieldByName("N").asInteger(), 6);
    PressKey(Qt::Key_Down);
    EXPECT_EQ(query.fieldByName("N").asInteger(), 7);
    // The second grid on the same source follows at once, before any event processing.
    EXPECT_EQ(other->TableView()->currentIndex().row(), 6);
    settle();
    EXPECT_EQ(query.recNo(), 7);
    // Once events run, the second grid holds all 20 rows of this query.
    EXPECT_EQ(columnTexts(other->TableView(), 0).size(), 20u);
}

TEST_F(GridData, ChangesOfTheDataSetShowInTheGrid) {
    struct Change {
        const char* name;
        std::function<void(db::Query&)> act;
        std::vector<std::string> rows;
        int current;
    };
    // Each case starts with five rows, current on the second (index 1); current is the grid row
    // expected afterwards, -1 when there is no current index.
    const std::vector<Change> changes = {
        {"delete", [](db::Query& q) { q.deleteRecord(); }, {"1", "3", "4", "5"}, 1},
        {"delete the last row",
         [](db::Query& q) {
             // last puts the data set on index 4; after the delete the current row is index 3, the
             // new last.
             q.last();
             q.deleteRecord();
         },
         {"1", "2", "3", "4"},
         3},
        {"insert and post",
         [](db::Query& q) {
             // The new row appears before the current one, at index 1, and stays current.
             q.insert();
             q.fieldByName("N").setAsInteger(99);
             q.post();
         },
         {"1", "99", "2", "3", "4", "5"},
         1},
        {"insert and cancel",
         [](db::Query& q) {
             // A cancelled insert leaves the rows and the current index as they were.
             q.insert();
             q.cancel();
         },
         {"1", "2", "3", "4", "5"},
         1},
        {"edit and post",
         [](db::Query& q) {
             q.edit();
             q.fieldByName("N").setAsInteger(42);
             q.post();
         },
         {"1", "42", "3", "4", "5"},
         1},
        {"close", [](db::Query& q) { q.close(); }, {}, -1},
    };
    QTableView* view = NewGrid()->TableView();
    query.setCachedUpdates(true);
    Show();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Reopening before each case gives every case the same rows and position.
        Open("SELECT N FROM VIRNO.MUITAS WHERE N <= 5 ORDER BY N");
        query.next();
        settle();
        change.act(query);
        settle();
        EXPECT_EQ(columnTexts(view, 0), change.rows);
        EXPECT_EQ(view->currentIndex().row(), change.current);
    }
}

TEST_F(GridData, OnlyAnEditableGridEdits) {
    TDBGrid* grid = NewGrid();
    Open("SELECT N, TEXTO FROM VIRNO.MUITAS WHERE N <= 5 ORDER BY N");
    Show();
    // The same keys are sent to both grids; query.cancel() at the end of each pass returns the
    // query to browsing for the next one.
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editable");
        grid->SetReadOnly(readOnly);
        clickCell(grid->TableView(), 0, 1);
        PressKey(Qt::Key_F2);
        TypeText("novo");
        PressKey(Qt::Key_Return);
        settle();
        // The read-only grid never takes the query into Edit; the editable one stays in Edit after
        // Enter, so the value shows but is not posted.
        EXPECT_EQ(query.state(), readOnly ? db::DataSetState::Browse : db::DataSetState::Edit);
        EXPECT_EQ(query.fieldByName("TEXTO").asString(), readOnly ? "linha 1" : "novo");
        query.cancel();
    }
}

TEST_F(GridData, TheTableViewShowsItsColumnsCountsItsRowsAndHearsDoubleClicks) {
    auto* grid = new TcxGrid(form, form, "cxGrdFormaPgto");
    grid->SetAlign(TAlign::Client);
    // The level is what ties the view to the grid, so the grid reports it as its active view.
    auto* view = new TcxGridDBTableView(form, grid, "cxGrdFormaPgtoDBTV1");
    auto* level = new TcxGridLevel(form, grid, "cxGrdFormaPgtoLevel1");
    level->SetGridView(view);
    struct Wanted {
        const char* name;
        const char* caption;
        const char* field;
        int width;
    };
    for (const Wanted& wanted :
         {Wanted{"cxN", "Número", "N", 90}, Wanted{"cxTexto", "Texto", "TEXTO", 200}}) {
        auto* column = new TcxGridDBColumn(form, view, wanted.name);
        column->SetCaption(wanted.caption);
        column->SetFieldName(wanted.field);
        column->SetWidth(wanted.width);
        column->SetHeaderAlignmentHorz(Qt::AlignHCenter);
    }
    view->SetOptionsData({false, false, false, false});
    view->SetOptionsView({false, true});
    // A count over column 0 with format ",0"; for 5000 rows this gives "Total:5.000", with a dot
    // between thousands.
    view->AddFooterSummary(view->Column(0), TcxSummaryKind::Count, "Total:,0");
    auto* sheet = new TcxGridTableViewStyleSheet(form, "Default");
    sheet->Styles().contentOdd.color = colors::kWhite;
    // The test expects this value read with its low byte as red, so it shows as QColor(0xF1, 0xF0,
    // 0xED) on odd model rows such as index 1.
    sheet->Styles().contentEven.color = 0xEDF0F1;
    view->SetStyleSheet(sheet);
    int doubleClicks = 0;
    view->OnDblClick = [&](TComponent* sender) {
        EXPECT_EQ(sender, view);
        ++doubleClicks;
    };
    view->SetDataSource(&source);
    Open("SELECT N, TEXTO FROM VIRNO.MUITAS ORDER BY N");
    Show();

    QTableView* table = view->TableView();
    EXPECT_EQ(grid->ActiveView(), view);
    EXPECT_EQ(titles(table), (std::vector<std::string>{"Número", "Texto"}));
    EXPECT_EQ(table->horizontalHeader()->sectionSize(0), 90);
    EXPECT_EQ(table->horizontalHeader()->sectionSize(1), 200);
    EXPECT_EQ(table->model()
                      ->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole)
                      .value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(view->FooterText(view->Column(0)), "Total:5.000");
    // A column with no summary has an empty footer.
    EXPECT_EQ(view->FooterText(view->Column(1)), "");
    EXPECT_EQ(table->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
              QColor(Qt::white));
    EXPECT_EQ(table->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(),
              QColor(0xF1, 0xF0, 0xED));

    // A double click on row 3 counts once, moves to record 4 and leaves the query browsing.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                       table->visualRect(table->model()->index(3, 1)).center());
    settle();
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(query.recNo(), 4);
    EXPECT_EQ(query.state(), db::DataSetState::Browse);
}

// A grid's link to its data source goes with the last of the two, whichever goes first: a
// window's data sources (its members) go before its controls, and a link kept for a source that
// is gone would stay for the life of the program, one more each time such a window closes.
TEST_F(GridData, AGridsLinkGoesWithTheLastOfTheGridAndItsSource) {
    // The count may already be non-zero from earlier tests, so only changes from it are checked.
    const size_t waiting = griddetail::GridLink::OrphanCount();
    for (const bool sourceFirst : {true, false}) {
        SCOPED_TRACE(sourceFirst ? "the source first" : "the grid first");
        auto own = std::make_unique<db::DataSource>(&query);
        auto* grid = new TDBGrid(form, form, "DBGridProprio");
        grid->SetDataSource(own.get());
        // In one pass the source goes before the grid, in the other after it.
        if (sourceFirst) own.reset();
        delete grid;
        // When the grid is deleted while its source lives, its link waits as an orphan until the
        // source goes.
        EXPECT_EQ(griddetail::GridLink::OrphanCount(), waiting + (sourceFirst ? 0 : 1));
        // In the source-first pass own is already empty here and this reset does nothing.
        own.reset();
        EXPECT_EQ(griddetail::GridLink::OrphanCount(), waiting);
    }
}

TEST_F(GridData, TheControlGridHasAPanelPerRowWithItsControlsInTheCurrentOne) {
    auto* grid = new TDBCtrlGrid(form, form, "DBCtrlGrid1");
    // 4 panels of 29 pixels are shown at a time, so the panel tops are 0, 29, 58 and 87.
    grid->SetPanelHeight(29);
    grid->SetRowCount(4);
    grid->SetPanelWidth(300);
    // The edit is a child of the grid and is drawn in the current row's panel, 4 pixels below its
    // top.
    auto* edit = new TEdit(form, grid, "Edit1");
    edit->SetBounds(10, 4, 100, 21);
    grid->SetDataSource(&source);
    Open("SELECT N, TEXTO FROM VIRNO.MUITAS WHERE N <= 6 ORDER BY N");
    Show();
    auto editTop = [&] { return edit->Widget()->mapTo(grid->Widget(), QPoint(0, 0)).y(); };
    auto tops = [&] {
        std::vector<int> shown;
        for (int row = 0; row < 6; ++row)
            shown.push_back(grid->PanelRect(row).isEmpty() ? -1 : grid->PanelRect(row).top());
        return shown;
    };
    EXPECT_EQ(grid->PanelWidth(), 300);
    // Rows 5 and 6 lie beyond the 4 panels shown and have empty rects.
    EXPECT_EQ(tops(), (std::vector<int>{0, 29, 58, 87, -1, -1}));
    EXPECT_EQ(editTop(), 4);
    // The scroll bar's thumb follows the current row: one row's share of the track, at the top
    // on the first row, at the bottom on the last.
    auto* bar = grid->Widget()->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    // The option is filled by hand from the bar's state because QScrollBar::initStyleOption is
    // protected; the style then gives the thumb's rect.
    const auto thumb = [bar] {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                            QStyle::SC_ScrollBarSlider, bar);
    };
    const QRect firstRowThumb = thumb();
    // With 6 rows the thumb is one row's share of the track, well under a third of its height.
    EXPECT_LT(firstRowThumb.height(), bar->height() / 3);

    const QPoint third = grid->PanelRect(2).center();
    // The click goes to the inner child widget at that point, in that widget's own coordinates.
    QWidget* panels = grid->Widget()->childAt(third);
    ASSERT_NE(panels, nullptr);
    QTest::mouseClick(panels, Qt::LeftButton, {}, panels->mapFrom(grid->Widget(), third));
    EXPECT_EQ(query.recNo(), 3);
    // The edit moves to the third panel, 58 + 4.
    EXPECT_EQ(editTop(), 58 + 4);

    query.last();
    settle();
    // On the last row the panels show rows 3 to 6, and the edit sits in the fourth panel.
    EXPECT_EQ(tops(), (std::vector<int>{-1, -1, 0, 29, 58, 87}));
    EXPECT_EQ(editTop(), 87 + 4);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(thumb().top(), bar->height() / 2);
    query.first();
    settle();
    EXPECT_EQ(bar->value(), bar->minimum());
    // Back on the first row the thumb returns to exactly its first place and size.
    EXPECT_EQ(thumb(), firstRowThumb);
}

TEST(GridFormat, NumbersAreWrittenByTheirDisplayFormat) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // The expected texts use a dot between thousands and a comma before decimals; "#" writes
    // nothing for 0, and quoted text is written as it stands beside zero-padded digits.
    for (const Case& c : {Case{"Total:,0", 1234, "Total:1.234"}, Case{"Total:,0", 5, "Total:5"},
                          Case{"Total:,0", 0, "Total:0"}, Case{",0", 1234567, "1.234.567"},
                          Case{"#,##0.00", 1234.5, "1.234,50"}, Case{"0.##", 2.5, "2,5"},
                          Case{"#", 0, ""}, Case{"'N.' 000", 7, "N. 007"}}) {
        EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << c.format << " " << c.value;
    }
}

}  // namespace
}  // namespace virno::toolkit
