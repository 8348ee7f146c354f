// The data-access layer as the windows use it: a shared named connection on the host's handle,
// queries over lines of SQL, fields, states and events, and cached updates saved in a
// transaction.
#include <gtest/gtest.h>

#include "tests/support/demo_session.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "db/bulk_memory.h"
#include "db/error.h"
#include "db/query.h"
#include "db/row_store.h"
#include "db/stored_row.h"
#include "engine/error.h"
#include "engine/tokenizer.h"
#include "payment/U_FormaPagamentoPDV_sql.h"
#include "suitedb/suitedb.h"

namespace virno::db {
namespace {

namespace fs = std::filesystem;

// Cached-update statements for the browse query; the :OLD_ names take the value the row held when
// it was read, so a changed key still finds its row.
const std::vector<std::string> kModify = {
    "update VIRNO_PDV.FORMA_PAGAMENTO",
    "set",
    "  CODIGO_FORMA_PAGAMENTO = :CODIGO_FORMA_PAGAMENTO,",
    "  DESCRICAO = :DESCRICAO,",
    "  TIPO_PAGAMENTO = :TIPO_PAGAMENTO,",
    "  ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA,",
    "  CODIGO_FORMA_PGTO_SEFAZ = :CODIGO_FORMA_PGTO_SEFAZ,",
    "  DESC_MEIO_PAGAMENTO_SEFAZ = :DESC_MEIO_PAGAMENTO_SEFAZ",
    "where",
    "  ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO"};
const std::vector<std::string> kInsert = {
    "insert into VIRNO_PDV.FORMA_PAGAMENTO",
    "  (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, TIPO_PAGAMENTO, ATIVO, "
    "ID_ESPECIE_COBRANCA, CODIGO_FORMA_PGTO_SEFAZ, DESC_MEIO_PAGAMENTO_SEFAZ)",
    "values",
    "  (:ID_FORMA_PAGAMENTO, :CODIGO_FORMA_PAGAMENTO, :DESCRICAO, :TIPO_PAGAMENTO, :ATIVO, "
    ":ID_ESPECIE_COBRANCA, :CODIGO_FORMA_PGTO_SEFAZ, :DESC_MEIO_PAGAMENTO_SEFAZ)"};
const std::vector<std::string> kDelete = {
    "delete from VIRNO_PDV.FORMA_PAGAMENTO",
    "where",
    "  ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO",
};

// One demo database file per test, on a session of the test's own.
class DataAccess : public ::testing::Test {
  protected:
    // The demo's own engine connection, used to check the table apart from the query under test.
    engine::Connection& host() { return demo.host(); }

    // The condition is appended to the statement as given, so callers quote their own texts.
    std::int64_t count(const std::string& where) {
        return host()
            .scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE " + where)
            .asInteger();
    }

    // The browse window's main query: the list statement with cached updates.
    Query& openList() {
        // Each call replaces the query kept in list, destroying the previous one; openList is
        // called once per case in a loop further down.
        list = std::make_unique<Query>("Data_Base", session);
        list->sql().setText(payment::kMainTableSql);
        // The update statements are set before the update object is attached and the query opened.
        updates.modifySql.assign(kModify);
        updates.insertSql.assign(kInsert);
        updates.deleteSql.assign(kDelete);
        list->setCachedUpdates(true);
        list->setUpdateObject(&updates);
        list->open();
        return *list;
    }

    // Scans from the first row; on no match FAIL() returns from this helper only and leaves the
    // cursor at eof.
    void locateCode(Query& q, int code) {
        for (q.first(); !q.eof(); q.next()) {
            if (q.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger() == code) return;
        }
        FAIL() << "no payment method " << code;
    }

    // DESC_MEIO_PAGAMENTO_SEFAZ is left unset, so new rows made here keep it null; one test counts
    // on that.
    void fillNew(Query& q, double id, double code, const char* description) {
        q.fieldByName("ID_FORMA_PAGAMENTO").setAsFloat(id);
        q.fieldByName("CODIGO_FORMA_PAGAMENTO").setAsFloat(code);
        q.fieldByName("DESCRICAO").setAsString(description);
        q.fieldByName("TIPO_PAGAMENTO").setAsInteger(4);
        q.fieldByName("ATIVO").setAsInteger(1);
        q.fieldByName("ID_ESPECIE_COBRANCA").setAsFloat(1);
        q.fieldByName("CODIGO_FORMA_PGTO_SEFAZ").setAsString("01");
    }

