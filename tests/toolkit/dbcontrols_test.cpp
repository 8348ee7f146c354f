// Data-bound controls on real widgets (offscreen in CTest) over the payment-method table of a demo
// database, with cached updates so that nothing reaches the file.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/demo_session.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "db/query.h"
#include "suitedb/suitedb.h"
#include "tests/support/scripted_user.h"
#include "toolkit/application.h"
#include "toolkit/dbcontrols.h"
#include "toolkit/form.h"

namespace virno::toolkit {
namespace {

using db::DataSetState;
using testing::PressKey;
using testing::ScriptedUser;
using testing::TypeText;

// One demo database for the suite (the tests change rows only in the update cache); each test
// has its own connection, queries and window.
class DataBound : public ::testing::Test {
  protected:
    static std::string& path() {
        static std::string file;
        return file;
    }
    static void SetUpTestSuite() {
        path() = virno::testing::processTempFile("dbcontrols.db");
        virno::testing::removeDatabaseFiles(path());
        suitedb::open(path(), suitedb::OpenMode::CreateDemo);
    }
    static void TearDownTestSuite() { virno::testing::removeDatabaseFiles(path()); }

    void SetUp() override {
        database.adoptHandle(session.connect(path(), "VIRNO", 1));
        Application::Instance().SetOnException([this](TComponent* sender, const std::exception& e) {
            errors.push_back(sender->Name() + ": " + e.what());
        });
        query.sql().assign(
            {"SELECT * FROM VIRNO_PDV.FORMA_PAGAMENTO ORDER BY CODIGO_FORMA_PAGAMENTO"});
        query.setCachedUpdates(true);
        query.open();
        codes.sql().assign({"SELECT CODIGO,", "       DESCRICAO,",
                            "       CODIGO || ' - ' || DESCRICAO FORMA_PAGAMENTO",
                            "FROM VIRNO_FIN.V_MEIO_PAGAMENTO_NFE", "ORDER BY CODIGO      "});
        form = new TForm(&Application::Instance(), "F_Teste");
        form->SetClientSize(640, 400);
    }
    void TearDown() override {
        Free(form);  // the controls go before their data sources
        Application::Instance().SetOnException(nullptr);
    }

    // Focus changes need a shown, active window.
    void ShowWindow() {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    }

    template <typename T>
    T* Bound(const std::string& name, const std::string& field, int top, int width = 200) {
        auto* control = new T(form, form, name);
        control->SetBounds(10, top, width, 21);
        control->SetDataSource(&source);
        control->SetDataField(field);
        return control;
    }

    void GoTo(int code) {
        for (query.first(); !query.eof(); query.next()) {
            if (query.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger() == code) return;
        }
        FAIL() << "no payment method " << code;
    }
    std::string Value(const std::string& field) { return query.fieldByName(field).asString(); }

