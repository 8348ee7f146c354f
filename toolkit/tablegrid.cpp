#include "toolkit/tablegrid.h"

#include <QApplication>
#include <QHeaderView>

#include "toolkit/dataset_model_p.h"
#include "toolkit/gridview_p.h"

namespace virno::toolkit {

using griddetail::DataSetModel;
using griddetail::GridView;

TableGridControl::TableGridControl(TComponent* owner, TControl* parent, std::string name,
                                   QWidget* widget)
    : DataGridControl(owner, parent, std::move(name), widget) {}

TableGridControl::~TableGridControl() {
    TableGridControl::ReleaseRows();
}

// The view follows the model's current row and takes its titles' font from its own header.
void TableGridControl::ShowRowsIn(GridView* table) {
    table_ = table;
    DataSetModel& model = Model();
    table->owner = this;
    table->dataModel = &model;
    table->setModel(&model);
    model.onCurrent = [view = QPointer<GridView>(table)](bool scroll) {
        if (view) view->Follow(scroll);
    };
    model.titleFont = [view = QPointer<GridView>(table)] {
        return view ? view->horizontalHeader()->font() : QApplication::font();
    };
    table->onKeyDown = [this](int& key, ShiftState shift) {
        if (OnKeyDown) OnKeyDown(this, key, shift);
    };
    table->onDblClick = [this] {
        if (OnDblClick) OnDblClick(this);
    };
}

void TableGridControl::ReleaseRows() {
    if (table_) {
        table_->dataModel = nullptr;
        table_->setModel(nullptr);
        table_ = nullptr;
    }
    DataGridControl::ReleaseRows();
}

QTableView* TableGridControl::TableView() const {
    return table_;
}

GridView* TableGridControl::View() const {
    return table_;
}

void TableGridControl::SetEditable(bool editable) {
    Model().SetEditable(editable);
    if (!table_) return;
    table_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked |
                                           QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
}

bool TableGridControl::ShowColumn(int index, const griddetail::ColumnLayout& title, int width,
                                  bool visible) {
    if (index < 0 || !table_ || index >= Model().columnCount()) return false;
    Model().SetTitle(index, title);
    table_->horizontalHeader()->resizeSection(index, width);
    table_->setColumnHidden(index, !visible);
    return true;
}

}  // namespace virno::toolkit
