#pragma once

// Private to the control grid: the area of its panels.

#include <QScrollBar>
#include <QWidget>

namespace virno::toolkit {
class TControl;
class TDBCtrlGrid;
}  // namespace virno::toolkit

namespace virno::toolkit::griddetail {

// The panels of a control grid: the current row's panel is a widget that holds the grid's
// controls; the others are painted here, each control in its place with its row's value. A click
// on a painted panel moves the data set to its row; the wheel scrolls the grid's bar.
class CtrlGridArea : public QWidget {
  public:
    CtrlGridArea(TDBCtrlGrid* grid, QWidget* parent);

    QWidget* panel;   // the current row's panel, a child of the area
    QScrollBar* bar;  // a child of the grid's widget, beside the area

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void PaintPanel(QPainter& painter, int row, int top);
    void PaintField(QPainter& painter, const QWidget& widget, const QRect& place,
                    const std::string& field, int row);

    TDBCtrlGrid* grid_;
};

}  // namespace virno::toolkit::griddetail
