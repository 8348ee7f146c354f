#include "framework/U_Erro.h"

#include <QString>
#include <memory>
#include <stdexcept>

#include "common/sql_text.h"
#include "db/query.h"
#include "engine/cleanup.h"
#include "engine/text.h"
#include "framework/C_Global_Form5.h"
#include "framework/U_ProcessarContabilizacaoInconsistencia.h"
#include "resources/language_tables.h"
#include "resources/pictures.h"
#include "toolkit/application.h"

namespace virno::framework {

using namespace toolkit;

namespace {

// Runs a statement that returns no rows on a query of its own, freed on every path.
void execute(std::string_view sql) {
    db::Query query(common::kDataBase);
    query.sql().add(std::string(sql));
    query.execSql();
}

// Line breaks of the database's text (CR LF, CR or LF) as the text area takes them.
std::string normalizedLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string CutErrorText(const std::string& text) {
    if (text.size() <= kErroTextoMaximoBytes) return text;
    // Whole characters only: one cut in two would show as a broken one.
    const std::string kept = engine::encodeUtf8(engine::decodeUtf8(text), kErroTextoMaximoBytes);
    const QString mark = QString::fromUtf8(kErroTextoCortado.data(), std::ssize(kErroTextoCortado))
                             .arg(static_cast<qulonglong>(text.size() - kept.size()));
    return kept + mark.toStdString();
}

TF_Erro::TF_Erro(TComponent* owner, std::string name) : TForm(owner, std::move(name)) {
    SetCaption("Mensagem");
    SetBorderStyle(TBorderStyle::None);
    SetColor(colors::kWhite);
    SetFont("MS Sans Serif", 8);
    SetClientSize(479, 208);
    SetPosition(TPosition::ScreenCenter);

    Image1 = new TImage(this, this, "Image1");
    Image1->SetAlign(TAlign::Client);
    Image1->SetPicture(resources::ErrorBackground(479, 208), true);

    Image2 = new TImage(this, this, "Image2");
    Image2->SetBounds(164, 14, 53, 57);
    Image2->SetPicture(resources::WarningIcon(53, 57));

    PopupMenu1 = new TPopupMenu(this, "PopupMenu1");
    Copiarinformaestcnicas1 =
        PopupMenu1->Add("Copiarinformaestcnicas1", "Copiar informações técnicas");
    Copiarinformaestcnicas1->OnClick = [this](TComponent* s) { Copiarinformaestcnicas1Click(s); };
    // Enter is the item's shortcut in the text area, the window's only focus: it closes too.
    Fechar1 = PopupMenu1->Add("Fechar1", "Fechar", ShortCut(keys::kEnter));
    Fechar1->OnClick = [this](TComponent* s) { SpeedButton1Click(s); };

    Memo1 = new TMemo(this, this, "Memo1");
    Memo1->SetBounds(159, 71, 305, 90);
    Memo1->SetReadOnly(true);
    Memo1->SetBorder(false);
    Memo1->SetColor(colors::kWhite);
    Memo1->SetFont("MS Sans Serif", 8);
    Memo1->SetFontColor(colors::kNavy);
    Memo1->SetTabOrder(0);
    Memo1->SetPopupMenu(PopupMenu1);

    SpeedButton1 = new TSpeedButton(this, this, "SpeedButton1", "&OK");
    SpeedButton1->SetBounds(270, 169, 100, 25);
    SpeedButton1->SetFont("MS Sans Serif", 8, true);
    SpeedButton1->SetFontColor(colors::kNavy);
    SpeedButton1->SetCursor(TCursor::HandPoint);
    SpeedButton1->OnClick = [this](TComponent* s) { SpeedButton1Click(s); };

    SetActiveControl(Memo1);
    siLang = AttachLanguage(this, resources::ErroLanguage());
}

void TF_Erro::Translate(TComponent*, const std::exception& error) {
    // A failure inside this very window cannot show in it again: the application's plain box
    // shows both texts instead.
    if (Showing()) throw std::logic_error(std::string(kErroNaJanelaDeErro));
    const std::string raw = error.what();
    if (raw.find(kOnlineAccountingMarker) != std::string::npos) {
        RecordInconsistencies();
        return;
    }
    MensagemTecnica = raw;
    ShowTranslation(raw);
    ShowModal();
}

// The database's text for the raw text, in the text area: a message of its own whole, the raw
// text it echoes when it has none cut. The query lives for this one statement and goes on every
// path, a failure included.
void TF_Erro::ShowTranslation(const std::string& raw) {
    db::Query query(common::kDataBase);
    query.sql().setText(kMensagemErroSql);
    query.paramByName("1").setAsString(raw);
    query.open();
    Memo1->SetText(CutErrorText(normalizedLines(query.fieldByName("mensagem").asString())));
}

// The database records the accounting inconsistencies, the window lists them, and the database
// clears them again, whether the window could be shown or not.
void TF_Erro::RecordInconsistencies() {
    execute(kGravaInconsistenciaSql);
    TF_ProcessarContabilizacaoInconsistencia* window = nullptr;
    auto clear = [&window] {
        if (window) Application::Instance().ReleaseLater(window);
        execute(kZeraInconsistenciaSql);
    };
    // A failure on the way still clears; should the clearing fail as well, its error is the one
    // that goes on.
    engine::finally(
        [&window] {
            window = new TF_ProcessarContabilizacaoInconsistencia(&Application::Instance());
            window->AfterConstruction();
            window->Q_Inconsistencia->close();
            window->Q_Inconsistencia->open();
            if (!window->Q_Inconsistencia->isEmpty()) window->ShowModal();
        },
        clear);
}

void TF_Erro::SpeedButton1Click(TComponent*) {
    SetModalResult(mrOk);
}

void TF_Erro::Copiarinformaestcnicas1Click(TComponent*) {
    const std::string crlf = "\r\n";
    std::string text = "****** Mensagem Exibida ******" + crlf;
    for (const std::string& line : Memo1->Lines())
        text += line + crlf;
    text += crlf + crlf;
    text += "****** Mensagem Técnica ******" + crlf;
    text += CutErrorText(MensagemTecnica) + crlf;
    Clipboard::SetText(text);
}

}  // namespace virno::framework
