#pragma once

// Private to the advanced grid: the footer of a table view.

#include <QPointer>
#include <QWidget>

namespace virno::toolkit {
class TcxGridDBTableView;
}

namespace virno::toolkit::griddetail {

class GridView;

// The footer of a table view: the view's footer texts (TcxGridDBTableView::FooterText) under
// their columns, following the table's column widths and horizontal scrolling.
class FooterBar : public QWidget {
  public:
    FooterBar(TcxGridDBTableView* owner, GridView* table, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QRect CellOf(int column) const;
    std::string TextUnder(int column) const;

    TcxGridDBTableView* owner_;
    QPointer<GridView> table_;
};

}  // namespace virno::toolkit::griddetail
