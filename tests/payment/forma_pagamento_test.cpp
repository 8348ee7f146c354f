// The payment-method catalogue over the demo database, driven as a person would: the toolbar, the
// record window's controls, the message boxes. The offline registers' web services are simulated
// on loopback and answer that they are up, so the change guard lets commands through unless a
// test makes it refuse.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <functional>

#include "framework/U_Erro.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "soap/interface.h"
#include "suitedb/suitedb.h"
#include "tests/support/demo_session.h"
#include "tests/support/record_input.h"
#include "tests/support/registers.h"
#include "tests/support/scripted_user.h"
#include "toolkit/application.h"
#include "tools/pos-sim/simulator.h"

namespace virno::payment {
namespace {

using namespace toolkit;
using testing::chooseKind;
using testing::chooseMeans;
using testing::hasFocus;
using testing::press;
using testing::PressKey;
using testing::typeInto;
using testing::TypeText;

constexpr const char* kDetalhe = "TF_FormaPagamentoPDVDetalhe";

// A user who also keeps every message box whole: its kind, buttons and captions, and may do
// something else while a box waits for the answer.
class User : public testing::ScriptedUser {
  public:
    // Records each box before the scripted answer is given, so a test can check afterwards how
    // many boxes appeared and what each held. The hook runs while the box is still up, before the
    // base class returns the answer.
    int MessageShown(const MessageInfo& message) override {
        messages.push_back(message);
        if (whileABoxWaits) whileABoxWaits(message);
        return ScriptedUser::MessageShown(message);
    }
    // Boxes add up over the whole life of one User. A test that reuses one User for several
    // commands counts them cumulatively, as the deletion test does going from 2 to 3.
    std::vector<MessageInfo> messages;
    // Empty unless a test sets it; only the lock test does. It is called once for each box shown.
    std::function<void(const MessageInfo&)> whileABoxWaits;
};

// The three ways the record's rules refuse, as the user sees them.
enum class Dialog { WarningYes, WarningOk, Atencao };

// All three dialogs are warnings and differ only in buttons and caption. WarningYes and WarningOk
// carry a single button, and only Atencao supplies its own caption. The fields left as {} are
// filled in by WithCaptions.
MessageInfo Expected(Dialog dialog, std::string_view text) {
    MessageInfo message{{}, std::string(text), TMsgDlgType::Warning, {}, {}, {}};
    switch (dialog) {
        case Dialog::WarningYes:
            message.buttons = {mrYes};
            break;
        case Dialog::WarningOk:
            message.buttons = {mrOk};
            break;
        case Dialog::Atencao:
            message.caption = std::string(kCaptionAtencao);
            message.buttons = {mrOk};
            break;
    }
    return WithCaptions(message);  // the active language's standard caption and buttons
}

// One EXPECT per field, so a mismatch in several fields reports all of them rather than stopping
// at the first.
void ExpectMessage(const MessageInfo& seen, const MessageInfo& expected) {
    EXPECT_EQ(seen.text, expected.text);
    EXPECT_EQ(seen.caption, expected.caption);
    EXPECT_EQ(seen.type, expected.type);
    EXPECT_EQ(seen.buttons, expected.buttons);
    EXPECT_EQ(seen.buttonCaptions, expected.buttonCaptions);
}

// The cash-register history message for one kind of history and the company it names.
std::string HistoricoMessage(const std::string& word, int company) {
    // Replaces the first "ABERTURA" in the message with the kind and appends the company code. For
    // example ("SANGRIA", 5) gives the message with SANGRIA in that place, ending in "5". For
    // "ABERTURA" the replacement leaves the text as it was. The message must contain the
    // placeholder, or std::string::replace throws std::out_of_range when find returns npos.
    std::string text(kMsgHistoricoCaixa);
    const std::string placeholder = "ABERTURA";
    text.replace(text.find(placeholder), placeholder.size(), word);
    return text + std::to_string(company);
}

// A click on a button as a person makes it.

// The fields of the list's current row as they change, with the kind of value each receives.
class FieldWrites : public db::DataLink {
  public:
    // Attaches itself to the data source for its whole lifetime and detaches in the destructor, so
    // it must be destroyed before the source. It holds the source by reference.
    explicit FieldWrites(db::DataSource& source) : source_(source) { source_.addLink(this); }
    ~FieldWrites() override { source_.removeLink(this); }
    // A notification without a field, for the record as a whole, is skipped. Each field
    // notification stores the name, the kind of the value and its text as they are at that moment,
    // in the order the writes happen.
    void recordChanged(db::Field* field) override {
        if (field) writes.push_back({field->name(), field->value().kind(), field->asString()});
    }
    // Defaulted equality lets whole vectors be compared with EXPECT_EQ. PrintTo makes a failing
    // comparison print each write with its kind as a number.
    struct Write {
        std::string field;
        engine::ValueKind kind;
        std::string value;
        bool operator==(const Write&) const = default;
        friend void PrintTo(const Write& w, std::ostream* out) {
            *out << w.field << "=" << w.value << " (kind " << static_cast<int>(w.kind) << ")";
        }
    };
    std::vector<Write> writes;

  private:
    db::DataSource& source_;
};

class FormaPagamento : public ::testing::Test {
  protected:
    // Order matters here. The application exists before any window, and the simulator listens on
    // port 0, so it takes any free port; a failure aborts the test. The registers are pointed at
    // it answering "true" so the guard passes, and exceptions are collected before the catalogue
    // opens.
    void SetUp() override {
        Application::Instance();
        soap::RegisterIsDM();
        ASSERT_TRUE(sim.Listen(0)) << sim.ErrorText();
        for (int key : {13, 14, 21})
            answer(key, "true");
        // An exception that reaches the application lands in errors instead of a dialog. Every
        // test ends by requiring errors to be empty. The streamed errors.front() is evaluated only
        // when that check fails, so it never reads an empty vector.
        Application::Instance().SetOnException(
            [this](TComponent*, const std::exception& e) { errors.push_back(e.what()); });
        browse = OpenCatalogue();
    }
    // The handler captures this, so it is cleared before the fixture is gone. The event loop then
    // runs once more so deferred releases of windows happen inside the test.
    void TearDown() override {
        for (TF_FormaPagamentoPDV* window : windows)
            Free(window);
        Application::Instance().SetOnException(nullptr);
        QCoreApplication::processEvents();  // the released record windows go
    }