    db::Session session;
    db::Database database{"Data_Base", session};
    db::Query query{"Data_Base", session};
    db::DataSource source{&query};
    db::Query codes{"Data_Base", session};
    db::DataSource codesSource{&codes};
    TForm* form = nullptr;
    std::vector<std::string> errors;
};

TEST_F(DataBound, AnEditEntersEditStateOnTypingAndWritesItsTextWhenLeft) {
    auto* description = Bound<TDBEdit>("dbedtDescricao", "DESCRICAO", 10, 300);
    auto* collection = Bound<TDBEdit>("dbedtEspecieCobranca", "ID_ESPECIE_COBRANCA", 40, 67);
    description->SetTabOrder(0);
    collection->SetTabOrder(1);
    std::vector<std::string> seenOnExit;
    description->OnExit = [&](TComponent*) { seenOnExit.push_back(Value("DESCRICAO")); };
    ShowWindow();
    description->SetFocus();
    EXPECT_EQ(description->Text(), "Dinheiro");

    // Passing through without typing writes nothing.
    PressKey(Qt::Key_Tab);
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(query.state(), DataSetState::Browse);

    PressKey(Qt::Key_End);
    TypeText(" Loja");
    EXPECT_EQ(query.state(), DataSetState::Edit);
    EXPECT_EQ(Value("DESCRICAO"), "Dinheiro");
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(Value("DESCRICAO"), "Dinheiro Loja");

    // An emptied edit writes null.
    description->SetFocus();
    description->SelectAll();
    PressKey(Qt::Key_Backspace);
    PressKey(Qt::Key_Tab);
    EXPECT_TRUE(query.fieldByName("DESCRICAO").isNull());
    EXPECT_EQ(seenOnExit, (std::vector<std::string>{"Dinheiro", "Dinheiro Loja", ""}));
    EXPECT_TRUE(errors.empty());
}

// A row that is posted, also by moving to another row, takes what is still typed in its edits:
// a control grid's other row or a dialog's OK takes no focus from the edit.
TEST_F(DataBound, APostTakesTheTextStillTypedInAnEdit) {
    db::UpdateSql updates;
    query.setUpdateObject(&updates);
    auto* description = Bound<TDBEdit>("dbedtDescricao", "DESCRICAO", 10, 300);
    ShowWindow();
    description->SetFocus();
    PressKey(Qt::Key_End);
    TypeText(" Loja");
    EXPECT_TRUE(description->Focused());
    query.next();
    query.prior();
    EXPECT_EQ(Value("DESCRICAO"), "Dinheiro Loja");
    EXPECT_TRUE(errors.empty());
    query.cancelUpdates();
    query.setUpdateObject(nullptr);
}

TEST_F(DataBound, AnEditWhoseTextTheFieldRefusesKeepsTheFocusAndReportsIt) {
    auto* collection = Bound<TDBEdit>("dbedtEspecieCobranca", "ID_ESPECIE_COBRANCA", 10, 67);
    Bound<TDBEdit>("dbedtDescricao", "DESCRICAO", 40);
    int entries = 0, exits = 0;
    collection->OnEnter = [&](TComponent*) { ++entries; };
    collection->OnExit = [&](TComponent*) { ++exits; };
    ShowWindow();
    collection->SetFocus();
    collection->SelectAll();
    TypeText("1x");
    PressKey(Qt::Key_Tab);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("dbedtEspecieCobranca: '1x'", 0), 0u) << errors[0];
    EXPECT_EQ(QApplication::focusWidget(), collection->Widget());
    EXPECT_EQ(Value("ID_ESPECIE_COBRANCA"), "1");
    EXPECT_EQ(exits, 0);