    // Declaration order matters: demo is built on session, and path, database and handle are then
    // read from demo.
    Session session;
    virno::testing::DemoSession demo{session};
    const std::string& path = demo.path();
    Database& database = demo.database();
    void* const handle = demo.handle();
    // Declared before list, so list, which points at updates once openList attaches them, is
    // destroyed first.
    UpdateSql updates;
    std::unique_ptr<Query> list;
};

TEST_F(DataAccess, AnAdoptedHandleIsGivenBackNeverClosed) {
    // The name is matched without regard to case; the tests write it several ways and all reach
    // the one database.
    Query q("DATA_BASE", session);
    q.sql().add("SELECT COUNT(*) N FROM VIRNO_PDV.FORMA_PAGAMENTO");
    q.open();
    EXPECT_EQ(q.fieldByName("n").asInteger(), 11);
    // Closing the database deactivates its queries, but the host handle keeps working after it.
    database.close();
    EXPECT_FALSE(q.active());
    EXPECT_EQ(host().scalar("SELECT COUNT(*) FROM DUAL").asInteger(), 1);
    {
        // A second Database adopting the same handle and going out of scope does not close it
        // either.
        Database other("outra", session);
        other.adoptHandle(handle);
    }
    EXPECT_EQ(host().scalar("SELECT COUNT(*) FROM DUAL").asInteger(), 1);
}

TEST_F(DataAccess, AHandleOfAnotherSessionIsRefused) {
    Session foreign;
    // A handle made by another Session is refused and leaves the database disconnected.
    void* alien = foreign.connect(path, "VIRNO", 1);
    EXPECT_THROW(database.adoptHandle(alien), DbError);
    EXPECT_FALSE(database.connected());
}

TEST_F(DataAccess, ASecondAdoptionClosesWhatWasOpen) {
    Query& q = openList();
    // Adopting a handle for company 2 while the list is open closes the list first.
    database.adoptHandle(session.connect(path, "VIRNO", 2));
    EXPECT_FALSE(q.active());
    EXPECT_EQ(database.connection().currentCompany(), 2);
}

TEST_F(DataAccess, AClosedConnectionOpensWithItsOwnParametersAndNeverMakesAFile) {
    database.close();
    // With no adopted handle, opening a query connects from these parameters.
    database.setParams(
        {"SERVER NAME=" + path, "USER NAME=SEM_INSERT", "PASSWORD=segredo", "DEFAULT COMPANY=2"});
    Query q("Data_Base", session);
    q.sql().add(
        "SELECT VIRNO.PKG_VIRNO.GET_EMPRESA E, NVL(virno.pkg_virno.get_NO_INSERT,0) I FROM DUAL");
    q.open();
    EXPECT_TRUE(database.connected());
    EXPECT_FALSE(database.handleAdopted());
    EXPECT_EQ(q.fieldByName("E").asInteger(), 2);
    // The user SEM_INSERT reads back a no-insert flag of 1, and the company comes from DEFAULT
    // COMPANY.
    EXPECT_EQ(q.fieldByName("I").asInteger(), 1);
    // Parameters cannot change while connected; they only apply after close().
    EXPECT_THROW(database.setParam("USER NAME", "X"), DbError);

    database.close();
    const std::string missing = path + ".nao_existe";
    database.setParam("SERVER NAME", missing);
    try {
        q.open();
        FAIL() << "opened a missing database";
    } catch (const std::exception& e) {
        // A failed connect must not carry the password in its message.
        EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos) << e.what();
    }
    // Opening a missing server name fails instead of creating the file.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(database.describeParams().find("segredo"), std::string::npos);
    // describeParams masks the password as ****.
    EXPECT_NE(database.describeParams().find("PASSWORD=****"), std::string::npos);
}

TEST_F(DataAccess, StatementLinesAndParameters) {
    Query q("data_base", session);
    q.sql().assign({"SELECT CODIGO_FORMA_PAGAMENTO C -- the code; a comment ends the line",
                    "  FROM VIRNO_PDV.FORMA_PAGAMENTO",
                    " WHERE TIPO_PAGAMENTO = DECODE(:TIPO, 0, TIPO_PAGAMENTO, :tipo)",
                    "   AND ATIVO = :2", " ORDER BY 1"});
    // :TIPO and :tipo count as one name, and :2 is the other; the ';' in the line comment adds
    // nothing.
    ASSERT_EQ(q.paramCount(), 2);
    EXPECT_THROW(q.open(), DbError);  // no value for the parameters yet
    q.paramByName("Tipo").setAsFloat(3);
    // Index 1 is :2, the second name in order of first appearance.
    q.param(1).setAsInteger(1);
    q.open();
    // TIPO 3 and ATIVO 1 give one row, code 3, so the next step reaches eof.
    EXPECT_EQ(q.fieldByName("c").asInteger(), 3);
    q.next();
    EXPECT_TRUE(q.eof());
    q.sql().add("");
    EXPECT_FALSE(q.active());                              // a changed statement closes the query
    // Values stay bound to their names across the change, so reopening needs no new values.
    EXPECT_EQ(q.paramByName("TIPO").value(), Value(3.0));  // and keeps the values of its names
}

TEST_F(DataAccess, FieldsHaveKindsSizesAndValuesAsTextNumberAndDate) {
    Query q("Data_Base", session);
    q.sql().add(
        "SELECT F.DESCRICAO, F.ID_FORMA_PAGAMENTO, C.CRIACAO_DATA, E.LOGOTIPO FROM "
        "VIRNO_PDV.FORMA_PAGAMENTO F, VIRNO_PDV.CUPOM C, VIRNO_FIS.EMPRESA E WHERE "
        "F.CODIGO_FORMA_PAGAMENTO = 1 AND E.CODIGO_EMPRESA = 1 AND ROWNUM = 1");
    q.open();
    Field& description = q.fieldByName("descricao");
    EXPECT_EQ(description.kind(), FieldKind::Text);
    EXPECT_GT(description.size(), 0);
    EXPECT_EQ(description.asString(), "Dinheiro");
    // Field 1 is the NUMBER column ID_FORMA_PAGAMENTO, read as Float; field 3 is the large object
    // column.
    EXPECT_EQ(q.field(1).kind(), FieldKind::Float);
    EXPECT_EQ(q.field(1).asFloat(), 101.0);
    EXPECT_EQ(q.field(2).kind(), FieldKind::DateTime);
    EXPECT_GT(q.field(2).asDateTime().year, 2000);
    EXPECT_EQ(q.field(3).kind(), FieldKind::LargeObject);
    EXPECT_EQ(q.field(3).asBlob().at(0), 'B');
    EXPECT_THROW(q.fieldByName("NAO_HA"), DbError);
    // Fields accept writes only in edit or insert state.
    EXPECT_THROW(description.setAsString("x"), DbError);  // not in edit mode
}

TEST_F(DataAccess, RowsAreFetchedAsTheyAreVisited) {
    host().execute("CREATE TABLE VIRNO.MUITAS (N NUMBER)");
    // 5000 rows inserted in one transaction so the setup runs quickly.
    host().begin();
    engine::Statement insert = host().prepare("INSERT INTO VIRNO.MUITAS VALUES (:N)");
    for (int n = 1; n <= 5000; ++n) {
        insert.bind("N", Value(n));
        insert.step();
    }
    host().commit();
    Query q("Data_Base", session);
    q.sql().add("SELECT N FROM VIRNO.MUITAS");
    q.open();
    // Open fetches only the first row; each next fetches one more.
    EXPECT_EQ(q.fetchedRowCount(), 1);
    for (int i = 0; i < 9; ++i)
        q.next();
    // recNo counts from 1: nine steps from row 1 reach row 10.
    EXPECT_EQ(q.recNo(), 10);
    EXPECT_EQ(q.fetchedRowCount(), 10);
    q.prior();
    EXPECT_EQ(q.fieldByName("N").asInteger(), 9);
    // recordCount gives all 5000 though only ten rows were visited.
    EXPECT_EQ(q.recordCount(), 5000);
    q.last();
    EXPECT_EQ(q.fieldByName("N").asInteger(), 5000);
}

TEST_F(DataAccess, CachedChangesAreAppliedCommittedAndCancelled) {
    Query& q = openList();
    locateCode(q, 7);
    q.edit();
    q.fieldByName("DESCRICAO").setAsString("PIX Dinâmico");
    q.post();
    locateCode(q, 8);
    q.deleteRecord();
    q.append();
    fillNew(q, 5000, 50, "Nova forma");
    q.post();
    EXPECT_TRUE(q.updatesPending());
    // Edits, deletes and appends stay in the cache until applyUpdates runs.
    EXPECT_EQ(count("CODIGO_FORMA_PAGAMENTO = 50"), 0);  // nothing reaches the table yet

    database.startTransaction();
    // applyUpdates runs the statements inside the transaction; commitUpdates after the commit is
    // what clears the pending state.
    q.applyUpdates();
    database.commit();
    q.commitUpdates();
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(count("DESCRICAO = 'PIX Dinâmico'"), 1);
    EXPECT_EQ(count("CODIGO_FORMA_PAGAMENTO = 8"), 0);
    EXPECT_EQ(count("CODIGO_FORMA_PAGAMENTO = 50 AND DESC_MEIO_PAGAMENTO_SEFAZ IS NULL"), 1);
    // 11 rows, less code 8 deleted, plus code 50 appended, is 11 again.
    EXPECT_EQ(q.recordCount(), 11);

    locateCode(q, 1);
    q.edit();
    q.fieldByName("DESCRICAO").setAsString("Espécie");
    q.post();
    locateCode(q, 2);
    q.deleteRecord();
    // cancelUpdates undoes both the edit of code 1 and the delete of code 2, bringing the deleted
    // row back.
    q.cancelUpdates();
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(q.recordCount(), 11);
    locateCode(q, 1);
    EXPECT_EQ(q.fieldByName("DESCRICAO").asString(), "Dinheiro");
    locateCode(q, 2);
    EXPECT_EQ(q.fieldByName("DESCRICAO").asString(), "Cheque");
}

TEST_F(DataAccess, AFailureInTheMiddleOfApplyingLosesNothing) {
    Query& q = openList();
    locateCode(q, 3);
    q.edit();
    q.fieldByName("DESCRICAO").setAsString("Cartão de Crédito");
    q.post();
    q.append();
    fillNew(q, 5000, 50, "Nova");
    q.post();
    locateCode(q, 9);
    q.deleteRecord();
    // Makes the insert statement fail, after the cached modify has already run in the transaction.
    host().injectFault({"insert into VIRNO_PDV.FORMA_PAGAMENTO", 1});

    database.startTransaction();
    EXPECT_THROW(q.applyUpdates(), engine::DatabaseError);
    // Rolling back undoes the modify that did run; the cache still holds all three changes.
    database.rollback();
    EXPECT_EQ(count("DESCRICAO = 'Cartão de Crédito'"), 0);
    EXPECT_EQ(count("CODIGO_FORMA_PAGAMENTO = 9"), 1);
    EXPECT_TRUE(q.updatesPending());

    host().clearFaults();
    database.startTransaction();
    q.applyUpdates();
    database.commit();
    q.commitUpdates();
    EXPECT_EQ(count("DESCRICAO = 'Cartão de Crédito'"), 1);
    // On the second try code 9 is deleted and code 50 inserted, so exactly one of them is left.
    EXPECT_EQ(count("CODIGO_FORMA_PAGAMENTO IN (9, 50)"), 1);
}

TEST_F(DataAccess, OldAndNewValues) {
    Query& q = openList();
    locateCode(q, 4);
    q.edit();
    Field& description = q.fieldByName("DESCRICAO");
    description.setAsString("Vale");
    // oldValue stays at the value read, while newValue follows each write.
    EXPECT_EQ(description.oldValue().asText(), "Outros");
    EXPECT_EQ(description.newValue().asText(), "Vale");
    description.setAsString("Outros");
    // Writing back the value read makes old and new equal again.
    EXPECT_EQ(description.oldValue(), description.newValue());
    q.fieldByName("DESC_MEIO_PAGAMENTO_SEFAZ").setAsString("");
    EXPECT_TRUE(q.fieldByName("DESC_MEIO_PAGAMENTO_SEFAZ").isNull());  // empty text is null
    q.post();
    q.insert();
    // A new row has no old values.
    EXPECT_TRUE(description.oldValue().isNull());
    q.cancel();
}

TEST_F(DataAccess, ABeforeEventThatThrowsLeavesTheRowAsItWas) {
    Query& q = openList();
    q.beforePost = [](Query& self) {
        if (self.fieldByName("DESCRICAO").isNull())
            throw std::runtime_error("É necessário informar uma Descrição !");
    };
    q.beforeDelete = [](Query& self) {
        if (self.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger() <= 6) {
            throw std::runtime_error("Exclusão não Permitida !");
        }
    };
    q.insert();
    q.fieldByName("CODIGO_FORMA_PAGAMENTO").setAsFloat(60);
    // A throwing beforePost leaves the query in Insert with the typed values, so the user can
    // correct and post again.
    EXPECT_THROW(q.post(), std::runtime_error);
    EXPECT_EQ(q.state(), DataSetState::Insert);
    EXPECT_EQ(q.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger(), 60);
    q.cancel();
    locateCode(q, 6);
    // beforeDelete refuses codes up to 6; the row stays current and nothing is queued.
    EXPECT_THROW(q.deleteRecord(), std::runtime_error);
    EXPECT_EQ(q.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger(), 6);
    EXPECT_FALSE(q.updatesPending());
}

TEST_F(DataAccess, TheCriteriaTableLivesInItsCacheOnly) {
    Query criteria("Data_base", session);
    // where 1 = 0 yields no rows, but the columns still take their kinds and rpad widths.
    criteria.sql().assign({"select  rpad(' ',2) conector, ", "           rpad(' ',30) campo,",
                           "           rpad(' ',15) operador,", "           rpad(' ',40) valor1,",
                           "           rpad(' ',40) valor2", "    from dual", "where 1 = 0"});
    UpdateSql comments;
    // Update statements that are only comments let the cache accept changes without writing to any
    // table.
    comments.modifySql.add("/* inserido para permitir alterar */");
    comments.insertSql.add("/* inserido para permitir inserir */");
    comments.deleteSql.add("/* inserido para permitir excluir */");
    criteria.setCachedUpdates(true);
    criteria.setUpdateObject(&comments);
    criteria.open();
    EXPECT_TRUE(criteria.isEmpty());
    ASSERT_EQ(criteria.fieldCount(), 5);
    const int widths[] = {2, 30, 15, 40, 40};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(criteria.field(i).kind(), FieldKind::Text);
        EXPECT_EQ(criteria.field(i).size(), widths[i]);
    }
    criteria.append();
    criteria.fieldByName("CONECTOR").setAsString("E");
    criteria.fieldByName("CAMPO").setAsString("DESCRICAO");
    criteria.post();
    // Applying runs only the comment statements, so the row exists in the cache alone.
    criteria.applyUpdates();  // touches no table
    EXPECT_EQ(criteria.recordCount(), 1);
    criteria.close();
    // Reopening reads again and drops the cached row.
    criteria.open();
    EXPECT_TRUE(criteria.isEmpty());
}

