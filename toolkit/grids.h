#pragma once

#include <QPointer>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/query.h"
#include "toolkit/component.h"

namespace virno::toolkit {

namespace griddetail {
class DataGridCore;
class DataSetModel;
class GridLink;
class CtrlGridArea;
}  // namespace griddetail

// A number written by a display format of the toolkit, such as "Total:,0" or "#,##0.00": "0" is
// a digit always written, "#" a digit written only when it counts, "." the decimal point, and a
// "," anywhere among the digits groups the thousands; text in quotes and every other character is
// written as it stands, before or after the number. The library writes numbers the Brazilian way:
// "." between thousands and "," before the decimals ("Total:,0" gives "Total:1.234").
std::string FormatFloat(const std::string& format, double value);

// =============================================================================================
// The classic data grid

class TDBGrid;
class TColumn;

// The title of a classic grid's column: its caption (the field name until one is set), its
// alignment and whether it is bold (the grid's title font until set).
class TColumnTitle {
  public:
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment);
    bool Bold() const;
    void SetBold(bool bold);

  private:
    friend class TColumn;
    explicit TColumnTitle(TColumn& column) : column_(column) {}
    TColumn& column_;
    std::optional<std::string> caption_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    std::optional<bool> bold_;
};

// A column of a classic grid: the field it shows, its title, width and visibility.
class TColumn {
  public:
    TColumn(const TColumn&) = delete;
    TColumn& operator=(const TColumn&) = delete;

    TDBGrid* Grid() const { return &grid_; }
    int Index() const;
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name);
    // The data set's field of that name while it is open; null otherwise.
    db::Field* Field() const;
    TColumnTitle& Title() { return title_; }
    const TColumnTitle& Title() const { return title_; }
    int Width() const { return width_; }
    void SetWidth(int width);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

  private:
    friend class TDBGrid;
    friend class TColumnTitle;
    friend class TDBGridColumns;
    explicit TColumn(TDBGrid& grid) : grid_(grid), title_(*this) {}
    void Changed();

    TDBGrid& grid_;
    std::string fieldName_;
    TColumnTitle title_;
    int width_ = 64;
    bool visible_ = true;
};

// The columns of a classic grid. Until a column is added they are made from the data set's
// fields, anew each time it opens; added columns stay as defined.
class TDBGridColumns {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    TColumn* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    TColumn* operator[](int index) const { return Items(index); }
    // A defined column at the end; the columns made from fields go first.
    TColumn* Add();
    // Back to columns made from the fields.
    void Clear();
    bool Defined() const { return defined_; }

  private:
    friend class TDBGrid;
    friend class TColumn;
    explicit TDBGridColumns(TDBGrid& grid) : grid_(grid) {}
    TDBGrid& grid_;
    std::vector<std::unique_ptr<TColumn>> items_;
    bool defined_ = false;
};

// What a classic grid shows and allows. Qt draws the lines between rows and between columns
// together: either kind of line turns them on.
struct TDBGridOptions {
    bool editing = true;       // cells can be edited (unless the grid is read-only)
    bool titles = true;        // the row of column titles
    bool indicator = true;     // the narrow column that marks the current row
    bool columnResize = true;  // the user may resize columns
    bool colLines = true;
    bool rowLines = true;
    bool tabs = true;        // Tab moves between cells rather than to the next control
    bool rowSelect = false;  // the whole current row is highlighted
};

// The classic data grid: the rows of the data source's data set, read as the view needs them.
// Its current row is the data set's current row: moving in the grid moves the data set, and the
// grid follows every move and change of the data set. Ctrl+Home and Ctrl+End go to the data set's
// first and last rows; Esc cancels an edit made in the grid; Enter is left to the window.
class TDBGrid : public TControl, public db::DataLink {
  public:
    TDBGrid(TComponent* owner, TControl* parent, std::string name);
    ~TDBGrid() override;
    std::string ClassName() const override { return "TDBGrid"; }

    db::DataSource* DataSource() const;
    void SetDataSource(db::DataSource* source);
    db::Query* DataSet() const;

    TDBGridColumns& Columns() { return columns_; }
    const TDBGridColumns& Columns() const { return columns_; }
    int VisibleColumnCount() const;
    // The selected column counted among the visible ones (-1 when none is visible); selecting
    // another column keeps the row.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    TColumn* SelectedColumn() const;

    const TDBGridOptions& Options() const { return options_; }
    void SetOptions(const TDBGridOptions& options);
    bool ReadOnly() const override { return readOnly_; }
    void SetReadOnly(bool readOnly) override;
    // The font of titles without a font of their own: bold or not.
    bool TitleBold() const { return titleBold_; }
    void SetTitleBold(bool bold);

    std::function<void(TColumn* column)> OnTitleClick;
    std::function<void(TComponent* sender)> OnDblClick;
    // Runs before the grid acts on a key; a handler that sets the key to 0 keeps it from the grid.
    std::function<void(TComponent* sender, int& key, ShiftState shift)> OnKeyDown;

    QTableView* TableView() const;

