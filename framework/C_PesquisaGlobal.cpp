/*
 * Implements the title-click sort for classic grids and the older lookup dialog. OrdenaPorColuna
 * records the query's assigned parameter values and its statement, rewrites the statement through
 * sortedStatement, restores the values by name and reopens. On failure it shows the error, puts
 * back the old statement and values, reopens and aborts. TF_PesquisaGlobal builds its toolbar,
 * search bar, grid and menus, and refits the columns after each open. It fills WordSearch from the
 * typed word and the chosen mode, reopens on show and on search, and Open runs it modally before
 * closing the query.
 */
#include "framework/C_PesquisaGlobal.h"

#include <algorithm>
#include <utility>

#include "framework/C_EntryGrid5.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "toolkit/application.h"

namespace virno::framework {

using namespace toolkit;

namespace {

using ParamValues = std::vector<std::pair<std::string, engine::Value>>;

// Only assigned parameters are recorded, by name, so they can be matched again once the statement
// text is replaced.
ParamValues paramValues(db::Query& query) {
    ParamValues values;
    for (int i = 0; i < query.paramCount(); ++i) {
        if (query.param(i).assigned())
            values.emplace_back(query.param(i).name(), query.param(i).value());
    }
    return values;
}

void restoreParams(db::Query& query, const ParamValues& values) {
    for (const auto& [name, value] : values) {
        // A name the new statement lacks is skipped.
        if (db::Param* param = query.findParam(name)) param->setValue(value);
    }
}

// `text` from `from` up to `to` (both clamped to the text); empty when `to` comes first.
std::string between(const std::string& text, size_t from, size_t to) {
    from = std::min(from, text.size());
    to = std::min(to, text.size());
    return to > from ? text.substr(from, to - from) : std::string();
}

// The statement sorted by `fieldName`, or unsorted when it is sorted by that column already.
// `text` ends with a line break; "where" and "order by" are found as plain text.
std::string sortedStatement(const std::string& text, const std::string& fieldName) {
    const std::string lower = AsciiLower(text);
    const size_t where = lower.find(kOrdenaWhere);
    const size_t order = lower.find(kOrdenaOrderBy);
    // The end index excludes the final line break; an empty text gives 0.
    const size_t end = text.empty() ? 0 : text.size() - 1;  // before the final line break
    // The +1 skips one character after each keyword. Both offsets are computed even when a keyword
    // is missing but are used only when it was found.
    const size_t afterWhere = where + kOrdenaWhere.size() + 1;
    const size_t afterOrder = order + kOrdenaOrderBy.size() + 1;

    std::string head = text, wherePart, orderPart;
    if (where != std::string::npos) {
        head = text.substr(0, where);
        // The condition runs up to ORDER BY when there is one, else to the end. An ORDER BY placed
        // before WHERE makes between return an empty condition.
        wherePart = between(text, afterWhere, order != std::string::npos ? order : end);
    } else if (order != std::string::npos) {
        head = text.substr(0, order);
    }
    if (order != std::string::npos) orderPart = between(text, afterOrder, end);

    std::string sorted = head;
    const std::string condition = TrimBlanks(wherePart);
    // A blank condition drops the WHERE clause altogether.
    if (!condition.empty()) sorted += std::string(kOrdenaWhereEscrito) + condition;
    const std::string quoted = QuotedName(fieldName);
    // Comparing with the quoted name makes the toggle: an order on the same column is dropped, any
    // other order is replaced by this column's.
    if (orderPart != quoted) sorted += std::string(kOrdenaOrderByEscrito) + quoted;
    return sorted;
}

void reopen(db::Query& query) {
    // Closing and then opening re-runs the statement with the parameter values as they now stand.
    query.close();
    query.open();
}

}  // namespace

void OrdenaPorColuna(TDBGrid* grid, TColumn* column) {
    db::Query* query = grid->DataSet();
    if (!query) return;
    WaitCursor wait;
    const ParamValues params = paramValues(*query);
    // The old text is kept before the change so the catch block can put it back.
    const std::string previous = query->sql().text();
    try {
        // Reading the new statement's parameters may already refuse it.
        query->sql().assign({sortedStatement(previous + "\n", column->FieldName())});
        restoreParams(*query, params);
        reopen(*query);
    } catch (const std::exception&) {
        Application::Instance().MessageDlg(std::string(kErroNoFiltro), TMsgDlgType::Error, {mrOk});
        query->sql().setText(previous);
        restoreParams(*query, params);
        reopen(*query);
        Abort();
    }
}

// ---------------------------------------------------------------------------------------------

TF_PesquisaGlobal::TF_PesquisaGlobal(TComponent* owner, std::string name)
    : LookupDialog(owner, std::move(name)) {
    SetCaption(std::string(kPesquisaCaption));
    SetClientSize(421, 348);  // outer 429 x 375
    SetPosition(TPosition::ScreenCenter);
    SetFont("MS Sans Serif", 8);

    // The tool bar's buttons are 76 wide, matching the width given to BuildOkAndCancel.
    strip = ToolbarStrip::Build(this, {"ToolBar1", 76, kToolbarButtonHeight});
    BuildOkAndCancel(76);

    BuildSearchBar();
    DBGrid1 = MakeLookupGrid(this, &DataSource1, 5);
    WireGrid();
    BuildMenus();
    // Every open, including the reopens on show, search and sort, refits the columns.
    Query.afterOpen = [this](db::Query&) { FitColumns(); };
}

void TF_PesquisaGlobal::BuildSearchBar() {
    Panel1 = new TPanel(this, this, "Panel1");
    Panel1->SetHeight(62);
    Panel1->SetAlign(TAlign::Top);

    Label1 = new TLabel(this, Panel1, "Label1", "Modo de Pesquisa:");
    Label1->SetBounds(6, 8, 100, 13);
    // The radio lefts run 108, 192 and 292, each width plus 4 apart; tab orders 0 to 2 leave 3 for
    // the edit.
    int left = 108, order = 0;
    for (auto [radio, name, caption, width] :
         {std::tuple{&RadioButton1, "RadioButton1", "Conteúdo", 80},
          std::tuple{&RadioButton2, "RadioButton2", "Iniciado por", 96},
          std::tuple{&RadioButton3, "RadioButton3", "Finalizado por", 110}}) {
        *radio = new TRadioButton(this, Panel1, name, caption);
        (*radio)->SetBounds(left, 6, width, 17);
        (*radio)->SetFont("Times New Roman", 9, false, true);
        (*radio)->SetTabOrder(order++);
        left += width + 4;
    }
    RadioButton1->SetChecked(true);

    Word_Search = new TEdit(this, Panel1, "Word_Search");
    Word_Search->SetBounds(6, 32, 311, 21);
    Word_Search->SetTabOrder(3);
    B_Pesquisa = MakeSearchButton(this, Panel1, 322, 32);
    B_Pesquisa->OnClick = [this](TComponent* s) { B_PesquisaClick(s); };
}

void TF_PesquisaGlobal::BuildMenus() {
    BuildGridMenu("&Pesquisar", false);
    Pesquisar2 = BuildSearchBarMenu("Pesquisar2", "&Localizar", Panel1);
    Pesquisar2->OnClick = [this](TComponent* s) { Pesquisar2Click(s); };
}

engine::Value TF_PesquisaGlobal::Open() {
    engine::Value result;
    std::vector<engine::Value> values;
    // The query is closed as the closing step, so the rows are gone once Open returns. Cancel
    // skips the copy and leaves ValoresRegistro as it was.
    engine::finally(
        [&] {
            if (ShowModal() != mrOk) return;
            // The value is read before the close step, while the confirmed row is current.
            result = ColumnValue(Query, ColunaRetorno);
            for (int i = 0; i < Query.fieldCount(); ++i)
                values.push_back(Query.field(i).value());
            ValoresRegistro = std::move(values);
        },
        [&] { Query.close(); });
    return result;
}

void TF_PesquisaGlobal::FormShow(TComponent*) {
    // Without PermitePesquisa the bar is hidden and SetPattern is not called, so WordSearch keeps
    // whatever the caller assigned.
    Pesquisar1->SetEnabled(PermitePesquisa);
    Word_Search->SetText("");
    Panel1->SetVisible(PermitePesquisa);
    Realign();
    if (PermitePesquisa) {
        Word_Search->SetFocus();
        SetPattern();
    }
    reopen(Query);
}

void TF_PesquisaGlobal::SetPattern() {
    // The word is trimmed and upper-cased: " abc " gives ABC, then %ABC%, ABC% or %ABC according
    // to the checked mode.
    const std::string word = TrimBlanks(TextUpper(Word_Search->Text()));
    std::string pattern = "%" + word + "%";
    if (RadioButton2->Checked()) pattern = word + "%";
    if (RadioButton3->Checked()) pattern = "%" + word;
    Query.paramByName(std::string(kParametroWordSearch)).setAsString(pattern);
}

void TF_PesquisaGlobal::B_PesquisaClick(TComponent*) {
    RefuseOverlongWord(Word_Search->Text());
    SetPattern();
    reopen(Query);
}

void TF_PesquisaGlobal::DBGrid1TitleClick(TColumn* Column) {
    OrdenaPorColuna(DBGrid1, Column);
}

void TF_PesquisaGlobal::Pesquisar2Click(TComponent*) {
    SearchThenFocusGrid();
}

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

}  // namespace virno::framework