    collection->SelectAll();
    TypeText("7");
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(Value("ID_ESPECIE_COBRANCA"), "7");
    EXPECT_NE(QApplication::focusWidget(), collection->Widget());
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(exits, 1);
}

TEST_F(DataBound, AnEditFollowsTheFieldsEditMaskAndRaisesTypedLetters) {
    // As the browse window does it: the mask goes on the field once the list is open.
    query.close();
    query.afterOpen = [](db::Query& q) {
        q.fieldByName("CNPJ_PAGAMENTO").setEditMask("AA.AAA.AAA/AAAA-00;1;_");
    };
    auto* cnpj = Bound<TDBEdit>("dbeCNPJ", "CNPJ_PAGAMENTO", 10, 135);
    cnpj->SetCharCase(true);
    Bound<TDBEdit>("dbedtDescricao", "DESCRICAO", 40);
    query.open();  // on row 1, whose CNPJ is null

    ShowWindow();
    cnpj->SetFocus();
    EXPECT_EQ(cnpj->LineEdit()->displayText(), "__.___.___/____-__");
    EXPECT_EQ(cnpj->Text(), "");
    PressKey(Qt::Key_Home);
    TypeText("12abc345000195");
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(Value("CNPJ_PAGAMENTO"), "12.ABC.345/0001-95");
    GoTo(3);
    EXPECT_EQ(cnpj->Text(), "45.781.236/0001-40");
}

TEST_F(DataBound, AnEditReportsKeysByVirtualKeyCodeAndDropsTheKeysItsHandlerClears) {
    auto* collection = Bound<TDBEdit>("dbedtEspecieCobranca", "ID_ESPECIE_COBRANCA", 10, 67);
    std::vector<int> keys;
    collection->OnKeyDown = [&](TComponent*, int& key, ShiftState) {
        keys.push_back(key);
        if (key == keys::kF3 || key == 'X') key = 0;
    };
    ShowWindow();
    collection->SetFocus();
    collection->SelectAll();
    TypeText("2X3");
    PressKey(Qt::Key_F3);
    PressKey(Qt::Key_Return);
    EXPECT_EQ(keys, (std::vector<int>{'2', 'X', '3', keys::kF3, keys::kEnter}));
    EXPECT_EQ(collection->Text(), "23");
}

TEST_F(DataBound, AMemoWritesItsLinesWhenLeft) {
    auto* memo = Bound<TDBMemo>("dbmDescricao", "DESC_MEIO_PAGAMENTO_SEFAZ", 10);
    memo->SetHeight(60);
    Bound<TDBEdit>("dbedtDescricao", "DESCRICAO", 80);
    GoTo(4);
    EXPECT_EQ(memo->Text(), "VALE TROCA");
    ShowWindow();
    memo->SetFocus();
    memo->TextEdit()->selectAll();
    TypeText("VALE");
    PressKey(Qt::Key_Return);
    TypeText("TROCA");
    EXPECT_EQ(query.state(), DataSetState::Edit);
    EXPECT_EQ(Value("DESC_MEIO_PAGAMENTO_SEFAZ"), "VALE TROCA");
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(Value("DESC_MEIO_PAGAMENTO_SEFAZ"), "VALE\nTROCA");
}

TEST_F(DataBound, ReadOnlyControlsRefuseChangesAndStyledEditsPaintTheirStyleColour) {
    TControl* description = Bound<TDBEdit>("dbedtDescricao", "DESCRICAO", 10);
    auto* active = Bound<TDBCheckBox>("dbcbAtiva", "ATIVO", 40, 100);
    active->SetValueChecked("1");
    active->SetValueUnchecked("0");
    static_cast<TControl*>(active)->SetReadOnly(true);
    description->SetReadOnly(true);
    EXPECT_TRUE(description->ReadOnly());
    ShowWindow();
    description->SetFocus();
    TypeText("x");
    QTest::mouseClick(active->Widget(), Qt::LeftButton, {}, QPoint(6, 10));
    EXPECT_EQ(static_cast<TDBEdit*>(description)->Text(), "Dinheiro");
    EXPECT_TRUE(active->Checked());
    EXPECT_EQ(query.state(), DataSetState::Browse);

    auto* calc = Bound<TRxDBCalcEdit>("dbceValor", "ID_ESPECIE_COBRANCA", 70);
    calc->SetStyleColor(colors::kScrollBar);
    EXPECT_EQ(calc->LineEdit()->palette().color(QPalette::Base),
              colors::toQColor(colors::kScrollBar));
    EXPECT_EQ(calc->Color(), colors::kWindow);
}

TEST_F(DataBound, DateEditsReadAndWriteDates) {
    query.sql().assign({"SELECT TO_DATE('01/02/2024', 'DD/MM/YYYY') VENCIMENTO FROM DUAL"});
    query.open();
    auto* due = Bound<TDBDateEdit>("dbdeVencimento", "VENCIMENTO", 10, 90);
    auto* plain = new TDateEdit(form, form, "edtData");
    plain->SetBounds(10, 40, 90, 21);
    EXPECT_EQ(due->Text(), "01/02/2024");
    EXPECT_EQ(plain->Date(), std::nullopt);
    ShowWindow();
    due->SetFocus();
    PressKey(Qt::Key_Home);
    TypeText("29022024");
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(query.fieldByName("VENCIMENTO").asDateTime(), (db::DateTime{2024, 2, 29}));

    for (const auto& [typed, date] :
         std::vector<std::pair<const char*, std::optional<db::DateTime>>>{
             {"29022024", db::DateTime{2024, 2, 29}},
             {"31022024", std::nullopt},
             {"", std::nullopt}}) {
        plain->LineEdit()->clear();
        plain->SetFocus();
        PressKey(Qt::Key_Home);
        TypeText(typed);
        EXPECT_EQ(plain->Date(), date) << typed;
    }
}

TEST_F(DataBound, ACheckBoxWritesItsTextsAtOnceBeforeItsClickHandler) {
    auto* active = Bound<TDBCheckBox>("dbcbAtiva", "ATIVO", 10, 100);
    active->SetCaption("Ativa");
    active->SetValueChecked("1");
    active->SetValueUnchecked("0");
    std::vector<std::string> seen;
    active->OnClick = [&](TComponent*) { seen.push_back(Value("ATIVO")); };
    ShowWindow();
    EXPECT_TRUE(active->Checked());
    QTest::mouseClick(active->Widget(), Qt::LeftButton, {}, QPoint(6, 10));
    EXPECT_EQ(query.state(), DataSetState::Edit);
    EXPECT_FALSE(active->Checked());
    QTest::mouseClick(active->Widget(), Qt::LeftButton, {}, QPoint(6, 10));
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "1"}));
}

