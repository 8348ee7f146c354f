// The payment-method record window over the demo catalogue: its controls follow the row of the
// data source it was given, the SEFAZ list comes from the view, and the SEFAZ description and the
// CNPJ open for typing only when they apply.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>

#include "common/common.h"
#include "framework/C_PesquisaGlobal5.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "payment/U_FormaPagamentoPDV_sql.h"
#include "tests/support/demo_database.h"
#include "tests/support/demo_session.h"
#include "tests/support/record_input.h"
#include "tests/support/scripted_user.h"
#include "toolkit/application.h"

namespace virno::payment {
namespace {

using namespace toolkit;
using testing::chooseKind;
using testing::chooseMeans;
using testing::hasFocus;
using testing::press;
using testing::PressKey;
using testing::ScriptedUser;
using testing::typeInto;
using testing::TypeText;

// The payment kinds by the number stored in TIPO_PAGAMENTO.
const std::map<std::string, std::string> kKindNames = {
    {"1", "Dinheiro"}, {"2", "Cheque"}, {"3", "Cartão"}, {"4", "Outros"},  {"6", "Duplicata"},
    {"7", "Voucher"},  {"8", "Ticket"}, {"9", "PIX"},    {"10", "Boleto"}, {"11", "A Prazo"}};

// Frees a window when the scope ends, before the data source it is bound to.
struct FreeAtEnd {
    TComponent* component;
    ~FreeAtEnd() { Free(component); }
};

bool editable(const TDBEdit* edit) {
    return !edit->ReadOnly() && edit->Color() == colors::kWhite;
}
bool readOnlyGrey(const TDBEdit* edit) {
    return edit->ReadOnly() && edit->Color() == colors::kScrollBar;
}

// Makes the payment method of `code` the query's current row.
void GoTo(db::Query& query, int code) {
    for (query.first(); !query.eof(); query.next()) {
        if (query.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger() == code) return;
    }
    FAIL() << "no payment method " << code;
}

class Detalhe : public ::testing::Test {
  protected:
    void SetUp() override {
        Application::Instance().SetOnException(
            [this](TComponent*, const std::exception& e) { errors.push_back(e.what()); });
        OpenList(list);
        window = Create<TF_FormaPagamentoPDVDetalhe>(&Application::Instance(), &source);
    }
    void TearDown() override {
        Free(window);
        Application::Instance().SetOnException(nullptr);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    // The browse window's list, changed only in its update cache.
    void OpenList(db::Query& query) {
        query.sql().setText(kMainTableSql);
        query.setCachedUpdates(true);
        query.setUpdateObject(&updates);
        query.open();
    }
    std::string Value(const std::string& field) { return list.fieldByName(field).asString(); }

    // Shows the window on the current row in edit state and makes it active, as opening a record
    // does.
    void ShowWindow() {
        if (list.state() == db::DataSetState::Browse) list.edit();
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->Widget()));
    }
    void HideWindow() {
        window->Hide();
        QApplication::setActiveWindow(nullptr);
    }

    testing::DemoSession demo;
    ScriptedUser user;  // no message is expected
    db::UpdateSql updates;
    db::Query list{"Data_Base"};
    db::DataSource source{&list};
    TF_FormaPagamentoPDVDetalhe* window = nullptr;
    std::vector<std::string> errors;
};

// What a data-bound control shows, in the terms its field holds.
std::string Shown(TComponent* control) {
    if (auto* edit = dynamic_cast<TDBEdit*>(control)) return edit->Text();
    if (auto* text = dynamic_cast<TDBText*>(control)) return text->Text();
    if (auto* box = dynamic_cast<TDBCheckBox*>(control)) return box->Checked() ? "1" : "0";
    if (auto* combo = dynamic_cast<TDBLookupComboBox*>(control)) {
        const std::string item = combo->Text();
        return item.substr(0, item.find(" - "));
    }
    ADD_FAILURE() << control->Name() << " is no data-bound control";
    return {};
}

// The settlement kinds each payment kind accepts: type C for a cheque, B or N for cash, card and
// "Outros", any type for every other kind.
TEST(SettlementKinds, EachPaymentKindAcceptsItsOwn) {
    const std::pair<std::int64_t, TiposBaixa> cases[] = {{1, TiposBaixa::BancoOuCancelamento},
                                                         {2, TiposBaixa::Cheque},
                                                         {3, TiposBaixa::BancoOuCancelamento},
                                                         {4, TiposBaixa::BancoOuCancelamento},
                                                         {6, TiposBaixa::Todos},
                                                         {7, TiposBaixa::Todos},
                                                         {8, TiposBaixa::Todos},
                                                         {9, TiposBaixa::Todos},
                                                         {10, TiposBaixa::Todos},
                                                         {11, TiposBaixa::Todos}};
    for (const auto& [kind, accepted] : cases) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(TiposBaixaDe(kind), accepted);
    }
    EXPECT_EQ(TiposBaixaAceitos(TiposBaixa::Cheque), "'C'");
    EXPECT_EQ(TiposBaixaAceitos(TiposBaixa::BancoOuCancelamento), "'B','N'");
    EXPECT_EQ(TiposBaixaAceitos(TiposBaixa::Todos), "TIPO");
}

// What a control shows of a field's value: the descriptions' placeholder where it is empty.
std::string ShownFor(const std::string& control, const std::string& value) {
    if (!value.empty()) return value;
    if (control == "dbtxtTipoBaixa") return std::string(kSemTipoBaixa);
    if (control == "dbtxtEspecieCobranca") return std::string(kSemEspecieCobranca);
    return value;
}

