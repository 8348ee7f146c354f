#pragma once

#include <array>
#include <functional>
#include <string>

#include "db/query.h"
#include "framework/C_Global_Form5.h"
#include "toolkit/controls.h"
#include "toolkit/dbgrid.h"
#include "toolkit/form.h"
#include "toolkit/language.h"
#include "toolkit/menus.h"

// The record window of the catalogue screens (TF_DetailGrid5): it edits the current row of a
// browse window's main query, which the browse window and it share.

namespace virno::framework {

// The generic record window of the catalogue screens: it creates, edits, shows and deletes the
// current row of a browse window's main query, saving inside one transaction; it asks before
// closing with unsaved changes, and opens edits locked for users without update permission.
class TF_DetailGrid5 : public toolkit::TForm {
  public:
    explicit TF_DetailGrid5(toolkit::TComponent* owner, std::string name = "F_DetailGrid5");
    std::string ClassName() const override { return "TF_DetailGrid5"; }

    // Entry methods of the browse window.
    void NovoRegistro(db::Query& tabela);
    void AlteraRegistro(db::Query& tabela);
    void ConsultaRegistro(db::Query& tabela);
    void ExcluiRegistro(db::Query& tabela, bool confirma, int resposta);

    // Operations on Tabela.
    void Novo();
    void Altera();
    void Grava();
    void Cancela();

    // Language table strings of the refusals of a change that another user made stale.
    static constexpr const char* kIdsAlteradoPorOutro = "IDS_2";
    static constexpr const char* kIdsExcluidoPorOutro = "IDS_3";
    void ExecutaOnExit();

    virtual void B_NovoClick(toolkit::TComponent* sender);
    virtual void B_GravaClick(toolkit::TComponent* sender);
    virtual void B_SairClick(toolkit::TComponent* sender);
    // Sorts the data set of a derived window's classic data grid by the clicked column: the
    // grid's own data source's query, never Tabela, whose row the window may be editing.
    virtual void CliqueTitulo(toolkit::TColumn* column);

    ToolbarStrip strip;
    toolkit::TPanel* Template_Separator1;
    toolkit::TSpeedButton* B_Novo;
    toolkit::TSpeedButton* B_Grava;
    toolkit::TPanel* Template_Separator2;
    toolkit::TSpeedButton* B_Sair;
    toolkit::TPopupMenu* PopupMenu1;
    toolkit::TMenuItem *Novo1, *Grava1, *N1, *Sair1;
    toolkit::TPopupMenu* PopupMenu2;
    toolkit::TMenuItem *Adiciona1, *Modifica1, *Exclui1;
    toolkit::TsiLang* siLang_F_DetailGrid5;

    db::Query* Tabela = nullptr;
    bool NO_INSERT = false;
    bool NO_UPDATE = false;
    bool NO_DELETE = false;
    toolkit::TControl* PrimeiroControle = nullptr;
    // Runs inside the transaction after the changes are applied: true for a delete.
    std::function<void(bool exclusao)> AposGravar;
    bool BloqueiaEdicao = false;

    // The lock's saved states: slot 0 the suspended show handler, then one slot per control.
    static constexpr int kSlots = 513;
    struct EstadoSalvo {
        toolkit::TComponent* control = nullptr;
        std::string kind;
        bool enabled = true;
        bool readOnly = false;
    };
    std::array<EstadoSalvo, kSlots> EstadosSalvos;
    Handler SavedShowHandler;
    int QtdeEstados = 0;

  protected:
    void FormCreate(toolkit::TComponent* sender) override;
    void FormShow(toolkit::TComponent* sender) override;
    void FormActivate(toolkit::TComponent* sender) override;
    void FormClose(toolkit::TComponent* sender, toolkit::TCloseAction& action) override;
    void FormKeyPress(toolkit::TComponent* sender, char& key) override;

  private:
    void ReadFlags();
    void PutBackSavedStates();
    void Lock();
    void ShowModalThenFinish();
    void FinishOpening();
    bool HasRow() const;
    void applyInTransaction(bool exclusao, const std::function<void()>& undo);

    // Set when a save was refused because another user changed the row: the list is read
    // again when the input is dropped.
    bool listaDesatualizada_ = false;
};

}  // namespace virno::framework
