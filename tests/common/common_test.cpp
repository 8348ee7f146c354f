// The shared routines on the demo database, each with the cases that break it.
#include <gtest/gtest.h>

#include "common/common.h"
#include "common/sql_text.h"
#include "engine/error.h"
#include "engine/errors.h"
#include "tests/support/demo_session.h"
#include "toolkit/application.h"

namespace virno::common {
namespace {

using engine::Value;

// The code of the database error a call throws; 0 when it throws none.
template <typename Call>
int CheckedNameError(Call call) {
    try {
        call();
    } catch (const engine::DatabaseError& e) {
        return e.code();
    }
    return 0;
}

class CommonRoutines : public ::testing::Test {
  protected:
    void SetUp() override { toolkit::Application::Instance(); }
    testing::DemoSession demo;
};

TEST_F(CommonRoutines, ServerClockAndCurrentCompany) {
    const engine::DateTime now = engine::DateTime::now();
    EXPECT_EQ(RetornaDataHoraServidor().dateOnly(), now.dateOnly());
    EXPECT_EQ(RetornaEmpresaAtual(), Value(std::int64_t{1}));
    demo.host().setCurrentCompany(2);
    EXPECT_EQ(RetornaEmpresaAtual(), Value(std::int64_t{2}));
}

TEST_F(CommonRoutines, CompanyNames) {
    const std::pair<double, const char*> cases[] = {
        {0, "<Todas>"},
        {-3, "<Todas>"},
        {99, ""},
        // Every letter is raised, accented ones too, as the database raises them.
        {2, "COMÉRCIO DE ALIMENTOS SÃO JOÃO LTDA"},
    };
    for (const auto& [code, name] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(RetornaNomeEmpresa(code), name);
    }
}

TEST_F(CommonRoutines, LogosLoadFromBitmapAndPngAndAreNoneOtherwise) {
    const auto bitmap = RetornaLogotipoEmpresa();
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_FALSE(bitmap->isNull());
    demo.host().setCurrentCompany(2);
    const auto png = RetornaLogotipoEmpresa();
    ASSERT_TRUE(png.has_value());
    EXPECT_GT(png->width(), 0);
    demo.host().setCurrentCompany(3);
    EXPECT_FALSE(RetornaLogotipoEmpresa().has_value());
    demo.host().execute(
        "UPDATE VIRNO_FIS.EMPRESA SET LOGOTIPO = HEXTORAW('00112233') WHERE CODIGO_EMPRESA = 3");
    EXPECT_FALSE(RetornaLogotipoEmpresa().has_value());
    demo.host().setCurrentCompany(42);  // no such company
    EXPECT_FALSE(RetornaLogotipoEmpresa().has_value());
}

TEST_F(CommonRoutines, OneColumnLookups) {
    EXPECT_EQ(RetornaValorCampo("VIRNO_FIN.ESPECIE_COBRANCA", "DESCRICAO", "ID_ESPECIE_COBRANCA",
                                "", Value(1.0)),
              Value("Carteira"));
    EXPECT_TRUE(RetornaValorCampo("VIRNO_FIN.ESPECIE_COBRANCA", "DESCRICAO", "ID_ESPECIE_COBRANCA",
                                  "", Value(999.0))
                    .isNull());
    // A row whose column is null is found: the value is empty text, not null.
    const Value empty = RetornaValorCampo("VIRNO_PDV.FORMA_PAGAMENTO", "CNPJ_PAGAMENTO",
                                          "CODIGO_FORMA_PAGAMENTO", "", Value(1.0));
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.asText(), "");
    EXPECT_TRUE(RetornaValorCampo("VIRNO_FIN.TIPO_BAIXA", "DESCRICAO", "CODIGO_TIPO_BAIXA",
                                  "TIPO IN ('C') AND RECEBER = 1", Value(1.0))
                    .isNull());
    EXPECT_THROW(RetornaValorCampo("VIRNO_FIN.NAO_HA", "X", "Y", "", Value(1.0)),
                 engine::DatabaseError);
}

TEST_F(CommonRoutines, SequencesAndNextCodes) {
    const double first = RetornaProximaSequence("  VIRNO_PDV.SQ_FORMA_PAGAMENTO ");
    EXPECT_EQ(RetornaProximaSequence("VIRNO_PDV.SQ_FORMA_PAGAMENTO"), first + 1);
    try {
        RetornaProximaSequence(" VIRNO_PDV.SQ_NAO_HA ");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Sequence VIRNO_PDV.SQ_NAO_HA não existe!");
    }
    EXPECT_EQ(RetornaProximoCodigo(" CODIGO_FORMA_PAGAMENTO", "VIRNO_PDV.FORMA_PAGAMENTO "), 12);
    demo.host().execute("CREATE TABLE VIRNO.VAZIA (CODIGO NUMBER)");
    EXPECT_EQ(RetornaProximoCodigo("CODIGO", "VIRNO.VAZIA"), 1);
    // A misspelt table is reported, so no record starts with a made-up code.
    EXPECT_THROW(RetornaProximoCodigo("CODIGO", "VIRNO.NAO_EXISTE"), engine::DatabaseError);
}

// A table, column or sequence name that is not one never reaches a statement: what it holds
// could end the statement early or add to it.
TEST_F(CommonRoutines, NamesThatAreNoNamesAreRefusedBeforeAnyStatement) {
    const std::int64_t rows =
        demo.host().scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO").asInteger();
    const char* notNames[] = {
        "",
        "   ",
        "CODIGO_FORMA_PAGAMENTO) FROM DUAL; DELETE VIRNO_PDV.FORMA_PAGAMENTO --",
        "CODIGO--",
        "1CODIGO",
        "VIRNO_PDV..FORMA_PAGAMENTO",
        "VIRNO_PDV.",
        "\"CODIGO\"",
        "CODIGO FORMA",
        "C\xc3\xb3"
        "DIGO"};
    for (const char* name : notNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(
            CheckedNameError([&] { RetornaProximoCodigo(name, "VIRNO_PDV.FORMA_PAGAMENTO"); }),
            engine::kInvalidIdentifier.code);
        EXPECT_EQ(CheckedNameError([&] { RetornaProximoCodigo("CODIGO_FORMA_PAGAMENTO", name); }),
                  engine::kInvalidTableName.code);
        EXPECT_EQ(CheckedNameError([&] {
                      RetornaValorCampo("VIRNO_FIN.ESPECIE_COBRANCA", name, "ID_ESPECIE_COBRANCA",
                                        "", Value(1.0));
                  }),
                  engine::kInvalidIdentifier.code);
        EXPECT_THROW(RetornaProximaSequence(name), std::runtime_error);
    }
    EXPECT_EQ(demo.host().scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO").asInteger(),
              rows);
    // Blanks around a name, a schema, and the characters names may hold pass.
    EXPECT_EQ(CheckedName(" VIRNO_PDV.FORMA_PAGAMENTO ", NameKind::Table),
              "VIRNO_PDV.FORMA_PAGAMENTO");
    EXPECT_EQ(CheckedName("Sq_Nota$1#", NameKind::Sequence), "Sq_Nota$1#");
}

TEST_F(CommonRoutines, UnsavedChangesOfARecord) {
    db::Query q("Data_Base");
    q.sql().add("SELECT * FROM VIRNO_PDV.FORMA_PAGAMENTO ORDER BY CODIGO_FORMA_PAGAMENTO");
    EXPECT_FALSE(VerificaRegistroAlterado(nullptr));
    EXPECT_FALSE(VerificaRegistroAlterado(&q));  // closed
    q.setCachedUpdates(true);
    q.open();
    EXPECT_FALSE(VerificaRegistroAlterado(&q));
    q.edit();
    q.fieldByName("DESCRICAO").setAsString("Espécie");
    EXPECT_TRUE(VerificaRegistroAlterado(&q));
    q.fieldByName("DESCRICAO").setAsString("Dinheiro");  // changed back
    EXPECT_FALSE(VerificaRegistroAlterado(&q));
    q.cancel();
    q.insert();
    EXPECT_FALSE(VerificaRegistroAlterado(&q));  // a new record with nothing in it
    q.fieldByName("ATIVO").setAsInteger(1);
    EXPECT_TRUE(VerificaRegistroAlterado(&q));
    q.cancel();
}

}  // namespace
}  // namespace virno::common