struct Recorder : DataLink {
    // Each notification is recorded as a word in the order received, to check the sequence.
    std::vector<std::string> heard;
    void activeChanged() override { heard.push_back("active"); }
    void dataSetChanged() override { heard.push_back("rows"); }
    void recordChanged(Field* f) override { heard.push_back("field " + f->name()); }
    void stateChanged() override { heard.push_back("state"); }
};

TEST_F(DataAccess, DataSourcesTellTheirControls) {
    Query& q = openList();
    Recorder control;  // outlives the source, which tells it when it goes
    DataSource source(&q);
    source.addLink(&control);
    q.edit();
    q.fieldByName("DESCRICAO").setAsString("x");
    q.cancel();
    q.next();
    // Edit gives state; the write gives the field; cancel gives state then rows; next gives rows.
    EXPECT_EQ(control.heard,
              (std::vector<std::string>{"state", "field DESCRICAO", "state", "rows", "rows"}));
    EXPECT_EQ(source.state(), DataSetState::Browse);
}

// The road of a save as the detail window walks it, and of a save that fails.
TEST_F(DataAccess, TheRoadOfASaveAndOfAFailedSave) {
    Query& q = openList();
    // Fills the key from the sequence and the code as one more than the largest code in the table.
    q.afterInsert = [&](Query& self) {
        self.fieldByName("ID_FORMA_PAGAMENTO")
            .setAsFloat(
                host()
                    .scalar("SELECT VIRNO_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL SEQUENCIAL FROM DUAL")
                    .asDouble());
        self.fieldByName("CODIGO_FORMA_PAGAMENTO")
            .setAsFloat(host()
                            .scalar("SELECT NVL(MAX(CODIGO_FORMA_PAGAMENTO),0)+1 SEQUENCIAL FROM "
                                    "VIRNO_PDV.FORMA_PAGAMENTO")
                            .asDouble());
        self.fieldByName("ATIVO").setAsInteger(1);
        self.fieldByName("CODIGO_FORMA_PGTO_SEFAZ").setAsString("99");
    };
    q.beforePost = [](Query& self) {
        if (self.fieldByName("DESCRICAO").isNull())
            throw std::runtime_error("É necessário informar uma Descrição !");
    };
    // The same steps as the detail window: post, apply and commit in one transaction. On any
    // failure it rolls back if still in a transaction and returns to editing with the typed
    // values; commitUpdates runs only after a commit that succeeded.
    auto save = [&] {
        if (!database.inTransaction()) database.startTransaction();
        try {
            q.post();
            q.applyUpdates();
            database.commit();
        } catch (...) {
            if (database.inTransaction()) database.rollback();
            q.edit();  // back to editing, with what the user typed
            throw;
        }
        q.commitUpdates();
    };

    q.insert();
    // beforePost refuses the null description, so post never ran and the query stays in Insert.
    EXPECT_THROW(save(), std::runtime_error);  // validation refuses: still inserting
    EXPECT_EQ(q.state(), DataSetState::Insert);
    q.fieldByName("DESCRICAO").setAsString("Carteira Digital");
    q.fieldByName("TIPO_PAGAMENTO").setAsInteger(4);
    q.fieldByName("ID_ESPECIE_COBRANCA").setAsFloat(1);
    q.fieldByName("DESC_MEIO_PAGAMENTO_SEFAZ").setAsString("CARTEIRA");
    host().injectFault({"insert into VIRNO_PDV.FORMA_PAGAMENTO", 1});
    // post succeeded and the insert statement failed, so the row sits in the cache as Inserted
    // with its values.
    EXPECT_THROW(save(), engine::DatabaseError);  // the new row waits to be saved again
    EXPECT_EQ(count("DESCRICAO = 'Carteira Digital'"), 0);
    EXPECT_EQ(q.updateStatus(), UpdateStatus::Inserted);
    EXPECT_EQ(q.fieldByName("DESCRICAO").asString(), "Carteira Digital");
    // Code 12 is the largest code plus one at insert time; the key comes from the sequence.
    save();
    EXPECT_EQ(count("DESCRICAO = 'Carteira Digital' AND CODIGO_FORMA_PAGAMENTO = 12 AND "
                    "ID_FORMA_PAGAMENTO = 1000"),
              1);

    // A commit that fails: the transaction rolls back, the row returns to the cache and the
    // user's input is still there to correct and save again.
    q.edit();
    q.fieldByName("DESCRICAO").setAsString("Carteira Digital (nova)");
    host().injectFault({"COMMIT", 1});
    EXPECT_THROW(save(), engine::DatabaseError);
    // After the failed commit no transaction remains open.
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(count("DESCRICAO = 'Carteira Digital'"), 1);
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(q.fieldByName("DESCRICAO").asString(), "Carteira Digital (nova)");
    // The old value is the description last committed, so the row is still matched as before.
    EXPECT_EQ(q.fieldByName("DESCRICAO").oldValue().asText(), "Carteira Digital");
    save();
    EXPECT_EQ(count("DESCRICAO = 'Carteira Digital (nova)'"), 1);
}

