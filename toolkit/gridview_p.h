#pragma once

// Private to the toolkit's grids: the table view of the classic grid and of the advanced grid's
// table view.

#include <QTableView>
#include <functional>

#include "toolkit/component.h"

namespace virno::toolkit::griddetail {

class DataSetModel;

// A table view whose current row is the data set's: the user's moves in it move the data set (a
// refused move puts the cell back), and it follows the model's current row. Ctrl+Home and Ctrl+End
// go to the data set's first and last rows; Esc cancels an edit made in the grid. The user's
// actions run as handlers of `owner`.
class GridView : public QTableView {
  public:
    explicit GridView(QWidget* parent);

    TComponent* owner = nullptr;
    DataSetModel* dataModel = nullptr;
    int column = -1;  // the column wanted for the current cell
    bool dblClickOnRowsOnly = false;
    // Runs before the view acts on a key; setting the key to 0 keeps it from the view.
    std::function<void(int& key, ShiftState shift)> onKeyDown;
    std::function<void()> onDblClick;

    // The current cell goes to the data set's current row (none without one); `scroll` shows it.
    void Follow(bool scroll);
    // The column for the current cell: the wanted one while it is shown, else the first shown.
    int WantedColumn() const;
    // Another column for the current cell, in the same row, shown.
    void SelectColumn(int logical);

  protected:
    // The grids search no rows by typing.
    void keyboardSearch(const QString&) override {}
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    struct Syncing;

    void MakeCurrent(const QModelIndex& index);
    bool RelayKeyDown(QKeyEvent* event);
    bool ActOnDataKey(QKeyEvent* event);

    bool syncing_ = false;
};

}  // namespace virno::toolkit::griddetail
