// The list statement's parts: which lines are markers, and that splitting loses nothing.
#include "db/list_statement.h"

#include "db/query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace virno::db {
namespace {

using Lines = std::vector<std::string>;

// One row of the table: the lines handed to split and the parts expected back. For where and
// order, nullopt means the part is absent, while an empty Lines means its marker was found with
// nothing after it. Left as nullopt, written means lines() must give back the input unchanged.
struct SplitCase {
    const char* what;
    Lines lines;
    Lines base;
    std::optional<Lines> where;
    std::optional<Lines> order;
    std::optional<Lines> written = {};  // what lines() writes, when not the lines split
};

TEST(ListStatement, OnlyWholeMarkerLinesOutsideTextsAndCommentsSplitTheStatement) {
    // Two cases traced: in the doubled-quote case the text opened on the first line stays open
    // past 'it''s, so the WHERE marker falls inside it; the lone quote on the third line closes it
    // and the final ORDER BY marker splits off an empty part. In the line-breaks case the "\n"
    // inside a line ends its line comment, so the quote after it opens a text that hides the
    // marker.
    const std::vector<SplitCase> cases{
        {"no markers", {"SELECT 1 X FROM DUAL"}, {"SELECT 1 X FROM DUAL"}, {}, {}},
        {"both parts",
         {"SELECT * FROM T", kWhereMarker, "WHERE ", "  \"A\" = 1", kOrderByMarker,
          "ORDER BY \"A\""},
         {"SELECT * FROM T"},
         Lines{"WHERE ", "  \"A\" = 1"},
         Lines{"ORDER BY \"A\""}},
        {"blanks around a marker",
         {"SELECT 1", "  /* Clausula ORDER BY */ "},
         {"SELECT 1"},
         {},
         Lines{},
         Lines{"SELECT 1", kOrderByMarker}},
        {"the first line is never a marker",
         {kWhereMarker, "SELECT 1 X FROM DUAL"},
         {kWhereMarker, "SELECT 1 X FROM DUAL"},
         {},
         {}},
        {"a marker's text inside a line",
         {"SELECT 1", kWhereMarker, "WHERE \"D\" LIKE '%/* Clausula ORDER BY */%' "},
         {"SELECT 1"},
         Lines{"WHERE \"D\" LIKE '%/* Clausula ORDER BY */%' "},
         {}},
        {"a marker line inside a text that spans lines",
         {"SELECT 1", kWhereMarker, "WHERE \"D\" = 'a", kOrderByMarker, "b' "},
         {"SELECT 1"},
         Lines{"WHERE \"D\" = 'a", kOrderByMarker, "b' "},
         {}},
        {"a doubled quote does not end the text",
         {"SELECT 'it''s", kWhereMarker, "'", kOrderByMarker},
         {"SELECT 'it''s", kWhereMarker, "'"},
         {},
         Lines{}},
        {"inside a block comment",
         {"SELECT 1 /* note", kOrderByMarker, "*/ FROM DUAL"},
         {"SELECT 1 /* note", kOrderByMarker, "*/ FROM DUAL"},
         {},
         {}},
        {"inside a quoted name",
         {"SELECT 1 \"a", kWhereMarker, "\" FROM DUAL"},
         {"SELECT 1 \"a", kWhereMarker, "\" FROM DUAL"},
         {},
         {}},
        {"a line comment ends with its line",
         {"SELECT 1 -- it's", kWhereMarker, "WHERE 1 = 1"},
         {"SELECT 1 -- it's"},
         Lines{"WHERE 1 = 1"},
         {}},
        {"a line holding line breaks",
         {"SELECT 1 -- a\n'", kWhereMarker, "'"},
         {"SELECT 1 -- a\n'", kWhereMarker, "'"},
         {},
         {}},
        {"the ORDER BY part is everything after its marker",
         {"SELECT 1", kOrderByMarker, "ORDER BY 1", kWhereMarker},
         {"SELECT 1"},
         {},
         Lines{"ORDER BY 1", kWhereMarker}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is split on its own, so nothing carries over between cases.
        const ListStatement parts = ListStatement::split(c.lines);
        EXPECT_EQ(parts.base(), c.base);
        EXPECT_EQ(parts.hasWhere(), c.where.has_value());
        EXPECT_EQ(parts.whereLines(), c.where.value_or(Lines{}));
        EXPECT_EQ(parts.hasOrder(), c.order.has_value());
        EXPECT_EQ(parts.orderLines(), c.order.value_or(Lines{}));
        // lines() gives back the statement as split, except where a padded marker line is written
        // back as the bare marker.
        EXPECT_EQ(parts.lines(), c.written.value_or(c.lines));
    }
}

TEST(ListStatement, AWhereMarkerRepeatedBeforeTheOrderStaysOutOfTheWherePart) {
    // The second WHERE marker sits between the where part and the ORDER BY marker.
    const Lines lines{"SELECT 1",   kWhereMarker,   "WHERE 1 = 1",
                      kWhereMarker, kOrderByMarker, "ORDER BY 1"};
    ListStatement parts = ListStatement::split(lines);
    EXPECT_EQ(parts.whereLines(), Lines{"WHERE 1 = 1"});
    // The repeated marker is in no part, yet lines() still writes it back in its place.
    EXPECT_EQ(parts.lines(), lines);
    parts.setWhere({"WHERE 2 = 2"});
    // Replacing the where part keeps the repeated marker where it was.
    EXPECT_EQ(parts.lines(), (Lines{"SELECT 1", kWhereMarker, "WHERE 2 = 2", kWhereMarker,
                                    kOrderByMarker, "ORDER BY 1"}));
    // linesWithoutOrder ends with the where part, so the repeated marker goes along with the order
    // part.
    EXPECT_EQ(parts.linesWithoutOrder(), (Lines{"SELECT 1", kWhereMarker, "WHERE 2 = 2"}));
}

TEST(ListStatement, PartsWrittenWithAnyTextKeepTheirPlace) {
    // The constructor takes only base lines; both other parts start absent.
    ListStatement parts({"SELECT * FROM (", "SELECT 1 A FROM DUAL", ")"});
    // Holds a quote, a line break, the ORDER BY marker and an open comment; splitting the joined
    // text again would move the marker.
    const std::string hostile = std::string("x'\n") + kOrderByMarker + "\n/*";
    parts.setWhere({"WHERE \"A\" = '" + hostile + "' "});
    parts.setOrder({"ORDER BY \"A\""});
    // One line still, so the value set was kept as given and not split again.
    EXPECT_EQ(parts.whereLines().size(), 1u);
    EXPECT_EQ(parts.orderLines(), Lines{"ORDER BY \"A\""});
    // Dropping the where part also drops its marker, while the ORDER BY marker and its lines stay
    // after the base.
    parts.dropWhere();
    EXPECT_EQ(parts.lines(), (Lines{"SELECT * FROM (", "SELECT 1 A FROM DUAL", ")", kOrderByMarker,
                                    "ORDER BY \"A\""}));
}

// A query splits text set by other hands once, and keeps the parts written through it as they are,
// even parts that hold a marker line of their own.
TEST(ListStatement, AQueryKeepsThePartsItWasGiven) {
    Query query;
    // setText with "\n" between lines gives three lines, so the query finds the WHERE marker on a
    // line of its own.
    query.sql().setText(std::string("SELECT 1 A FROM DUAL\n") + kWhereMarker + "\nWHERE 1 = 1");
    EXPECT_EQ(query.listStatement().whereLines(), Lines{"WHERE 1 = 1"});
    ListStatement parts({"SELECT 1 A FROM DUAL"});
    // A where part that ends with an ORDER BY marker line, which a fresh split would take for the
    // start of an order part.
    parts.setWhere({"WHERE 2 = 2", kOrderByMarker});
    query.setListStatement(parts);
    EXPECT_EQ(query.sql().lines(), parts.lines());
    // The parts read back are the ones given, not a split of the written lines.
    EXPECT_EQ(query.listStatement(), parts);
    // A line added through sql() makes the query split the whole text again; the marker inside the
    // where part now starts an ORDER BY part holding the added line.
    query.sql().add("-- a line of the caller's");
    EXPECT_EQ(query.listStatement().orderLines(), Lines{"-- a line of the caller's"});
}

}  // namespace
}  // namespace virno::db
