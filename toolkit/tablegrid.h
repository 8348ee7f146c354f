#pragma once

// The part the two table grids share (the classic grid and the advanced grid's table view): a
// data grid shown as a table view of rows and columns, with the user's keys and double clicks.

#include <QPointer>
#include <QTableView>
#include <functional>
#include <string>

#include "toolkit/datagrid.h"

namespace virno::toolkit {

namespace griddetail {
class GridView;
struct ColumnLayout;
}  // namespace griddetail

// A data grid whose rows show in a table view: its current cell stands in the data set's current
// row, and the user's moves in it move the data set (see DataGridControl).
class TableGridControl : public DataGridControl {
  public:
    ~TableGridControl() override;

    // A double click in the view (on a row only, where the grid says so).
    std::function<void(TComponent* sender)> OnDblClick;
    // Runs before the grid acts on a key; a handler that sets the key to 0 keeps it from the grid.
    std::function<void(TComponent* sender, int& key, ShiftState shift)> OnKeyDown;

    // The table view of the rows (null before the grid has one).
    QTableView* TableView() const;

  protected:
    TableGridControl(TComponent* owner, TControl* parent, std::string name, QWidget* widget);

    // Shows the rows in `table` (a child of the grid's widget, or the widget itself) and relays
    // its keys and double clicks to OnKeyDown and OnDblClick. Called once, by the constructor of
    // the grid.
    void ShowRowsIn(griddetail::GridView* table);
    griddetail::GridView* View() const;

    // Whether the user may edit the cells (of fields that can be edited): by double click, F2 or
    // typing.
    void SetEditable(bool editable);
    // Shows a column's title, width and visibility in the view; false when the view has no such
    // column (yet), which changes nothing.
    bool ShowColumn(int index, const griddetail::ColumnLayout& title, int width, bool visible);

    void ReleaseRows() override;

  private:
    QPointer<griddetail::GridView> table_;
};

}  // namespace virno::toolkit
