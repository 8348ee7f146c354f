#include "framework/C_DetailGrid5.h"

#include <QApplication>

#include "common/common.h"
#include "db/error.h"
#include "db/transaction.h"
#include "engine/cleanup.h"
#include "framework/C_EntryGrid5.h"
#include "resources/framework_tables.h"
#include "toolkit/application.h"
#include "toolkit/dbcontrols.h"
#include "toolkit/grids.h"

namespace virno::framework {

using namespace toolkit;

TF_DetailGrid5::TF_DetailGrid5(TComponent* owner, std::string name)
    : TForm(owner, std::move(name)) {
    SetCaption("F_DetailGrid5");
    SetClientSize(525, 347);
    SetBorderStyle(TBorderStyle::Single);
    SetBorderIcons(true, true, false);
    SetPosition(TPosition::ScreenCenter);
    SetFont("MS Sans Serif", 8);
    SetKeyPreview(true);

    strip = ToolbarStrip::Build(this);
    Template_Separator1 = strip.AddDivider("Template_Separator1", 5);
    B_Novo = strip.AddButton("B_Novo", "&Novo", "Gravar e inserir um registro");
    B_Grava = strip.AddButton("B_Grava", "&Grava", "Gravar e fechar a tela");
    Template_Separator2 = strip.AddDivider("Template_Separator2", 8);
    B_Sair = strip.AddButton("B_Sair", "&Sair", "Fechar a janela");
    B_Novo->OnClick = [this](TComponent* s) { B_NovoClick(s); };
    B_Grava->OnClick = [this](TComponent* s) { B_GravaClick(s); };
    B_Sair->OnClick = [this](TComponent* s) { B_SairClick(s); };

    PopupMenu1 = new TPopupMenu(this, "PopupMenu1");
    Novo1 = PopupMenu1->Add("Novo1", "&Novo", ShortCut(keys::kInsert));
    Novo1->OnClick = [this](TComponent*) { B_Novo->Click(); };
    Grava1 = PopupMenu1->Add("Grava1", "&Grava", ShortCut('S', {false, true, false}));
    Grava1->OnClick = [this](TComponent*) { B_Grava->Click(); };
    N1 = PopupMenu1->Add("N1", "-");
    Sair1 = PopupMenu1->Add("Sair1", "&Sair", ShortCut(keys::kEscape));
    Sair1->OnClick = [this](TComponent*) { B_Sair->Click(); };
    SetPopupMenu(PopupMenu1);

    PopupMenu2 = new TPopupMenu(this, "PopupMenu2");
    Adiciona1 = PopupMenu2->Add("Adiciona1", "&Adiciona", ShortCut(keys::kInsert));
    Modifica1 = PopupMenu2->Add("Modifica1", "&Modifica", ShortCut(keys::kEnter));
    Exclui1 = PopupMenu2->Add("Exclui1", "&Exclui", ShortCut(keys::kDelete, {false, true, false}));

    siLang_F_DetailGrid5 =
        new TsiLang(this, "siLang_F_DetailGrid5", resources::DetailGrid5Language());
    if (TsiLangDispatcher* dispatcher = MainDispatcher())
        siLang_F_DetailGrid5->SetDispatcher(dispatcher);
}

void TF_DetailGrid5::FormCreate(TComponent*) {
    AposGravar = [](bool) {};
    PrimeiroControle = ActiveControl();
}

bool TF_DetailGrid5::HasRow() const {
    return Tabela && Tabela->active() && !Tabela->isEmpty();
}

void TF_DetailGrid5::ReadFlags() {
    const Permissions flags = ReadPermissions();
    NO_INSERT = flags.noInsert;
    NO_UPDATE = flags.noUpdate;
    NO_DELETE = flags.noDelete;
}

void TF_DetailGrid5::PutBackSavedStates() {
    for (int i = 0; i < QtdeEstados; ++i) {
        if (i == 0) {
            OnShow = SavedShowHandler;
            continue;
        }
        const EstadoSalvo& saved = EstadosSalvos[static_cast<size_t>(i)];
        if (saved.kind == "TSpeedButton")
            static_cast<TSpeedButton*>(saved.control)->SetEnabled(saved.enabled);
        else if (saved.kind == "TMenuItem")
            static_cast<TMenuItem*>(saved.control)->SetEnabled(saved.enabled);
        else if (saved.kind == "TDBGrid")
            static_cast<TDBGrid*>(saved.control)->SetReadOnly(saved.readOnly);
    }
    QtdeEstados = 0;
}

// Shows the window; when it closes, a row still being inserted or edited is dropped.
void TF_DetailGrid5::ShowModalThenFinish() {
    engine::finally([this] { ShowModal(); }, [this] { FinishOpening(); });
}

void TF_DetailGrid5::FinishOpening() {
    if (Tabela && (Tabela->state() == db::DataSetState::Insert ||
                   Tabela->state() == db::DataSetState::Edit)) {
        Tabela->cancel();
    }
}

void TF_DetailGrid5::NovoRegistro(db::Query& tabela) {
    Tabela = &tabela;
    ReadFlags();
    PutBackSavedStates();
    BloqueiaEdicao = false;
    Novo();
    // A user who may not insert cannot save and start another from here either.
    B_Novo->SetEnabled(!NO_INSERT);
    Novo1->SetEnabled(!NO_INSERT);
    ShowModalThenFinish();
}

void TF_DetailGrid5::AlteraRegistro(db::Query& tabela) {
    // A command on an empty list has no row to edit.
    if (!tabela.active() || tabela.isEmpty()) return;
    Tabela = &tabela;
    ReadFlags();
    if (!OnShow && QtdeEstados > 0) OnShow = SavedShowHandler;
    BloqueiaEdicao = NO_UPDATE;
    Altera();
    if (!BloqueiaEdicao) {
        B_Novo->SetEnabled(!NO_INSERT);
        Novo1->SetEnabled(!NO_INSERT);
    }
    ShowModalThenFinish();
}

void TF_DetailGrid5::ConsultaRegistro(db::Query& tabela) {
    if (!tabela.active() || tabela.isEmpty()) return;
    Tabela = &tabela;
    const bool gravaWas = Grava1->Enabled();
    const bool novoWas = Novo1->Enabled();
    for (TSpeedButton* b : {B_Grava, B_Novo})
        b->SetEnabled(false);
    Grava1->SetEnabled(false);
    Novo1->SetEnabled(false);
    auto restore = [&] {
        B_Grava->SetEnabled(gravaWas);
        Grava1->SetEnabled(gravaWas);
        B_Novo->SetEnabled(novoWas);
        Novo1->SetEnabled(novoWas);
    };
    engine::finally([this] { ShowModal(); }, restore);
}

void TF_DetailGrid5::ExcluiRegistro(db::Query& tabela, bool confirma, int resposta) {
    if (confirma) {
        resposta = Application::Instance().MessageDlg(siLang_F_DetailGrid5->String("IDS_0"),
                                                      TMsgDlgType::Confirmation, {mrYes, mrNo});
    }
    if (resposta != mrYes) return;
    if (!tabela.active() || tabela.isEmpty()) return;
    Tabela = &tabela;
    // The record's delete rules may wait for the user on a message box: they run before the
    // transaction, so that no write lock is held while a person decides.
    engine::onFailure([this] { Tabela->deleteRecord(); }, [this] { Cancela(); });
    applyInTransaction(true, [this] { Cancela(); });
}

// Applies the cached change inside a transaction and commits; on a failure the transaction is
// rolled back and `undo` runs. A change that another user's change or delete would overwrite
// is refused with a message saying so.
void TF_DetailGrid5::applyInTransaction(bool exclusao, const std::function<void()>& undo) {
    try {
        db::runInTransaction(
            Tabela->database(),
            [&] {
                Tabela->applyUpdates();
                AposGravar(exclusao);
            },
            undo);
    } catch (const db::RowChangedError& e) {
        // The list must show the other user's change once this one is given up: a refused
        // delete is given up now, an edit when the user drops the input.
        if (exclusao)
            Tabela->refresh();
        else
            listaDesatualizada_ = true;
        const bool deleted = e.reason() == db::RowChangedError::Reason::Deleted;
        Application::Instance().MessageDlg(
            siLang_F_DetailGrid5->String(deleted ? kIdsExcluidoPorOutro : kIdsAlteradoPorOutro),
            TMsgDlgType::Warning, {mrOk});
        Abort();
    }
    Tabela->commitUpdates();
}

void TF_DetailGrid5::Novo() {
    if (NO_INSERT) Abort();
    Tabela->insert();
}

void TF_DetailGrid5::Altera() {
    Tabela->edit();
}

void TF_DetailGrid5::Grava() {
    // The record's rules run as the row is posted and may wait for the user on a message box:
    // they run before the transaction, so that no write lock is held while a person decides.
    // The database's own keys catch a record that another user saved meanwhile.
    engine::onFailure([this] { Tabela->post(); }, [this] { Altera(); });
    applyInTransaction(false, [this] { Altera(); });
}

void TF_DetailGrid5::Cancela() {
    Tabela->cancelUpdates();
    if (listaDesatualizada_) {
        listaDesatualizada_ = false;
        Tabela->refresh();
    }
}

void TF_DetailGrid5::ExecutaOnExit() {
    TControl* focused = ActiveControl();
    auto* edit = dynamic_cast<TDBEdit*>(focused);
    std::function<void(TComponent*)> detached;
    if (edit) std::swap(detached, edit->OnExit);
    // The pending text goes into its field first, so that a text the field refuses stops here.
    if (edit) engine::onFailure([edit] { edit->WriteToField(); }, [&] { edit->OnExit = detached; });
    // Taking the focus away writes the pending text of any other control into its field.
    if (QWidget* widget = QApplication::focusWidget(); widget && widget->window() == Widget()) {
        widget->clearFocus();
    }
    auto reattach = [&] {
        if (edit) edit->OnExit = detached;
        if (focused && focused->CanFocus()) focused->SetFocus();
    };
    engine::finally(
        [&] {
            if (detached) detached(edit);
        },
        reattach);
}

void TF_DetailGrid5::B_NovoClick(TComponent* sender) {
    ExecutaOnExit();
    Grava();
    Novo();
    if (OnShow) OnShow(sender);
}

void TF_DetailGrid5::B_GravaClick(TComponent*) {
    ExecutaOnExit();
    Grava();
    Close();
}

void TF_DetailGrid5::B_SairClick(TComponent*) {
    Close();
}

void TF_DetailGrid5::CliqueTitulo(TColumn* column) {
    db::DataSource* source = column ? column->Grid()->DataSource() : nullptr;
    db::Query* rows = source ? source->dataSet() : nullptr;
    if (!rows) return;
    SortListBy(*rows, column->FieldName(), SortedBy::RecordWindow);
}

void TF_DetailGrid5::FormShow(TComponent*) {
    if (PrimeiroControle && PrimeiroControle->CanFocus()) PrimeiroControle->SetFocus();
}

void TF_DetailGrid5::Lock() {
    if (QtdeEstados > 0) PutBackSavedStates();
    SavedShowHandler = OnShow;
    OnShow = nullptr;
    QtdeEstados = 1;
    for (int i = 0; i < ComponentCount() && QtdeEstados < kSlots; ++i) {
        TComponent* c = Component(i);
        const std::string kind = c->ClassName();
        EstadoSalvo& slot = EstadosSalvos[static_cast<size_t>(QtdeEstados)];
        if (kind == "TSpeedButton" && c != B_Sair) {
            auto* button = static_cast<TSpeedButton*>(c);
            slot = {c, kind, button->Enabled(), button->ReadOnly()};
            button->SetEnabled(false);
        } else if (kind == "TMenuItem" && c != Sair1) {
            auto* item = static_cast<TMenuItem*>(c);
            slot = {c, kind, item->Enabled(), false};
            item->SetEnabled(false);
        } else if (kind == "TDBGrid") {
            auto* grid = static_cast<TDBGrid*>(c);
            slot = {c, kind, grid->Enabled(), grid->ReadOnly()};
            grid->SetReadOnly(true);
        } else {
            continue;
        }
        ++QtdeEstados;
    }
    BloqueiaEdicao = false;
}

void TF_DetailGrid5::FormActivate(TComponent*) {
    if (!BloqueiaEdicao) return;
    BringToFront();
    Lock();
}

void TF_DetailGrid5::FormClose(TComponent*, TCloseAction& action) {
    if (!Tabela || NO_UPDATE) return;
    if (Tabela->state() == db::DataSetState::Insert || Tabela->state() == db::DataSetState::Edit)
        ExecutaOnExit();
    if (!Tabela->cachedUpdates()) return;
    if (!Tabela->updatesPending() && !common::VerificaRegistroAlterado(Tabela)) return;
    const int answer = Application::Instance().MessageDlg(
        siLang_F_DetailGrid5->String("IDS_1"), TMsgDlgType::Confirmation, {mrYes, mrNo, mrCancel});
    if (answer == mrCancel) {
        action = TCloseAction::None;
    } else if (answer == mrYes) {
        Grava();  // a failure shows and keeps the window open
    } else {
        Cancela();
    }
}

void TF_DetailGrid5::FormKeyPress(TComponent*, char& key) {
    EnterRule(*this, key, false);
}

}  // namespace virno::framework
