#pragma once

// The classic data grid (TDBGrid): the rows of a data set in a table of columns and its columns'
// settings.

#include <QTableView>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/tablegrid.h"

namespace virno::toolkit {

class TDBGrid;
class TColumn;

// The title of a classic grid's column: its caption (the field name until one is set), its
// alignment and whether it is bold (the grid's title font until set). Each setter shows the
// change at once.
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
    // Where the column stands among the grid's columns.
    int Index() const;
    const std::string& FieldName() const { return fieldName_; }
    // Shows another field; the grid's columns are laid out anew.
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
    // Throws std::out_of_range for an index outside the columns.
    TColumn* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    TColumn* operator[](int index) const { return Items(index); }
    // A defined column at the end; the columns made from fields go first.
    TColumn* Add();
    // Back to columns made from the fields.
    void Clear();
    // Whether the columns were added rather than made from the fields.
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
// OnTitleClick fires on a click on a column's title; OnDblClick and OnKeyDown as for every table
// grid (see TableGridControl).
class TDBGrid : public TableGridControl {
  public:
    TDBGrid(TComponent* owner, TControl* parent, std::string name);
    ~TDBGrid() override;
    std::string ClassName() const override { return "TDBGrid"; }

    TDBGridColumns& Columns() { return columns_; }
    const TDBGridColumns& Columns() const { return columns_; }
    int VisibleColumnCount() const;
    // The selected column counted among the visible ones (-1 when none is visible); selecting
    // another column keeps the row.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    // The column of the current cell (null when there is none).
    TColumn* SelectedColumn() const;

    const TDBGridOptions& Options() const { return options_; }
    void SetOptions(const TDBGridOptions& options);
    bool ReadOnly() const override { return readOnly_; }
    void SetReadOnly(bool readOnly) override;
    // The font of titles without a font of their own: bold or not.
    bool TitleBold() const { return titleBold_; }
    void SetTitleBold(bool bold);

    std::function<void(TColumn* column)> OnTitleClick;

    // The columns made from the fields are made anew before the rows come.
    void activeChanged() override;

  private:
    friend class TColumn;
    friend class TColumnTitle;
    friend class TDBGridColumns;
    void ConnectTitles();
    void KeepColumnsOnReset();
    int LogicalOfSelected() const;
    void MakeColumnsFromFields();
    void ApplyColumns();
    void ApplyColumn(const TColumn& column);
    void ApplyOptions();

    TDBGridColumns columns_;
    TDBGridOptions options_;
    bool readOnly_ = false;
    bool titleBold_ = false;
    bool applying_ = false;  // the grid itself sizes the view's sections
};

}  // namespace virno::toolkit
