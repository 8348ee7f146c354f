#include "toolkit/datagrid.h"

#include "toolkit/dataset_model_p.h"
#include "toolkit/grids_p.h"

namespace virno::toolkit {

using griddetail::DataSetModel;
using griddetail::GridLink;

DataGridControl::DataGridControl(TComponent* owner, TControl* parent, std::string name,
                                 QWidget* widget)
    : TControl(owner, parent, std::move(name), widget),
      model_(std::make_unique<DataSetModel>(this)) {}

DataGridControl::~DataGridControl() {
    DataGridControl::ReleaseRows();
}

void DataGridControl::ReleaseRows() {
    if (link_) GridLink::Orphan(link_);
    link_ = nullptr;
    source_ = nullptr;
    model_.reset();
}

// The old source keeps an orphaned link until it next speaks (it may be gone already).
void DataGridControl::SetDataSource(db::DataSource* source) {
    if (source != source_) {
        if (link_) GridLink::Orphan(link_);
        link_ = nullptr;
        source_ = source;
        model_->SetSource(source);
        if (source) link_ = new GridLink(source, this);
    }
    activeChanged();
}

db::Query* DataGridControl::DataSet() const {
    return model_->DataSet();
}

void DataGridControl::activeChanged() {
    model_->ActiveChanged();
}

void DataGridControl::dataSetChanged() {
    model_->DataSetChanged();
}

void DataGridControl::recordChanged(db::Field*) {
    model_->RecordChanged();
}

void DataGridControl::stateChanged() {
    model_->StateChanged();
}

}  // namespace virno::toolkit