TEST_F(Detalhe, EveryControlShowsItsFieldOnEveryRow) {
    struct Binding {
        const char* control;
        const char* field;
    };
    const Binding bindings[] = {{"dbtxtCodigo", "CODIGO_FORMA_PAGAMENTO"},
                                {"dbedtDescricao", "DESCRICAO"},
                                {"dbcbAtiva", "ATIVO"},
                                {"dbedtEspecieCobranca", "ID_ESPECIE_COBRANCA"},
                                {"dbtxtEspecieCobranca", "ESPECIE_COBRANCA"},
                                {"dbChkLiquidaTituloNaDataEmissao", "LIQUIDA_TITULO_DATA_EMISSAO"},
                                {"dbedtTipoBaixa", "CODIGO_TIPO_BAIXA"},
                                {"dbtxtTipoBaixa", "TIPO_BAIXA"},
                                {"dbedtHistoricoBanc", "CODIGO_HISTORICO_BANCARIO"},
                                {"edtCODIGO_PAGAMENTO_SEFAZ", "CODIGO_FORMA_PGTO_SEFAZ"},
                                {"dbeDescricaoMeioPagamento", "DESC_MEIO_PAGAMENTO_SEFAZ"},
                                {"dbChkIncluirNoFechamento", "INCLUIR_NO_FECHAMENTO"},
                                {"chkPagamentoIntegrado", "PAGAMENTO_INTEGRADO_AUTOMACAO"},
                                {"dbeCNPJ", "CNPJ_PAGAMENTO"}};
    ShowWindow();
    int rows = 0;
    for (list.first(); !list.eof(); list.next(), ++rows) {
        const std::string code = Value("CODIGO_FORMA_PAGAMENTO");
        for (const Binding& b : bindings) {
            TComponent* control = window->FindComponent(b.control);
            ASSERT_NE(control, nullptr) << b.control;
            EXPECT_EQ(Shown(control), ShownFor(b.control, Value(b.field)))
                << b.control << " on row " << code;
        }
        const TcxDBRadioGroup* kind = window->dbrgTipoPgto;
        ASSERT_GE(kind->ItemIndex(), 0) << code;
        EXPECT_EQ(kind->Items()[static_cast<size_t>(kind->ItemIndex())],
                  kKindNames.at(Value("TIPO_PAGAMENTO")))
            << code;
    }
    EXPECT_GT(rows, 1);
}

// Each label ends a few pixels before the control it names, whatever the face makes of its width.
TEST_F(Detalhe, LabelsEndAFewPixelsBeforeTheirControls) {
    TF_FormaPagamentoPDVDetalhe& d = *window;
    const std::pair<TLabel*, TControl*> labels[] = {
        {d.Label1, d.dbtxtCodigo},
        {d.Label2, d.dbedtDescricao},
        {d.Label3, d.dbrgTipoPgto},
        {d.Label5, d.dbedtEspecieCobranca},
        {d.Label6, d.dbedtTipoBaixa},
        {d.Label7, d.dbedtHistoricoBanc},
        {d.lblCODIGO_PAGAMENTO_SEFAZ, d.edtCODIGO_PAGAMENTO_SEFAZ},
        {d.lblDescricaoMeioPagamento, d.dbeDescricaoMeioPagamento},
        {d.Label13, d.dbeCNPJ},
    };
    for (const auto& [label, control] : labels) {
        SCOPED_TRACE(label->Name());
        const int gap = control->Left() - (label->Left() + label->Width());
        EXPECT_GE(gap, 3);
        EXPECT_LE(gap, 6);
        EXPECT_GT(label->Width(), 0);
    }
}

TEST_F(Detalhe, ChoicesWriteTheirValuesIntoTheRow) {
    // Payment method 3 (Cartão): active, in the closing, integrated, not settled on issue.
    GoTo(list, 3);
    ShowWindow();
    struct Choice {
        const char* what;
        std::function<void()> act;
        const char* field;
        const char* written;
    };
    TF_FormaPagamentoPDVDetalhe& w = *window;
    const Choice choices[] = {
        {"Ativa off", [&] { press(w.dbcbAtiva); }, "ATIVO", "0"},
        {"Ativa on", [&] { press(w.dbcbAtiva); }, "ATIVO", "1"},
        {"Liquida on", [&] { press(w.dbChkLiquidaTituloNaDataEmissao); },
         "LIQUIDA_TITULO_DATA_EMISSAO", "1"},
        {"Incluir off", [&] { press(w.dbChkIncluirNoFechamento); }, "INCLUIR_NO_FECHAMENTO", "0"},
        {"Integrado off", [&] { press(w.chkPagamentoIntegrado); }, "PAGAMENTO_INTEGRADO_AUTOMACAO",
         "0"},
        {"means 99", [&] { chooseMeans(w.edtCODIGO_PAGAMENTO_SEFAZ, "99"); },
         "CODIGO_FORMA_PGTO_SEFAZ", "99"},
    };
    for (const Choice& choice : choices) {
        choice.act();
        EXPECT_EQ(Value(choice.field), choice.written) << choice.what;
    }
    EXPECT_EQ(list.state(), db::DataSetState::Edit);
    EXPECT_EQ(Value("CODIGO_FORMA_PAGAMENTO"), "3");  // still the same row

    // Typed letters of the SEFAZ description are raised.
    window->dbeDescricaoMeioPagamento->SetFocus();
    TypeText("vale troca");
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(Value("DESC_MEIO_PAGAMENTO_SEFAZ"), "VALE TROCA");
}

