#include "framework/lookup_dialog.h"

#include <QFontMetrics>
#include <QString>
#include <numeric>
#include <stdexcept>

#include "engine/cleanup.h"
#include "engine/text.h"
#include "framework/C_EntryGrid5.h"
#include "framework/C_PesquisaGlobal5_sql.h"
#include "toolkit/application.h"

namespace virno::framework {

using namespace toolkit;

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
            return TextUpper(word);
        case CaixaPesquisa::Minuscula:
            return TextLower(word);
        case CaixaPesquisa::Identica:
            break;
    }
    return word;
}

db::ListStatement LookupStatement(const std::string& callerSql, const std::string& ordenarPor) {
    db::ListStatement statement(
        {std::string(kPesquisaAbreSql), callerSql, std::string(kPesquisaFechaSql)});
    statement.setWhere({});
    std::vector<std::string> orderLines;
    const std::string order = TrimBlanks(ordenarPor);
    if (!order.empty()) orderLines.push_back(std::string(kPesquisaOrderBy) + QuotedName(order));
    statement.setOrder(std::move(orderLines));
    return statement;
}

void WriteSearchLine(db::Query& query, const std::string& whereLine) {
    db::ListStatement statement = query.listStatement();
    statement.setWhere({whereLine});
    query.setListStatement(std::move(statement));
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

TSpeedButton* AddToolbarButton(ToolbarStrip& strip, std::string name, const std::string& caption,
                               int width) {
    TSpeedButton* button = strip.AddButton(std::move(name), caption);
    button->SetWidth(width);
    strip.SetNextLeft(button->Left() + width);
    return button;
}

std::vector<int> WidthsWithin(std::vector<int> wanted, int available) {
    const int total = std::accumulate(wanted.begin(), wanted.end(), 0);
    if (total <= available || wanted.empty()) return wanted;
    const int share = available / static_cast<int>(wanted.size());
    int narrow = 0, wide = 0;
    for (int width : wanted)
        (width <= share ? narrow : wide) += width;
    const double scale = static_cast<double>(std::max(available - narrow, 0)) / wide;
    for (int& width : wanted) {
        if (width > share) width = std::max(static_cast<int>(width * scale), share);
    }
    return wanted;
}

LookupDialog::LookupDialog(TComponent* owner, std::string name) : TForm(owner, std::move(name)) {}

void LookupDialog::B_OKClick(TComponent*) {
    SetModalResult(mrOk);
}

void LookupDialog::B_CancelaClick(TComponent*) {
    SetModalResult(mrCancel);
}

void LookupDialog::DBGrid1DblClick(TComponent*) {
    B_OK->Click();
}

void LookupDialog::OK1Click(TComponent*) {
    B_OK->Click();
}

void LookupDialog::Cancela1Click(TComponent*) {
    B_Cancela->Click();
}

void LookupDialog::Pesquisar1Click(TComponent*) {
    SearchButton()->Click();
}

void LookupDialog::SearchThenFocusGrid() {
    SearchButton()->Click();
    DBGrid1->SetFocus();
}

void LookupDialog::BuildOkAndCancel(int width) {
    B_OK = AddToolbarButton(strip, "B_OK", "&OK", width);
    B_Cancela = AddToolbarButton(strip, "B_Cancela", "&Cancela", width);
    B_OK->OnClick = [this](TComponent* s) { B_OKClick(s); };
    B_Cancela->OnClick = [this](TComponent* s) { B_CancelaClick(s); };
}

void LookupDialog::WireGrid() {
    DBGrid1->OnTitleClick = [this](TColumn* column) { DBGrid1TitleClick(column); };
    DBGrid1->OnDblClick = [this](TComponent* s) { DBGrid1DblClick(s); };
}

void LookupDialog::BuildGridMenu(const std::string& searchCaption, bool separator) {
    PopupMenu1 = new TPopupMenu(this, "PopupMenu1");
    Pesquisar1 = PopupMenu1->Add("Pesquisar1", searchCaption, ShortCut(keys::kF3));
    Pesquisar1->OnClick = [this](TComponent* s) { Pesquisar1Click(s); };
    if (separator) N1 = PopupMenu1->Add("N1", "-");
    OK1 = PopupMenu1->Add("OK1", "OK", ShortCut(keys::kEnter));
    OK1->OnClick = [this](TComponent* s) { OK1Click(s); };
    Cancela1 = PopupMenu1->Add("Cancela1", "Cancela", ShortCut(keys::kEscape));
    Cancela1->OnClick = [this](TComponent* s) { Cancela1Click(s); };
    DBGrid1->SetPopupMenu(PopupMenu1);
}

void LookupDialog::FitColumns() {
    constexpr int kRowsMeasured = 200;  // enough for any code table; a longer list reads on
    constexpr int kCellPadding = 12;
    constexpr int kFrameAndScrollBar = 28;
    if (!Query.active()) return;
    const TDBGridColumns& columns = DBGrid1->Columns();
    const QFontMetrics cells(DBGrid1->Widget()->font());
    QFont bold = DBGrid1->Widget()->font();
    bold.setBold(true);
    const QFontMetrics titles(bold);
    std::vector<int> wanted;
    std::vector<TColumn*> shown;
    for (int i = 0; i < columns.Count(); ++i) {
        if (!columns[i]->Visible()) continue;
        shown.push_back(columns[i]);
        wanted.push_back(titles.horizontalAdvance(qs(columns[i]->Title().Caption())));
    }
    int rows = 0;
    for (Query.first(); !Query.eof() && rows < kRowsMeasured; Query.next(), ++rows) {
        for (size_t i = 0; i < shown.size(); ++i) {
            if (const db::Field* field = shown[i]->Field())
                wanted[i] = std::max(wanted[i], cells.horizontalAdvance(qs(field->asString())));
        }
    }
    Query.first();
    for (int& width : wanted)
        width += kCellPadding;
    const std::vector<int> widths = WidthsWithin(wanted, ClientWidth() - kFrameAndScrollBar);
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i]->SetWidth(widths[i]);
}

TMenuItem* LookupDialog::BuildSearchBarMenu(std::string name, const std::string& caption,
                                            TControl* shownOn) {
    PopupMenu2 = new TPopupMenu(this, "PopupMenu2");
    TMenuItem* item = PopupMenu2->Add(std::move(name), caption, ShortCut(keys::kEnter));
    shownOn->SetPopupMenu(PopupMenu2);
    return item;
}

}  // namespace virno::framework
