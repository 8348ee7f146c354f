// The base of everything printed inside a band: a name, a frame (left, top, width and height
// in pixels from the band's top-left corner), an enabled flag (a disabled item is not laid
// out) and a tag number free for the report's own use.
#pragma once

#include <optional>
#include <string>

#include <QtCore/QDateTime>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtGui/QFont>

#include "report/placed_item.h"

namespace virno::report {

struct Frame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int right() const { return left + width; }  // the first pixel past the frame
    int bottom() const { return top + height; }
    QRect rect() const { return QRect(left, top, width, height); }
};

// What items may read while a band is laid out.
struct PrintContext {
    int pageNumber = 1;
    QDateTime printedAt;
    int bandWidth = 0;
    QFont defaultFont;
};

class Item {
  public:
    explicit Item(std::string name) : name_(std::move(name)) {}
    virtual ~Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    const std::string& name() const { return name_; }
    Frame& frame() { return frame_; }
    const Frame& frame() const { return frame_; }
    void setFrame(const Frame& frame) { frame_ = frame; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Where the item's bottom edge falls in its band once its content is known: below the
    // frame when the item stretches with its content, which grows the band.
    virtual int neededBottom(const PrintContext&) const { return frame_.bottom(); }
    // The item on the page, its band's top-left corner at `bandOrigin`; none when it prints
    // nothing.
    virtual std::optional<PlacedItem> place(const PrintContext& context,
                                            QPoint bandOrigin) const = 0;

  private:
    std::string name_;
    Frame frame_;
    bool enabled_ = true;
    int tag_ = 0;
};

}  // namespace virno::report
