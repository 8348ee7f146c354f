#pragma once

// The advanced grid's table view (TcxGridDBTableView) and its columns: rows of a data source's
// data set with an optional footer of summaries and the looks of a style sheet.

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/cxstyles.h"
#include "toolkit/tablegrid.h"

namespace virno::toolkit {

class TcxGrid;
class TcxGridDBTableView;

// A column of a table view: caption, the field it shows, width, header alignment, visibility.
// Each setter shows the change at once; a column joins its view's columns when made and leaves
// them (with its footer summaries) when it goes.
class TcxGridDBColumn : public TComponent, public Captioned {
  public:
    TcxGridDBColumn(TComponent* owner, TcxGridDBTableView* view, std::string name);
    ~TcxGridDBColumn() override;
    std::string ClassName() const override { return "TcxGridDBColumn"; }

    // The view (null once the view is gone) and where the column stands in it (-1 then).
    TcxGridDBTableView* View() const { return view_; }
    int Index() const;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption) override;
    void SetHint(const std::string&) override {}
    // The data binding's field name.
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name);
    // The data set's field of that name while it is open; null otherwise.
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
// and the looks of a style sheet. The view selects whole rows and shows no row marks; OnDblClick
// fires on a double click on a row, OnKeyDown as for every table grid (see TableGridControl).
// Made for a grid, it fills the grid and is shown while a level of the grid shows it.
class TcxGridDBTableView : public TableGridControl {
  public:
    TcxGridDBTableView(TComponent* owner, TcxGrid* grid, std::string name);
    ~TcxGridDBTableView() override;
    std::string ClassName() const override { return "TcxGridDBTableView"; }

    // The grid (null once the grid is gone).
    TcxGrid* Grid() const { return grid_; }

    // The columns in the order they were made; Column throws std::out_of_range outside them.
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
    // has none or the data set is closed). A count reads all the data set's rows and throws what
    // reading them throws.
    std::string FooterText(const TcxGridDBColumn* column) const;

    // Takes the looks of a sheet (null: the plain looks); later changes of the sheet need it
    // applied again.
    void SetStyleSheet(const TcxGridTableViewStyleSheet* sheet);
    const TcxGridTableViewStyleSheet* StyleSheet() const { return styleSheet_; }

    // The row of the view that has the focus (-1 when none).
    int FocusedRowIndex() const;

  private:
    friend class TcxGrid;
    friend class TcxGridLevel;
    friend class TcxGridDBColumn;
    void BuildBox();
    void ConnectColumns();
    void ConnectFooter();
    void JoinGrid();
    void LeaveGrid();
    void ApplyColumns();
    void ApplyColumn(const TcxGridDBColumn& column);
    void ApplyLooks();
    void ApplyRowLooks(const TcxGridTableViewStyles& styles);
    void ApplyHeaderLooks(const TcxGridTableViewStyles& styles);
    void ApplyFooterLooks(const TcxGridTableViewStyles& styles);
    void ColumnGone(TcxGridDBColumn* column);

    TcxGrid* grid_;
    QPointer<QWidget> footer_;  // a child of the view's widget
    std::vector<TcxGridDBColumn*> columns_;
    TcxGridOptionsData optionsData_;
    TcxGridOptionsView optionsView_;
    std::vector<TcxGridFooterSummaryItem> summaries_;
    const TcxGridTableViewStyleSheet* styleSheet_ = nullptr;
};

// The banded table view of the advanced grid: a table view whose columns stand under bands. It
// shows and binds its columns as the table view does; the bands' own caption row is not drawn by
// this toolkit. What sets it apart for a window is what a listing prints of it: only the columns
// that report themselves visible.
class TcxGridDBBandedTableView : public TcxGridDBTableView {
  public:
    using TcxGridDBTableView::TcxGridDBTableView;
    std::string ClassName() const override { return "TcxGridDBBandedTableView"; }
};

}  // namespace virno::toolkit