TEST_F(Detalhe, AKindPickedForANewRowIsWrittenIntoIt) {
    // Only a new row of a code above the standard ones takes a kind.
    list.insert();
    list.fieldByName("CODIGO_FORMA_PAGAMENTO").setAsInteger(100);
    ShowWindow();
    for (const auto& [caption, written] : {std::pair{"Voucher", "7"}, std::pair{"A Prazo", "11"},
                                           std::pair{"Outros", "4"}, std::pair{"PIX", "9"}}) {
        chooseKind(window->dbrgTipoPgto, caption);
        EXPECT_EQ(Value("TIPO_PAGAMENTO"), written) << caption;
    }
    EXPECT_EQ(list.state(), db::DataSetState::Insert);
}

TEST_F(Detalhe, TheSefazListShowsEveryMeansOfTheViewInCodeOrder) {
    // A means added last comes first in code order.
    demo.host().execute(
        "INSERT INTO VIRNO_FIN.MEIO_PAGAMENTO_NFE (CODIGO, DESCRICAO) VALUES ('00', 'Primeiro')");
    std::vector<std::string> expected;
    for (const std::string& row :
         testing::rows(demo.host(), "SELECT CODIGO, DESCRICAO FROM VIRNO_FIN.MEIO_PAGAMENTO_NFE")) {
        const size_t bar = row.find('|');
        expected.push_back(row.substr(0, bar) + " - " + row.substr(bar + 1));
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_GT(expected.size(), 1u);

    EXPECT_TRUE(window->edtCODIGO_PAGAMENTO_SEFAZ->Items().empty());  // read when first shown
    ShowWindow();
    EXPECT_EQ(window->edtCODIGO_PAGAMENTO_SEFAZ->Items(), expected);
}

TEST_F(Detalhe, TheSefazDescriptionIsEditableOnlyForMeans99) {
    // On activation, by the record's means: 4 has means 99, 3 has 03.
    for (const auto& [code, open] : {std::pair{4, true}, std::pair{3, false}}) {
        GoTo(list, code);
        ShowWindow();
        EXPECT_EQ(editable(window->dbeDescricaoMeioPagamento), open) << code;
        EXPECT_EQ(readOnlyGrey(window->dbeDescricaoMeioPagamento), !open) << code;
        HideWindow();
    }

    GoTo(list, 3);
    ShowWindow();
    TDBLookupComboBox* means = window->edtCODIGO_PAGAMENTO_SEFAZ;
    TDBEdit* description = window->dbeDescricaoMeioPagamento;
    // A click in the list.
    chooseMeans(means, "99");
    EXPECT_TRUE(editable(description));
    chooseMeans(means, "17");
    EXPECT_TRUE(readOnlyGrey(description));

    // The means changed elsewhere: entering the list, and leaving it, apply it.
    list.fieldByName("CODIGO_FORMA_PGTO_SEFAZ").setAsString("99");
    EXPECT_TRUE(readOnlyGrey(description));
    means->SetFocus();
    EXPECT_TRUE(editable(description));
    list.fieldByName("CODIGO_FORMA_PGTO_SEFAZ").setAsString("02");
    PressKey(Qt::Key_Tab);
    EXPECT_TRUE(readOnlyGrey(description));

    // Closing the list, even without a choice.
    list.fieldByName("CODIGO_FORMA_PGTO_SEFAZ").setAsString("99");
    means->ComboBox()->showPopup();
    means->ComboBox()->hidePopup();
    QApplication::processEvents();
    EXPECT_TRUE(editable(description));

    // No means at all is not 99.
    list.fieldByName("CODIGO_FORMA_PGTO_SEFAZ").setValue(db::Value());
    window->edtCODIGO_PAGAMENTO_SEFAZExit(means);
    EXPECT_TRUE(readOnlyGrey(description));
}

TEST_F(Detalhe, TheCnpjIsEditableOnlyWhileThePaymentIsIntegrated) {
    // On show, by the record's flag: 3 is integrated, 1 is not.
    for (const auto& [code, open] : {std::pair{3, true}, std::pair{1, false}}) {
        GoTo(list, code);
        ShowWindow();
        EXPECT_EQ(editable(window->dbeCNPJ), open) << code;
        EXPECT_EQ(readOnlyGrey(window->dbeCNPJ), !open) << code;
        HideWindow();
    }
    ShowWindow();  // on payment method 1, not integrated
    press(window->chkPagamentoIntegrado);
    EXPECT_TRUE(editable(window->dbeCNPJ));
    press(window->chkPagamentoIntegrado);
    EXPECT_TRUE(readOnlyGrey(window->dbeCNPJ));
}

TEST_F(Detalhe, EachWindowWorksOnTheRowOfItsOwnDataSource) {
    db::Query other{"Data_Base"};
    db::DataSource otherSource{&other};
    OpenList(other);
    auto* second = Create<TF_FormaPagamentoPDVDetalhe>(&Application::Instance(), &otherSource);
    FreeAtEnd freeSecond{second};
    GoTo(list, 3);
    GoTo(other, 7);

    EXPECT_EQ(window->dbedtDescricao->Text(), Value("DESCRICAO"));
    EXPECT_EQ(second->dbedtDescricao->Text(), other.fieldByName("DESCRICAO").asString());
    EXPECT_NE(window->dbedtDescricao->Text(), second->dbedtDescricao->Text());

    chooseKind(second->dbrgTipoPgto, "Voucher");
    EXPECT_EQ(other.fieldByName("TIPO_PAGAMENTO").asString(), "7");
    EXPECT_EQ(list.state(), db::DataSetState::Browse);
    EXPECT_EQ(Value("TIPO_PAGAMENTO"), "3");
}

// ---------------------------------------------------------------------------------------------
// The record window opened by its catalogue window, as the catalogue opens it: a new record or
// an edited one, shown modally, with the library's lookup dialog.

constexpr const char* kDetalheWindow = "TF_FormaPagamentoPDVDetalhe";
constexpr const char* kLookupWindow = "TF_PesquisaGlobal5";

// A user who also keeps each message box's kind and buttons.
class User : public ScriptedUser {
  public:
    int MessageShown(const MessageInfo& message) override {
        messages.push_back(message);
        return ScriptedUser::MessageShown(message);
    }
    std::vector<MessageInfo> messages;
};

// The window's own colours: an edit to type into, or one that only shows its field.
bool windowEditable(const TDBEdit* edit) {
    return !edit->ReadOnly() && edit->Color() == colors::kWindow;
}
bool buttonFaceReadOnly(const TDBEdit* edit) {
    return edit->ReadOnly() && edit->Color() == colors::kBtnFace;
}

class Registro : public ::testing::Test {
  protected:
    void SetUp() override {
        Application::Instance().SetOnException(
            [this](TComponent*, const std::exception& e) { errors.push_back(e.what()); });
        framework::F_PesquisaGlobal5 =
            Create<framework::TF_PesquisaGlobal5>(&Application::Instance());
        browse = Create<TF_FormaPagamentoPDV>(&Application::Instance());
        browse->Show();
    }
    void TearDown() override {
        Free(browse);
        Free(framework::F_PesquisaGlobal5);
        framework::F_PesquisaGlobal5 = nullptr;
        Application::Instance().SetOnException(nullptr);
        QCoreApplication::processEvents();  // the released record window goes
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    TF_FormaPagamentoPDVDetalhe& w() { return *browse->Detalhe; }
    db::Query& row() { return browse->MainTable; }
    std::string Value(const std::string& field) { return row().fieldByName(field).asString(); }

    // A new record (the catalogue's defaults: a code above the standard ones, means 99, not
    // integrated); `act` runs in the shown window, which is then left without saving.
    void Novo(const std::function<void()>& act) {
        user.InWindow(kDetalheWindow, [&](TForm& window) { ActThenLeave(window, act); });
        w().NovoRegistro(row());
    }
    // The payment method of `code`, edited.
    void Altera(int code, const std::function<void()>& act) {
        GoTo(row(), code);
        user.InWindow(kDetalheWindow, [&](TForm& window) { ActThenLeave(window, act); });
        w().AlteraRegistro(row());
    }
    void ActThenLeave(TForm& window, const std::function<void()>& act) {
        act();
        row().cancel();
        window.Close();
    }

    // Runs `action` and checks that it opened the lookup dialog (then cancelled) or nothing at
    // all: the scripted user fails the test on a window it does not expect.
    void ExpectLookup(bool opens, const std::function<void()>& action) {
        bool opened = false;
        if (opens) {
            user.InWindow(kLookupWindow, [&](TForm&) {
                opened = true;
                framework::F_PesquisaGlobal5->B_Cancela->Click();
            });
        }
        action();
        EXPECT_EQ(opened, opens);
        EXPECT_TRUE(user.Done());
    }

    std::string Scalar(const std::string& sql) { return demo.host().scalar(sql).asText(); }

    testing::DemoSession demo;
    User user;
    TF_FormaPagamentoPDV* browse = nullptr;
    std::vector<std::string> errors;
};

TEST_F(Registro, ANewRecordOpensReadyForTyping) {
    // The Duplicata, a standard record, leaves every state a new record must set again.
    Altera(6, [] {});
    Novo([&] {
        EXPECT_TRUE(windowEditable(w().dbedtDescricao));
        TcxDBRadioGroup* kinds = w().dbrgTipoPgto;
        EXPECT_TRUE(kinds->Enabled());
        const std::vector<std::string> items = kinds->Items();
        for (size_t i = 0; i < items.size(); ++i) {
            const bool fixed =
                items[i] == "Dinheiro" || items[i] == "Cheque" || items[i] == "Duplicata";
            EXPECT_EQ(kinds->ItemEnabled(static_cast<int>(i)), !fixed) << items[i];
        }
        // No kind yet: no settle-on-issue box; every settlement field open.
        EXPECT_FALSE(w().Pn_LiquidaTitulo->Visible());
        EXPECT_TRUE(windowEditable(w().dbedtTipoBaixa));
        EXPECT_TRUE(windowEditable(w().dbedtHistoricoBanc));
        EXPECT_TRUE(w().btnTipoBaixa->Enabled() && w().btnHistoricoBanc->Enabled());
        // The descriptions of the empty codes.
        EXPECT_EQ(Value("ESPECIE_COBRANCA"), kSemEspecieCobranca);
        EXPECT_EQ(w().dbtxtEspecieCobranca->Text(), kSemEspecieCobranca);
        EXPECT_EQ(Value("TIPO_BAIXA"), kSemTipoBaixa);
        EXPECT_EQ(w().dbtxtTipoBaixa->Text(), kSemTipoBaixa);
        EXPECT_EQ(w().lblHistoricoBanc->Caption(), kSemHistoricoBancario);
        // Means 99 by default: its description is typed; the CNPJ waits for the box.
        EXPECT_TRUE(editable(w().dbeDescricaoMeioPagamento));
        chooseMeans(w().edtCODIGO_PAGAMENTO_SEFAZ, "17");
        EXPECT_TRUE(readOnlyGrey(w().dbeDescricaoMeioPagamento));
        chooseMeans(w().edtCODIGO_PAGAMENTO_SEFAZ, "99");
        EXPECT_TRUE(editable(w().dbeDescricaoMeioPagamento));
        EXPECT_TRUE(readOnlyGrey(w().dbeCNPJ));
        press(w().chkPagamentoIntegrado);
        EXPECT_TRUE(editable(w().dbeCNPJ));
        // A greyed kind cannot be picked.
        chooseKind(kinds, "Dinheiro");
        EXPECT_EQ(kinds->ItemIndex(), -1);
        EXPECT_TRUE(row().fieldByName("TIPO_PAGAMENTO").isNull());
    });
}

TEST_F(Registro, NovoSavesTheRecordAndOpensTheNextOneReadyForTyping) {
    const std::string before = Scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO");
    std::string savedCode;
    Novo([&] {
        typeInto(w().dbedtDescricao, "Vale Cultura");
        chooseKind(w().dbrgTipoPgto, "PIX");
        typeInto(w().dbedtEspecieCobranca, "7");
        typeInto(w().dbeDescricaoMeioPagamento, "VALE CULTURA");
        savedCode = Value("CODIGO_FORMA_PAGAMENTO");
        press(w().B_Novo);
        ASSERT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(row().state(), db::DataSetState::Insert);
        EXPECT_NE(Value("CODIGO_FORMA_PAGAMENTO"), savedCode);
        EXPECT_TRUE(row().fieldByName("TIPO_PAGAMENTO").isNull());
        EXPECT_TRUE(w().dbrgTipoPgto->Enabled());
        EXPECT_FALSE(w().Pn_LiquidaTitulo->Visible());
        EXPECT_EQ(Value("ESPECIE_COBRANCA"), kSemEspecieCobranca);
        EXPECT_TRUE(hasFocus(w().dbedtDescricao));
    });
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO"),
              std::to_string(std::stoi(before) + 1));
    EXPECT_EQ(Scalar("SELECT DESCRICAO FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE "
                     "CODIGO_FORMA_PAGAMENTO = " +
                     savedCode),
              "Vale Cultura");
}

TEST_F(Registro, ASavedRecordLeftUntouchedClosesWithoutAQuestion) {
    // Records without a settlement kind (6, 8, 9, 10) or bank history (4, 5): their empty codes
    // must not count as changes.
    for (int code : {4, 6, 8, 9, 10, 7}) {
        SCOPED_TRACE(code);
        GoTo(row(), code);
        user.InWindow(kDetalheWindow, [&](TForm& window) {
            EXPECT_FALSE(common::VerificaRegistroAlterado(&row()));
            // An empty settlement kind shows its description's placeholder, the field kept empty.
            const bool semTipoBaixa = code == 6 || code == 8 || code == 9 || code == 10;
            EXPECT_EQ(w().dbtxtTipoBaixa->Text() == kSemTipoBaixa, semTipoBaixa);
            EXPECT_EQ(row().fieldByName("TIPO_BAIXA").isNull(), semTipoBaixa);
            window.Close();  // the scripted user fails on a question
            EXPECT_FALSE(window.Showing());
        });
        w().AlteraRegistro(row());
        EXPECT_EQ(row().state(), db::DataSetState::Browse);
    }
}

TEST_F(Registro, PickingAKindSetsTheSettlementFieldsAndTheSettleOnIssueBox) {
    struct Pick {
        const char* kind;
        bool settleOnIssueBox;
        bool settlementOpen;
    };
    // In this order: each pick must undo what the one before set.
    const Pick picks[] = {{"PIX", true, true},        {"Cartão", false, true},
                          {"Duplicata", true, false}, {"Voucher", true, true},
                          {"Duplicata", true, false}, {"Cartão", false, true}};
    Novo([&] {
        for (const Pick& pick : picks) {
            SCOPED_TRACE(pick.kind);
            if (std::string(pick.kind) == "Duplicata") {
                // The item is greyed for the user; a program may still choose it.
                const std::vector<std::string> items = w().dbrgTipoPgto->Items();
                w().dbrgTipoPgto->SetItemIndex(static_cast<int>(
                    std::find(items.begin(), items.end(), pick.kind) - items.begin()));
            } else {
                chooseKind(w().dbrgTipoPgto, pick.kind);
            }
            EXPECT_EQ(Value("TIPO_PAGAMENTO"),
                      std::find_if(kKindNames.begin(), kKindNames.end(), [&](const auto& kind) {
                          return kind.second == pick.kind;
                      })->first);
            EXPECT_EQ(w().Pn_LiquidaTitulo->Visible(), pick.settleOnIssueBox);
            for (TDBEdit* edit : {w().dbedtTipoBaixa, w().dbedtHistoricoBanc}) {
                EXPECT_EQ(windowEditable(edit), pick.settlementOpen) << edit->Name();
                EXPECT_EQ(buttonFaceReadOnly(edit), !pick.settlementOpen) << edit->Name();
            }
            EXPECT_EQ(w().btnTipoBaixa->Enabled(), pick.settlementOpen);
            EXPECT_EQ(w().btnHistoricoBanc->Enabled(), pick.settlementOpen);
        }
    });
}

TEST_F(Registro, AnExistingRecordOpensWithTheStatesOfItsCodeAndKind) {
    struct Case {
        int code;
        bool descriptionOpen;   // codes above the standard ones
        bool settleOnIssueBox;  // any kind but Cartão
        bool settlementOpen;    // any kind but Duplicata
    };
    // In this order: each opening must set what the one before left.
    const Case cases[] = {{1, false, true, true}, {3, false, false, true}, {6, false, true, false},
                          {7, true, true, true},  {11, true, false, true}, {6, false, true, false},
                          {9, true, true, true},  {5, false, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        Altera(k.code, [&] {
            EXPECT_EQ(windowEditable(w().dbedtDescricao), k.descriptionOpen);
            EXPECT_EQ(buttonFaceReadOnly(w().dbedtDescricao), !k.descriptionOpen);
            // The kind of a saved record stays; it is shown all the same.
            EXPECT_FALSE(w().dbrgTipoPgto->Enabled());
            EXPECT_EQ(
                w().dbrgTipoPgto->Values()[static_cast<size_t>(w().dbrgTipoPgto->ItemIndex())],
                Value("TIPO_PAGAMENTO"));
            EXPECT_EQ(w().Pn_LiquidaTitulo->Visible(), k.settleOnIssueBox);
            EXPECT_EQ(windowEditable(w().dbedtTipoBaixa), k.settlementOpen);
            EXPECT_EQ(windowEditable(w().dbedtHistoricoBanc), k.settlementOpen);
            EXPECT_EQ(w().btnTipoBaixa->Enabled(), k.settlementOpen);
            EXPECT_EQ(w().btnHistoricoBanc->Enabled(), k.settlementOpen);
        });
    }
}

TEST_F(Registro, ARecordOpenedAfterADuplicataHasItsSettlementFieldsOpen) {
    Altera(6, [&] { EXPECT_TRUE(buttonFaceReadOnly(w().dbedtTipoBaixa)); });
    Altera(7, [&] {  // PIX
        EXPECT_TRUE(windowEditable(w().dbedtTipoBaixa));
        EXPECT_TRUE(windowEditable(w().dbedtHistoricoBanc));
        EXPECT_TRUE(w().btnTipoBaixa->Enabled());
        EXPECT_TRUE(w().btnHistoricoBanc->Enabled());
    });
}

TEST_F(Registro, TheKindRuleFollowsThisWindowsOwnRow) {
    // Another catalogue window, opened later, stands on the Duplicata in edit state.
    auto* other = Create<TF_FormaPagamentoPDV>(&Application::Instance());
    FreeAtEnd freeOther{other};
    other->Show();
    GoTo(other->MainTable, 6);
    other->MainTable.edit();
    Novo([&] {
        chooseKind(w().dbrgTipoPgto, "PIX");
        EXPECT_TRUE(windowEditable(w().dbedtTipoBaixa));
        EXPECT_TRUE(w().btnHistoricoBanc->Enabled());
    });
    other->MainTable.cancel();
}

TEST_F(Registro, F3AndTheButtonsOpenALookupOnlyWhereTheCodeApplies) {
    struct Case {
        int code;
        const char* edit;
        const char* button;
        bool opens;
    };
    const Case cases[] = {{7, "dbedtEspecieCobranca", "btnEspecieCobranca", true},
                          {7, "dbedtTipoBaixa", "btnTipoBaixa", true},
                          {7, "dbedtHistoricoBanc", "btnHistoricoBanc", true},
                          {6, "dbedtEspecieCobranca", "btnEspecieCobranca", true},
                          {6, "dbedtTipoBaixa", "btnTipoBaixa", false},
                          {6, "dbedtHistoricoBanc", "btnHistoricoBanc", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.code) + " " + k.edit);
        Altera(k.code, [&] {
            auto* edit = dynamic_cast<TDBEdit*>(w().FindComponent(k.edit));
            TControl* button = dynamic_cast<TControl*>(w().FindComponent(k.button));
            ASSERT_TRUE(edit && button);
            edit->SetFocus();
            ExpectLookup(false, [] { PressKey(Qt::Key_F4); });  // only F3 looks up
            ExpectLookup(k.opens, [] { PressKey(Qt::Key_F3); });
            edit->SetFocus();
            ExpectLookup(k.opens, [&] { press(button); });
        });
    }
}

TEST_F(Registro, ALookupThatFindsOneRowFillsTheCodeAndItsDescription) {
    struct Case {
        int code;  // of the record edited, for its payment kind
        const char* button;
        const char* edit;
        const char* searchColumn;
        const char* searchOperator;
        const char* word;
        const char* codeField;
        std::string found;        // the code expected
        std::string description;  // its description, as the database holds it
    };
    const auto especie = [&](const char* id) {
        return Scalar(std::string("SELECT DESCRICAO FROM VIRNO_FIN.ESPECIE_COBRANCA WHERE "
                                  "ID_ESPECIE_COBRANCA = ") +
                      id);
    };
    const auto baixa = [&](const char* id) {
        return Scalar(std::string("SELECT DESCRICAO FROM VIRNO_FIN.TIPO_BAIXA WHERE "
                                  "CODIGO_TIPO_BAIXA = ") +
                      id);
    };
    const auto historico = [&](const char* id) {
        return Scalar(std::string("SELECT DESCRICAO FROM VIRNO_FIN.HISTORICO_BANCARIO WHERE "
                                  "CODIGO_HISTORICO_BANCARIO = ") +
                      id);
    };
    const Case cases[] = {
        {7, "btnEspecieCobranca", "dbedtEspecieCobranca", "Descrição", "Contendo", "duplicata",
         "ID_ESPECIE_COBRANCA", "6", especie("6")},
        // Only credit histories that do not generate undefined credit: 105 of 101 to 113.
        {7, "btnHistoricoBanc", "dbedtHistoricoBanc", "Código", "Iniciado", "105",
         "CODIGO_HISTORICO_BANCARIO", "105", historico("105")},
        {3, "btnHistoricoBanc", "dbedtHistoricoBanc", "Código", "Iniciado", "10",
         "CODIGO_HISTORICO_BANCARIO", "", ""},  // many rows: nothing chosen
        // Settlement kinds of the record's payment kind that receive: PIX takes any type.
        {7, "btnTipoBaixa", "dbedtTipoBaixa", "Descrição", "Contendo", "pix", "CODIGO_TIPO_BAIXA",
         "14", baixa("14")},
        {2, "btnTipoBaixa", "dbedtTipoBaixa", "Descrição", "Contendo", "cheque",
         "CODIGO_TIPO_BAIXA", "5", baixa("5")},
        {4, "btnTipoBaixa", "dbedtTipoBaixa", "Descrição", "Contendo", "cancelamento",
         "CODIGO_TIPO_BAIXA", "3", baixa("3")},
    };
    framework::TF_PesquisaGlobal5* dialog = framework::F_PesquisaGlobal5;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.button) + " on " + std::to_string(k.code));
        Altera(k.code, [&] {
            const std::string before = Value(k.codeField);
            std::string column, op;
            user.InWindow(kLookupWindow, [&](TForm& f) {
                column = dialog->ComboBox1->Text();
                op = dialog->ComboBox2->Text();
                dialog->Word_Search->SetText(k.word);
                PressKey(Qt::Key_Return);
                if (f.Showing()) dialog->B_Cancela->Click();
            });
            press(dynamic_cast<TControl*>(w().FindComponent(k.button)));
            EXPECT_EQ(column, k.searchColumn);
            EXPECT_EQ(op, k.searchOperator);
            auto* edit = dynamic_cast<TDBEdit*>(w().FindComponent(k.edit));
            if (k.found.empty()) {
                EXPECT_EQ(Value(k.codeField), before);
                return;
            }
            EXPECT_EQ(Value(k.codeField), k.found);
            EXPECT_EQ(edit->Text(), k.found);
            EXPECT_TRUE(hasFocus(edit));
            const std::string shown =
                std::string(k.edit) == "dbedtHistoricoBanc"
                    ? w().lblHistoricoBanc->Caption()
                    : (std::string(k.edit) == "dbedtTipoBaixa" ? Value("TIPO_BAIXA")
                                                               : Value("ESPECIE_COBRANCA"));
            EXPECT_EQ(shown, k.description);
        });
    }
}