    // db::DataLink: the grid follows its data source.
    void activeChanged() override;
    void dataSetChanged() override;
    void recordChanged(db::Field* field) override;
    void stateChanged() override;

  private:
    friend class TColumn;
    friend class TColumnTitle;
    friend class TDBGridColumns;
    void MakeColumnsFromFields();
    void ApplyColumns();
    void ApplyColumn(const TColumn& column);
    void ApplyOptions();

    std::unique_ptr<griddetail::DataGridCore> core_;
    TDBGridColumns columns_;
    TDBGridOptions options_;
    bool readOnly_ = false;
    bool titleBold_ = false;
    bool applying_ = false;
};

// =============================================================================================
// The advanced grid: a grid control whose level shows a table view bound to a data source.

class TcxGrid;
class TcxGridLevel;
class TcxGridDBTableView;

// One look: background and text colours (toolkit numbers) and a font, each only when given.
struct TcxStyle {
    std::optional<unsigned> color;
    std::optional<unsigned> textColor;
    std::string fontName;  // empty: the view's font
    int fontSize = 0;      // points; 0: the view's size
    bool bold = false;
};

// The looks of a table view's parts. Rows count from 1: the first row is odd.
struct TcxGridTableViewStyles {
    TcxStyle content, contentOdd, contentEven, selection, inactive, header, footer, indicator,
        group, groupByBox, preview;
};

// A component that holds style sheets.
class TcxStyleRepository : public TComponent {
  public:
    TcxStyleRepository(TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {}
    std::string ClassName() const override { return "TcxStyleRepository"; }
};

// A named set of looks for table views; a view takes the looks when the sheet is applied to it.
class TcxGridTableViewStyleSheet : public TComponent, public Captioned {
  public:
    TcxGridTableViewStyleSheet(TComponent* owner, std::string name)
        : TComponent(owner, std::move(name)) {}
    std::string ClassName() const override { return "TcxGridTableViewStyleSheet"; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    void SetHint(const std::string&) override {}
    TcxGridTableViewStyles& Styles() { return styles_; }
    const TcxGridTableViewStyles& Styles() const { return styles_; }

  private:
    std::string caption_;
    TcxGridTableViewStyles styles_;
};

// The grid control: it shows the view of its first level, filling it.
class TcxGrid : public TControl {
  public:
    TcxGrid(TComponent* owner, TControl* parent, std::string name);
    ~TcxGrid() override;
    std::string ClassName() const override { return "TcxGrid"; }

    const std::vector<TcxGridLevel*>& Levels() const { return levels_; }
    TcxGridDBTableView* ActiveView() const;

  private:
    friend class TcxGridLevel;
    friend class TcxGridDBTableView;
    void ShowActiveView();
    std::vector<TcxGridLevel*> levels_;
    std::vector<TcxGridDBTableView*> views_;
};

// A level of a grid: the view it shows.
class TcxGridLevel : public TComponent {
  public:
    TcxGridLevel(TComponent* owner, TcxGrid* grid, std::string name);
    ~TcxGridLevel() override;
    std::string ClassName() const override { return "TcxGridLevel"; }
    TcxGrid* Grid() const { return grid_; }
    TcxGridDBTableView* GridView() const { return view_; }
    void SetGridView(TcxGridDBTableView* view);

  private:
    friend class TcxGrid;
    friend class TcxGridDBTableView;
    TcxGrid* grid_;
    TcxGridDBTableView* view_ = nullptr;
};

// A column of a table view: caption, the field it shows, width, header alignment, visibility.
class TcxGridDBColumn : public TComponent, public Captioned {
  public:
    TcxGridDBColumn(TComponent* owner, TcxGridDBTableView* view, std::string name);
    ~TcxGridDBColumn() override;
    std::string ClassName() const override { return "TcxGridDBColumn"; }

    TcxGridDBTableView* View() const { return view_; }
    int Index() const;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption) override;
    void SetHint(const std::string&) override {}
    // The data binding's field name.
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name);
    db::Field* Field() const;
    int Width() const { return width_; }
    void SetWidth(int width);
    Qt::Alignment HeaderAlignmentHorz() const { return headerAlignment_; }
    void SetHeaderAlignmentHorz(Qt::Alignment alignment);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

  private:
    friend class TcxGridDBTableView;
    void Changed();
    TcxGridDBTableView* view_;
    std::string caption_;
    std::string fieldName_;
    int width_ = 64;
    Qt::Alignment headerAlignment_ = Qt::AlignLeft;
    bool visible_ = true;
};

// What the user may do to the rows through the view: edit cells when editing is on. The view
// itself inserts and deletes no rows; those settings are kept for the windows that set them.
struct TcxGridOptionsData {
    bool editing = true;
    bool inserting = true;
    bool deleting = true;
    bool deletingConfirmation = true;
};

// What the view shows. This toolkit's views do not group rows: the group-by panel setting is
// kept for the windows that set it and shows nothing.
struct TcxGridOptionsView {
    bool groupByBox = true;
    bool footer = false;  // the row of summaries under the columns
};