#include <QLineEdit>

#include "toolkit/controls.h"
#include "toolkit/dbcontrols.h"
#include "toolkit/form.h"

namespace virno::common {
namespace {

using namespace toolkit;

class TMinhaEdit : public TEdit {
  public:
    using TEdit::TEdit;
    std::string ClassName() const override { return "TMinhaEdit"; }
};

TEST(FieldLock, EditableOrReadOnlyOnTheElevenKindsOnly) {
    Application::Instance();
    TForm form(nullptr, "F_Teste");
    auto* edit = new TEdit(&form, &form, "edt");
    auto* memo = new TDBMemo(&form, &form, "memo");
    auto* date = new TDBDateEdit(&form, &form, "data");
    auto* other = new TMinhaEdit(&form, &form, "outra");
    auto* check = new TCheckBox(&form, &form, "chk");

    edit->SetEnabled(false);
    HabilitaCampo(edit, false);
    EXPECT_TRUE(edit->ReadOnly());
    EXPECT_FALSE(edit->TabStop());
    EXPECT_FALSE(edit->Enabled());  // left as it was
    EXPECT_EQ(edit->Color(), colors::kScrollBar);
    HabilitaCampoEdicao(edit, true);
    EXPECT_FALSE(edit->ReadOnly());
    EXPECT_TRUE(edit->TabStop());
    EXPECT_TRUE(edit->Enabled());
    EXPECT_EQ(edit->Color(), colors::kWhite);

    HabilitaCampo(memo, false);
    EXPECT_TRUE(memo->ReadOnly());
    EXPECT_TRUE(memo->TabStop());  // a memo stays a tab stop

    const unsigned before = date->Color();
    HabilitaCampo(date, false);
    EXPECT_EQ(date->StyleColor(), colors::kScrollBar);  // the style takes the colour
    EXPECT_EQ(date->Color(), before);

    // Any other kind, a derived one included, is left alone.
    HabilitaCampo(other, false);
    EXPECT_FALSE(other->ReadOnly());
    HabilitaCampo(check, false);
    EXPECT_TRUE(check->TabStop());
    HabilitaCampo(nullptr, true);
}

}  // namespace
}  // namespace virno::common