    // A catalogue window opened as the host opens it, not modal.
    TF_FormaPagamentoPDV* OpenCatalogue() {
        // Owned by the application and shown non-modally, as the host does. It is kept in windows
        // so TearDown frees it, including the second window that one test opens.
        auto* window = Create<TF_FormaPagamentoPDV>(&Application::Instance());
        windows.push_back(window);
        window->Show();
        return window;
    }

    // Register `key` answers statusWS from the simulator as told ("true", "false", ...).
    void answer(int key, const std::string& behaviour) {
        // Register 13 becomes simulator register "r13", and the host's register 13 is pointed at
        // it.
        const std::string name = "r" + std::to_string(key);
        ASSERT_TRUE(sim.AddRegister(name, behaviour));
        testing::PointRegisterAt(demo.host(), key, sim, name);
    }
    void openCash(int key) { testing::OpenCash(demo.host(), key); }

    // The where text is pasted into the SQL as is; the default "1 = 1" counts every row. The tests
    // take 11 as the demo's row count before any save.
    std::int64_t count(const std::string& where = "1 = 1") {
        return demo.host()
            .scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE " + where)
            .asInteger();
    }
    std::string stored(const std::string& column, int code) {
        const engine::Value value = demo.host().scalar(
            "SELECT " + column + " FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = " +
            std::to_string(code));
        // NULL comes back as "~", so the tables of expected values can name NULL as text; "~" is
        // compared like any other value.
        return value.isNull() ? "~" : value.asText();
    }
    // Leaves the list's cursor on the row with that code. If no row matches, the cursor ends at
    // eof and FAIL records a fatal failure, which returns only from this helper.
    static void goTo(TF_FormaPagamentoPDV* window, int code) {
        db::Query& list = window->MainTable;
        for (list.first(); !list.eof(); list.next()) {
            if (list.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger() == code) return;
        }
        FAIL() << "no payment method " << code << " in the list";
    }
    // Moves the cursor as well: it stays on the row when found, or at eof otherwise. A test that
    // calls listed and then needs a row must call goTo again.
    static bool listed(TF_FormaPagamentoPDV* window, int code) {
        db::Query& list = window->MainTable;
        for (list.first(); !list.eof(); list.next()) {
            if (list.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger() == code) return true;
        }
        return false;
    }

    // The record window of the first catalogue. The test with two catalogues reaches the second
    // one's record window through second->Detalhe.
    TF_FormaPagamentoPDVDetalhe* detalhe() { return browse->Detalhe; }
    // A new record that passes every rule: kind Outros, SEFAZ means 99 with its description.
    void fillValid(const std::string& descricaoMeio = "VALE CULTURA") {
        // Does not choose the SEFAZ means. It relies on the new record's default code "99", seen
        // in the first test, which is why the means description is typed.
        typeInto(detalhe()->dbedtDescricao, "Vale Cultura");
        chooseKind(detalhe()->dbrgTipoPgto, "Outros");
        typeInto(detalhe()->dbedtEspecieCobranca, "1");
        typeInto(detalhe()->dbeDescricaoMeioPagamento, descricaoMeio);
    }
    // Leaves the record window without saving, asking nothing.
    void abandon(TForm& window) {
        // Cancelling first leaves no pending change, so Close asks nothing. Compare the tests that
        // close with changes pending and must answer IDS_1 with mrNo.
        browse->MainTable.cancel();
        window.Close();
    }

