#pragma once

// The control grid (TDBCtrlGrid): a data set's rows as panels of the controls placed in the grid.

#include <QPointer>
#include <QRect>
#include <string>

#include "toolkit/datagrid.h"

namespace virno::toolkit {

namespace griddetail {
class CtrlGridArea;
}  // namespace griddetail

// A list of row panels of one height, one panel per row of the data set, scrolling through them.
// The controls placed in the grid stand in the current row's panel; the other panels show their
// rows' values in the same places (the field of each data-bound control, the text of each label).
// A click on a panel makes its row the data set's current row; the scroll bar moves through the
// rows. Reads rows enough to fill its panels as it lays them out.
class TDBCtrlGrid : public DataGridControl {
  public:
    TDBCtrlGrid(TComponent* owner, TControl* parent, std::string name);
    ~TDBCtrlGrid() override;
    std::string ClassName() const override { return "TDBCtrlGrid"; }

    // How many panels show at once (1 at the least); the grid's height follows (panels times
    // panel height).
    int RowCount() const { return rowCount_; }
    void SetRowCount(int rows);
    // Each panel's height (1 at the least); the grid's height follows.
    int PanelHeight() const { return panelHeight_; }
    void SetPanelHeight(int height);
    // The panels' width: the grid less its scroll bar. Setting it sets the grid's width.
    int PanelWidth() const;
    void SetPanelWidth(int width);

    // Where the panel of a row stands in the grid; empty when that row is not shown.
    QRect PanelRect(int row) const;
    // The current row's panel, which holds the grid's controls.
    QWidget* CurrentPanel() const;

    // The first row shows again at the top.
    void activeChanged() override;
    // The current row's panel shows the new state.
    void stateChanged() override;

  private:
    friend class griddetail::CtrlGridArea;
    void ConnectModel();
    void ScrolledTo(int row);
    void Relayout();
    void PlaceBarAndArea();
    void KeepCurrentShown();
    void PlaceCurrentPanel();
    void FetchForPanels();
    void AdoptControls();
    void Resize();

    QPointer<griddetail::CtrlGridArea> area_;  // a child of the grid's widget
    int rowCount_ = 3;
    int panelHeight_ = 72;
    int top_ = 0;  // the first row shown
};

}  // namespace virno::toolkit
