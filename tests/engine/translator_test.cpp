// The rewritten texts where their shape is the point: outer joins become LEFT JOINs in the
// right order, and nothing inside a literal or a quoted name is touched.
#include <gtest/gtest.h>

#include "engine/translator.h"

namespace virno::engine {
namespace {

// The first predicate accepts only "VIRNO.PKG_VIRNO.GET_EMPRESA", which the cases expect written
// as a quoted call with "()" and, inside a block, as a procedure step; the second predicate
// accepts no name.
const CatalogLookup kCatalog{
    [](const std::string& name) { return name == "VIRNO.PKG_VIRNO.GET_EMPRESA"; },
    [](const std::string&) { return false; }};

// Keeps only the rewritten text and drops the rest of the Translation, so tests that need steps
// call translate directly.
std::string translated(const std::string& sql) {
    return translate(sql, kCatalog).sql;
}

// Case by case: quoted text, including a doubled quote, and a quoted name keep their content and
// case; an unquoted dotted table becomes one quoted upper-case name; || becomes VIRNO_CONCAT; ''
// becomes NULL; DELETE gains FROM; nextval becomes VIRNO_NEXTVAL.
TEST(Translator, RewritesOnlyCodeNeverLiteralsOrQuotedNames) {
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"select 'VIRNO_PDV.X (+) rownum sysdate ''' from virno_pdv.pdv p",
         "SELECT 'VIRNO_PDV.X (+) rownum sysdate ''' FROM \"VIRNO_PDV.PDV\" P"},
        {"select \"virno.x\", sysdate from dual", "SELECT \"virno.x\",VIRNO_SYSDATE() FROM DUAL"},
        {"select virno.pkg_virno.get_empresa e from dual",
         "SELECT \"VIRNO.PKG_VIRNO.GET_EMPRESA\"() E FROM DUAL"},
        {"select a.b || '-' || f(x, y) || :p from t a",
         "SELECT VIRNO_CONCAT(A.B,'-',F(X,Y),:P) FROM T A"},
        {"delete virno_fis.x where y = ''", "DELETE FROM \"VIRNO_FIS.X\" WHERE Y=NULL"},
        {"select virno_pdv.sq.nextval from dual", "SELECT VIRNO_NEXTVAL('VIRNO_PDV.SQ') FROM DUAL"},
    };
    for (const auto& k : cases) {
        // The input is named in any failure, so the failing case can be found.
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(translated(k.sql), k.expected);
    }
}

// Traced: z joins y through y.a_id(+), and y joins x through x.b_id(+). So A, although it is
// listed last, comes first, followed by B and then C. The condition without (+) stays in WHERE.
TEST(Translator, OuterJoinsBecomeLeftJoinsAfterTheTablesTheyNeed) {
    EXPECT_EQ(translated("select * from c x, b y, a z where z.id = y.a_id(+) and y.id = x.b_id(+) "
                         "and z.k = :k"),
              "SELECT * FROM A Z LEFT JOIN B Y ON(Z.ID=Y.A_ID) LEFT JOIN C X ON(Y.ID=X.B_ID) WHERE "
              "Z.K=:K");
}

// An item without a direction counts as ascending and gets NULLS LAST, while DESC gets NULLS
// FIRST. An explicit NULLS clause is left as written. The rule also holds inside subqueries, after
// UNION and in window clauses.
TEST(Translator, EveryOrderByItemSaysWhereItsNullsGo) {
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"select a from t order by a, b asc, c desc",
         "SELECT A FROM T ORDER BY A NULLS LAST,B ASC NULLS LAST,C DESC NULLS FIRST"},
        {"select a from t order by f(a, b) desc, (a + 1), 2",
         "SELECT A FROM T ORDER BY F(A,B) DESC NULLS FIRST,(A+1) NULLS LAST,2 NULLS LAST"},
        {"select a from t order by a nulls first, b desc nulls last",
         "SELECT A FROM T ORDER BY A NULLS FIRST,B DESC NULLS LAST"},
        {"select x from (select a x from t order by a desc) order by \"X\"",
         "SELECT X FROM(SELECT A X FROM T ORDER BY A DESC NULLS FIRST) ORDER BY \"X\" NULLS LAST"},
        {"select a from t union select b from u order by 1 desc",
         "SELECT A FROM T UNION SELECT B FROM U ORDER BY 1 DESC NULLS FIRST"},
        {"select sum(a) over (partition by b order by c rows unbounded preceding) from t",
         "SELECT SUM(A) OVER(PARTITION BY B ORDER BY C NULLS LAST ROWS UNBOUNDED PRECEDING) "
         "FROM T"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(translated(k.sql), k.expected);
    }
}

TEST(Translator, BlocksSplitIntoStepsAndProcedureCalls) {
    const Translation tr =
        translate("BEGIN  VIRNO.PKG_VIRNO.GET_EMPRESA;  DELETE VIRNO_FIS.X;  NULL;END;", kCatalog);
    // "NULL;" yields no step, so three statements give two steps.
    ASSERT_EQ(tr.kind, StatementKind::Block);
    ASSERT_EQ(tr.steps.size(), 2u);
    EXPECT_EQ(tr.steps[0].procedure, "VIRNO.PKG_VIRNO.GET_EMPRESA");
    EXPECT_EQ(tr.steps[1].sql, "DELETE FROM \"VIRNO_FIS.X\"");
    // A 1-based column in the original text: "BEGIN" and two spaces take 7 characters, the
    // 27-character name and ";" end at 35, two spaces follow, and DELETE starts at 38.
    EXPECT_EQ(tr.steps[1].position.column, 38);
}

}  // namespace
}  // namespace virno::engine