// ---------------------------------------------------------------------------------------------
// Where the rows of a full read are kept

// Value i of row r; texts long enough to live outside the string, so that a value destroyed
// twice or never shows under the sanitizers.
Value madeValue(std::size_t row, std::size_t i) {
    // Values cycle by i % 3: an integer, a long text, and a double or null. Row 2, i = 5: 5 % 3 =
    // 2 and the row is even, so 2.5; row 3, i = 4 gives the text ending in row 3.
    switch (i % 3) {
        case 0:
            return Value(static_cast<std::int64_t>(row * 100 + i));
        case 1:
            return Value("a text longer than a short string, row " + std::to_string(row));
        default:
            return row % 2 ? Value() : Value(0.5 + static_cast<double>(row));
    }
}

TEST(RowStore, RowsKeepTheirPlaceAndValuesAsBlocksAreAdded) {
    constexpr std::size_t kRows = 20000;
    // Widths of one, three and fourteen values per row.
    for (const std::size_t width : {std::size_t{1}, std::size_t{3}, std::size_t{14}}) {
        SCOPED_TRACE("width " + std::to_string(width));
        RowStore store;
        store.reset(width);
        std::vector<const Value*> rows;
        for (std::size_t r = 0; r < kRows; ++r)
            rows.push_back(store.add([&](std::size_t i) { return madeValue(r, i); }));
        for (std::size_t r = 0; r < kRows; ++r) {
            for (std::size_t i = 0; i < width; ++i)
                ASSERT_EQ(rows[r][i], madeValue(r, i)) << "row " << r << " value " << i;
        }
        // Blocks grow as the rows do: a long read asks for a few large blocks, not one block
        // for every few hundred rows.
        EXPECT_LE(store.blockCount(), 8u);
    }
}

