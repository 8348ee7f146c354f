/*
 * Builds the second lookup dialog: a toolbar with OK and Cancel, a search bar with a column list,
 * an operator list, a word box, a search button and three case radios, and a grid over Query. Open
 * writes the caller's statement into Query, opens it, offers the columns and operator when
 * searching is allowed and hides the bar otherwise, then waits modally for a confirmed row and
 * returns one of its columns. A search writes a WHERE line from the chosen column, operator and
 * word and reopens Query, leaving the choice to the user. Enter in the word box searches and Enter
 * in the grid confirms.
 */
#include "framework/C_PesquisaGlobal2.h"

#include <QPainter>
#include <QToolButton>

#include "engine/cleanup.h"
#include "framework/C_EntryGrid5.h"
#include "toolkit/application.h"

namespace virno::framework {

using namespace toolkit;

// Draws the glass as a filled circle 8 across at (2,2), whose right and lower edges meet at
// (10,10), and the handle as a thick round-capped line from there to (14,14).
QPixmap SearchGlyph() {
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 128), 2));
    painter.setBrush(QColor(200, 220, 255));
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    painter.setPen(QPen(QColor(0, 0, 128), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    return glyph;
}

TSpeedButton* MakeSearchButton(TForm* form, TControl* parent, int left, int top) {
    auto* button = new TSpeedButton(form, parent, "B_Pesquisa", "&Pesquisar");
    button->SetBounds(left, top, 81, 21);
    button->SetPicture(SearchGlyph());
    // Beside the caption: under it, the picture would not fit the button's height.
    static_cast<QToolButton*>(button->Widget())->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// ---------------------------------------------------------------------------------------------

TF_PesquisaGlobal2::TF_PesquisaGlobal2(TComponent* owner, std::string name)
    : LookupDialog(owner, std::move(name)) {
    SetCaption(std::string(kPesquisaCaption));
    SetClientSize(439, 337);  // outer 447 x 364
    SetPosition(TPosition::ScreenCenter);
    SetFont("MS Sans Serif", 8);
    SetKeyPreview(true);

    strip = ToolbarStrip::Build(this, {"ToolBar1", 76, kToolbarButtonHeight});
    BuildOkAndCancel(76);

    // BuildMenus must come after these two: it hangs a menu on Panel1 and limits OK1's shortcut to
    // DBGrid1, both made here. Word_Search must also exist before SetActiveControl.
    BuildSearchBar();
    BuildGrid();
    BuildMenus();
    SetActiveControl(Word_Search);
    // Only fits the columns after each open; unlike variant 5, no column is hidden, so a ROWID
    // column stays listed.
    Query.afterOpen = [this](db::Query&) { FitColumns(); };
}

void TF_PesquisaGlobal2::BuildSearchBar() {
    Panel1 = new TPanel(this, this, "Panel1");
    Panel1->SetHeight(51);
    Panel1->SetAlign(TAlign::Top);

    ComboBox1 = new TComboBox(this, Panel1, "ComboBox1");
    ComboBox1->SetBounds(4, 4, 130, 21);
    ComboBox1->SetTabOrder(0);
    ComboBox2 = new TComboBox(this, Panel1, "ComboBox2");
    ComboBox2->SetBounds(138, 4, 81, 21);
    ComboBox2->SetItems({kOperadoresPesquisa2.begin(), kOperadoresPesquisa2.end()});
    ComboBox2->SetTabOrder(1);
    Word_Search = new TEdit(this, Panel1, "Word_Search");
    Word_Search->SetBounds(223, 4, 128, 21);
    Word_Search->SetCharCase(true);
    Word_Search->SetTabOrder(2);
    Word_Search->OnKeyDown = [this](TComponent* s, int& key, ShiftState shift) {
        Word_SearchKeyDown(s, key, shift);
    };
    B_Pesquisa = MakeSearchButton(this, Panel1, 354, 4);
    B_Pesquisa->OnClick = [this](TComponent* s) { B_PesquisaClick(s); };

    // Radios sit side by side on the bar's second row at lefts 4, 100 and 196, taking tab orders
    // 3, 4 and 5 after the two lists and the word box.
    int left = 4, order = 3;
    for (auto [radio, name, caption] :
         {std::tuple{&RadioMaiuscula, "RadioMaiuscula", "&Maiúsculas"},
          std::tuple{&RadioMinuscula, "RadioMinuscula", "Mi&núsculas"},
          std::tuple{&RadioIdentico, "RadioIdentico", "&Idêntico"}}) {
        *radio = new TRadioButton(this, Panel1, name, caption);
        (*radio)->SetBounds(left, 30, 90, 17);
        (*radio)->SetTabOrder(order++);
        left += 96;
    }
    RadioMaiuscula->SetChecked(true);
}

void TF_PesquisaGlobal2::BuildGrid() {
    DBGrid1 = MakeLookupGrid(this, &DataSource1, 6);
    WireGrid();
    DBGrid1->OnKeyDown = [this](TComponent* s, int& key, ShiftState shift) {
        DBGrid1KeyDown(s, key, shift);
    };
}

void TF_PesquisaGlobal2::BuildMenus() {
    BuildGridMenu("&Pesquisar", false);
    SetPopupMenu(PopupMenu1);  // last: its shortcuts act in the whole window
    Localizar1 = BuildSearchBarMenu("Localizar1", "&Localizar", Panel1);
    Localizar1->OnClick = [this](TComponent* s) { Localizar1Click(s); };

    // Enter belongs to the search box and the grid, whose key handlers search and confirm.
    ShortcutShownOnly(OK1, {this, DBGrid1});
    ShortcutShownOnly(Localizar1, {Panel1});
}

// The statement is replaced only while Query is closed, and Query is open before OfferColumns
// reads its columns. OperadorInicial is 1-based: 1 selects index 0, which is "Contendo" in this
// dialog's list but "Iniciado" in variant 5's.
engine::Value TF_PesquisaGlobal2::Open(const std::string& Sql, int ColunaRetorno, int CampoInicial,
                                       int OperadorInicial, bool PermitePesquisa) {
    Query.close();
    Query.setListStatement(LookupStatement(Sql));
    Query.open();
    if (PermitePesquisa) {
        OfferColumns(ComboBox1, Query, CampoInicial, true);
        ComboBox2->SetItemIndex(OperadorInicial - 1);
    }
    // Without search, the button and bar are hidden and the grid menu's item disabled; Realign
    // then lays the form out again for the bar's changed visibility.
    B_Pesquisa->SetVisible(PermitePesquisa);
    Panel1->SetVisible(PermitePesquisa);
    Pesquisar1->SetEnabled(PermitePesquisa);
    Realign();
    return ConfirmedValue(*this, Query, ColunaRetorno);
}

std::string TF_PesquisaGlobal2::Predicado(const std::string& Operador,
                                          const std::string& Palavra) const {
    return PredicadoPesquisa(Operador, Palavra);
}

void TF_PesquisaGlobal2::FormShow(TComponent*) {
    // The guard is needed because Panel1, and so the word box, is hidden when Open forbids
    // searching.
    if (Word_Search->CanFocus()) Word_Search->SetFocus();
}

// The case mode changes the word only: the column is compared as it stands.
void TF_PesquisaGlobal2::B_PesquisaClick(TComponent*) {
    // Checked first, before the wait cursor and before anything is written into Query.
    RefuseOverlongWord(Word_Search->Text());
    WaitCursor wait;
    const CaixaPesquisa caixa = CaixaDe(RadioMaiuscula, RadioMinuscula);
    WriteSearchLine(Query,
                    std::string(kPesquisaWhere) + QuotedName(SearchColumn(ComboBox1)) + " " +
                        Predicado(ComboBox2->Text(), WordInCase(caixa, Word_Search->Text())));
    // Reopening runs afterOpen, which fits the columns; no row count follows, so even a single
    // match waits for the user to confirm.
    Query.open();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(TColumn* Column) {
    SortListBy(Query, Column->FieldName(), SortedBy::LookupDialog);
}

void TF_PesquisaGlobal2::Word_SearchKeyDown(TComponent*, int& Key, ShiftState) {
    // Goes through the button, so its OnClick runs B_PesquisaClick as a mouse click would.
    if (Key == keys::kEnter) B_Pesquisa->Click();
}

void TF_PesquisaGlobal2::DBGrid1KeyDown(TComponent*, int& Key, ShiftState) {
    // Clicking B_OK confirms the row under the cursor, the same path as the toolbar button.
    if (Key == keys::kEnter) B_OK->Click();
}

void TF_PesquisaGlobal2::Localizar1Click(TComponent*) {
    SearchThenFocusGrid();
}

// Null until the library makes the dialog.
TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

}  // namespace virno::framework
