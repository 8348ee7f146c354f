#pragma once

// Private to the toolkit's grids: the helpers every grid unit shares, the link through which a
// grid hears its data source, and a relay of a widget's resizes.

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "db/query.h"
#include "toolkit/component.h"

class QWidget;

namespace virno::toolkit::griddetail {

// The widget a grid's widget goes in: the parent control's (null for none).
QWidget* parentWidget(TControl* parent);

// Runs a handler as the application runs the module's handlers: an exception it throws is shown to
// the user (or is the silent abort), never passed to Qt.
void dispatch(TComponent* sender, const std::function<void()>& handler);

// Whether a field's values are numbers, which the grids write to the right.
bool isNumeric(db::FieldKind kind);

// The link through which a grid hears its data source. A grid may go before or after its data
// source (a window's data sources, its members, go before its controls): a link cut from its grid
// stays with the source and leaves it the next time the source speaks, or goes with the source;
// a link whose source went first goes when its grid cuts it. No link outlives both.
class GridLink final : public db::DataLink {
  public:
    // Joins `source` at once; what it tells goes to `target`.
    GridLink(db::DataSource* source, db::DataLink* target);

    // Cuts the link from its grid: it tells nothing more and frees itself when the source next
    // speaks or goes (at once when the source is gone already). The link belongs to no one but
    // the source's side from then on.
    static void Orphan(GridLink* link);
    // How many cut links wait for their sources.
    static size_t OrphanCount() { return Orphans().size(); }

    void activeChanged() override;
    void dataSetChanged() override;
    void recordChanged(db::Field* field) override;
    void stateChanged() override;
    void dataSourceDestroyed() override;

  private:
    static std::vector<std::unique_ptr<GridLink>>& Orphans();
    void FreeOrphan();
    void Relay(const std::function<void(db::DataLink&)>& tell);
    void Leave();

    db::DataSource* source_;
    db::DataLink* target_;
};

// Relays a widget's resizes (and new children, once they are made) to functions; either may be
// empty. It belongs to the widget.
class ResizeRelay : public QObject {
  public:
    ResizeRelay(QWidget* widget, std::function<void()> resized, std::function<void()> childAdded);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> resized_, childAdded_;
};

}  // namespace virno::toolkit::griddetail
