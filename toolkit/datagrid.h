#pragma once

// The part every data grid of the toolkit shares: a control that shows the rows of its data
// source's data set and follows each move and change of that data set.

#include <memory>
#include <string>

#include "db/query.h"
#include "toolkit/component.h"

namespace virno::toolkit {

namespace griddetail {
class DataSetModel;
class GridLink;
}  // namespace griddetail

// A control bound to a data source whose rows it shows through a model of the data set's rows
// (read as they are needed, the current row the data set's). The grid hears its data source
// through a link of its own, so that either may go first. The grid kinds build on it: the
// classic grid (TDBGrid), the advanced grid's table view (TcxGridDBTableView) and the control
// grid (TDBCtrlGrid).
class DataGridControl : public TControl, public db::DataLink {
  public:
    ~DataGridControl() override;

    // The data source whose rows the grid shows (null: none).
    db::DataSource* DataSource() const { return source_; }
    // Shows another data source's rows (null: none) and follows that source from now on; the
    // grid takes its rows at once, as on activeChanged. Throws what reading the rows throws.
    void SetDataSource(db::DataSource* source);
    // The data source's data set (null without a source or when it has none).
    db::Query* DataSet() const;

    // db::DataLink: what the data source tells goes to the model of its rows. A grid that does
    // more on a notification overrides it and calls these.
    void activeChanged() override;
    void dataSetChanged() override;
    void recordChanged(db::Field* field) override;
    void stateChanged() override;

  protected:
    DataGridControl(TComponent* owner, TControl* parent, std::string name, QWidget* widget);

    griddetail::DataSetModel& Model() const { return *model_; }

    // Leaves the data source and lets go of the rows' model; nothing of the grid's data may be
    // used after it. Each grid calls it in its own destructor, before its members go: the
    // handlers it connected to the model and its view may run while the model is let go.
    virtual void ReleaseRows();

  private:
    db::DataSource* source_ = nullptr;
    griddetail::GridLink* link_ = nullptr;  // owned by the source's side until orphaned
    std::unique_ptr<griddetail::DataSetModel> model_;
};

}  // namespace virno::toolkit
