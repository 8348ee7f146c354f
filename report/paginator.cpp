#include "report/paginator.h"

#include "db/query.h"

namespace virno::report {

namespace {

// Puts the data set back on the row it stood on, however the layout ends.
class RowKeeper {
  public:
    explicit RowKeeper(db::Query& dataSet) : dataSet_(dataSet), row_(dataSet.recNo()) {}
    ~RowKeeper() {
        if (row_ > 0 && dataSet_.active()) dataSet_.moveToRow(row_ - 1);
    }
    RowKeeper(const RowKeeper&) = delete;
    RowKeeper& operator=(const RowKeeper&) = delete;

  private:
    db::Query& dataSet_;
    int row_;
};

class Paginator {
  public:
    Paginator(Report& report, const QDateTime& printedAt, const PageSink& sink)
        : report_(report), sink_(sink) {
        context_.printedAt = printedAt;
    }

    // What the pages share, once the report's before-print event has run.
    DocumentInfo run() {
        bool print = true;
        if (report_.beforePrint) report_.beforePrint(report_, print);
        info_.title = report_.title();
        info_.pageSetup = report_.pageSetup();
        if (!print) return info_;
        context_.bandWidth = report_.bandWidth();
        context_.defaultFont = report_.font();
        bodyBottom_ = report_.pageSetup().printableHeight();

        db::Query* rows = report_.dataSet();
        if (rows && !rows->active()) rows->open();
        const bool hasRows = rows && !rows->isEmpty();
        if (!hasRows && !report_.printIfEmpty()) return info_;

        startPage();
        if (hasRows) printRows(*rows);
        finishPage(true);
        return info_;
    }

    int pageCount() const { return pageCount_; }

  private:
    void printRows(db::Query& rows) {
        RowKeeper keeper(rows);
        int row = 0;
        for (rows.first(); !rows.eof(); rows.next()) {
            ++row;
            for (const auto& band : report_.bands())
                if (band->kind() == BandKind::Detail) printDetail(*band, row);
        }
    }

    void startPage() {
        const int number = ++pageCount_;
        page_ = Page{number, {}, {}};
        context_.pageNumber = number;
        top_ = 0;
        detailsOnPage_ = 0;
        if (number > 1 || report_.pageHeaderOnFirstPage()) printBands(BandKind::PageHeader);
        printBands(BandKind::ColumnHeader);
    }

    // Closes the page and hands it over; nothing of it stays here.
    void finishPage(bool last) {
        if (!last || report_.pageFooterOnLastPage()) printFooters();
        sink_(info_, page_);
        page_ = Page{};
    }

    // The footers go to the bottom of the page, in their order.
    void printFooters() {
        std::vector<std::pair<const Band*, int>> footers;
        int footersHeight = 0;
        for (const auto& band : report_.bands()) {
            if (band->kind() != BandKind::PageFooter || !wantsToPrint(*band)) continue;
            const int height = band->printedHeight(context_);
            footers.emplace_back(band.get(), height);
            footersHeight += height;
        }
        int top = bodyBottom_ - footersHeight;
        for (const auto& [band, height] : footers) {
            band->place(context_, top, height, 0, page_);
            top += height;
        }
    }

    void printBands(BandKind kind) {
        for (const auto& band : report_.bands()) {
            if (band->kind() != kind || !wantsToPrint(*band)) continue;
            const int height = band->printedHeight(context_);
            band->place(context_, top_, height, 0, page_);
            top_ += height;
        }
    }

    // A detail that does not fit above the footers goes to the next page, unless it is the
    // first on its page: then it would fit on no page, and prints cut off rather than never.
    void printDetail(Band& band, int row) {
        if (!wantsToPrint(band)) return;
        int height = band.printedHeight(context_);
        if (detailsOnPage_ > 0 && top_ + height > bodyBottom_ - footerReserve()) {
            finishPage(false);
            startPage();
            height = band.printedHeight(context_);
        }
        band.place(context_, top_, height, row, page_);
        top_ += height;
        ++detailsOnPage_;
    }

    // The room kept free for the footers: their design heights.
    int footerReserve() const {
        int reserve = 0;
        for (const auto& band : report_.bands())
            if (band->kind() == BandKind::PageFooter && band->enabled()) reserve += band->height();
        return reserve;
    }

    bool wantsToPrint(Band& band) {
        if (!band.enabled()) return false;
        bool print = true;
        if (band.beforePrint) band.beforePrint(band, print);
        return print;
    }

    Report& report_;
    const PageSink& sink_;
    DocumentInfo info_;
    Page page_;
    int pageCount_ = 0;
    PrintContext context_;
    int bodyBottom_ = 0;
    int top_ = 0;
    int detailsOnPage_ = 0;
};

}  // namespace

int layOut(Report& report, const QDateTime& printedAt, const PageSink& sink) {
    Paginator paginator(report, printedAt, sink);
    paginator.run();
    return paginator.pageCount();
}

Document layOut(Report& report, const QDateTime& printedAt) {
    Document document;
    const PageSink keep = [&](const DocumentInfo&, Page& page) {
        document.pages.push_back(std::move(page));
    };
    static_cast<DocumentInfo&>(document) = Paginator(report, printedAt, keep).run();
    return document;
}

}  // namespace virno::report