    testing::DemoSession demo;
    possim::Simulator sim;
    std::vector<std::string> errors;
    std::vector<TF_FormaPagamentoPDV*> windows;
    // The catalogue opened in SetUp; most tests drive only this one.
    TF_FormaPagamentoPDV* browse = nullptr;
};

TEST_F(FormaPagamento, ANewRecordTakesItsKeysAndDefaultsInOrder) {
    // Taken before Novo, from the table as it stands, to check the new code is MAX + 1. For
    // example 10 becomes 11.
    const std::int64_t nextCode =
        demo.host()
            .scalar("SELECT MAX(CODIGO_FORMA_PAGAMENTO) + 1 FROM VIRNO_PDV.FORMA_PAGAMENTO")
            .asInteger();
    // Attached before Novo so the defaults written as the insert starts are captured from the
    // first write.
    FieldWrites writes(browse->DS_MainTable);
    std::int64_t id = 0;
    User user;
    // Scripts are always registered before the press that opens the record window, and they run
    // while that window is up.
    user.InWindow(kDetalhe, [&](TForm& window) {
        EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Insert);
        id = browse->MainTable.fieldByName("ID_FORMA_PAGAMENTO").asInteger();
        // The key came from the sequence: its next value follows it.
        EXPECT_EQ(
            demo.host().scalar("SELECT VIRNO_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL FROM DUAL").asInteger(),
            id + 1);
        abandon(window);
    });
    press(browse->B_Novo);
    EXPECT_TRUE(errors.empty()) << errors.front();
    using K = engine::ValueKind;
    // Order and value kinds are both part of the expectation. The two keys and
    // INCLUIR_NO_FECHAMENTO come as Float, ATIVO and the two flags as Integer, and the SEFAZ code
    // as Text "99". Only these first seven writes are compared; ASSERT_GE lets more writes follow.
    const std::vector<FieldWrites::Write> defaults = {
        {"ID_FORMA_PAGAMENTO", K::Float, std::to_string(id)},
        {"CODIGO_FORMA_PAGAMENTO", K::Float, std::to_string(nextCode)},
        {"ATIVO", K::Integer, "1"},
        {"INCLUIR_NO_FECHAMENTO", K::Float, "1"},
        {"CODIGO_FORMA_PGTO_SEFAZ", K::Text, "99"},
        {"LIQUIDA_TITULO_DATA_EMISSAO", K::Integer, "0"},
        {"PAGAMENTO_INTEGRADO_AUTOMACAO", K::Integer, "0"},
    };
    ASSERT_GE(writes.writes.size(), defaults.size());
    EXPECT_EQ(std::vector<FieldWrites::Write>(writes.writes.begin(),
                                              writes.writes.begin() + defaults.size()),
              defaults);
    // Abandoned, the new record leaves the table at 11 rows.
    EXPECT_EQ(count(), 11);
}

TEST_F(FormaPagamento, TheFirstPaymentMethodOfAnEmptyTableGetsCodeOne) {
    // The list is read again after the delete, so the new record's code comes from an empty table.
    // There SQL MAX is NULL, and the record still gets 1.
    demo.host().execute("DELETE VIRNO_PDV.FORMA_PAGAMENTO");
    Application::Instance().Dispatch(browse, [&] { browse->B_LocalizaClick(browse->B_Localiza); });
    User user;
    user.InWindow(kDetalhe, [&](TForm& window) {
        EXPECT_EQ(browse->MainTable.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger(), 1);
        EXPECT_EQ(detalhe()->dbtxtCodigo->Text(), "1");
        abandon(window);
    });
    press(browse->B_Novo);
    EXPECT_TRUE(user.Done());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(FormaPagamento, WithoutItsSequenceNoNewRecordStarts) {
    // Removes the sequence's row by name through a bound parameter, so starting a new record must
    // fail.
    demo.host().execute("DELETE FROM \"VIRNO$SEQUENCE\" WHERE NAME = :N",
                        {{"N", engine::Value(std::string(kSequenciaFormaPagamento))}});
    User user;  // no record window may open
    press(browse->B_Novo);
    // The failure reaches the application's exception handler exactly once with this text. The
    // list stays browsing all 11 rows, and the record window is never shown.
    EXPECT_EQ(errors, std::vector<std::string>{"Sequence " + std::string(kSequenciaFormaPagamento) +
                                               " não existe!"});
    EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Browse);
    EXPECT_EQ(browse->MainTable.recordCount(), 11);
    EXPECT_FALSE(detalhe()->Showing());
}

// Each rule of the record, failing on a new record whose earlier rules hold: its message in its
// dialog, then the record window still open with the row and what the user typed, nothing
// written.
TEST_F(FormaPagamento, EachRuleRefusesTheSaveWithItsMessage) {
    struct Case {
        const char* what;
        std::function<void()> fill;
        Dialog dialog;
        std::string_view text;
        TControl* focus;  // where the focus goes with the message; null: it stays
    };
    TF_FormaPagamentoPDVDetalhe* d = detalhe();
    // Runs the change after fillValid, so every rule checked earlier holds and only the targeted
    // one fails. change is captured by value because the returned lambda outlives this call.
    auto fillWith = [&](std::function<void()> change) {
        return [this, change] {
            fillValid();
            change();
        };
    };
    // Each case breaks one rule. "no kind" and "no collection kind" fill by hand because fillValid
    // would set the very field they must leave empty. "collection kind 0" types 1 and then writes
    // 0 into the field, so zero counts as missing. The means 99 description cases bound the
    // length: one letter is refused here, and the two letters "AB" are stored in a later test.
    const Case cases[] = {
        {"only the defaults", [] {}, Dialog::WarningYes, kMsgDescricao, nullptr},
        {"blank description", fillWith([&] { typeInto(d->dbedtDescricao, "   "); }),
         Dialog::WarningYes, kMsgDescricao, nullptr},
        {"no kind",
         [&] {
             typeInto(d->dbedtDescricao, "Vale Cultura");
             typeInto(d->dbedtEspecieCobranca, "1");
         },
         Dialog::WarningYes, kMsgTipoPagamento, nullptr},
        {"no collection kind",
         [&] {
             typeInto(d->dbedtDescricao, "Vale Cultura");
             chooseKind(d->dbrgTipoPgto, "Outros");
         },
         Dialog::WarningYes, kMsgEspecieCobranca, nullptr},
        {"collection kind 0",
         fillWith([&] { browse->MainTable.fieldByName("ID_ESPECIE_COBRANCA").setAsInteger(0); }),
         Dialog::WarningYes, kMsgEspecieCobranca, nullptr},
        {"no SEFAZ code",
         fillWith([&] { browse->MainTable.fieldByName("CODIGO_FORMA_PGTO_SEFAZ").clear(); }),
         Dialog::WarningYes, kMsgCodigoSefaz, nullptr},
        {"Voucher with SEFAZ code 04", fillWith([&] {
             chooseKind(d->dbrgTipoPgto, "Voucher");
             // Voucher and Ticket are refused below SEFAZ code 05; the "a second Voucher" case
             // shows 05 itself gets past that rule.
             chooseMeans(d->edtCODIGO_PAGAMENTO_SEFAZ, "04");
         }),
         Dialog::WarningYes, kMsgSefazMenorQue5, nullptr},
        {"Ticket with SEFAZ code 01", fillWith([&] {
             chooseKind(d->dbrgTipoPgto, "Ticket");
             chooseMeans(d->edtCODIGO_PAGAMENTO_SEFAZ, "01");
         }),
         Dialog::WarningYes, kMsgSefazMenorQue5, nullptr},
        {"means 99 without its description",
         fillWith([&] { typeInto(d->dbeDescricaoMeioPagamento, ""); }), Dialog::WarningOk,
         kMsgDescricaoMeioVazia, nullptr},
        {"means 99 with one letter", fillWith([&] { typeInto(d->dbeDescricaoMeioPagamento, "A"); }),
         Dialog::WarningOk, kMsgDescricaoMeioCurta, nullptr},
        {"means 99 described as outras",
         fillWith([&] { typeInto(d->dbeDescricaoMeioPagamento, "outras"); }), Dialog::WarningOk,
         kMsgDescricaoMeioOutros, nullptr},
        {"means 99 described as OUTROS",
         fillWith([&] { typeInto(d->dbeDescricaoMeioPagamento, "OUTROS"); }), Dialog::WarningOk,
         kMsgDescricaoMeioOutros, nullptr},
        // Code 05 passes the rule of the lowest code; the demo has its Voucher already.
        {"a second Voucher", fillWith([&] {
             chooseKind(d->dbrgTipoPgto, "Voucher");
             chooseMeans(d->edtCODIGO_PAGAMENTO_SEFAZ, "05");
         }),
         Dialog::Atencao, kMsgMesmoTipo, nullptr},
        {"settled on its issue date without a settlement kind",
         fillWith([&] { d->dbChkLiquidaTituloNaDataEmissao->SetChecked(true); }),
         Dialog::WarningYes, kMsgTipoBaixa, d->dbedtTipoBaixa},
        {"integrated without a CNPJ", fillWith([&] { d->chkPagamentoIntegrado->SetChecked(true); }),
         Dialog::WarningYes, kMsgCnpj, d->dbeCNPJ},
    };
    // Each case gets a fresh User and a fresh new record, so messages and the answer script never
    // carry over between cases.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        User user;
        user.InWindow(kDetalhe, [&](TForm& window) {
            k.fill();
            // The description and kind are captured before the save so the refusal can be checked
            // to keep the user's input.
            const std::string typed = d->dbedtDescricao->Text();
            const std::string kind = browse->MainTable.fieldByName("TIPO_PAGAMENTO").asString();
            d->dbedtDescricao->SetFocus();
            // Each dialog shows a single button, so its first button is the only answer to give.
            user.Answer(std::string(k.text), Expected(k.dialog, k.text).buttons.front());
            press(d->B_Grava);
            ASSERT_EQ(user.messages.size(), 1u);
            ExpectMessage(user.messages[0], Expected(k.dialog, k.text));
            EXPECT_TRUE(window.Showing());
            EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Insert);
            EXPECT_EQ(d->dbedtDescricao->Text(), typed);
            EXPECT_EQ(browse->MainTable.fieldByName("TIPO_PAGAMENTO").asString(), kind);
            EXPECT_TRUE(hasFocus(k.focus ? k.focus : d->dbedtDescricao));
            EXPECT_EQ(count(), 11);
            abandon(window);
        });
        press(browse->B_Novo);
        EXPECT_TRUE(user.Done());
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(count(), 11);
}

