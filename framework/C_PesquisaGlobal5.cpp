#include "framework/C_PesquisaGlobal5.h"

#include <QString>
#include <stdexcept>

#include "engine/cleanup.h"
#include "engine/text.h"
#include "framework/C_EntryGrid5.h"
#include "toolkit/application.h"

namespace virno::framework {

using namespace toolkit;

namespace {

// The index of the last line that is the marker. A marker is a line of its own: the WHERE line
// may hold the marker's text inside the search word and must not be taken for it.
std::optional<size_t> lastMarkerLine(const std::vector<std::string>& lines,
                                     std::string_view marker) {
    std::optional<size_t> found;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (TrimBlanks(lines[i]) == marker) found = i;
    }
    return found;
}

}  // namespace

std::string TextoPesquisaMuitoLonga() {
    return QString::fromUtf8(kPesquisaMuitoLonga.data(), std::ssize(kPesquisaMuitoLonga))
        .arg(kPesquisaMaximoCaracteres)
        .toStdString();
}

void RefuseOverlongWord(std::string_view word) {
    const size_t characters = engine::decodeUtf8(TrimBlanks(word)).size();
    if (characters <= static_cast<size_t>(kPesquisaMaximoCaracteres)) return;
    Application::Instance().MessageDlg(TextoPesquisaMuitoLonga(), TMsgDlgType::Error, {mrOk});
    Abort();
}

std::string PredicadoPesquisa(const std::string& operador, const std::string& palavra) {
    const std::string word = TrimBlanks(palavra);
    if (operador == kOperadorContendo) return "LIKE " + SqlTextLiteral("%" + word + "%") + " ";
    if (operador == kOperadorIniciado) return "LIKE " + SqlTextLiteral(word + "%") + " ";
    if (operador == kOperadorFinalizado) return "LIKE " + SqlTextLiteral("%" + word) + " ";
    return operador + " " + SqlTextLiteral(word) + " ";
}

std::string WordInCase(CaixaPesquisa caixa, const std::string& word) {
    switch (caixa) {
        case CaixaPesquisa::Maiuscula:
            return AsciiUpper(word);
        case CaixaPesquisa::Minuscula:
            return AsciiLower(word);
        case CaixaPesquisa::Identica:
            break;
    }
    return word;
}

void WrapLookupStatement(db::StringList& sql, const std::string& callerSql,
                         const std::string& ordenarPor) {
    std::vector<std::string> lines{std::string(kPesquisaAbreSql), callerSql,
                                   std::string(kPesquisaFechaSql), kWhereMarker, kOrderByMarker};
    const std::string order = TrimBlanks(ordenarPor);
    if (!order.empty()) lines.push_back(std::string(kPesquisaOrderBy) + QuotedName(order));
    sql.assign(std::move(lines));
}

void WriteSearchLine(db::StringList& sql, const std::string& whereLine) {
    std::vector<std::string> lines = sql.lines();
    const std::optional<size_t> where = lastMarkerLine(lines, kWhereMarker);
    if (!where) throw std::logic_error("The lookup statement has no WHERE marker");
    const std::optional<size_t> order = lastMarkerLine(lines, kOrderByMarker);
    const auto at = lines.begin() + static_cast<std::ptrdiff_t>(*where);
    if (order && *order > *where)
        lines.erase(at, lines.begin() + static_cast<std::ptrdiff_t>(*order));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*where), {kWhereMarker, whereLine});
    sql.assign(std::move(lines));
}

std::vector<std::string> ColumnNames(db::Query& query) {
    std::vector<std::string> names;
    for (int i = 0; i < query.fieldCount(); ++i)
        names.push_back(query.field(i).name());
    return names;
}

engine::Value ColumnValue(db::Query& query, int coluna) {
    return query.field(coluna - 1).value();  // null without a row
}

RowCount CountUpToTwo(db::Query& query) {
    if (query.isEmpty()) return RowCount::None;
    query.first();
    query.next();
    if (query.eof()) return RowCount::One;
    query.first();
    return RowCount::Several;
}

