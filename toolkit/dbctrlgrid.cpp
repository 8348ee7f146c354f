#include "toolkit/dbctrlgrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "toolkit/dataset_model_p.h"
#include "toolkit/dbcontrols.h"
#include "toolkit/dbctrlgrid_p.h"
#include "toolkit/grids_p.h"

namespace virno::toolkit {

using griddetail::DataSetModel;
using griddetail::dispatch;

// ---------------------------------------------------------------------------------------------
// The panels' area

namespace griddetail {

CtrlGridArea::CtrlGridArea(TDBCtrlGrid* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    bar = new QScrollBar(Qt::Vertical, parent);
}

// Each shown row's panel with a line under it; the current row's panel is the real one.
void CtrlGridArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const DataSetModel& model = grid_->Model();
    const int height = grid_->PanelHeight();
    for (int slot = 0; slot < grid_->RowCount(); ++slot) {
        const int row = grid_->top_ + slot;
        if (row >= model.Rows()) break;
        const int top = slot * height;
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, top + height - 1, width(), top + height - 1);
        if (row != model.CurrentRow()) PaintPanel(painter, row, top);
    }
}

// A row's panel: each visible control's look in its place, a data-bound control with the row's
// value of its field, a label with its text.
void CtrlGridArea::PaintPanel(QPainter& painter, int row, int top) {
    for (TControl* control : grid_->Controls()) {
        QWidget* widget = control->Widget();
        if (!widget || !control->Visible()) continue;
        const QRect place = widget->geometry().translated(0, top);
        if (auto* bound = dynamic_cast<DataBinding*>(control)) {
            PaintField(painter, *widget, place, bound->DataField(), row);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            painter.setPen(label->palette().color(QPalette::WindowText));
            painter.setFont(label->font());
            painter.drawText(place, static_cast<int>(label->alignment()), label->text());
        }
    }
}

// A framed box in the widget's colours with the field's value in the row (numbers to the right).
void CtrlGridArea::PaintField(QPainter& painter, const QWidget& widget, const QRect& place,
                              const std::string& field, int row) {
    const DataSetModel& model = grid_->Model();
    const int index = model.FieldIndex(field);
    db::Query* query = model.Open();
    const bool right = query && index >= 0 && isNumeric(query->field(index).kind());
    painter.fillRect(place, widget.palette().color(QPalette::Base));
    painter.setPen(widget.palette().color(QPalette::Mid));
    painter.drawRect(place.adjusted(0, 0, -1, -1));
    painter.setPen(widget.palette().color(QPalette::Text));
    painter.setFont(widget.font());
    const QRect inner = place.adjusted(3, 0, -3, 0);
    painter.drawText(inner, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                     QFontMetrics(widget.font())
                         .elidedText(model.Text(row, index), Qt::ElideRight, inner.width()));
}

void CtrlGridArea::mousePressEvent(QMouseEvent* event) {
    const int row = grid_->top_ + event->position().toPoint().y() / grid_->PanelHeight();
    DataSetModel& model = grid_->Model();
    if (row < model.Rows() && row != model.CurrentRow())
        dispatch(grid_, [&] { model.MoveTo(row); });
}

void CtrlGridArea::wheelEvent(QWheelEvent* event) {
    QApplication::sendEvent(bar, event);
}

}  // namespace griddetail

// ---------------------------------------------------------------------------------------------
// TDBCtrlGrid

TDBCtrlGrid::TDBCtrlGrid(TComponent* owner, TControl* parent, std::string name)
    : DataGridControl(owner, parent, std::move(name),
                      new QFrame(griddetail::parentWidget(parent))) {
    area_ = new griddetail::CtrlGridArea(this, Widget());
    ConnectModel();
    QObject::connect(area_->bar, &QScrollBar::valueChanged, area_,
                     [this](int row) { ScrolledTo(row); });
    new griddetail::ResizeRelay(
        Widget(), [this] { Relayout(); }, [this] { AdoptControls(); });
    SetColor(colors::kBtnFace);
    Resize();
    Widget()->show();
}

TDBCtrlGrid::~TDBCtrlGrid() {
    ReleaseRows();
}

// The panels are laid out anew when the current row or the rows change, repainted when values do.
void TDBCtrlGrid::ConnectModel() {
    DataSetModel* model = &Model();
    griddetail::CtrlGridArea* area = area_;
    model->onCurrent = [this](bool) { Relayout(); };
    const auto relayout = [this] { Relayout(); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, area, relayout);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, area, relayout);
    QObject::connect(model, &QAbstractItemModel::modelReset, area, relayout);
    QObject::connect(model, &QAbstractItemModel::dataChanged, area, [area] { area->update(); });
}

// The user's scrolling moves the data set to the bar's row.
void TDBCtrlGrid::ScrolledTo(int row) {
    DataSetModel& rows = Model();
    if (rows.Busy() || row == rows.CurrentRow()) return;
    dispatch(this, [&] { rows.MoveTo(row); });
    Relayout();
}