// The three code checks on leaving an edit.
struct CodeCheck {
    const char* edit;
    const char* codeField;
    std::string placeholder;
    // The description shown for the code: a column of the row or the label's caption.
    std::function<std::string(TF_FormaPagamentoPDVDetalhe&)> shown;
    const char* table;
    const char* keyColumn;
};

TEST_F(Registro, EachCodeCheckRejectsWhatTheRecordsKindDoesNotTake) {
    const auto field = [this](const char* name) {
        return [this, name](TF_FormaPagamentoPDVDetalhe&) { return Value(name); };
    };
    const CodeCheck especie{"dbedtEspecieCobranca",           "ID_ESPECIE_COBRANCA",
                            std::string(kSemEspecieCobranca), field("ESPECIE_COBRANCA"),
                            "VIRNO_FIN.ESPECIE_COBRANCA",     "ID_ESPECIE_COBRANCA"};
    const CodeCheck baixa{"dbedtTipoBaixa",    "CODIGO_TIPO_BAIXA",    std::string(kSemTipoBaixa),
                          field("TIPO_BAIXA"), "VIRNO_FIN.TIPO_BAIXA", "CODIGO_TIPO_BAIXA"};
    const CodeCheck historico{
        "dbedtHistoricoBanc",
        "CODIGO_HISTORICO_BANCARIO",
        std::string(kSemHistoricoBancario),
        [](TF_FormaPagamentoPDVDetalhe& d) { return d.lblHistoricoBanc->Caption(); },
        "VIRNO_FIN.HISTORICO_BANCARIO",
        "CODIGO_HISTORICO_BANCARIO"};
    struct Case {
        int code;  // of the record edited, for its payment kind
        const CodeCheck& check;
        const char* typed;
        std::string_view message;  // empty: none
        bool accepted;
    };
    const Case cases[] = {
        // Cheque takes type C only, and only what receives.
        {2, baixa, "1", kMsgTipoBaixaCheque, false},
        {2, baixa, "6", kMsgTipoBaixaCheque, false},
        {2, baixa, "5", {}, true},
        // Dinheiro takes B or N, and only what receives.
        {1, baixa, "5", kMsgTipoBaixaBancoOuCancelamento, false},
        {1, baixa, "2", kMsgTipoBaixaBancoOuCancelamento, false},
        {1, baixa, "3", {}, true},
        // PIX takes any type: an unknown code or one that does not receive goes without a word.
        {7, baixa, "99", {}, false},
        {7, baixa, "12", {}, false},
        {7, baixa, "7", {}, true},
        // A debit history, and a credit one that generates undefined credit.
        {7, historico, "108", kMsgHistoricoBancarioInvalido, false},
        {7, historico, "106", kMsgHistoricoBancarioInvalido, false},
        {7, historico, "101", {}, true},
        {7, especie, "99", kMsgEspecieCobrancaNaoLocalizada, false},
        {7, especie, "2", {}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.check.edit) + " " + k.typed + " on " + std::to_string(k.code));
        Altera(k.code, [&] {
            auto* edit = dynamic_cast<TDBEdit*>(w().FindComponent(k.check.edit));
            ASSERT_NE(edit, nullptr);
            user.messages.clear();
            if (!k.message.empty()) user.Answer(std::string(k.message), mrOk);
            typeInto(edit, k.typed);
            PressKey(Qt::Key_Tab);
            if (k.message.empty()) {
                EXPECT_TRUE(user.messages.empty());
            } else {
                ASSERT_EQ(user.messages.size(), 1u);
                EXPECT_EQ(user.messages[0].text, k.message);
                EXPECT_EQ(user.messages[0].caption, kCaptionAtencao);
                EXPECT_EQ(user.messages[0].type, TMsgDlgType::Warning);
                EXPECT_EQ(user.messages[0].buttons, std::vector<int>{mrOk});
            }
            if (k.accepted) {
                EXPECT_EQ(Value(k.check.codeField), k.typed);
                EXPECT_EQ(k.check.shown(w()),
                          Scalar(std::string("SELECT DESCRICAO FROM ") + k.check.table + " WHERE " +
                                 k.check.keyColumn + " = " + k.typed));
                EXPECT_FALSE(hasFocus(edit));
            } else {
                EXPECT_TRUE(row().fieldByName(k.check.codeField).isNull());
                EXPECT_EQ(edit->Text(), "");
                EXPECT_EQ(k.check.shown(w()), k.check.placeholder);
                EXPECT_TRUE(hasFocus(edit));
            }
        });
    }
}

