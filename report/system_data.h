// Data the report itself knows while it prints: the date and time of printing, and the number
// of the page.
#pragma once

#include "report/text_item.h"

namespace virno::report {

enum class SystemDataKind { DateTime, Date, Time, PageNumber };

class SystemData : public TextItem {
  public:
    using TextItem::TextItem;

    SystemDataKind kind() const { return kind_; }
    void setKind(SystemDataKind kind) { kind_ = kind; }

    // Dates as "dd/MM/yyyy", times as "HH:mm:ss", the page number from 1.
    QString text(const PrintContext& context) const override;

  private:
    SystemDataKind kind_ = SystemDataKind::DateTime;
};

}  // namespace virno::report
