#pragma once

// The advanced grid (TcxGrid): a grid control whose levels show table views bound to data sources
// (see TcxGridDBTableView).

#include <string>
#include <vector>

#include "toolkit/component.h"

namespace virno::toolkit {

class TcxGridLevel;
class TcxGridDBTableView;

// The grid control: it shows the view of its first level that has one, filling it; the other
// views are hidden. Views and levels made for the grid join it as they are made and leave it as
// they go; the grid may go first.
class TcxGrid : public TControl {
  public:
    TcxGrid(TComponent* owner, TControl* parent, std::string name);
    ~TcxGrid() override;
    std::string ClassName() const override { return "TcxGrid"; }

    const std::vector<TcxGridLevel*>& Levels() const { return levels_; }
    // The view shown: the first level's view (null when no level has one).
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
    // Another view for the level (null: none); the grid shows its active view anew.
    void SetGridView(TcxGridDBTableView* view);

  private:
    friend class TcxGrid;
    friend class TcxGridDBTableView;
    TcxGrid* grid_;
    TcxGridDBTableView* view_ = nullptr;
};

}  // namespace virno::toolkit