void TDBCtrlGrid::SetRowCount(int rows) {
    rowCount_ = std::max(rows, 1);
    Resize();
}

void TDBCtrlGrid::SetPanelHeight(int height) {
    panelHeight_ = std::max(height, 1);
    Resize();
}

int TDBCtrlGrid::PanelWidth() const {
    return area_ ? area_->width() : 0;
}

void TDBCtrlGrid::SetPanelWidth(int width) {
    const int bar = area_ ? area_->bar->sizeHint().width() : 0;
    const QMargins frame = Widget()->contentsMargins();
    SetWidth(width + bar + frame.left() + frame.right());
}

// The grid's height follows its panels.
void TDBCtrlGrid::Resize() {
    const QMargins frame = Widget()->contentsMargins();
    SetHeight(rowCount_ * panelHeight_ + frame.top() + frame.bottom());
    Relayout();
}

// The first row's panel stands at the top even before there are rows.
QRect TDBCtrlGrid::PanelRect(int row) const {
    if (!area_ || row < top_ || row >= top_ + rowCount_) return {};
    if (row >= Model().Rows() && !(row == 0 && Model().Rows() == 0)) return {};
    return QRect(area_->x(), area_->y() + (row - top_) * panelHeight_, area_->width(),
                 panelHeight_);
}

QWidget* TDBCtrlGrid::CurrentPanel() const {
    return area_ ? area_->panel : nullptr;
}

void TDBCtrlGrid::activeChanged() {
    top_ = 0;
    DataGridControl::activeChanged();
}

void TDBCtrlGrid::stateChanged() {
    DataGridControl::stateChanged();
    Relayout();
}

// The controls made in the grid go into the current row's panel, where they keep their places.
void TDBCtrlGrid::AdoptControls() {
    if (!area_) return;
    for (TControl* control : Controls()) {
        QWidget* widget = control->Widget();
        if (!widget || widget->parentWidget() == area_->panel) continue;
        widget->setParent(area_->panel);
        widget->setVisible(control->Visible());
    }
}

// Lays the grid out for its current row: the bar and the area, the rows shown, the current
// panel, and rows enough for every panel.
void TDBCtrlGrid::Relayout() {
    if (!area_) return;
    AdoptControls();
    PlaceBarAndArea();
    KeepCurrentShown();
    PlaceCurrentPanel();
    area_->update();
    FetchForPanels();
}

void TDBCtrlGrid::PlaceBarAndArea() {
    QScrollBar* bar = area_->bar;
    const QRect room = Widget()->contentsRect();
    const int barWidth = bar->sizeHint().width();
    bar->setGeometry(room.right() + 1 - barWidth, room.top(), barWidth, room.height());
    area_->setGeometry(room.left(), room.top(), room.width() - barWidth, room.height());
}

// Scrolls the rows shown so that the current row is among them; the bar shows the current row.
void TDBCtrlGrid::KeepCurrentShown() {
    const int rows = Model().Rows();
    const int current = Model().CurrentRow();
    if (current >= 0 && current < rows) {
        if (current < top_) top_ = current;
        if (current >= top_ + rowCount_) top_ = current - rowCount_ + 1;
    }
    top_ = std::clamp(top_, 0, std::max(rows - rowCount_, 0));
    QScrollBar* bar = area_->bar;
    const QSignalBlocker quiet(bar);
    // One step a row, the thumb one row's share of the track: it reads as the current row's
    // place among the rows (a thumb as long as the panels shown would fill the track whenever the
    // rows fit, and its short groove would look like the thumb, at the wrong end).
    bar->setRange(0, std::max(rows - 1, 0));
    bar->setPageStep(1);
    bar->setValue(std::max(current, 0));
}

// The real panel stands in the current row's place (the first without rows).
void TDBCtrlGrid::PlaceCurrentPanel() {
    const int rows = Model().Rows();
    const int current = Model().CurrentRow();
    const bool shown = current < 0 || rows == 0 ||
                       (current >= top_ && current < rows && current < top_ + rowCount_);
    const int slot = current >= 0 && rows > 0 ? current - top_ : 0;
    area_->panel->setGeometry(0, slot * panelHeight_, area_->width(), panelHeight_);
    area_->panel->setVisible(shown);
}

// Rows enough for every panel, once the data set is done with its grids.
void TDBCtrlGrid::FetchForPanels() {
    DataSetModel& model = Model();
    if (model.Rows() >= top_ + rowCount_ + 1 || !model.canFetchMore({})) return;
    QTimer::singleShot(0, area_, [this] {
        DataSetModel& more = Model();
        if (more.Rows() < top_ + rowCount_ + 1 && more.canFetchMore({})) more.fetchMore({});
    });
}

}  // namespace virno::toolkit
