// A listing-like report over a test table of numbered rows: a page header with a title, a
// column header with a heading, a detail band with the row's number and name, and a page
// footer with the page number.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "db/query.h"
#include "report/data_text.h"
#include "report/label.h"
#include "report/report.h"
#include "report/system_data.h"
#include "tests/support/demo_session.h"

namespace virno::report {

class ReportFixture : public ::testing::Test {
  protected:
    static constexpr int kHeaderHeight = 66;
    static constexpr int kColumnHeaderHeight = 20;
    static constexpr int kDetailHeight = 17;
    static constexpr int kFooterHeight = 33;

    ReportFixture();

    // Rows N = 1..count, named by `name` (by default "Linha N").
    void fillRows(int count, const std::function<std::string(int)>& name = {});

    db::Query& rows() { return rows_; }
    Band& header() { return report.band("Header"); }
    Band& columnHeader() { return report.band("Columns"); }
    Band& detail() { return report.band("Detail"); }
    Band& footer() { return report.band("Footer"); }
    DataText& nameText() { return static_cast<DataText&>(*detail().findItem("NameText")); }

    // How many details fit on a page between the bands printed above and below them.
    int detailsPerPage(int headerHeight) const;

    testing::DemoSession demo;
    Report report{"TestReport"};

  private:
    db::Query rows_{"Data_Base"};
};

}  // namespace virno::report