enum class TcxSummaryKind { Count };

// A summary in the footer under a column, written by a display format (see FormatFloat).
struct TcxGridFooterSummaryItem {
    TcxGridDBColumn* column = nullptr;
    TcxSummaryKind kind = TcxSummaryKind::Count;
    std::string format;
};

// The table view of the advanced grid, bound to a data source: rows with their columns, the
// current row shared with the data set as in the classic grid, an optional footer of summaries,
// and the looks of a style sheet.
class TcxGridDBTableView : public TControl, public db::DataLink {
  public:
    TcxGridDBTableView(TComponent* owner, TcxGrid* grid, std::string name);
    ~TcxGridDBTableView() override;
    std::string ClassName() const override { return "TcxGridDBTableView"; }

    TcxGrid* Grid() const { return grid_; }
    // The data controller's data source.
    db::DataSource* DataSource() const;
    void SetDataSource(db::DataSource* source);
    db::Query* DataSet() const;

    const std::vector<TcxGridDBColumn*>& Columns() const { return columns_; }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TcxGridDBColumn* Column(int index) const { return columns_.at(static_cast<size_t>(index)); }

    const TcxGridOptionsData& OptionsData() const { return optionsData_; }
    void SetOptionsData(const TcxGridOptionsData& options);
    const TcxGridOptionsView& OptionsView() const { return optionsView_; }
    void SetOptionsView(const TcxGridOptionsView& options);

    void AddFooterSummary(TcxGridDBColumn* column, TcxSummaryKind kind, std::string format);
    const std::vector<TcxGridFooterSummaryItem>& FooterSummaryItems() const { return summaries_; }
    // The footer's text under a column: its summaries, written by their formats (empty when it
    // has none or the data set is closed).
    std::string FooterText(const TcxGridDBColumn* column) const;

    // Takes the looks of a sheet (null: the plain looks); later changes of the sheet need it
    // applied again.
    void SetStyleSheet(const TcxGridTableViewStyleSheet* sheet);
    const TcxGridTableViewStyleSheet* StyleSheet() const { return styleSheet_; }

    // The row of the view that has the focus (-1 when none).
    int FocusedRowIndex() const;

    // A double click on a row.
    std::function<void(TComponent* sender)> OnDblClick;
    std::function<void(TComponent* sender, int& key, ShiftState shift)> OnKeyDown;

    QTableView* TableView() const;

    void activeChanged() override;
    void dataSetChanged() override;
    void recordChanged(db::Field* field) override;
    void stateChanged() override;

  private:
    friend class TcxGrid;
    friend class TcxGridLevel;
    friend class TcxGridDBColumn;
    void ApplyColumns();
    void ApplyLooks();
    void ColumnGone(TcxGridDBColumn* column);

    TcxGrid* grid_;
    std::unique_ptr<griddetail::DataGridCore> core_;
    QPointer<QWidget> footer_;  // a child of the view's widget
    std::vector<TcxGridDBColumn*> columns_;
    TcxGridOptionsData optionsData_;
    TcxGridOptionsView optionsView_;
    std::vector<TcxGridFooterSummaryItem> summaries_;
    const TcxGridTableViewStyleSheet* styleSheet_ = nullptr;
};

// =============================================================================================
// The control grid

// A list of row panels of one height, one panel per row of the data set, scrolling through them.
// The controls placed in the grid stand in the current row's panel; the other panels show their
// rows' values in the same places (the field of each data-bound control, the text of each label).
// A click on a panel makes its row the data set's current row; the scroll bar moves through the
// rows.
class TDBCtrlGrid : public TControl, public db::DataLink {
  public:
    TDBCtrlGrid(TComponent* owner, TControl* parent, std::string name);
    ~TDBCtrlGrid() override;
    std::string ClassName() const override { return "TDBCtrlGrid"; }

    db::DataSource* DataSource() const;
    void SetDataSource(db::DataSource* source);
    db::Query* DataSet() const;

    // How many panels show at once; the grid's height follows (panels times panel height).
    int RowCount() const { return rowCount_; }
    void SetRowCount(int rows);
    int PanelHeight() const { return panelHeight_; }
    void SetPanelHeight(int height);
    // The panels' width: the grid less its scroll bar.
    int PanelWidth() const;
    void SetPanelWidth(int width);

    // Where the panel of a row stands in the grid; empty when that row is not shown.
    QRect PanelRect(int row) const;
    // The current row's panel, which holds the grid's controls.
    QWidget* CurrentPanel() const;

    void activeChanged() override;
    void dataSetChanged() override;
    void recordChanged(db::Field* field) override;
    void stateChanged() override;

  private:
    friend class griddetail::CtrlGridArea;
    void Relayout();
    void AdoptControls();
    void Resize();

    std::unique_ptr<griddetail::DataGridCore> core_;
    QPointer<griddetail::CtrlGridArea> area_;  // a child of the grid's widget
    int rowCount_ = 3;
    int panelHeight_ = 72;
    int top_ = 0;  // the first row shown
};

}  // namespace virno::toolkit
