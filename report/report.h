// A band report as designed: the page, the default font, the data set whose rows the detail
// bands print, the bands in order, the report's own before-print event, and the title the
// preview and the printed document carry. Lay it out with layOut() (paginator.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QString>
#include <QtGui/QFont>

#include "report/band.h"
#include "report/units.h"

namespace virno::db {
class Query;
}

namespace virno::report {

class Report {
  public:
    // Runs once before the report is laid out; it may change the report, or clear `print` to
    // produce no pages at all.
    using BeforePrint = std::function<void(Report& report, bool& print)>;

    explicit Report(std::string name = {});
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;
    ~Report();

    const std::string& name() const { return name_; }
    const QString& title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }

    PageSetup& pageSetup() { return pageSetup_; }
    const PageSetup& pageSetup() const { return pageSetup_; }
    int bandWidth() const { return pageSetup_.printableWidth(); }

    // Arial 10 points unless set: the font of every text item without its own.
    const QFont& font() const { return font_; }
    void setFont(const QFont& font) { font_ = font; }

    // The rows the detail bands print; opened for the layout when closed. Without a data set
    // no detail band prints.
    db::Query* dataSet() const { return dataSet_; }
    void setDataSet(db::Query* dataSet) { dataSet_ = dataSet; }

    // An empty data set still gives one page (headers and footers) unless this is off.
    bool printIfEmpty() const { return printIfEmpty_; }
    void setPrintIfEmpty(bool on) { printIfEmpty_ = on; }
    bool pageHeaderOnFirstPage() const { return pageHeaderOnFirstPage_; }
    void setPageHeaderOnFirstPage(bool on) { pageHeaderOnFirstPage_ = on; }
    bool pageFooterOnLastPage() const { return pageFooterOnLastPage_; }
    void setPageFooterOnLastPage(bool on) { pageFooterOnLastPage_ = on; }

    BeforePrint beforePrint;

    Band& addBand(BandKind kind, std::string name, int height);
    const std::vector<std::unique_ptr<Band>>& bands() const { return bands_; }
    // By name, without regard to case: null when none, ReportError from band().
    Band* findBand(const std::string& name) const;
    Band& band(const std::string& name) const;
    // An item of any band, by name; null when none.
    Item* findItem(const std::string& name) const;

  private:
    std::string name_;
    QString title_;
    PageSetup pageSetup_;
    QFont font_;
    db::Query* dataSet_ = nullptr;
    bool printIfEmpty_ = true;
    bool pageHeaderOnFirstPage_ = true;
    bool pageFooterOnLastPage_ = true;
    std::vector<std::unique_ptr<Band>> bands_;
};

}  // namespace virno::report
