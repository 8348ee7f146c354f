/*
 * The browse window base of the catalogue screens, with free helpers that the record window also
 * uses: quoting a column name, rewriting a list statement's ORDER BY, copying criteria rows and
 * reading the user's insert, update and delete permissions. TF_EntryGrid5 builds a toolbar and a
 * popup menu whose items click the toolbar buttons. On show it reads the permissions and then
 * opens its cached-updates main query. The after-open, after-post and after-delete events and a
 * data link keep the buttons in step with the list. The filter button hands the stored criteria to
 * a filter dialog, and printing previews a listing built from the first grid set to print.
 */
#include "framework/C_EntryGrid5.h"

#include "common/sql_text.h"
#include "engine/cleanup.h"
#include "framework/C_FiltroGlobal2.h"
#include "framework/C_Listagem5.h"
#include "report/paginator.h"
#include "report/preview_window.h"
#include "resources/framework_tables.h"
#include "toolkit/application.h"
#include "toolkit/grids.h"

namespace virno::framework {

using namespace toolkit;

// Wraps the name in double quotes and doubles every quote inside it, so the database reads the
// whole name as one exact identifier: a"b gives "a""b".
std::string QuotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// With no WHERE part, a browse or lookup sort always sets an empty one, and a record window sort
// sets one only while there is no ORDER part yet. With a WHERE part but no ORDER part, a record
// window sort repeats the WHERE marker before the order. Every case then replaces the order: field
// Nome gives ORDER BY "Nome".
void SortStatementBy(db::ListStatement& statement, const std::string& fieldName, SortedBy who) {
    const bool recordWindow = who == SortedBy::RecordWindow;
    if (!statement.hasWhere()) {
        if (!recordWindow || !statement.hasOrder()) statement.setWhere({});
    } else if (recordWindow && !statement.hasOrder()) {
        statement.repeatWhereMarkerBeforeOrder();
    }
    statement.setOrder({"ORDER BY " + QuotedName(fieldName)});
}

// Reopens the list with the rewritten statement. The lookup dialog gets the SQL-wait cursor and
// the other callers get the hourglass while this runs.
void SortListBy(db::Query& list, const std::string& fieldName, SortedBy who) {
    WaitCursor wait(who == SortedBy::LookupDialog ? TScreenCursor::SQLWait
                                                  : TScreenCursor::HourGlass);
    db::ListStatement statement = list.listStatement();
    SortStatementBy(statement, fieldName, who);
    list.setListStatement(std::move(statement));
    list.open();
}

// Reopens the target and appends one row per source row, copying fields by position up to the
// smaller field count. An empty source leaves the target reopened and empty, and the source ends
// at eof.
void CopyCriteria(db::Query& source, db::Query& target) {
    target.close();
    target.open();
    source.first();
    while (!source.eof()) {
        target.append();
        for (int i = 0; i < source.fieldCount() && i < target.fieldCount(); ++i) {
            target.field(i).setValue(source.field(i).value());
        }
        source.next();
        target.post();
    }
}

// A flag is set only when its package function returns exactly 1. NVL turns a null into 0, so a
// null or any other value leaves the action allowed.
Permissions ReadPermissions() {
    db::Query flags(common::kDataBase);
    flags.sql().add(
        "SELECT NVL(virno.pkg_virno.get_NO_INSERT,0) NO_INSERT, "
        "NVL(virno.pkg_virno.get_NO_UPDATE,0) "
        "NO_UPDATE, NVL(virno.pkg_virno.get_NO_DELETE,0) NO_DELETE from DUAL");
    flags.open();
    return {flags.fieldByName("NO_INSERT").asInteger() == 1,
            flags.fieldByName("NO_UPDATE").asInteger() == 1,
            flags.fieldByName("NO_DELETE").asInteger() == 1};
}

// ---------------------------------------------------------------------------------------------

// Keeps the toolbar in step with the list whenever the rows change while the list is browsed,
// besides after an open, a post or a delete: a refused delete whose row comes back, or an
// abandoned insert that goes, changes the list without either.
class TF_EntryGrid5::ToolbarLink : public db::DataLink {
  public:
    // Registers with the main data source for as long as the link lives; copying is deleted so
    // that no second object removes the same registration.
    explicit ToolbarLink(TF_EntryGrid5& window) : window_(window) {
        window_.DS_MainTable.addLink(this);
    }
    ~ToolbarLink() override { window_.DS_MainTable.removeLink(this); }
    ToolbarLink(const ToolbarLink&) = delete;
    ToolbarLink& operator=(const ToolbarLink&) = delete;

    // The toolbar follows the list only while it is browsed; a change signalled during an insert
    // or an edit leaves the buttons as they are.
    void dataSetChanged() override {
        if (window_.MainTable.state() == db::DataSetState::Browse) window_.AtualizaBotoes();
    }

