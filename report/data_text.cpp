#include "report/data_text.h"

#include "db/query.h"
#include "report/error.h"

namespace virno::report {

QString DataText::text(const PrintContext&) const {
    if (!dataSet_) throw ReportError("the data text \"" + name() + "\" has no data set");
    if (!dataSet_->active())
        throw ReportError("the data set of the data text \"" + name() + "\" is closed");
    const db::Field* field = dataSet_->findField(dataField_);
    if (!field && blankWithoutField_) return {};
    if (!field)
        throw ReportError("the data set of the data text \"" + name() + "\" has no field \"" +
                          dataField_ + "\"");
    return QString::fromStdString(field->asString());
}

}  // namespace virno::report
