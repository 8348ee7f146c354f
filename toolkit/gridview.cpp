#include "toolkit/gridview_p.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "toolkit/dataset_model_p.h"
#include "toolkit/form.h"
#include "toolkit/grids_p.h"

namespace virno::toolkit::griddetail {

// Marks the view's own moves of the current cell while it lives: they are not the user's.
struct GridView::Syncing {
    explicit Syncing(GridView* v) : view(v), was(v->syncing_) { view->syncing_ = true; }
    ~Syncing() { view->syncing_ = was; }
    Syncing(const Syncing&) = delete;
    Syncing& operator=(const Syncing&) = delete;
    GridView* view;
    bool was;
};

GridView::GridView(QWidget* parent) : QTableView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    QHeaderView* titles = horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setSectionsMovable(false);
    titles->setMinimumSectionSize(4);
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    rows->setMinimumSectionSize(fontMetrics().height() + 4);
    rows->setFixedWidth(12);
    rows->setDefaultAlignment(Qt::AlignCenter);
}

void GridView::Follow(bool scroll) {
    if (!dataModel || !selectionModel()) return;
    Syncing syncing(this);
    const int row = dataModel->CurrentRow();
    if (row < 0 || row >= dataModel->Rows()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = dataModel->index(row, WantedColumn());
    if (!index.isValid()) return;
    MakeCurrent(index);
    if (scroll) scrollTo(index);
}

int GridView::WantedColumn() const {
    if (!model() || model()->columnCount() == 0) return 0;
    if (column >= 0 && column < model()->columnCount() && !isColumnHidden(column)) return column;
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (!isColumnHidden(c)) return c;
    }
    return 0;
}

void GridView::SelectColumn(int logical) {
    column = logical;
    if (!currentIndex().isValid() || !model()) return;
    const QModelIndex index = model()->index(currentIndex().row(), logical);
    Syncing syncing(this);
    MakeCurrent(index);
    scrollTo(index);
}

// The cell becomes current and selected alone (with its row when the view selects rows).
void GridView::MakeCurrent(const QModelIndex& index) {
    const auto rowsFlag = selectionBehavior() == QAbstractItemView::SelectRows
                              ? QItemSelectionModel::Rows
                              : QItemSelectionModel::NoUpdate;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | rowsFlag);
}

// The user's move to another row moves the data set there.
void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.isValid() && !syncing_) column = current.column();
    if (syncing_ || !dataModel || dataModel->Busy() || !current.isValid()) return;
    const int row = current.row();
    if (row == dataModel->CurrentRow()) return;
    dispatch(owner, [&] { dataModel->MoveTo(row); });
    if (dataModel->CurrentRow() != row) {
        // Refused: the cell goes back to the data set's row once the view is done.
        QTimer::singleShot(0, this, [this] { Follow(true); });
    }
}

void GridView::keyPressEvent(QKeyEvent* event) {
    if (RelayKeyDown(event) || ActOnDataKey(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Gives the key to onKeyDown first; true when it is used up there (set to 0, or the handler
// failed).
bool GridView::RelayKeyDown(QKeyEvent* event) {
    if (!onKeyDown) return false;
    int key = VirtualKey(event->key());
    const ShiftState shift = ShiftOf(*event);
    bool ran = false;
    dispatch(owner, [&] {
        onKeyDown(key, shift);
        ran = true;
    });
    return !ran || key == 0;
}

// The keys that act on the data set (Ctrl+Home, Ctrl+End, Esc); true when the key did.
bool GridView::ActOnDataKey(QKeyEvent* event) {
    if (!dataModel) return false;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        const bool home = event->key() == Qt::Key_Home;
        dispatch(owner, [&] { home ? dataModel->First() : dataModel->Last(); });
        return true;
    }
    if (event->key() == Qt::Key_Escape && state() != EditingState && dataModel->Editable() &&
        dataModel->Editing()) {
        dispatch(owner, [&] { dataModel->Cancel(); });
        return true;
    }
    return false;
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    const bool onRow = indexAt(event->position().toPoint()).isValid();
    QTableView::mouseDoubleClickEvent(event);
    if (onDblClick && (onRow || !dblClickOnRowsOnly)) dispatch(owner, onDblClick);
}

}  // namespace virno::toolkit::griddetail