TEST_F(DataBound, ARadioGroupWritesTheChosenValueAtOnceAndShowsTheValueOfADisabledItem) {
    auto* kind = Bound<TcxDBRadioGroup>("dbrgTipoPgto", "TIPO_PAGAMENTO", 10, 403);
    kind->SetHeight(48);
    kind->SetShowBorder(false);
    kind->SetItems({"Dinheiro", "Outros", "Cheque", "Voucher", "Duplicata", "PIX", "Ticket",
                    "Boleto", "Cartão", "A Prazo"});
    kind->SetValues({"1", "4", "2", "7", "6", "9", "8", "10", "3", "11"});
    kind->SetColumns(5);
    for (int disabled : {0, 2, 4})
        kind->SetItemEnabled(disabled, false);
    std::vector<std::string> seen;
    kind->OnPropertiesChange = [&](TComponent*) { seen.push_back(Value("TIPO_PAGAMENTO")); };
    ShowWindow();

    EXPECT_EQ(kind->ItemIndex(), 0);  // "Dinheiro", though it cannot be chosen
    const QRect first = kind->Button(0)->geometry();
    EXPECT_EQ(kind->Button(1)->x(), first.x());  // the columns fill top to bottom
    EXPECT_GT(kind->Button(1)->y(), first.y());
    EXPECT_GT(kind->Button(2)->x(), first.x());
    EXPECT_EQ(kind->Button(2)->y(), first.y());

    const QPoint indicator(6, kind->Button(2)->height() / 2);
    QTest::mouseClick(kind->Button(2), Qt::LeftButton, {}, indicator);  // "Cheque": disabled
    EXPECT_EQ(kind->ItemIndex(), 0);
    EXPECT_EQ(query.state(), DataSetState::Browse);
    QTest::mouseClick(kind->Button(5), Qt::LeftButton, {}, indicator);  // "PIX"
    EXPECT_EQ(kind->ItemIndex(), 5);
    EXPECT_EQ(query.state(), DataSetState::Edit);
    EXPECT_EQ(seen, (std::vector<std::string>{"9"}));

    const auto textColours = [&](int item) {
        const QPalette palette = kind->Button(item)->palette();
        return std::pair(palette.color(QPalette::Disabled, QPalette::WindowText),
                         palette.color(QPalette::Active, QPalette::WindowText));
    };
    auto [disabledText, normalText] = textColours(2);
    EXPECT_NE(disabledText, normalText);  // a disabled item of an enabled group looks disabled
    kind->SetEnabled(false);
    std::tie(disabledText, normalText) = textColours(5);
    EXPECT_EQ(disabledText, normalText);
}

