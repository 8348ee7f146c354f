#include "toolkit/grids_p.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "toolkit/application.h"

namespace virno::toolkit::griddetail {

QWidget* parentWidget(TControl* parent) {
    return parent ? parent->Widget() : nullptr;
}

void dispatch(TComponent* sender, const std::function<void()>& handler) {
    Application::Instance().Dispatch(sender, handler);
}

bool isNumeric(db::FieldKind kind) {
    return kind == db::FieldKind::Float || kind == db::FieldKind::Integer;
}

// ---------------------------------------------------------------------------------------------
// GridLink

GridLink::GridLink(db::DataSource* source, db::DataLink* target)
    : source_(source), target_(target) {
    source_->addLink(this);
}

void GridLink::Orphan(GridLink* link) {
    link->target_ = nullptr;
    if (!link->source_) {
        delete link;
        return;
    }
    Orphans().emplace_back(link);
}

// The source goes: a cut link goes with it; a link still of a grid waits for the grid to cut it.
void GridLink::dataSourceDestroyed() {
    source_ = nullptr;
    if (!target_) FreeOrphan();
}

void GridLink::activeChanged() {
    Relay([](db::DataLink& target) { target.activeChanged(); });
}

void GridLink::dataSetChanged() {
    Relay([](db::DataLink& target) { target.dataSetChanged(); });
}

void GridLink::recordChanged(db::Field* field) {
    Relay([field](db::DataLink& target) { target.recordChanged(field); });
}

void GridLink::stateChanged() {
    Relay([](db::DataLink& target) { target.stateChanged(); });
}

// Tells the grid, or leaves the source once the grid is gone.
void GridLink::Relay(const std::function<void(db::DataLink&)>& tell) {
    if (target_)
        tell(*target_);
    else
        Leave();
}

std::vector<std::unique_ptr<GridLink>>& GridLink::Orphans() {
    static std::vector<std::unique_ptr<GridLink>> orphans;
    return orphans;
}

// The source speaks, so it is there: leave it. Frees this link; nothing may follow.
void GridLink::Leave() {
    source_->removeLink(this);
    FreeOrphan();
}

// Frees this cut link; nothing may follow.
void GridLink::FreeOrphan() {
    auto& orphans = Orphans();
    const auto it = std::find_if(orphans.begin(), orphans.end(),
                                 [this](const auto& link) { return link.get() == this; });
    if (it != orphans.end()) orphans.erase(it);
}

// ---------------------------------------------------------------------------------------------
// ResizeRelay

ResizeRelay::ResizeRelay(QWidget* widget, std::function<void()> resized,
                         std::function<void()> childAdded)
    : QObject(widget), resized_(std::move(resized)), childAdded_(std::move(childAdded)) {
    widget->installEventFilter(this);
}

bool ResizeRelay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && resized_) resized_();
    if (event->type() == QEvent::ChildAdded && childAdded_ && watched == parent()) {
        // The child is still being made: place it once control is back in the loop.
        QTimer::singleShot(0, this, childAdded_);
    }
    return false;
}

}  // namespace virno::toolkit::griddetail
