#pragma once

#include "framework/C_DetailGrid5.h"
#include "framework/C_EntryGrid5.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "toolkit/dbcontrols.h"
#include "toolkit/grids.h"

// A small catalogue over a test table, to prove the browse and detail windows on their own: in
// the window tests and, through a test plug-in, in the host's scenarios.
namespace virno::testing {

// The table VIRNO.TESTE_CADASTRO with two rows and its sequence.
extern const char* const kCadastroTable;

using namespace toolkit;

// A record window with a code and a description; saving refuses an empty description. F3 in the
// code looks the codes up in the second lookup dialog, F4 in the first one (both made by the
// library as it loads; without them the keys do nothing).
class TF_TesteDetalhe : public framework::TF_DetailGrid5 {
  public:
    TF_TesteDetalhe(TComponent* owner, db::DataSource* source)
        : framework::TF_DetailGrid5(owner, "F_TesteDetalhe") {
        edtCodigo = new TDBEdit(this, this, "edtCodigo");
        edtCodigo->SetBounds(100, 60, 80, 21);
        edtCodigo->SetDataSource(source);
        edtCodigo->SetDataField("CODIGO");
        edtCodigo->SetTabOrder(0);
        edtDescricao = new TDBEdit(this, this, "edtDescricao");
        edtDescricao->SetBounds(100, 90, 200, 21);
        edtDescricao->SetDataSource(source);
        edtDescricao->SetDataField("DESCRICAO");
        edtDescricao->SetTabOrder(1);
        edtCodigo->OnKeyDown = [this](TComponent*, int& key, ShiftState) { LookUpCode(key); };
        SetActiveControl(edtCodigo);
    }
    std::string ClassName() const override { return "TF_TesteDetalhe"; }
    TDBEdit* edtCodigo;
    TDBEdit* edtDescricao;

  private:
    // The code of the row confirmed in the lookup that the key opens, into the code edit as if
    // typed.
    void LookUpCode(int key) {
        constexpr int kF3 = 114;
        constexpr int kF4 = 115;
        constexpr const char* kCodigos =
            "SELECT CODIGO \"Código\", DESCRICAO \"Descrição\" FROM VIRNO.TESTE_CADASTRO";
        engine::Value code;
        if (key == kF3 && framework::F_PesquisaGlobal2) {
            code = framework::F_PesquisaGlobal2->Open(kCodigos, 1, 2, 1, true);
        } else if (key == kF4 && framework::F_PesquisaGlobal) {
            framework::F_PesquisaGlobal->Query.sql().setText(
                std::string(kCodigos) + "\nWHERE UPPER(DESCRICAO) LIKE :WordSearch");
            framework::F_PesquisaGlobal->PermitePesquisa = true;
            code = framework::F_PesquisaGlobal->Open();
        } else {
            return;
        }
        if (!code.isNull()) edtCodigo->SetText(code.asText());
    }
};

// The browse window over VIRNO.TESTE_CADASTRO with a classic grid sorted by title clicks.
class TF_TesteBrowse : public framework::TF_EntryGrid5 {
  public:
    explicit TF_TesteBrowse(TComponent* owner) : framework::TF_EntryGrid5(owner, "F_TesteBrowse") {
        MainTable.sql().assign(
            {"SELECT * FROM (", "  SELECT ID, CODIGO, DESCRICAO FROM VIRNO.TESTE_CADASTRO", ")"});
        UPD_MainTable.insertSql.assign({"insert into VIRNO.TESTE_CADASTRO (ID, CODIGO, DESCRICAO)",
                                        "values (:ID, :CODIGO, :DESCRICAO)"});
        UPD_MainTable.modifySql.assign({"update VIRNO.TESTE_CADASTRO set CODIGO = :CODIGO,",
                                        "  DESCRICAO = :DESCRICAO where ID = :OLD_ID"});
        UPD_MainTable.deleteSql.assign({"delete from VIRNO.TESTE_CADASTRO where ID = :OLD_ID"});
        grid = new TDBGrid(this, this, "DBGrid1");
        grid->SetAlign(TAlign::Client);
        grid->SetDataSource(&DS_MainTable);
        grid->SetReadOnly(true);
        grid->OnTitleClick = [this](TColumn* column) { CliqueTitulo(column->FieldName()); };
        GridListagem = grid;
        MainTable.afterInsert = [](db::Query& q) {
            q.fieldByName("ID").setAsFloat(q.database()
                                               .connection()
                                               .scalar("SELECT VIRNO.SQ_TESTE.NEXTVAL FROM DUAL")
                                               .asDouble());
        };
        MainTable.beforePost = [](db::Query& q) {
            if (q.fieldByName("DESCRICAO").isNull()) {
                Application::Instance().MessageDlg("É necessário informar uma Descrição !",
                                                   TMsgDlgType::Warning, {mrYes});
                Abort();
            }
        };
        detalhe = Create<TF_TesteDetalhe>(&Application::Instance(), &DS_MainTable);
        B_Novo->OnClick = [this](TComponent*) { detalhe->NovoRegistro(MainTable); };
        grid->OnDblClick = [this](TComponent*) { B_Altera->Click(); };
    }
    ~TF_TesteBrowse() override { Free(detalhe); }
    std::string ClassName() const override { return "TF_TesteBrowse"; }

    void B_AlteraClick(TComponent* sender) override {
        framework::TF_EntryGrid5::B_AlteraClick(sender);
        detalhe->AlteraRegistro(MainTable);
    }
    void B_ExcluiClick(TComponent* sender) override {
        framework::TF_EntryGrid5::B_ExcluiClick(sender);
        detalhe->ExcluiRegistro(MainTable, true, 0);
    }

    TDBGrid* grid;
    TF_TesteDetalhe* detalhe;
};

}  // namespace virno::testing