TEST_F(DataBound, ALookupComboBoxShowsTheListTextOfTheKeyAndWritesTheChosenKey) {
    auto* means =
        Bound<TDBLookupComboBox>("edtCODIGO_PAGAMENTO_SEFAZ", "CODIGO_FORMA_PGTO_SEFAZ", 10, 451);
    means->SetListSource(&codesSource);
    means->SetKeyField("CODIGO");
    means->SetListField("FORMA_PAGAMENTO");
    std::vector<std::string> events;
    means->OnClick = [&](TComponent*) { events.push_back("click " + means->KeyValue().asText()); };
    means->OnCloseUp = [&](TComponent*) { events.push_back("close-up " + means->Text()); };
    EXPECT_EQ(means->Text(), "");  // the list is not open yet
    codes.open();
    EXPECT_EQ(means->Text(), "01 - Dinheiro");

    ShowWindow();
    means->SetFocus();
    means->ComboBox()->showPopup();
    PressKey(Qt::Key_End);
    PressKey(Qt::Key_Return);
    EXPECT_EQ(Value("CODIGO_FORMA_PGTO_SEFAZ"), "99");
    EXPECT_EQ(query.state(), DataSetState::Edit);
    EXPECT_EQ(events, (std::vector<std::string>{"click 99", "close-up 99 - Outros"}));
}

TEST_F(DataBound, ControlsFollowTheRowAndShowNothingWhenTheDataSetCloses) {
    auto* description = Bound<TDBEdit>("dbedtDescricao", "DESCRICAO", 10);
    auto* code = Bound<TDBText>("dbtxtCodigo", "CODIGO_FORMA_PAGAMENTO", 40, 74);
    auto* active = Bound<TDBCheckBox>("dbcbAtiva", "ATIVO", 70);
    active->SetValueChecked("1");
    active->SetValueUnchecked("0");
    auto* kind = Bound<TcxDBRadioGroup>("dbrgTipoPgto", "TIPO_PAGAMENTO", 100);
    kind->SetItems({"Dinheiro", "Outros", "Cheque", "Voucher", "Duplicata", "PIX", "Ticket",
                    "Boleto", "Cartão", "A Prazo"});
    kind->SetValues({"1", "4", "2", "7", "6", "9", "8", "10", "3", "11"});
    auto* means =
        Bound<TDBLookupComboBox>("edtCODIGO_PAGAMENTO_SEFAZ", "CODIGO_FORMA_PGTO_SEFAZ", 130);
    means->SetListSource(&codesSource);
    means->SetKeyField("CODIGO");
    means->SetListField("FORMA_PAGAMENTO");
    codes.open();

    struct Row {
        int code;
        const char* description;
        bool active;
        int kind;
        const char* means;
    };
    for (const Row& row :
         {Row{1, "Dinheiro", true, 0, "01 - Dinheiro"}, Row{4, "Outros", true, 1, "99 - Outros"},
          Row{11, "Cartão de Débito - POS Antigo", false, 8, "04 - Cartão de Débito"}}) {
        GoTo(row.code);
        EXPECT_EQ(description->Text(), row.description) << row.code;
        EXPECT_EQ(code->Text(), std::to_string(row.code));
        EXPECT_EQ(active->Checked(), row.active) << row.code;
        EXPECT_EQ(kind->ItemIndex(), row.kind) << row.code;
        EXPECT_EQ(means->Text(), row.means) << row.code;
    }

    query.close();
    EXPECT_EQ(description->Text(), "");
    EXPECT_EQ(code->Text(), "");
    EXPECT_FALSE(active->Checked());
    EXPECT_EQ(kind->ItemIndex(), -1);
    EXPECT_EQ(means->Text(), "");
}

// A window whose controls outlive their data source (a record window released after the browse
// window that owned the source): the controls forget the source, show nothing, and go later
// without touching it.
TEST_F(DataBound, ControlsForgetADataSourceThatGoesFirst) {
    auto shortLived = std::make_unique<db::DataSource>(&query);
    auto* description = new TDBEdit(form, form, "dbedtDescricao");
    description->SetDataSource(shortLived.get());
    description->SetDataField("DESCRICAO");
    auto* means = new TDBLookupComboBox(form, form, "edtCODIGO_PAGAMENTO_SEFAZ");
    means->SetDataSource(shortLived.get());
    means->SetDataField("CODIGO_FORMA_PGTO_SEFAZ");
    means->SetListSource(&codesSource);
    means->SetKeyField("CODIGO");
    means->SetListField("FORMA_PAGAMENTO");
    codes.open();
    EXPECT_EQ(description->Text(), "Dinheiro");

    shortLived.reset();
    EXPECT_EQ(description->DataSource(), nullptr);
    EXPECT_EQ(description->Text(), "");
    means->SetListSource(nullptr);  // reads the bound field again: no source, no value
    EXPECT_EQ(means->Text(), "");
    Free(description);
}

