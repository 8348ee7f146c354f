#include "toolkit/cxgrid.h"

#include <QFrame>

#include "toolkit/cxgridtableview.h"
#include "toolkit/grids_p.h"

namespace virno::toolkit {

// ---------------------------------------------------------------------------------------------
// TcxGrid

TcxGrid::TcxGrid(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new QFrame(griddetail::parentWidget(parent))) {
    static_cast<QFrame*>(Widget())->setFrameShape(QFrame::StyledPanel);
    new griddetail::ResizeRelay(
        Widget(), [this] { Realign(); }, nullptr);
    Widget()->show();
}

// The levels and views that outlive the grid forget it.
TcxGrid::~TcxGrid() {
    for (TcxGridLevel* level : levels_)
        level->grid_ = nullptr;
    for (TcxGridDBTableView* view : views_)
        view->grid_ = nullptr;
}

TcxGridDBTableView* TcxGrid::ActiveView() const {
    for (TcxGridLevel* level : levels_) {
        if (level->GridView()) return level->GridView();
    }
    return nullptr;
}

// Shows the active view alone and lays it out.
void TcxGrid::ShowActiveView() {
    TcxGridDBTableView* active = ActiveView();
    for (TcxGridDBTableView* view : views_) {
        if (view->Widget()) view->Widget()->setVisible(view == active);
    }
    Realign();
}

// ---------------------------------------------------------------------------------------------
// TcxGridLevel

TcxGridLevel::TcxGridLevel(TComponent* owner, TcxGrid* grid, std::string name)
    : TComponent(owner, std::move(name)), grid_(grid) {
    if (grid_) grid_->levels_.push_back(this);
}

TcxGridLevel::~TcxGridLevel() {
    if (!grid_) return;
    std::erase(grid_->levels_, this);
    grid_->ShowActiveView();
}

void TcxGridLevel::SetGridView(TcxGridDBTableView* view) {
    view_ = view;
    if (grid_) grid_->ShowActiveView();
}

}  // namespace virno::toolkit
