// The value of one field of a data set, as it stands on the data set's current row when the
// band is laid out: a detail band prints each row's values this way.
#pragma once

#include <string>

#include "report/text_item.h"

namespace virno::db {
class Query;
}

namespace virno::report {

class DataText : public TextItem {
  public:
    using TextItem::TextItem;

    db::Query* dataSet() const { return dataSet_; }
    void setDataSet(db::Query* dataSet) { dataSet_ = dataSet; }
    const std::string& dataField() const { return dataField_; }
    void setDataField(std::string field) { dataField_ = std::move(field); }

    // A data text that may find no such field in its data set prints nothing then, rather than
    // fail: for fields a caller cannot check before the data set opens.
    bool blankWithoutField() const { return blankWithoutField_; }
    void setBlankWithoutField(bool on) { blankWithoutField_ = on; }

    // The field's value as text (empty for null). ReportError when the item has no data set,
    // the data set is closed, or it holds no such field (unless blankWithoutField()).
    QString text(const PrintContext& context) const override;

  private:
    db::Query* dataSet_ = nullptr;
    std::string dataField_;
    bool blankWithoutField_ = false;
};

}  // namespace virno::report