TEST(RowStore, RowsWithoutValuesAndRowsOfNulls) {
    RowStore store;
    store.reset(0);
    // With width 0 add returns a row without calling the maker.
    EXPECT_NE(store.add([](std::size_t) -> Value { throw std::logic_error("no value asked"); }),
              nullptr);
    store.reset(4);
    const Value* nulls = store.addNulls();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(nulls[i].isNull());
}

TEST(RowStore, AValueThatCannotBeMadeLeavesTheStoreAsItWas) {
    RowStore store;
    store.reset(5);
    const Value* first = store.add([](std::size_t i) { return madeValue(1, i); });
    const auto failing = [](std::size_t i) {
        // Fails at the fourth value, after three were made.
        if (i == 3) throw std::runtime_error("no value");
        return madeValue(2, i);
    };
    EXPECT_THROW(store.add(failing), std::runtime_error);
    // The values made before the failure are gone (the leak check sees them otherwise) and the
    // next row takes the failed row's place.
    const Value* second = store.add([](std::size_t i) { return madeValue(3, i); });
    // Rows are contiguous: with width 5 the next row starts five values after the first.
    EXPECT_EQ(second, first + 5);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(first[i], madeValue(1, i));
        EXPECT_EQ(second[i], madeValue(3, i));
    }
}