TDBGrid* MakeLookupGrid(TForm* form, db::DataSource* source, int tabOrder) {
    auto* grid = new TDBGrid(form, form, "DBGrid1");
    grid->SetAlign(TAlign::Client);
    TDBGridOptions options;
    options.editing = false;
    grid->SetOptions(options);
    grid->SetReadOnly(true);
    grid->SetTitleBold(true);
    grid->SetTabOrder(tabOrder);
    grid->SetDataSource(source);
    return grid;
}

CaixaPesquisa CaixaDe(const TRadioButton* maiuscula, const TRadioButton* minuscula) {
    if (maiuscula->Checked()) return CaixaPesquisa::Maiuscula;
    if (minuscula->Checked()) return CaixaPesquisa::Minuscula;
    return CaixaPesquisa::Identica;
}

std::string SearchColumn(const TComboBox* columns) {
    if (columns->ItemIndex() < 0) throw std::invalid_argument(std::string(kNenhumaColuna));
    return columns->Text();
}

void OfferColumns(TComboBox* columns, db::Query& query, int campoInicial, bool rowIdToo) {
    const std::vector<std::string> names = ColumnNames(query);
    columns->SetItems(names);
    columns->SetItemIndex(campoInicial - 1);
    if (rowIdToo) return;
    std::optional<int> rowId;
    for (size_t i = 0; i < names.size(); ++i) {
        if (AsciiUpper(names[i]) == kColunaRowId) rowId = static_cast<int>(i);
    }
    if (!rowId) return;
    const int selected = columns->ItemIndex();
    columns->DeleteItem(*rowId);
    if (selected < 0 || selected == *rowId)
        columns->SetItemIndex(-1);
    else
        columns->SetItemIndex(selected > *rowId ? selected - 1 : selected);
}

void SortLookupBy(db::Query& query, const std::string& fieldName) {
    WaitCursor wait;
    SortStatementBy(query.sql(), fieldName, false);
    query.open();
}

engine::Value ConfirmedValue(TForm& dialog, db::Query& query, int coluna) {
    engine::Value result;
    engine::finally(
        [&] {
            if (dialog.ShowModal() == mrOk) result = ColumnValue(query, coluna);
        },
        [&] { query.close(); });
    return result;
}

void ShortcutShownOnly(TMenuItem* item, std::initializer_list<TControl*> in) {
    for (TControl* control : in)
        control->Widget()->removeAction(item->Action());
}

// ---------------------------------------------------------------------------------------------

TF_PesquisaGlobal5::TF_PesquisaGlobal5(TComponent* owner, std::string name)
    : TForm(owner, std::move(name)) {
    SetCaption(std::string(kPesquisaCaption));
    SetClientSize(514, 372);  // outer 522 x 399
    SetDesignedPosition(209, 128);
    SetFont("MS Sans Serif", 8);

    strip = ToolbarStrip::Build(this, {"ToolBar2", kToolbarButtonWidth, kToolbarButtonHeight});
    B_OK = strip.AddButton("B_OK", "&OK");
    B_Cancela = strip.AddButton("B_Cancela", "&Cancela");
    ToolButton1 = strip.AddDivider("ToolButton1", 8);
    B_Localiza = strip.AddButton("B_Localiza", "&Localizar");
    B_Localiza->SetEnabled(false);
    B_OK->OnClick = [this](TComponent* s) { B_OKClick(s); };
    B_Cancela->OnClick = [this](TComponent* s) { B_CancelaClick(s); };
    B_Localiza->OnClick = [this](TComponent* s) { B_LocalizaClick(s); };

    BuildSearchBar();
    BuildGrid();
    BuildMenus();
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
    DBGrid1->OnTitleClick = [this](TColumn* column) { DBGrid1TitleClick(column); };
    DBGrid1->OnDblClick = [this](TComponent* s) { DBGrid1DblClick(s); };
    // Enter in the grid confirms, as the menu's OK item shows.
    DBGrid1->OnKeyDown = [this](TComponent* s, int& key, ShiftState) {
        if (key == keys::kEnter) OK1Click(s);
    };
}

