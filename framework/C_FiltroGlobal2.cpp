#include "framework/C_FiltroGlobal2.h"

#include <QDate>
#include <QFrame>
#include <algorithm>
#include <exception>
#include <optional>

#include "engine/cleanup.h"
#include "framework/C_EntryGrid5.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "toolkit/application.h"

namespace virno::framework {

using namespace toolkit;

namespace {

// The dialog's geometry: the criteria rows and the controls in each of them.
constexpr int kLinhasVisiveis = 8;
constexpr int kLarguraLinha = 584;
constexpr int kAlturaLinha = 29;
constexpr int kAlturaCabecalho = 35;
constexpr int kTopoControle = 4;
constexpr int kAlturaControle = 21;
struct Coluna {
    int left;
    int width;
};
constexpr Coluna kConector{2, 48};
constexpr Coluna kCampo{52, 192};
constexpr Coluna kOperador{246, 105};
constexpr Coluna kValor1{353, 114};
constexpr Coluna kValor2{469, 114};

std::string Texto(std::string_view text) {
    return std::string(text);
}

// A date in the library's short date format, as the TO_DATE form writes it.
std::string LiteralData(const std::string& valor) {
    // The format's "m" is the month, Qt's "M"; one digit of day or month is read as well.
    QString format = qs(Application::Instance().ShortDateFormat());
    format.replace('m', 'M').replace("dd", "d").replace("MM", "M");
    const QDate date = QDate::fromString(qs(valor), format);
    if (!date.isValid()) throw DataInvalida("'" + valor + "' is not a date in the short format");
    return Texto(kToDateInicio) + ss(date.toString(qs(Texto(kFormatoDataEscrita)))) +
           Texto(kToDateFim);
}

// A typed number is written only when it is one: digits with an optional sign and decimal
// point. Anything else would go into the statement as SQL of the user's making.
std::string LiteralNumero(const std::string& valor) {
    size_t i = (!valor.empty() && (valor[0] == '+' || valor[0] == '-')) ? 1 : 0;
    size_t digits = 0;
    bool point = false;
    for (; i < valor.size(); ++i) {
        if (valor[i] >= '0' && valor[i] <= '9') {
            ++digits;
        } else if (valor[i] == '.' && !point) {
            point = true;
        } else {
            digits = 0;
            break;
        }
    }
    if (digits == 0) throw CriterioInvalido("'" + valor + "' is not a number");
    return valor;
}

// The value as a literal of the column's kind: a text in quotes (quotes inside doubled), a date
// in the TO_DATE form, any other kind a checked number. What a user types is data: written as
// typed, a quote or an "OR" in it would change what the statement does.
std::string Literal(db::FieldKind kind, const std::string& valor) {
    switch (kind) {
        case db::FieldKind::Text:
            return SqlTextLiteral(valor);
        case db::FieldKind::DateTime:
            return LiteralData(valor);
        default:
            return LiteralNumero(valor);
    }
}

// One item of a list: a text in single quotes (a doubled quote inside stands for one), or the
// text up to the next comma. `at` moves to the comma after the item, or to the end.
struct ItemLista {
    std::string texto;
    bool entreAspas = false;
};
ItemLista LeItem(const std::string& lista, size_t& at) {
    while (at < lista.size() && lista[at] == ' ')
        ++at;
    ItemLista item;
    if (at < lista.size() && lista[at] == '\'') {
        item.entreAspas = true;
        bool fechado = false;
        for (++at; at < lista.size() && !fechado; ++at) {
            if (lista[at] != '\'') {
                item.texto += lista[at];
            } else if (at + 1 < lista.size() && lista[at + 1] == '\'') {
                item.texto += '\'';
                ++at;
            } else {
                fechado = true;
            }
        }
        if (!fechado) throw CriterioInvalido("A quoted item of '" + lista + "' is not closed");
        while (at < lista.size() && lista[at] == ' ')
            ++at;
        if (at < lista.size() && lista[at] != ',')
            throw CriterioInvalido("Text follows a quoted item of '" + lista + "'");
    } else {
        const size_t comma = std::min(lista.find(',', at), lista.size());
        item.texto = TrimBlanks(lista.substr(at, comma - at));
        at = comma;
        if (item.texto.empty()) throw CriterioInvalido("An item of '" + lista + "' is empty");
    }
    return item;
}

// A list typed for "DENTRO" split into its items, each written as a literal of the column's
// kind: as typed, a list would be SQL of the user's making. On a text column an item may be
// typed with its quotes or without; numbers and dates come without.
std::string ListaLiterais(db::FieldKind kind, const std::string& lista) {
    if (lista.empty()) throw CriterioInvalido("The list is empty");
    std::string out;
    for (size_t at = 0;; ++at) {  // past the comma
        const ItemLista item = LeItem(lista, at);
        if (item.entreAspas && kind != db::FieldKind::Text)
            throw CriterioInvalido("'" + item.texto + "' is quoted in a list of numbers or dates");
        if (!out.empty()) out += Texto(kSeparadorLista);
        try {
            out += Literal(kind, item.texto);
        } catch (const DataInvalida& error) {
            throw CriterioInvalido(error.what());
        }
        if (at >= lista.size()) break;
    }
    return out;
}

std::string PalavraDeJuncao(const std::string& conector, bool primeiro) {
    if (primeiro) return {};
    if (conector == kConectorE) return Texto(kSqlAnd);
    if (conector == kConectorOU) return Texto(kSqlOr);
    throw CriterioInvalido("'" + conector + "' joins no criterion");
}

// A field's value as a text of the criteria table ("" for null).
std::string TextoDoCampo(db::Query& query, std::string_view name) {
    return TrimBlanks(query.fieldByName(Texto(name)).asString());
}

}  // namespace

const Operador& OperadorDaPalavra(const std::string& palavra) {
    for (const Operador& operador : kOperadores) {
        if (operador.palavra == palavra) return operador;
    }
    throw CriterioInvalido("'" + palavra + "' is not an operator of the filter");
}

std::string TextoValor(const Operador& operador, db::FieldKind kind, const std::string& valor1,
                       const std::string& valor2) {
    const std::string v1 = TrimBlanks(valor1);
    const std::string curinga = Texto(kCuringa);
    switch (operador.forma) {
        case FormaValor::Unico:
            return Literal(kind, v1);
        case FormaValor::Contendo:
            return Literal(kind, curinga + v1 + curinga);
        case FormaValor::Iniciado:
            return Literal(kind, v1 + curinga);
        case FormaValor::Finalizado:
            return Literal(kind, curinga + v1);
        case FormaValor::Lista:
            return Texto(kAbreLista) + ListaLiterais(kind, v1) + Texto(kFechaLista);
        case FormaValor::Intervalo:
            return Literal(kind, v1) + Texto(kEntreE) + Literal(kind, TrimBlanks(valor2));
        case FormaValor::Nenhum:
            break;
    }
    return {};
}

// Only a column of the list may be named, and its name is written as a quoted name.
std::string LinhaCriterio(const Criterio& criterio, bool primeiro, db::Query& list) {
    const std::string nome = TrimBlanks(criterio.campo);
    const db::Field* field = nome.empty() ? nullptr : list.findField(nome);
    if (!field) throw CriterioInvalido("'" + nome + "' is not a column of the list");
    const Operador& operador = OperadorDaPalavra(TrimBlanks(criterio.operador));
    return PalavraDeJuncao(TrimBlanks(criterio.conector), primeiro) + "  " +
           QuotedName(field->name()) + " " + Texto(operador.sql) + " " +
           TextoValor(operador, field->kind(), criterio.valor1, criterio.valor2);
}

void OpenCriteriaTable(db::Query& criteria, db::UpdateSql& updates) {
    if (criteria.sql().empty()) {
        criteria.sql().setText(kCriteriosSql);
        updates.modifySql.assign({Texto(kCriterioAlterar)});
        updates.insertSql.assign({Texto(kCriterioInserir)});
        updates.deleteSql.assign({Texto(kCriterioExcluir)});
        criteria.setCachedUpdates(true);
        criteria.setUpdateObject(&updates);
    }
    criteria.close();
    criteria.open();
}

// ---------------------------------------------------------------------------------------------

TF_FiltroGlobal2::TF_FiltroGlobal2(TComponent* owner, std::string name)
    : TForm(owner, std::move(name)) {
    SetCaption(Texto(kFiltroCaption));
    SetBorderStyle(TBorderStyle::Single);
    SetBorderIcons(true, false, false);
    SetClientSize(602, 309);
    SetPosition(TPosition::ScreenCenter);
    SetFont("MS Sans Serif", 8);
    strip = ToolbarStrip::Build(this, {"ToolBar1", 67, 25});
    B_OK = AddToolbarButton(strip, "B_OK", "&OK", 76);
    B_Cancela = AddToolbarButton(strip, "B_Cancela", "&Cancela", 76);
    for (TSpeedButton* button : {B_OK, B_Cancela})
        button->SetHeight(25);
    B_OK->OnClick = [this](TComponent* s) { B_OK1Click(s); };
    B_Cancela->OnClick = [this](TComponent* s) { B_Cancela1Click(s); };
    SetKeyPreview(true);  // Esc cancels from any control, as in the other dialogs

    Panel1 = new TPanel(this, this, "Panel1");
    Panel1->SetAlign(TAlign::Client);
    auto* frame = static_cast<QFrame*>(Panel1->Widget());
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    BuildHeader();
    DBCtrlGrid1 = new TDBCtrlGrid(this, Panel1, "DBCtrlGrid1");
    DBCtrlGrid1->SetBounds(2, kAlturaCabecalho + 2, kLarguraLinha, kAlturaLinha);
    DBCtrlGrid1->SetPanelWidth(kLarguraLinha);
    DBCtrlGrid1->SetPanelHeight(kAlturaLinha);
    DBCtrlGrid1->SetRowCount(kLinhasVisiveis);
    BuildCriterionRow();
    Realign();

    OpenCriteriaTable(Q_Criterio, Upd_Criterio);
    Q_Criterio.afterInsert = [this](db::Query& q) { Q_CriterioAfterInsert(q); };
    DBNavigator1->SetDataSource(&DS_Criterio);
    DBCtrlGrid1->SetDataSource(&DS_Criterio);
}

void TF_FiltroGlobal2::BuildHeader() {
    Panel2 = new TPanel(this, Panel1, "Panel2");
    Panel2->SetHeight(kAlturaCabecalho);
    Panel2->SetAlign(TAlign::Top);
    auto label = [this](const char* name, std::string_view caption, int left, int top,
                        int points = 8, bool bold = false) {
        auto* l = new TLabel(this, Panel2, name, Texto(caption));
        l->SetFont("MS Sans Serif", points, bold);
        l->SetLeft(left);
        l->SetTop(top);
        l->SetAutoSize(true);
        return l;
    };
    Label1 = label("Label1", kTituloCriterios, 6, 2, 10, true);
    // The headings stand over their columns of the criteria rows.
    Label2 = label("Label2", "Campo", kCampo.left + 4, 19);
    Label3 = label("Label3", "Operador", kOperador.left + 4, 19);
    Label4 = label("Label4", "Valor", kValor1.left + 4, 19);
    DBNavigator1 = new TDBNavigator(this, Panel2, "DBNavigator1");
    DBNavigator1->SetBounds(kValor2.left + 54, 5, 58, 25);
    DBNavigator1->SetFlat(true);
    DBNavigator1->SetConfirmDelete(false);
}

void TF_FiltroGlobal2::BuildCriterionRow() {
    auto place = [this](TControl* control, Coluna coluna, std::string_view field, TCursor cursor) {
        control->SetBounds(coluna.left, kTopoControle, coluna.width, kAlturaControle);
        control->SetFont("MS Sans Serif", 8, true);
        control->SetFontColor(colors::kNavy);
        control->SetCursor(cursor);
        if (auto* bound = dynamic_cast<DataBinding*>(control)) {
            bound->SetDataSource(&DS_Criterio);
            bound->SetDataField(Texto(field));
        }
    };
    DBComboBox3 = new TDBComboBox(this, DBCtrlGrid1, "DBComboBox3");
    place(DBComboBox3, kConector, kCampoConector, TCursor::HandPoint);
    DBComboBox3->SetItems({Texto(kConectorE), Texto(kConectorOU)});
    DBComboBox1 = new TDBComboBox(this, DBCtrlGrid1, "DBComboBox1");
    place(DBComboBox1, kCampo, kCampoCampo, TCursor::HandPoint);
    DBComboBox2 = new TDBComboBox(this, DBCtrlGrid1, "DBComboBox2");
    place(DBComboBox2, kOperador, kCampoOperador, TCursor::HandPoint);
    DBComboBox2->SetSorted(true);
    std::vector<std::string> palavras;
    for (const Operador& operador : kOperadores)
        palavras.push_back(Texto(operador.palavra));
    DBComboBox2->SetItems(palavras);
    DBComboBox2->OnChange = [this](TComponent* s) { DBComboBox2Change(s); };
    DBEdit1 = new TDBEdit(this, DBCtrlGrid1, "DBEdit1");
    place(DBEdit1, kValor1, kCampoValor1, TCursor::IBeam);
    DBEdit1->OnClick = [this](TComponent* s) { DBEdit1Click(s); };
    DBEdit2 = new TDBEdit(this, DBCtrlGrid1, "DBEdit2");
    place(DBEdit2, kValor2, kCampoValor2, TCursor::No);
    DBEdit2->OnClick = [this](TComponent* s) { DBEdit2Click(s); };
    DBEdit2->OnDblClick = [this](TComponent* s) { DBEdit2Click(s); };
    DBEdit2->OnEnter = [this](TComponent* s) { DBEdit2Click(s); };
}

void TF_FiltroGlobal2::B_OK1Click(TComponent*) {
    SetModalResult(mrOk);
}

void TF_FiltroGlobal2::B_Cancela1Click(TComponent*) {
    SetModalResult(mrCancel);
}

void TF_FiltroGlobal2::Q_CriterioAfterInsert(db::Query& dataSet) {
    dataSet.fieldByName(Texto(kCampoConector)).setAsString(kConectorE);
    dataSet.fieldByName(Texto(kCampoOperador)).setAsString(kFiltroIgual);
    db::Field& campo = dataSet.fieldByName(Texto(kCampoCampo));
    if (TrimBlanks(campo.asString()).empty()) campo.setAsString(CampoPadrao);
}

void TF_FiltroGlobal2::FormKeyDown(TComponent*, int& key, ShiftState) {
    if (key != keys::kEscape) return;
    key = 0;
    B_Cancela->Click();
}

void TF_FiltroGlobal2::DBComboBox2Change(TComponent*) {
    const std::string operador = DBComboBox2->Text();
    if (operador == kFiltroNulo) Q_Criterio.fieldByName(Texto(kCampoValor1)).clear();
    if (operador != kFiltroEntre) Q_Criterio.fieldByName(Texto(kCampoValor2)).clear();
}

void TF_FiltroGlobal2::DBEdit1Click(TComponent*) {
    const bool semValor = DBComboBox2->Text() == kFiltroNulo;
    DBEdit1->SetReadOnly(semValor);
    DBEdit1->SetCursor(semValor ? TCursor::No : TCursor::IBeam);
}

void TF_FiltroGlobal2::DBEdit2Click(TComponent*) {
    const bool intervalo = DBComboBox2->Text() == kFiltroEntre;
    DBEdit2->SetReadOnly(!intervalo);
    DBEdit2->SetCursor(intervalo ? TCursor::IBeam : TCursor::No);
}

bool TF_FiltroGlobal2::TestaSql(db::Query& query) {
    MotivoTeste.clear();
    try {
        query.open();
    } catch (const std::exception& error) {
        // A statement the database refuses is what the test finds out: the caller reports it.
        MotivoTeste = error.what();
    }
    const bool abriu = query.active();
    query.close();
    return abriu;
}

std::vector<Criterio> TF_FiltroGlobal2::Criterios() {
    std::vector<Criterio> criterios;
    for (Q_Criterio.first(); !Q_Criterio.eof(); Q_Criterio.next()) {
        criterios.push_back(
            {TextoDoCampo(Q_Criterio, kCampoConector), TextoDoCampo(Q_Criterio, kCampoCampo),
             TextoDoCampo(Q_Criterio, kCampoOperador), TextoDoCampo(Q_Criterio, kCampoValor1),
             TextoDoCampo(Q_Criterio, kCampoValor2)});
    }
    Q_Criterio.first();
    return criterios;
}

db::ListStatement TF_FiltroGlobal2::AplicaCriterios(db::ListStatement statement, db::Query& list) {
    const std::vector<Criterio> criterios = Criterios();
    std::vector<std::string> linhas{Texto(kLinhaWhere)};
    // Every row's date is checked while the rows are built, and a date's own message wins over
    // the test's: a row that the test would refuse does not hide a bad date of a later row.
    std::exception_ptr recusado;
    for (size_t i = 0; i < criterios.size(); ++i) {
        try {
            linhas.push_back(LinhaCriterio(criterios[i], i == 0, list));
        } catch (const CriterioInvalido&) {
            if (!recusado) recusado = std::current_exception();
        }
    }
    if (recusado) std::rethrow_exception(recusado);
    if (criterios.empty())
        statement.dropWhere();
    else
        statement.setWhere(std::move(linhas));
    return statement;
}

void TF_FiltroGlobal2::RecusaCriterios(const std::string& motivo) {
    Application::Instance().ShowMessage(
        {{}, Texto(kErroCriterio), TMsgDlgType::Error, {mrOk}, {}, motivo});
}

void TF_FiltroGlobal2::AtribuiParametros(db::Query& query) const {
    const int count = std::min(query.paramCount(), static_cast<int>(ValoresParametros.size()));
    for (int i = 0; i < count; ++i)
        query.param(i).setValue(ValoresParametros[static_cast<size_t>(i)]);
}

void TF_FiltroGlobal2::Filtro(db::Query& list) {
    const std::vector<std::string> colunas = ColumnNames(list);
    DBComboBox1->SetItems(colunas);
    CampoPadrao = colunas.empty() ? std::string() : colunas.front();
    ValoresParametros.clear();
    for (int i = 0; i < list.paramCount(); ++i)
        ValoresParametros.push_back(list.param(i).value());
    const db::ListStatement statement = list.listStatement();
    engine::finally(
        [&] {
            Q_Criterio.first();
            FiltroAplicado = false;
            if (ShowModal() != mrOk) return;
            Q_Criterio.first();  // posts the row being edited, with what is typed in it
            db::ListStatement filtro;
            try {
                filtro = AplicaCriterios(statement, list);
            } catch (const CriterioInvalido& error) {
                // Not a sound statement: it fails the test as the database would refuse it.
                return RecusaCriterios(error.what());
            } catch (const DataInvalida&) {
                Application::Instance().MessageDlg(Texto(kDataInvalida), TMsgDlgType::Error,
                                                   {mrOk});
                Abort();
            }
            std::vector<std::string> teste = filtro.linesWithoutOrder();
            teste.push_back(Texto(Q_Criterio.isEmpty() ? kTesteSemCriterios : kTesteComCriterios));
            QryTeste.sql().assign(std::move(teste));
            AtribuiParametros(QryTeste);
            if (!TestaSql(QryTeste)) return RecusaCriterios(MotivoTeste);
            list.setListStatement(std::move(filtro));
            AtribuiParametros(list);
            list.open();
            FiltroAplicado = true;
        },
        [&] { ValoresParametros.clear(); });
}

}  // namespace virno::framework