TEST(BulkMemory, LargeBlocksStartOnAHugePage) {
    // 2 MiB.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    for (const std::size_t bytes :
         {kHugePage / 2, kHugePage - 1, kHugePage + 1, std::size_t{9} << 20}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        auto* memory = static_cast<unsigned char*>(allocateBulk(bytes));
        // Every size, small ones included, must start on a 2 MiB boundary.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % kHugePage, 0u);
        // All of it is usable: the address sanitizer checks both ends.
        memory[0] = 1;
        memory[bytes - 1] = 2;
        releaseBulk(memory, bytes);
    }
}

TEST_F(DataAccess, AFullReadOfManyRowsKeepsEveryValue) {
    host().execute("CREATE TABLE VIRNO.LARGA (N NUMBER, T VARCHAR2(80), D DATE, V NUMBER)");
    host().begin();
    engine::Statement insert = host().prepare("INSERT INTO VIRNO.LARGA VALUES (:N, :T, :D, :V)");
    constexpr int kRows = 3000;
    // Texts long enough to sit on the heap, so each row owns separate memory.
    const auto text = [](int n) {
        return "a description long enough for the heap " + std::to_string(n);
    };
    // Month, day and hour cycle with n: n = 13 gives month 2, day 14, 13:00.
    const auto date = [](int n) { return DateTime{2020, 1 + n % 12, 1 + n % 28, n % 24, 0, 0}; };
    for (int n = 0; n < kRows; ++n) {
        insert.bind("N", Value(n));
        insert.bind("T", Value(text(n)));
        insert.bind("D", Value(date(n)));
        // V is null on odd rows.
        insert.bind("V", n % 2 ? Value() : Value(n * 0.25));
        insert.step();
    }
    host().commit();
    Query q("Data_Base", session);
    q.sql().add("SELECT N, T, D, V FROM VIRNO.LARGA ORDER BY N");
    q.open();
    const auto expectRow = [&](std::span<const Value> row, int n) {
        ASSERT_EQ(row.size(), 4u);
        EXPECT_EQ(row[0].asInteger(), n);
        EXPECT_EQ(row[1].asText(), text(n));
        EXPECT_EQ(row[2].asDateTime(), date(n));
        EXPECT_EQ(row[3].isNull(), n % 2 == 1) << "row " << n;
        if (n % 2 == 0) {
            EXPECT_EQ(row[3].asDouble(), n * 0.25);
        }
    };
    int n = 0;
    for (; !q.eof(); q.next(), ++n) {
        const Value current[] = {q.field(0).value(), q.field(1).value(), q.field(2).value(),
                                 q.field(3).value()};
        expectRow(current, n);
        // Stops at the first bad row instead of repeating the failure for thousands of rows.
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(n, kRows);
    // Rows read long ago are where they were.
    for (const int row : {0, 255, 256, 1279, 1280, kRows - 1})
        expectRow(q.rowValues(row), row);
    // A row inserted among them starts null and moves none of them.
    q.setCachedUpdates(true);
    // Cached updates must be on before an insert can be placed among the read rows.
    q.moveToRow(1000);
    q.insert();
    EXPECT_TRUE(q.field(1).isNull());
    q.cancel();
    // After the cancel, row 1000 and the last row still hold their own values.
    expectRow(q.rowValues(1000), 1000);
    expectRow(q.rowValues(kRows - 1), kRows - 1);
}

// The row a modify or delete statement names, read back as a select; other statements name
// no row this way.
TEST(StoredRowSelect, ReadsTheRowThatAChangeStatementNames) {
    // Both sides go through tokenize and emit, so spacing does not affect the comparison.
    const auto same = [](std::string_view sql) { return engine::emit(engine::tokenize(sql)); };
    const struct {
        std::string change;
        std::optional<std::string> select;
    } cases[] = {
        {std::string(payment::kModifySql),
         same("SELECT * FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = "
              ":OLD_ID_FORMA_PAGAMENTO")},
        {std::string(payment::kDeleteSql),
         same("SELECT * FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = "
              ":OLD_ID_FORMA_PAGAMENTO")},
        {"DELETE T X WHERE X.A = :OLD_A AND (X.B = 'where' OR X.C IN (SELECT 1 FROM U WHERE D "
         "= 2)) -- set",
         same("SELECT * FROM T X WHERE X.A = :OLD_A AND (X.B = 'where' OR X.C IN (SELECT 1 FROM "
              "U WHERE D = 2))")},
        {"UPDATE T SET A = (SELECT 1 FROM U WHERE B = 2) WHERE ID = :OLD_ID",
         same("SELECT * FROM T WHERE ID = :OLD_ID")},
        {std::string(payment::kInsertSql), std::nullopt},
        {"UPDATE T SET A = 1", std::nullopt},
        {"DELETE FROM T", std::nullopt},
        {"UPDATE T SET A = 1 WHERE", std::nullopt},
        {"BEGIN NULL; END;", std::nullopt},
        {"/* nada */", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        EXPECT_EQ(storedRowSelect(c.change), c.select);
    }
}

// Another user's committed change or delete of the row, between the read and the save: the
// save or delete writes nothing, says which, and leaves the cache as it was.
TEST_F(DataAccess, AChangeOverAnotherUsersChangeOrDeleteWritesNothing) {
    using Reason = RowChangedError::Reason;
    const struct {
        const char* otherUser;
        bool deleting;
        Reason reason;
    } cases[] = {
        {"UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET ATIVO = 0 WHERE CODIGO_FORMA_PAGAMENTO = 8", false,
         Reason::Changed},
        {"UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET CNPJ_PAGAMENTO = '1' WHERE "
         "CODIGO_FORMA_PAGAMENTO = 8",
         false, Reason::Changed},
        {"DELETE VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = 8", false,
         Reason::Deleted},
        {"UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'B' WHERE CODIGO_FORMA_PAGAMENTO = 8",
         true, Reason::Changed},
        {"DELETE VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = 8", true,
         Reason::Deleted},
    };
    // A second connection on the same file acts as the other user.
    auto otherUser = suitedb::open(path, suitedb::OpenMode::Existing);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherUser);
        // Row 8 is rebuilt with the same values before each case, so every case starts from one
        // state.
        host().execute("DELETE VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = 8");
        host().execute(
            "INSERT INTO VIRNO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, "
            "DESCRICAO, TIPO_PAGAMENTO, ATIVO, ID_ESPECIE_COBRANCA, CODIGO_FORMA_PGTO_SEFAZ) "
            "VALUES (108, 8, 'Boleto', 10, 1, 5, '15')");
        // A fresh query per case, so each case reads the rebuilt row.
        Query& q = openList();
        locateCode(q, 8);
        if (c.deleting) {
            q.deleteRecord();
        } else {
            q.edit();
            q.fieldByName("DESCRICAO").setAsString("A");
            q.post();
        }
        otherUser->execute(c.otherUser);
        // What the other user sees before the save, compared after rollback to show nothing was
        // written.
        const std::string before =
            otherUser
                ->scalar(
                    "SELECT COUNT(*) || MAX(DESCRICAO) || MAX(ATIVO) FROM "
                    "VIRNO_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 108")
                .asText();
        database.startTransaction();
        try {
            q.applyUpdates();
            ADD_FAILURE() << "applied";
        } catch (const RowChangedError& e) {
            // The second case changes a column the modify statement never writes and is still
            // found as Changed.
            EXPECT_EQ(e.reason(), c.reason);
        }
        database.rollback();
        EXPECT_TRUE(q.updatesPending());
        EXPECT_EQ(host()
                      .scalar("SELECT COUNT(*) || MAX(DESCRICAO) || MAX(ATIVO) FROM "
                              "VIRNO_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 108")
                      .asText(),
                  before);
        // Clears the queued change before the next case.
        q.cancelUpdates();
    }
}

