// A fixed text printed in a band: a caption, a title, a column heading.
#pragma once

#include "report/text_item.h"

namespace virno::report {

class Label : public TextItem {
  public:
    using TextItem::TextItem;

    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption) { caption_ = caption; }

    QString text(const PrintContext&) const override { return caption_; }

  private:
    QString caption_;
};

}  // namespace virno::report