  private:
    TF_EntryGrid5& window_;
};

TF_EntryGrid5::TF_EntryGrid5(TComponent* owner, std::string name) : TForm(owner, std::move(name)) {
    SetCaption("EntryGrid5");
    SetClientSize(627, 335);
    SetPosition(TPosition::ScreenCenter);
    SetFont("MS Sans Serif", 8);

    Template_Panel1 = new TPanel(this, this, "Template_Panel1");
    Template_Panel1->SetHeight(41);
    Template_Panel1->SetAlign(TAlign::Top);
    ToolbarStrip::Options inPanel;
    inPanel.parent = Template_Panel1;
    strip = ToolbarStrip::Build(this, inPanel);
    Template_Separator1 = strip.AddDivider("Template_Separator1", 5);
    B_Novo = strip.AddButton("B_Novo", "&Novo", "Cria um novo registro");
    B_Altera = strip.AddButton("B_Altera", "&Altera", "Altera o registro corrente");
    B_Exclui = strip.AddButton("B_Exclui", "&Exclui", "Exclui o registro corrente");
    Template_Separator2 = strip.AddDivider("Template_Separator2", 8);
    B_Localiza = strip.AddButton("B_Localiza", "&Localiza", "Localiza um registro");
    B_Pesquisa_Principal =
        strip.AddButton("B_Pesquisa_Principal", "&Pesquisa", "Localiza um registro");
    B_Pesquisa_Principal->SetVisible(false);
    B_Filtro = strip.AddButton("B_Filtro", "&Filtro", "Filtra os dados");
    B_Print = strip.AddButton("B_Print", "&Imprime", "Imprime relatório de conferência");
    Template_Separator3 = strip.AddDivider("Template_Separator3", 8);
    B_Sair = strip.AddButton("B_Sair", "&Sair", "Fechar a janela");
    // Only these buttons show their hints; the others follow the window, which shows none.
    for (TSpeedButton* quiet : {B_Novo, B_Localiza, B_Pesquisa_Principal})
        quiet->SetShowHint(false);
    B_Altera->OnClick = [this](TComponent* s) { B_AlteraClick(s); };
    B_Exclui->OnClick = [this](TComponent* s) { B_ExcluiClick(s); };
    B_Filtro->OnClick = [this](TComponent* s) { B_FiltroClick(s); };
    B_Print->OnClick = [this](TComponent* s) { B_PrintClick(s); };
    B_Sair->OnClick = [this](TComponent* s) { B_SairClick(s); };

    PopupMenu1 = new TPopupMenu(this, "PopupMenu1");
    // Each menu item forwards its click to its button's Click, so menu and toolbar run one
    // handler; separators pass no button and get no handler.
    auto item = [this](const char* name, const char* caption, QKeySequence shortcut,
                       TSpeedButton* button) {
        TMenuItem* i = PopupMenu1->Add(name, caption, shortcut);
        if (button) i->OnClick = [button](TComponent*) { button->Click(); };
        return i;
    };
    Novo1 = item("Novo1", "&Novo", ShortCut(keys::kInsert), B_Novo);
    Altera1 = item("Altera1", "&Altera", ShortCut(keys::kEnter, {false, false, true}), B_Altera);
    Exclui1 = item("Exclui1", "&Exclui", ShortCut(keys::kDelete, {false, true, false}), B_Exclui);
    N1 = item("N1", "-", {}, nullptr);
    Filtro1 = item("Filtro1", "&Filtro", ShortCut('F', {false, true, false}), B_Filtro);
    Imprime1 = item("Imprime1", "&Imprime", ShortCut('P', {false, true, false}), B_Print);
    N2 = item("N2", "-", {}, nullptr);
    Sair1 = item("Sair1", "&Sair", ShortCut(115, {false, false, true}), B_Sair);
    SetPopupMenu(PopupMenu1);

    // Edits stay cached in MainTable until they are applied through UPD_MainTable.
    MainTable.setCachedUpdates(true);
    MainTable.setUpdateObject(&UPD_MainTable);
    MainTable.afterOpen = [this](db::Query& q) { MainTableAfterOpen(q); };
    MainTable.afterPost = [this](db::Query& q) { MainTableAfterPost(q); };
    MainTable.afterDelete = [this](db::Query& q) { MainTableAfterDelete(q); };
    toolbarLink_ = std::make_unique<ToolbarLink>(*this);

    siLang_F_EntryGrid5 = new TsiLang(this, "siLang_F_EntryGrid5", resources::EntryGrid5Language());
    if (TsiLangDispatcher* dispatcher = MainDispatcher())
        siLang_F_EntryGrid5->SetDispatcher(dispatcher);
}

TF_EntryGrid5::~TF_EntryGrid5() {
    MainTable.close();
}

// Permissions are read before MainTable opens, because its after-open event calls AtualizaBotoes,
// which needs NO_INSERT and NO_DELETE.
void TF_EntryGrid5::FormShow(TComponent*) {
    OpenCriteriaTable(Q_Criterio_Filtro2, Upd_Criterio);
    Application::Instance().ProcessMessages();
    const Permissions flags = ReadPermissions();
    NO_INSERT = flags.noInsert;
    NO_UPDATE = flags.noUpdate;
    NO_DELETE = flags.noDelete;
    MainTable.open();
    AtualizaBotoes();
}

// A hidden button keeps its last enabled state, and its menu item copies that state. Example: on
// an empty list without NO_INSERT, Novo stays enabled while Altera, Exclui and Imprime are
// disabled.
void TF_EntryGrid5::AtualizaBotoes() {
    B_Novo->SetEnabled(!NO_INSERT);
    const bool empty = !MainTable.active() || MainTable.isEmpty();
    if (B_Altera->Visible()) B_Altera->SetEnabled(!empty);
    if (B_Exclui->Visible()) B_Exclui->SetEnabled(!empty && !NO_DELETE);
    if (B_Print->Visible()) B_Print->SetEnabled(!empty);
    Novo1->SetEnabled(B_Novo->Enabled());
    Altera1->SetEnabled(B_Altera->Enabled());
    Exclui1->SetEnabled(B_Exclui->Enabled());
    Imprime1->SetEnabled(B_Print->Enabled());
}

void TF_EntryGrid5::MainTableAfterOpen(db::Query&) {
    AtualizaBotoes();
}
void TF_EntryGrid5::MainTableAfterPost(db::Query&) {
    AtualizaBotoes();
}
void TF_EntryGrid5::MainTableAfterDelete(db::Query&) {
    AtualizaBotoes();
}

void TF_EntryGrid5::B_AlteraClick(TComponent*) {}
void TF_EntryGrid5::B_ExcluiClick(TComponent*) {}

// A new dialog is made on each click and released however the filter ends; FiltroGlobal is cleared
// so that it never points to a released dialog. The criteria are copied back only when the dialog
// applied a filter, so a dropped filter keeps the stored criteria.
void TF_EntryGrid5::B_FiltroClick(TComponent*) {
    FiltroGlobal = new TF_FiltroGlobal2(this);
    TF_FiltroGlobal2* dialog = FiltroGlobal;
    engine::finally(
        [&] {
            CopyCriteria(Q_Criterio_Filtro2, dialog->Q_Criterio);
            dialog->Filtro(MainTable);
            if (dialog->FiltroAplicado) CopyCriteria(dialog->Q_Criterio, Q_Criterio_Filtro2);
        },
        [&] {
            dialog->Release();
            FiltroGlobal = nullptr;
        });
}

// Previews the listing of the first grid set to print (none is set in the base), titled with
// the window's caption. The report lives for this call only, however it ends.
void TF_EntryGrid5::B_PrintClick(TComponent*) {
    if (!GridListagem && !ViewListagem && !BandedViewListagem) return;
    TF_Listagem5 listing;
    if (GridListagem) {
        listing.MontaListagem(GridListagem);
    } else if (ViewListagem) {
        listing.MontaListagem(ViewListagem);
    } else {
        listing.MontaListagem(BandedViewListagem);
    }
    // The title is the language string IDS_0 followed by the window's caption.
    listing.QRLabel1->setCaption(qs(siLang_F_EntryGrid5->String("IDS_0") + Caption()));
    report::Document pages;
    {
        // The hourglass covers only the page layout and is gone before the preview shows.
        WaitCursor wait(TScreenCursor::HourGlass);
        pages = report::layOut(listing);
    }
    report::showPreview(pages);
}

void TF_EntryGrid5::B_SairClick(TComponent*) {
    Close();
}

// A browse window sort sets an empty WHERE part whenever the statement has none.
void TF_EntryGrid5::CliqueTitulo(const std::string& fieldName) {
    SortListBy(MainTable, fieldName, SortedBy::BrowseWindow);
}

// Closes the criteria table that FormShow opened.
void TF_EntryGrid5::FormClose(TComponent*, TCloseAction&) {
    Q_Criterio_Filtro2.close();
}

void TF_EntryGrid5::FormDestroy(TComponent*) {
    MainTable.close();
}

// Without key preview this sees only the keys the window itself receives; multi-line text boxes
// get no exception here.
void TF_EntryGrid5::FormKeyPress(TComponent*, char& key) {
    EnterRule(*this, key, true);
}

}  // namespace virno::framework