// The filter dialog's criteria: an in-memory table edited through combo boxes, edits and the
// navigator.
// The navigator's buttons show pictures of a tool button's size, and a disabled one stays
// readable: a grey glyph, not a faint one.
TEST_F(DataBound, TheNavigatorsButtonsShowReadablePictures) {
    auto* navigator = new TDBNavigator(form, form, "DBNavigator1");
    navigator->SetFlat(true);
    for (TNavigateBtn which : {TNavigateBtn::Insert, TNavigateBtn::Delete}) {
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            const QImage glyph = navigator->Button(which)->icon().pixmap(16, 16, mode).toImage();
            int dark = 0;
            for (int y = 0; y < glyph.height(); ++y) {
                for (int x = 0; x < glyph.width(); ++x) {
                    const QRgb pixel = glyph.pixel(x, y);
                    if (qAlpha(pixel) > 200 && qGray(pixel) <= 160) ++dark;
                }
            }
            EXPECT_GE(dark, which == TNavigateBtn::Insert ? 36 : 20) << static_cast<int>(mode);
        }
    }
}

TEST_F(DataBound, TheNavigatorInsertsAfterWritingPendingTextsAndDeletesWithoutAsking) {
    query.sql().assign({"select  rpad(' ',2) conector, ", "           rpad(' ',30) campo,",
                        "           rpad(' ',15) operador,", "           rpad(' ',40) valor1,",
                        "           rpad(' ',40) valor2", "    from dual", "where 1 = 0"});
    query.afterInsert = [](db::Query& q) {
        q.fieldByName("CONECTOR").setAsString("E");
        q.fieldByName("OPERADOR").setAsString("IGUAL");
    };
    query.open();
    auto* navigator = new TDBNavigator(form, form, "DBNavigator1");
    navigator->SetBounds(400, 10, 60, 25);
    navigator->SetConfirmDelete(false);
    navigator->SetDataSource(&source);
    auto* connector = Bound<TDBComboBox>("DBComboBox3", "CONECTOR", 10, 48);
    connector->SetItems({"E", "OU"});
    auto* operation = Bound<TDBComboBox>("DBComboBox2", "OPERADOR", 40, 105);
    operation->SetSorted(true);
    operation->SetItems({"IGUAL", "CONTENDO", "NULO"});
    auto* value = Bound<TDBEdit>("DBEdit1", "VALOR1", 70, 114);
    std::vector<std::string> changes;
    connector->OnChange = [&](TComponent*) { changes.push_back(Value("CONECTOR")); };
    ScriptedUser user;  // any question would fail the test
    ShowWindow();
    QToolButton* insert = navigator->Button(TNavigateBtn::Insert);
    QToolButton* remove = navigator->Button(TNavigateBtn::Delete);
    EXPECT_FALSE(remove->isEnabled());

    QTest::mouseClick(insert, Qt::LeftButton);
    EXPECT_EQ(query.state(), DataSetState::Insert);
    EXPECT_EQ(connector->Text(), "E");
    EXPECT_EQ(operation->Items(), (std::vector<std::string>{"CONTENDO", "IGUAL", "NULO"}));
    EXPECT_EQ(operation->ItemIndex(), 1);
    connector->SetFocus();
    PressKey(Qt::Key_Down);
    EXPECT_EQ(changes, (std::vector<std::string>{"OU"}));
    value->SetFocus();
    TypeText("cart");
    QTest::mouseClick(insert, Qt::LeftButton);  // the edit keeps the focus
    ASSERT_EQ(query.recordCount(), 2);
    query.next();
    EXPECT_EQ(Value("VALOR1"), "cart");
    EXPECT_EQ(value->Text(), "cart");

    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(query.recordCount(), 1);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace virno::toolkit