void TF_PesquisaGlobal5::BuildMenus() {
    PopupMenu1 = new TPopupMenu(this, "PopupMenu1");
    Pesquisar1 = PopupMenu1->Add("Pesquisar1", "&Localizar", ShortCut(keys::kF3));
    Pesquisar1->OnClick = [this](TComponent* s) { Pesquisar1Click(s); };
    N1 = PopupMenu1->Add("N1", "-");
    OK1 = PopupMenu1->Add("OK1", "OK", ShortCut(keys::kEnter));
    OK1->OnClick = [this](TComponent* s) { OK1Click(s); };
    Cancela1 = PopupMenu1->Add("Cancela1", "Cancela", ShortCut(keys::kEscape));
    Cancela1->OnClick = [this](TComponent* s) { Cancela1Click(s); };
    DBGrid1->SetPopupMenu(PopupMenu1);
    SetPopupMenu(PopupMenu1);  // last: its shortcuts act in the whole window

    PopupMenu2 = new TPopupMenu(this, "PopupMenu2");
    Localizar1 = PopupMenu2->Add("Localizar1", "Localizar", ShortCut(keys::kEnter));
    Localizar1->OnClick = [this](TComponent* s) { Localizar1Click(s); };
    Word_Search->SetPopupMenu(PopupMenu2);

    // Enter belongs to the search box and the grid, whose key handlers search and confirm; as a
    // shortcut of the whole window it would reach neither.
    ShortcutShownOnly(OK1, {this, DBGrid1});
    ShortcutShownOnly(Localizar1, {Word_Search});
}

engine::Value TF_PesquisaGlobal5::Open(const std::string& Sql, int ColunaRetorno, int CampoInicial,
                                       int OperadorInicial, bool PermitePesquisa,
                                       const std::string& OrdenarPor) {
    Query.close();
    WrapLookupStatement(Query.sql(), Sql, OrdenarPor);
    Query.open();
    if (PermitePesquisa) {
        OfferColumns(ComboBox1, Query, CampoInicial, false);
        ComboBox2->SetItemIndex(OperadorInicial - 1);
    }
    ShowSearchBar(PermitePesquisa);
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
        Word_Search->SelectAll();
    } else {
        DBGrid1->SetFocus();
    }
}

void TF_PesquisaGlobal5::QueryAfterOpen(db::Query&) {
    for (int i = 0; i < DBGrid1->Columns().Count(); ++i) {
        TColumn* column = DBGrid1->Columns()[i];
        if (AsciiUpper(column->FieldName()) == kColunaRowId) column->SetVisible(false);
    }
}

void TF_PesquisaGlobal5::Word_SearchChange(TComponent*) {
    B_Localiza->SetEnabled(!Word_Search->Text().empty());
}

void TF_PesquisaGlobal5::Word_SearchKeyDown(TComponent*, int& Key, ShiftState) {
    if (Key == keys::kEnter) B_Localiza->Click();
}

// The selected column as the WHERE line compares it: under Upper or Lower for those case modes.
std::string TF_PesquisaGlobal5::ColumnExpression(CaixaPesquisa caixa) const {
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
        WriteSearchLine(Query.sql(),
                        std::string(kPesquisaWhere) + ColumnExpression(caixa) + " " +
                            Predicado(ComboBox2->Text(), WordInCase(caixa, Word_Search->Text())));
        Query.open();
    }
    switch (CountUpToTwo(Query)) {
        case RowCount::None:
            return;
        case RowCount::One:
            B_OK->Click();
            return;
        case RowCount::Several:
            Abort();  // the list stays for the user to choose; nothing after the search runs
    }
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(TColumn* Column) {
    SortLookupBy(Query, Column->FieldName());
}

void TF_PesquisaGlobal5::B_OKClick(TComponent*) {
    SetModalResult(mrOk);
}
void TF_PesquisaGlobal5::B_CancelaClick(TComponent*) {
    SetModalResult(mrCancel);
}
void TF_PesquisaGlobal5::DBGrid1DblClick(TComponent*) {
    B_OK->Click();
}
void TF_PesquisaGlobal5::Pesquisar1Click(TComponent*) {
    B_Localiza->Click();
}
void TF_PesquisaGlobal5::OK1Click(TComponent*) {
    B_OK->Click();
}
void TF_PesquisaGlobal5::Cancela1Click(TComponent*) {
    B_Cancela->Click();
}
void TF_PesquisaGlobal5::Localizar1Click(TComponent*) {
    B_Localiza->Click();
    DBGrid1->SetFocus();
}

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

}  // namespace virno::framework
