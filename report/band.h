// A band: a strip of the page as wide as the printable area that holds items. Page headers
// open each page, column headers follow them, a detail band prints once per row of the data
// set, and page footers close each page at its bottom.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtGui/QColor>

#include "report/item.h"

namespace virno::report {

class Report;
struct Page;

enum class BandKind { PageHeader, ColumnHeader, Detail, PageFooter };

// Lines along the band's edges.
struct BandFrame {
    bool top = false;
    bool bottom = false;
    bool left = false;
    bool right = false;
    int width = 1;
    QColor colour = Qt::black;
};

class Band {
  public:
    // Runs before the band is laid out each time it prints; it may change the band's items, or
    // clear `print` to leave the band out this time.
    using BeforePrint = std::function<void(Band& band, bool& print)>;

    Band(const Report& report, BandKind kind, std::string name, int height);
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    const std::string& name() const { return name_; }
    BandKind kind() const { return kind_; }
    // The height as designed; stretching items may make a printed band taller.
    int height() const { return height_; }
    void setHeight(int height);
    // The printable width of the report's page.
    int width() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const std::optional<QColor>& background() const { return background_; }
    void setBackground(std::optional<QColor> colour) { background_ = std::move(colour); }
    BandFrame& frame() { return frame_; }
    const BandFrame& frame() const { return frame_; }

    BeforePrint beforePrint;

    // Items in the order they were added, which is the order they are painted in.
    template <typename T>
    T& add(std::string name) {
        auto item = std::make_unique<T>(std::move(name));
        T& added = *item;
        items_.push_back(std::move(item));
        return added;
    }
    // ReportError when the item is not this band's.
    void remove(const Item& item);
    const std::vector<std::unique_ptr<Item>>& items() const { return items_; }
    // By name, without regard to case; null when none.
    Item* findItem(const std::string& name) const;

    // The height the band prints with in this context: the design height, grown by as much
    // as its stretching items grow.
    int printedHeight(const PrintContext& context) const;
    // Lays the band out on the page at `top` with the given height: its background, frame
    // lines and enabled items.
    void place(const PrintContext& context, int top, int height, int row, Page& page) const;

  private:
    const Report& report_;
    BandKind kind_;
    std::string name_;
    int height_;
    bool enabled_ = true;
    std::optional<QColor> background_;
    BandFrame frame_;
    std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace virno::report