// A modify or delete that finds no row fails as a row deleted meanwhile instead of passing as
// saved, also where the row cannot be read back first (a condition with no row to read, or a
// statement that is not one plain UPDATE).
TEST_F(DataAccess, AChangeThatFindsNoRowIsNoSave) {
    // Both statements find no row: one by 1 = 0, one because the description read was not null.
    const std::vector<std::string> statements[] = {
        {"UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = :DESCRICAO",
         "WHERE ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO AND 1 = 0"},
        {"UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = :DESCRICAO",
         "WHERE ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO AND :OLD_DESCRICAO IS NULL"},
    };
    Query& q = openList();
    locateCode(q, 8);
    q.edit();
    q.fieldByName("DESCRICAO").setAsString("A");
    q.post();
    for (const auto& statement : statements) {
        // The update object is shared, so a new statement applies to the change already queued.
        updates.modifySql.assign(statement);
        // Fails with RowChangedError even without a transaction having been started.
        EXPECT_THROW(q.applyUpdates(), RowChangedError) << statement[1];
    }
    EXPECT_EQ(count("DESCRICAO = 'A'"), 0);
}

// An insert whose row the modify statement cannot find again (its condition finds no row) is
// saved all the same and keeps the values as written.
TEST_F(DataAccess, AnInsertThatCannotBeReadBackIsSavedAsWritten) {
    Query& q = openList();
    // A modify statement whose condition finds no row.
    updates.modifySql.assign({"UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = :DESCRICAO",
                              "WHERE ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO AND 1 = 0"});
    q.insert();
    fillNew(q, 900, 900, "Novo");
    q.post();
    database.startTransaction();
    // The insert is saved, though its row cannot be read back through that statement.
    EXPECT_NO_THROW(q.applyUpdates());
    database.commit();
    q.commitUpdates();
    EXPECT_EQ(q.fieldByName("DESCRICAO").asString(), "Novo");
    EXPECT_EQ(count("CODIGO_FORMA_PAGAMENTO = 900"), 1);
}