TEST_F(Registro, TheCnpjIsCheckedByTheDatabaseAndTheWildcardNeverPasses) {
    struct Case {
        const char* typed;
        std::string stored;  // the field's text afterwards, mask literals included
        bool accepted;
    };
    const Case byTheFunction[] = {
        {"", "", true},  // blanks only
        {"45781236000140", "45.781.236/0001-40", true},
        {"12abc34501de35", "12.ABC.345/01DE-35", true},  // alphanumeric, letters raised
        {"12abc34501de36", "12.ABC.345/01DE-36", false},
        {"45781236000141", "45.781.236/0001-41", false},
        {"99999999999999", "99.999.999/9999-99", false},
    };
    // A function that takes every number: the wildcard is still refused.
    const Case withAnAcceptingFunction[] = {
        {"11111111111111", "11.111.111/1111-11", true},
        {"99999999999999", "99.999.999/9999-99", false},
    };
    std::vector<std::string> asked;
    const auto check = [&](const Case& k) {
        SCOPED_TRACE(k.typed);
        Altera(3, [&] {  // Cartão: integrated, its CNPJ open for typing
            user.messages.clear();
            asked.clear();
            if (!k.accepted) user.Answer(std::string(kMsgCnpjInvalido), mrOk);
            typeInto(w().dbeCNPJ, k.typed);
            PressKey(Qt::Key_Tab);
            EXPECT_EQ(Value("CNPJ_PAGAMENTO"), k.stored);
            EXPECT_EQ(hasFocus(w().dbeCNPJ), !k.accepted);
            if (k.accepted) {
                EXPECT_TRUE(user.messages.empty());
            } else {
                ASSERT_EQ(user.messages.size(), 1u);
                EXPECT_EQ(user.messages[0].text, kMsgCnpjInvalido);
                EXPECT_EQ(user.messages[0].type, TMsgDlgType::Information);
                EXPECT_EQ(user.messages[0].buttons, std::vector<int>{mrOk});
            }
        });
    };
    for (const Case& k : byTheFunction)
        check(k);
    demo.host().registerRoutine("VIRNO_MAT.CNPJ", engine::RoutineKind::Function,
                                [&](engine::Connection&, const std::vector<engine::Value>& args) {
                                    asked.push_back(args.at(0).asText());
                                    return engine::Value("S");
                                });
    for (const Case& k : withAnAcceptingFunction) {
        check(k);
        EXPECT_EQ(asked, std::vector<std::string>{k.stored});  // the text as shown
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Registro, ADatabaseErrorReachesTheHandlerAndKeepsWhatWasTyped) {
    struct Case {
        const char* edit;
        const char* typed;
        const char* failing;  // the part of the statement that fails
        const char* leaveBy;  // a lookup button, or empty to leave the edit
    };
    const Case cases[] = {
        {"dbedtEspecieCobranca", "5", "VIRNO_FIN.ESPECIE_COBRANCA", "btnEspecieCobranca"},
        {"dbedtEspecieCobranca", "5", "VIRNO_FIN.ESPECIE_COBRANCA", ""},
        {"dbedtTipoBaixa", "3", "VIRNO_FIN.TIPO_BAIXA", "btnTipoBaixa"},
        {"dbedtTipoBaixa", "3", "VIRNO_FIN.TIPO_BAIXA", ""},
        {"dbedtHistoricoBanc", "105", "VIRNO_FIN.HISTORICO_BANCARIO", "btnHistoricoBanc"},
        {"dbedtHistoricoBanc", "105", "VIRNO_FIN.HISTORICO_BANCARIO", ""},
        {"dbeCNPJ", "45781236000140", "virno_mat.cnpj", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.edit) + " " + k.leaveBy);
        Altera(3, [&] {
            auto* edit = dynamic_cast<TDBEdit*>(w().FindComponent(k.edit));
            ASSERT_NE(edit, nullptr);
            typeInto(edit, k.typed);
            const std::string shown = edit->Text();
            demo.host().injectFault({k.failing, 1, 942, "table or view does not exist"});
            if (*k.leaveBy) {
                press(dynamic_cast<TControl*>(w().FindComponent(k.leaveBy)));
            } else {
                PressKey(Qt::Key_Tab);
            }
            demo.host().clearFaults();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("ORA-00942"), std::string::npos) << errors[0];
            errors.clear();
            EXPECT_EQ(edit->Text(), shown);
        });
    }
}

}  // namespace
}  // namespace virno::payment
