/*
 * Builds the catalogue windows' lookup dialog: a toolbar with OK, Cancel and a Localizar button, a
 * search bar with column and operator lists, a word box and three stacked case radios, and a grid
 * over Query. Open writes the caller's statement with an optional first order into Query, opens
 * it, offers columns and operator when searching is allowed, and stores that choice in the form's
 * tag, which FormShow reads to focus the word box or the grid. Every open hides a ROWID column and
 * fits the columns. A search compares the column under Upper or Lower to match the case mode,
 * reopens Query, and then stays, confirms or aborts by the number of rows found.
 */
#include "framework/C_PesquisaGlobal5.h"

#include <QString>
#include <stdexcept>

#include "engine/cleanup.h"
#include "engine/text.h"
#include "framework/C_EntryGrid5.h"
#include "toolkit/application.h"

namespace virno::framework {

using namespace toolkit;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(TComponent* owner, std::string name)
    : LookupDialog(owner, std::move(name)) {
    SetCaption(std::string(kPesquisaCaption));
    SetClientSize(514, 372);  // outer 522 x 399
    SetDesignedPosition(209, 128);
    SetFont("MS Sans Serif", 8);

    strip = ToolbarStrip::Build(this, {"ToolBar2", kToolbarButtonWidth, kToolbarButtonHeight});
    BuildOkAndCancel(kToolbarButtonWidth);
    ToolButton1 = strip.AddDivider("ToolButton1", 8);
    B_Localiza = strip.AddButton("B_Localiza", "&Localizar");
    // Starts disabled; Word_SearchChange enables it once the word box has text.
    B_Localiza->SetEnabled(false);
    B_Localiza->OnClick = [this](TComponent* s) { B_LocalizaClick(s); };

    BuildSearchBar();
    BuildGrid();
    BuildMenus();
    // Set after the grid exists, since QueryAfterOpen walks DBGrid1's columns.
    Query.afterOpen = [this](db::Query& q) { QueryAfterOpen(q); };
    SetActiveControl(Word_Search);
}

void TF_PesquisaGlobal5::BuildSearchBar() {
    Panel1 = new TPanel(this, this, "Panel1");
    Panel1->SetHeight(54);
    Panel1->SetAlign(TAlign::Top);

    ComboBox1 = new TComboBox(this, Panel1, "ComboBox1");
    ComboBox1->SetBounds(6, 17, 145, 21);
    ComboBox1->SetTabOrder(0);
    ComboBox2 = new TComboBox(this, Panel1, "ComboBox2");
    ComboBox2->SetBounds(155, 17, 81, 21);
    ComboBox2->SetItems({kOperadoresPesquisa5.begin(), kOperadoresPesquisa5.end()});
    ComboBox2->SetTabOrder(1);
    Word_Search = new TEdit(this, Panel1, "Word_Search");
    Word_Search->SetBounds(240, 17, 196, 21);
    Word_Search->SetTabOrder(2);
    Word_Search->OnChange = [this](TComponent* s) { Word_SearchChange(s); };
    Word_Search->OnKeyDown = [this](TComponent* s, int& key, ShiftState shift) {
        Word_SearchKeyDown(s, key, shift);
    };

    // Radios are stacked in one column at left 440, with tops 3, 19 and 35 and tab orders 3, 4 and
    // 5.
    int top = 3, order = 3;
    for (auto [radio, name, caption] :
         {std::tuple{&RadioMaiuscula, "RadioMaiuscula", "&Maiúsculas"},
          std::tuple{&RadioMinuscula, "RadioMinuscula", "Mi&núsculas"},
          std::tuple{&RadioIdentico, "RadioIdentico", "&Idêntico"}}) {
        *radio = new TRadioButton(this, Panel1, name, caption);
        (*radio)->SetBounds(440, top, 74, 16);
        (*radio)->SetFont("Tahoma", 7, true);
        (*radio)->SetTabOrder(order++);
        top += 16;
    }
    RadioMaiuscula->SetChecked(true);
}

void TF_PesquisaGlobal5::BuildGrid() {
    DBGrid1 = MakeLookupGrid(this, &DataSource1, 6);
    WireGrid();
    // Enter in the grid confirms, as the menu's OK item shows.
    DBGrid1->OnKeyDown = [this](TComponent* s, int& key, ShiftState) {
        if (key == keys::kEnter) OK1Click(s);
    };
}

void TF_PesquisaGlobal5::BuildMenus() {
    BuildGridMenu("&Localizar", true);
    SetPopupMenu(PopupMenu1);  // last: its shortcuts act in the whole window
    Localizar1 = BuildSearchBarMenu("Localizar1", "Localizar", Word_Search);
    Localizar1->OnClick = [this](TComponent* s) { Localizar1Click(s); };

    // Enter belongs to the search box and the grid, whose key handlers search and confirm; as a
    // shortcut of the whole window it would reach neither.
    ShortcutShownOnly(OK1, {this, DBGrid1});
    ShortcutShownOnly(Localizar1, {Word_Search});
}

engine::Value TF_PesquisaGlobal5::Open(const std::string& Sql, int ColunaRetorno, int CampoInicial,
                                       int OperadorInicial, bool PermitePesquisa,
                                       const std::string& OrdenarPor) {
    Query.close();
    Query.setListStatement(LookupStatement(Sql, OrdenarPor));
    // Opened before OfferColumns, which reads the columns of the open Query.
    Query.open();
    if (PermitePesquisa) {
        OfferColumns(ComboBox1, Query, CampoInicial, false);
        // 1-based: 1 selects "Iniciado", 3 selects "Contendo", in this dialog's order.
        ComboBox2->SetItemIndex(OperadorInicial - 1);
    }
    ShowSearchBar(PermitePesquisa);
    // FormShow reads this tag: 1 focuses the word box, 0 the grid.
    SetTag(PermitePesquisa ? 1 : 0);
    return ConfirmedValue(*this, Query, ColunaRetorno);
}

void TF_PesquisaGlobal5::ShowSearchBar(bool PermitePesquisa) {
    B_Localiza->SetVisible(PermitePesquisa);
    Panel1->SetVisible(PermitePesquisa);
    Pesquisar1->SetEnabled(PermitePesquisa);
    Realign();
}

std::string TF_PesquisaGlobal5::Predicado(const std::string& Operador,
                                          const std::string& Palavra) const {
    return PredicadoPesquisa(Operador, Palavra);
}

void TF_PesquisaGlobal5::FormShow(TComponent*) {
    if (Tag() == 1) {
        Word_Search->SetFocus();
        // Selecting the text lets typing replace a word left from an earlier call.
        Word_Search->SelectAll();
    } else {
        // The word box is hidden with the bar when searching is not allowed.
        DBGrid1->SetFocus();
    }
}

void TF_PesquisaGlobal5::QueryAfterOpen(db::Query&) {
    for (int i = 0; i < DBGrid1->Columns().Count(); ++i) {
        TColumn* column = DBGrid1->Columns()[i];
        // Upper-casing the field name first hides "rowid" or "RowId" as well as "ROWID".
        if (AsciiUpper(column->FieldName()) == kColunaRowId) column->SetVisible(false);
    }
    FitColumns();
}

void TF_PesquisaGlobal5::Word_SearchChange(TComponent*) {
    // Only an empty box disables the button; a word of blanks still enables it.
    B_Localiza->SetEnabled(!Word_Search->Text().empty());
}

void TF_PesquisaGlobal5::Word_SearchKeyDown(TComponent*, int& Key, ShiftState) {
    if (Key == keys::kEnter) B_Localiza->Click();
}

// The selected column as the WHERE line compares it: under Upper or Lower for those case modes.
std::string TF_PesquisaGlobal5::ColumnExpression(CaixaPesquisa caixa) const {
    // With NOME chosen and Maiúsculas checked this gives "Upper(" + the quoted NOME + ")";
    // Idêntico breaks out and returns the quoted name alone.
    const std::string name = QuotedName(SearchColumn(ComboBox1));
    switch (caixa) {
        case CaixaPesquisa::Maiuscula:
            return "Upper(" + name + ")";
        case CaixaPesquisa::Minuscula:
            return "Lower(" + name + ")";
        case CaixaPesquisa::Identica:
            break;
    }
    return name;
}

void TF_PesquisaGlobal5::B_LocalizaClick(TComponent*) {
    RefuseOverlongWord(Word_Search->Text());
    {
        WaitCursor wait;
        const CaixaPesquisa caixa = CaixaDe(RadioMaiuscula, RadioMinuscula);
        WriteSearchLine(Query,
                        std::string(kPesquisaWhere) + ColumnExpression(caixa) + " " +
                            Predicado(ComboBox2->Text(), WordInCase(caixa, Word_Search->Text())));
        Query.open();
    }
    // Counting stops at two, enough to tell none, one and several apart.
    switch (CountUpToTwo(Query)) {
        case RowCount::None:
            // No match: the empty list stays and the dialog remains open for another search.
            return;
        case RowCount::One:
            // A single match confirms at once through B_OK.
            B_OK->Click();
            return;
        case RowCount::Several:
            Abort();  // the list stays for the user to choose; nothing after the search runs
    }
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(TColumn* Column) {
    SortListBy(Query, Column->FieldName(), SortedBy::LookupDialog);
}

void TF_PesquisaGlobal5::Localizar1Click(TComponent*) {
    SearchThenFocusGrid();
}

// Null until the library makes the dialog.
TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

}  // namespace virno::framework