// The settlement kind is required even when the save starts in its own edit.
TEST_F(FormaPagamento, TheSettlementKindIsRequiredWhileItsEditHasTheFocus) {
    User user;
    user.InWindow(kDetalhe, [&](TForm& window) {
        fillValid();
        detalhe()->dbChkLiquidaTituloNaDataEmissao->SetChecked(true);
        detalhe()->dbedtTipoBaixa->SetFocus();
        user.Answer(std::string(kMsgTipoBaixa), mrYes);
        press(detalhe()->B_Grava);
        EXPECT_TRUE(window.Showing());
        EXPECT_TRUE(hasFocus(detalhe()->dbedtTipoBaixa));
        EXPECT_EQ(count(), 11);
        abandon(window);
    });
    press(browse->B_Novo);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, kMsgTipoBaixa);
}

// Bank histories of the cash registers: the kinds are asked opening first, and each names the
// lowest company that uses the history.
TEST_F(FormaPagamento, ACashRegisterHistoryIsRefusedNamingItsKindAndCompany) {
    // The two companies are added so the parameter rows below have companies to name.
    for (int company : {5, 7}) {
        demo.host().execute(
            "INSERT INTO VIRNO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (:C, 'Filial')",
            {{"C", engine::Value(company)}});
    }
    // Company 7 is written before company 5, so that the order of the rows decides nothing.
    demo.host().executeScript(
        "INSERT INTO VIRNO_PDV.PARAMETRO_EMPRESA (CODIGO_EMPRESA, SEQUENCIAL_HIST_ABERTURA, "
        "SEQUENCIAL_HIST_FECHAMENTO, SEQUENCIAL_HIST_SANGRIA) VALUES (3, NULL, 103, NULL);\n"
        "INSERT INTO VIRNO_PDV.PARAMETRO_EMPRESA (CODIGO_EMPRESA, SEQUENCIAL_HIST_ABERTURA, "
        "SEQUENCIAL_HIST_FECHAMENTO, SEQUENCIAL_HIST_SANGRIA) VALUES (7, NULL, 101, 102);\n"
        "INSERT INTO VIRNO_PDV.PARAMETRO_EMPRESA (CODIGO_EMPRESA, SEQUENCIAL_HIST_ABERTURA, "
        "SEQUENCIAL_HIST_FECHAMENTO, SEQUENCIAL_HIST_SANGRIA) VALUES (5, 103, 101, 102);\n");
    // The 109 and 112 cases name company 1, which the script does not insert, so they rely on the
    // demo's own parameters.
    const struct {
        const char* history;
        const char* word;
        int company;
    } cases[] = {
        {"103", "ABERTURA", 5},  // also company 3's closing: the opening is asked first
        {"101", "FECHAMENTO", 5}, {"102", "SANGRIA", 5},
        {"109", "ABERTURA", 1},   {"112", "SUPRIMENTO", 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.history);
        // For example {"102", "SANGRIA", 5} expects the message with SANGRIA in place of ABERTURA
        // and "5" at its end.
        const std::string message = HistoricoMessage(k.word, k.company);
        User user;
        user.InWindow(kDetalhe, [&](TForm& window) {
            fillValid();
            typeInto(detalhe()->dbedtHistoricoBanc, k.history);
            detalhe()->dbedtDescricao->SetFocus();
            user.Answer(message, mrOk);
            press(detalhe()->B_Grava);
            ASSERT_EQ(user.messages.size(), 1u);
            ExpectMessage(user.messages[0], Expected(Dialog::Atencao, message));
            EXPECT_TRUE(window.Showing());
            // The focus starts on the description but moves to the history edit with the refusal,
            // and the typed history stays.
            EXPECT_TRUE(hasFocus(detalhe()->dbedtHistoricoBanc));
            EXPECT_EQ(detalhe()->dbedtHistoricoBanc->Text(), k.history);
            EXPECT_EQ(count(), 11);
            abandon(window);
        });
        press(browse->B_Novo);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Saves that the rules let through, and what they store.
TEST_F(FormaPagamento, RecordsThatKeepTheRulesAreStored) {
    const struct {
        const char* what;
        int code;  // 0: a new record
        std::function<void(TF_FormaPagamentoPDVDetalhe*)> fill;
        std::vector<std::pair<std::string, std::string>> stored;
    } cases[] = {
        {"a new record with a two-letter means description and no CNPJ",
         0,
         [this](TF_FormaPagamentoPDVDetalhe*) { fillValid("AB"); },
         {{"DESCRICAO", "Vale Cultura"},
          {"ATIVO", "1"},
          {"INCLUIR_NO_FECHAMENTO", "1"},
          {"CODIGO_FORMA_PGTO_SEFAZ", "99"},
          {"DESC_MEIO_PAGAMENTO_SEFAZ", "AB"},
          {"LIQUIDA_TITULO_DATA_EMISSAO", "0"},
          {"PAGAMENTO_INTEGRADO_AUTOMACAO", "0"},
          {"CNPJ_PAGAMENTO", "~"}}},
        {"means other than 99 drops the means description",
         4,
         [](TF_FormaPagamentoPDVDetalhe* d) { chooseMeans(d->edtCODIGO_PAGAMENTO_SEFAZ, "01"); },
         {{"CODIGO_FORMA_PGTO_SEFAZ", "01"}, {"DESC_MEIO_PAGAMENTO_SEFAZ", "~"}}},
        {"the only Voucher edited",
         10,
         [](TF_FormaPagamentoPDVDetalhe* d) { typeInto(d->dbedtDescricao, "Vale Presente 2"); },
         {{"DESCRICAO", "Vale Presente 2"}, {"TIPO_PAGAMENTO", "7"}}},
        {"the only Ticket edited",
         5,
         [](TF_FormaPagamentoPDVDetalhe* d) { d->dbChkIncluirNoFechamento->SetChecked(false); },
         {{"INCLUIR_NO_FECHAMENTO", "0"}, {"TIPO_PAGAMENTO", "8"}}},
    };
    // Only new records add rows. With 11 rows, the first case's new record gets code 12, and later
    // cases see that row already stored.
    int rows = 11;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Code 0 selects a new record whose code is the next one; otherwise the case edits that
        // existing code.
        const int code = k.code ? k.code : rows + 1;
        User user;  // no message
        user.InWindow(kDetalhe, [&](TForm& window) {
            k.fill(detalhe());
            press(detalhe()->B_Grava);
            EXPECT_FALSE(window.Showing());
        });
        // An edit needs the cursor on its row before Altera; a new record needs Novo.
        if (k.code) {
            goTo(browse, k.code);
            // The cases share the table, so case 2 edits code 4 after case 1's row is stored.
            // Editing the demo's only Voucher (code 10) or only Ticket (code 5) must not be
            // refused as a second one of its kind.
            press(browse->B_Altera);
        } else {
            press(browse->B_Novo);
            ++rows;
        }
        EXPECT_EQ(count(), rows);
        for (const auto& [column, value] : k.stored)
            EXPECT_EQ(stored(column, code), value) << column;
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Stored by another program in lower or mixed case, the word is refused all the same.
TEST_F(FormaPagamento, TheWordOutrasIsRefusedInAnyCase) {
    for (const char* word : {"outras", "Outras", "OUTRAS"}) {
        SCOPED_TRACE(word);
        // Writes the word straight into the table, bypassing the window's rules. The list is then
        // read again so the record window shows the stored value.
        demo.host().execute(
            "UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET DESC_MEIO_PAGAMENTO_SEFAZ = :W WHERE "
            "CODIGO_FORMA_PAGAMENTO = 4",
            {{"W", engine::Value(std::string(word))}});
        Application::Instance().Dispatch(browse,
                                         [&] { browse->B_LocalizaClick(browse->B_Localiza); });
        goTo(browse, 4);
        User user;
        user.InWindow(kDetalhe, [&](TForm& window) {
            detalhe()->dbedtEspecieCobranca->SetFocus();
            // Every casing draws the same refusal, and the stored value is left as written.
            user.Answer(std::string(kMsgDescricaoMeioOutros), mrOk);
            press(detalhe()->B_Grava);
            EXPECT_TRUE(window.Showing());
            EXPECT_EQ(browse->MainTable.fieldByName("DESC_MEIO_PAGAMENTO_SEFAZ").asString(), word);
            abandon(window);
        });
        press(browse->B_Altera);
        EXPECT_TRUE(user.Done());
        EXPECT_EQ(stored("DESC_MEIO_PAGAMENTO_SEFAZ", 4), word);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(FormaPagamento, StandardRecordsAreAskedAboutThenKept) {
    // The delete question comes from the record window's language component under IDS_0, so it
    // matches whatever language is active.
    const std::string question = detalhe()->siLang_F_DetailGrid5->String("IDS_0");
    User user;
    // Answers chain: yes to the question, then OK to the refusal of deleting a standard record.
    // Row 6 stays both in the table and in the list, with no pending updates.
    user.Answer(question, mrYes).Answer(std::string(kMsgExclusaoPadrao), mrOk);
    goTo(browse, 6);
    press(browse->B_Exclui);
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[0].text, question);
    ExpectMessage(user.messages[1], Expected(Dialog::Atencao, kMsgExclusaoPadrao));
    EXPECT_EQ(count("CODIGO_FORMA_PAGAMENTO = 6"), 1);
    EXPECT_TRUE(listed(browse, 6));
    EXPECT_EQ(browse->MainTable.recordCount(), 11);
    EXPECT_FALSE(browse->MainTable.updatesPending());

    // The same User goes on, so its message count goes from 2 to 3. Row 7 raises only the question
    // and is deleted from both the table and the list.
    user.Answer(question, mrYes);
    goTo(browse, 7);
    press(browse->B_Exclui);
    EXPECT_EQ(user.messages.size(), 3u);
    EXPECT_EQ(count("CODIGO_FORMA_PAGAMENTO = 7"), 0);
    EXPECT_FALSE(listed(browse, 7));
    EXPECT_EQ(browse->MainTable.recordCount(), 10);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// While the guard refuses, every command shows the guard's message and nothing else.
TEST_F(FormaPagamento, WhileTheGuardRefusesNoCommandOpensTheRecordWindow) {
    QTableView* grid = browse->cxGrdFormaPgtoDBTV1->TableView();
    ASSERT_NE(grid, nullptr);
    // visualRect and the hit test below need the grid laid out and visible, so the test waits for
    // the window to be exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browse->Widget()));
    auto doubleClickRow = [&](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        // The cell's centre must map back to the same row, so the double click lands on the row
        // intended.
        ASSERT_EQ(grid->indexAt(cell.center()).row(), row);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::string register_;  // how the message names the register that refuses
    } refusals[] = {
        {"online register with its cash open", [&] { openCash(12); }, "\rPDV: 2 Empresa:1"},
        {"offline register whose service is down", [&] { answer(13, "false"); },
         "\rPDV: 3 Empresa:1"},
    };
    const struct {
        const char* what;
        std::function<void()> run;
    } commands[] = {
        {"Novo", [&] { press(browse->B_Novo); }},
        {"Altera", [&] { press(browse->B_Altera); }},
        {"Exclui", [&] { press(browse->B_Exclui); }},
        {"double click", [&] { doubleClickRow(2); }},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        refusal.arrange();
        for (const auto& command : commands) {
            SCOPED_TRACE(command.what);
            // Each command gets a fresh User with one answer, so any second box or record window
            // fails the test.
            User user;  // a record window or a question would fail the test
            user.Answer(refusal.register_, mrOk);
            command.run();
            ASSERT_EQ(user.messages.size(), 1u);
            EXPECT_TRUE(user.messages[0].text.ends_with(refusal.register_));
            EXPECT_EQ(user.messages[0].type, TMsgDlgType::Warning);
            EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Browse);
            EXPECT_EQ(count(), 11);
        }
        // Closes every opening and makes register 13 answer "true" again, so the next refusal is
        // the only one in force. After the last pass this lets the guard pass.
        demo.host().execute("UPDATE VIRNO_PDV.ABERTURA SET SITUACAO = 'F'");
        answer(13, "true");
    }
    // With the guard passing, the double click edits the row clicked.
    const int code = [&] {
        User user;
        int shown = 0;
        user.InWindow(kDetalhe, [&](TForm& window) {
            shown = static_cast<int>(
                browse->MainTable.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger());
            EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Edit);
            abandon(window);
        });
        // Row index 2 is the third row, which holds code 3 in the demo's order, and it opens in
        // Edit state.
        doubleClickRow(2);
        EXPECT_TRUE(user.Done());
        return shown;
    }();
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(FormaPagamento, TheCnpjMaskIsOnItsFieldAfterEveryOpening) {
    // Reads the configured mask fresh on each call, so a later change of the configuration is
    // seen.
    auto configured = [&] {
        return demo.host().scalar("SELECT MASCARA_CNPJ FROM VIRNO.CONFIG_VIRNO").asText();
    };
    auto mask = [&] { return browse->MainTable.fieldByName("CNPJ_PAGAMENTO").editMask(); };
    ASSERT_FALSE(configured().empty());
    EXPECT_EQ(mask(), configured());
    EXPECT_EQ(detalhe()->dbeCNPJ->EditMask(), configured());

    // The mask must survive the filter's requery and a plain close and open of the table.
    Application::Instance().Dispatch(browse, [&] { browse->B_LocalizaClick(browse->B_Localiza); });
    EXPECT_EQ(mask(), configured());
    // As the filter reads the list again.
    browse->MainTable.close();
    browse->MainTable.open();
    EXPECT_EQ(mask(), configured());

    // The mask is read when the window is shown.
    demo.host().execute("UPDATE VIRNO.CONFIG_VIRNO SET MASCARA_CNPJ = '00.000.000/0000-00;1;_'");
    browse->Close();
    browse->MainTable.close();
    browse->Show();
    EXPECT_EQ(mask(), configured());
    EXPECT_EQ(mask(), "00.000.000/0000-00;1;_");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A save that the database refuses reaches the user through the error window, in the words of
// the error package; the record window stays open with the row and the input, and nothing of
// the save is left in the table.
TEST_F(FormaPagamento, ASaveTheDatabaseRefusesIsShownInTheErrorWindowAndLosesNothing) {
    auto* erro = Create<framework::TF_Erro>(&Application::Instance());
    // Exceptions from the erro window's owner go to Translate. The handler is removed before erro
    // is freed at the end.
    Application::Instance().InstallExceptionHandler(
        erro, [erro](TComponent* sender, const std::exception& e) { erro->Translate(sender, e); });
    // The text expected in the error window is read from the table of error messages, under the
    // name of the code's unique constraint.
    const std::string expected = demo.host()
                                     .scalar(
                                         "SELECT MENSAGEM FROM VIRNO.ERRO_MENSAGEM WHERE PADRAO = "
                                         "'UK_FORMA_PAGAMENTO_CODIGO'")
                                     .asText();
    // A second connection to the same database file plays the other user.
    auto otherUser = suitedb::open(demo.path(), suitedb::OpenMode::Existing);

    User user;
    std::string shown;
    user.InWindow(kDetalhe, [&](TForm& window) {
        fillValid();
        // Read from the open new record, so the other user's row takes exactly the code this save
        // will try to store.
        const auto code = browse->MainTable.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger();
        // Another user saves a payment method with the same code meanwhile.
        otherUser->execute(
            "INSERT INTO VIRNO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, "
            "DESCRICAO, TIPO_PAGAMENTO, ATIVO, ID_ESPECIE_COBRANCA, CODIGO_FORMA_PGTO_SEFAZ) "
            "VALUES (5000, :C, 'Outro usuário', 4, 1, 1, '01')",
            {{"C", engine::Value(code)}});
        // Registered inside the record window's script, before the save, because the error window
        // opens during the save. It captures the shown text and then closes it.
        user.InWindow("TF_Erro", [&](TForm&) {
            shown = erro->Memo1->Text();
            press(erro->SpeedButton1);
        });
        press(detalhe()->B_Grava);
        EXPECT_TRUE(user.Done());
        EXPECT_TRUE(window.Showing());
        // Still inserting or editing, with the input kept and no Vale Cultura row in the table.
        EXPECT_NE(browse->MainTable.state(), db::DataSetState::Browse);
        EXPECT_EQ(detalhe()->dbedtDescricao->Text(), "Vale Cultura");
        EXPECT_EQ(browse->MainTable.fieldByName("DESC_MEIO_PAGAMENTO_SEFAZ").asString(),
                  "VALE CULTURA");
        EXPECT_EQ(count("DESCRICAO = 'Vale Cultura'"), 0);
        // The refused row is still to be saved: leaving asks, and the user drops it.
        user.Answer(detalhe()->siLang_F_DetailGrid5->String("IDS_1"), mrNo);
        window.Close();
        EXPECT_FALSE(window.Showing());
    });
    press(browse->B_Novo);
    EXPECT_EQ(shown, expected);
    // 11 demo rows plus the other user's row 5000; the dropped record left nothing.
    EXPECT_EQ(count(), 12);  // the other user's row only
    EXPECT_EQ(count("DESCRICAO = 'Vale Cultura'"), 0);
    EXPECT_FALSE(browse->MainTable.updatesPending());
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Removed before Free, so the application keeps no handler on a freed window.
    Application::Instance().RemoveExceptionHandler(erro);
    Free(erro);
}

// A Ticket saved by another user meanwhile is seen by the rule of the unique kinds.
TEST_F(FormaPagamento, AUniqueKindSavedMeanwhileByAnotherUserIsRefused) {
    // With every Ticket deleted and the list read again, the list loaded at the start holds no
    // Ticket.
    demo.host().execute("DELETE VIRNO_PDV.FORMA_PAGAMENTO WHERE TIPO_PAGAMENTO = 8");
    Application::Instance().Dispatch(browse, [&] { browse->B_LocalizaClick(browse->B_Localiza); });
    auto otherUser = suitedb::open(demo.path(), suitedb::OpenMode::Existing);
    User user;
    user.InWindow(kDetalhe, [&](TForm& window) {
        fillValid();
        chooseKind(detalhe()->dbrgTipoPgto, "Ticket");
        chooseMeans(detalhe()->edtCODIGO_PAGAMENTO_SEFAZ, "11");
        // The Ticket is inserted only after the record window has opened. The refusal on save
        // shows the unique-kind rule reads the table, not the list loaded earlier.
        otherUser->execute(
            "INSERT INTO VIRNO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, "
            "DESCRICAO, TIPO_PAGAMENTO, ATIVO, ID_ESPECIE_COBRANCA, CODIGO_FORMA_PGTO_SEFAZ) "
            "VALUES (5000, 500, 'Ticket do outro usuário', 8, 1, 8, '11')");
        user.Answer(std::string(kMsgMesmoTipo), mrOk);
        press(detalhe()->B_Grava);
        EXPECT_TRUE(window.Showing());
        abandon(window);
    });
    press(browse->B_Novo);
    EXPECT_EQ(count("TIPO_PAGAMENTO = 8"), 1);
    EXPECT_EQ(count("DESCRICAO = 'Vale Cultura'"), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Two catalogue windows open side by side: each edits its own current row through its own
// record window.
TEST_F(FormaPagamento, TwoCatalogueWindowsEachEditTheirOwnRow) {
    // Opening a second catalogue gives it its own record window, which must be a different object.
    TF_FormaPagamentoPDV* second = OpenCatalogue();
    ASSERT_NE(second->Detalhe, browse->Detalhe);
    // Each catalogue keeps its own current row: 7 in the first, 8 in the second.
    goTo(browse, 7);
    goTo(second, 8);
    const std::string seventh = stored("DESCRICAO", 7);
    const std::string eighth = stored("DESCRICAO", 8);

    const struct {
        TF_FormaPagamentoPDV* window;
        std::string shows;
        std::string typed;
    } edits[] = {{browse, seventh, "PIX A"}, {second, eighth, "Boleto B"}};
    for (const auto& e : edits) {
        SCOPED_TRACE(e.typed);
        User user;
        user.InWindow(kDetalhe, [&](TForm& window) {
            // The record window that opens belongs to the catalogue pressed, and it shows that
            // catalogue's row.
            EXPECT_EQ(&window, e.window->Detalhe);
            EXPECT_EQ(e.window->Detalhe->dbedtDescricao->Text(), e.shows);
            typeInto(e.window->Detalhe->dbedtDescricao, e.typed);
            press(e.window->Detalhe->B_Grava);
            EXPECT_FALSE(window.Showing());
        });
        press(e.window->B_Altera);
        EXPECT_TRUE(user.Done());
    }
    EXPECT_EQ(stored("DESCRICAO", 7), "PIX A");
    EXPECT_EQ(stored("DESCRICAO", 8), "Boleto B");
    // Both edits stored in place, with no rows added.
    EXPECT_EQ(count(), 11);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Another user changes or deletes the row that the record window shows, and commits, before
// the save: nothing of either is lost. The save writes nothing and says why, the window keeps
// the input; dropped, the list shows the other user's row; opened again, the record saves.
TEST_F(FormaPagamento, ASaveOverAnotherUsersChangeIsRefusedAndBothKeepTheirWork) {
    const struct {
        const char* otherUser;
        const char* message;
        std::string descricaoAfter;
        std::string ativoAfter;
        std::string historicoAfter;
    } cases[] = {
        {"UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET ATIVO = 0, CODIGO_HISTORICO_BANCARIO = 101 WHERE "
         "CODIGO_FORMA_PAGAMENTO = 8",
         framework::TF_DetailGrid5::kIdsAlteradoPorOutro, "Boleto A", "0", "101"},
        {"DELETE VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = 8",
         framework::TF_DetailGrid5::kIdsExcluidoPorOutro, "~", "~", "~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherUser);
        // Row 8 is rebuilt with known values before each case, and the list is read again. The
        // first case's save does not carry into the second.
        demo.host().execute("DELETE VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = 8");
        demo.host().execute(
            "INSERT INTO VIRNO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, "
            "DESCRICAO, TIPO_PAGAMENTO, ATIVO, ID_ESPECIE_COBRANCA, CODIGO_HISTORICO_BANCARIO, "
            "CODIGO_FORMA_PGTO_SEFAZ, INCLUIR_NO_FECHAMENTO, LIQUIDA_TITULO_DATA_EMISSAO, "
            "PAGAMENTO_INTEGRADO_AUTOMACAO) VALUES (108, 8, 'Boleto Bancário', 10, 1, 5, 105, "
            "'15', 0, 0, 0)");
        Application::Instance().Dispatch(browse,
                                         [&] { browse->B_LocalizaClick(browse->B_Localiza); });
        auto otherUser = suitedb::open(demo.path(), suitedb::OpenMode::Existing);
        // The refusal text comes from the language component under the case's key: changed by
        // another user, or deleted by another user.
        const std::string refusal = detalhe()->siLang_F_DetailGrid5->String(c.message);
        User user;
        user.InWindow(kDetalhe, [&](TForm& window) {
            typeInto(detalhe()->dbedtDescricao, "Boleto A");
            otherUser->execute(c.otherUser);
            user.Answer(refusal, mrOk);
            press(detalhe()->B_Grava);
            EXPECT_TRUE(window.Showing());
            EXPECT_EQ(detalhe()->dbedtDescricao->Text(), "Boleto A");
            EXPECT_EQ(count("DESCRICAO = 'Boleto A'"), 0);
            // The refused edit is still pending, so closing asks under IDS_1; answering no drops
            // it.
            user.Answer(detalhe()->siLang_F_DetailGrid5->String("IDS_1"), mrNo);
            window.Close();
        });
        // Altera opens row 8 as the list shows it before the other user's change.
        goTo(browse, 8);
        press(browse->B_Altera);
        EXPECT_TRUE(user.Done());
        ASSERT_GE(user.messages.size(), 1u);
        ExpectMessage(user.messages[0], Expected(Dialog::WarningOk, refusal));
        const bool deleted = c.descricaoAfter == "~";
        EXPECT_EQ(listed(browse, 8), !deleted);
        if (!deleted) {
            // listed left the cursor elsewhere, so the row is found again. The list now shows the
            // other user's ATIVO 0.
            goTo(browse, 8);
            EXPECT_EQ(browse->MainTable.fieldByName("ATIVO").asString(), "0");
            User again;
            again.InWindow(kDetalhe, [&](TForm& window) {
                // Opened again over the fresh row, the edit saves. The stored row then combines
                // the user's description with the other user's ATIVO 0 and history 101.
                typeInto(detalhe()->dbedtDescricao, "Boleto A");
                press(detalhe()->B_Grava);
                EXPECT_FALSE(window.Showing());
            });
            press(browse->B_Altera);
            EXPECT_TRUE(again.Done());
        }
        EXPECT_EQ(stored("DESCRICAO", 8), c.descricaoAfter);
        EXPECT_EQ(stored("ATIVO", 8), c.ativoAfter);
        EXPECT_EQ(stored("CODIGO_HISTORICO_BANCARIO", 8), c.historicoAfter);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A delete of a row that another user changed or deleted meanwhile deletes nothing, says why
// and shows the list as it now stands.
TEST_F(FormaPagamento, ADeleteOfARowAnotherUserChangedIsRefused) {
    const struct {
        const char* otherUser;
        const char* message;
        bool listedAfter;
    } cases[] = {
        {"UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'PIX B' WHERE "
         "CODIGO_FORMA_PAGAMENTO = 7",
         framework::TF_DetailGrid5::kIdsAlteradoPorOutro, true},
        {"DELETE VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = 7",
         framework::TF_DetailGrid5::kIdsExcluidoPorOutro, false},
    };
    // One other connection serves both cases. The second case deletes a row whose description the
    // first case changed to 'PIX B'.
    auto otherUser = suitedb::open(demo.path(), suitedb::OpenMode::Existing);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherUser);
        // Read again each round so the list holds row 7 as stored before the other user acts.
        Application::Instance().Dispatch(browse,
                                         [&] { browse->B_LocalizaClick(browse->B_Localiza); });
        goTo(browse, 7);
        otherUser->execute(c.otherUser);
        User user;
        // Yes to the delete question, then OK to the refusal. The list then shows row 7 as the
        // other user left it, with nothing pending.
        user.Answer(detalhe()->siLang_F_DetailGrid5->String("IDS_0"), mrYes)
            .Answer(detalhe()->siLang_F_DetailGrid5->String(c.message), mrOk);
        press(browse->B_Exclui);
        EXPECT_TRUE(user.Done());
        EXPECT_EQ(listed(browse, 7), c.listedAfter);
        EXPECT_EQ(count("CODIGO_FORMA_PAGAMENTO = 7"), c.listedAfter ? 1 : 0);
        EXPECT_FALSE(browse->MainTable.updatesPending());
        if (c.listedAfter) {
            goTo(browse, 7);
            EXPECT_EQ(browse->MainTable.fieldByName("DESCRICAO").asString(), "PIX B");
        }
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// While a refusal waits for the user's answer, no write lock is held: another user saves.
TEST_F(FormaPagamento, NoLockIsHeldWhileARefusalWaitsForTheUser) {
    auto otherUser = suitedb::open(demo.path(), suitedb::OpenMode::Existing);
    // With a 100 ms busy timeout, a write lock held by the window would make the other user's save
    // fail quickly instead of waiting.
    otherUser->setBusyTimeout(std::chrono::milliseconds(100));
    User user;
    std::vector<std::string> othersSave;
    user.whileABoxWaits = [&](const MessageInfo&) {
        // Runs while the refusal is on screen. On failure the transaction is rolled back and the
        // error text recorded in place of "saved".
        try {
            otherUser->begin();
            otherUser->execute(
                "UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'PIX B' WHERE "
                "CODIGO_FORMA_PAGAMENTO = 7");
            otherUser->commit();
            othersSave.push_back("saved");
        } catch (const std::exception& e) {
            otherUser->rollback();
            othersSave.push_back(e.what());
        }
    };
    user.InWindow(kDetalhe, [&](TForm& window) {
        // The empty means description draws the refusal for means 99 without a description, the
        // box during which the other user saves.
        fillValid("");  // no description of the SEFAZ means: a rule refuses
        user.Answer("", mrOk);
        press(detalhe()->B_Grava);
        EXPECT_TRUE(window.Showing());
        abandon(window);
    });
    press(browse->B_Novo);
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(othersSave, std::vector<std::string>{"saved"});
    EXPECT_EQ(stored("DESCRICAO", 7), "PIX B");
}

}  // namespace
}  // namespace virno::payment
