// A picture stretched to its frame, such as a company's logo. Without a picture it prints
// nothing.
#pragma once

#include <QtGui/QImage>

#include "report/item.h"

namespace virno::report {

class ImageItem : public Item {
  public:
    using Item::Item;

    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& picture) { picture_ = picture; }
    void clearPicture() { picture_ = QImage(); }

    std::optional<PlacedItem> place(const PrintContext& context, QPoint bandOrigin) const override;

  private:
    QImage picture_;
};

}  // namespace virno::report