// What the update statement and the database make of the saved values (a null turned into 0 by
// the statement) is what the row holds after the commit: saved again, it is not taken for
// another user's change.
TEST_F(DataAccess, ARowSavedTwiceHoldsWhatTheDatabaseStored) {
    Query& q = openList();
    // The demo's own modify statement, which turns the cleared field into 0.
    updates.modifySql.assign(std::vector<std::string>{std::string(payment::kModifySql)});
    locateCode(q, 8);
    for (const char* description : {"A", "B"}) {
        SCOPED_TRACE(description);
        q.edit();
        q.fieldByName("DESCRICAO").setAsString(description);
        // clear() makes the field null before saving.
        q.fieldByName("PAGAMENTO_INTEGRADO_AUTOMACAO").clear();
        q.post();
        database.startTransaction();
        q.applyUpdates();
        database.commit();
        q.commitUpdates();
        // After commitUpdates the row holds the 0 the database stored, so the second pass is not
        // taken for another user's change.
        EXPECT_EQ(q.fieldByName("PAGAMENTO_INTEGRADO_AUTOMACAO").asInteger(), 0);
        EXPECT_FALSE(q.fieldByName("PAGAMENTO_INTEGRADO_AUTOMACAO").isNull());
    }
    EXPECT_EQ(count("DESCRICAO = 'B' AND PAGAMENTO_INTEGRADO_AUTOMACAO = 0"), 1);
}

}  // namespace
}  // namespace virno::db
