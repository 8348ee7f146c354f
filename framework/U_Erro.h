#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "framework/U_Erro_sql.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/language.h"
#include "toolkit/menus.h"

// The framework's error handling (framework/): the plug-in installs TF_Erro::Translate as the
// application's exception handler, so every error that a window's handler lets out ends here. Its
// statements are in U_Erro_sql.h.

namespace virno::framework {

// The module's error window and the translator that feeds it. Translate is the application's
// handler of unhandled exceptions: it asks the database for the text to show, shows it, and keeps
// the exception's own text as the technical message, which the user can copy. An error of the
// database's online accounting opens the accounting inconsistency window instead.
//
// The raw text of an exception is its what(). For a database error that is the server's text
// ("ORA-nnnnn: ...") followed, on a line of its own, by the engine's technical text when there is
// one: the error package looks for its patterns in all of it and the technical message keeps it
// whole.
class TF_Erro : public toolkit::TForm {
  public:
    explicit TF_Erro(toolkit::TComponent* owner, std::string name = "F_Erro");
    std::string ClassName() const override { return "TF_Erro"; }

    toolkit::TImage* Image1;
    toolkit::TImage* Image2;
    toolkit::TMemo* Memo1;
    toolkit::TSpeedButton* SpeedButton1;
    toolkit::TPopupMenu* PopupMenu1;
    toolkit::TMenuItem* Copiarinformaestcnicas1;
    toolkit::TMenuItem* Fechar1;
    toolkit::TsiLang* siLang;

    // The raw text of the last error that took the ordinary path, whole; the copy cuts it.
    std::string MensagemTecnica;

    // The application's exception handler. Returns once the window it opened is closed. A
    // failure of its own statements leaves it (the application then shows both messages).
    void Translate(toolkit::TComponent* sender, const std::exception& error);

    // Closes the window with the OK result (the OK button and "Fechar").
    virtual void SpeedButton1Click(toolkit::TComponent* sender);
    // Puts the message shown and the technical message (cut as CutErrorText cuts) on the
    // clipboard.
    virtual void Copiarinformaestcnicas1Click(toolkit::TComponent* sender);

  private:
    void ShowTranslation(const std::string& raw);
    void RecordInconsistencies();
};

// The most of a failure's text, in bytes, that the window shows and that the technical message
// copies: a failing statement of hundreds of kilobytes would only swamp the window and the
// clipboard. What goes beyond is left out, with the mark kErroTextoCortado after what stays.
inline constexpr size_t kErroTextoMaximoBytes = 4096;
// The mark of a cut text on a line of its own; %1 stands for the bytes left out.
inline constexpr std::string_view kErroTextoCortado = "\n... (mais %1 bytes)";

// A text of at most kErroTextoMaximoBytes as it is; a longer one cut there, back to where a
// character starts, followed by the mark kErroTextoCortado.
std::string CutErrorText(const std::string& text);

// The marker of an error of the database's online accounting in an error's raw text.
inline constexpr const char* kOnlineAccountingMarker = "CTB_ONLINE";
// Why a failure inside the error window itself is not shown in it.
inline constexpr std::string_view kErroNaJanelaDeErro =
    "The error window failed while it showed an error";

}  // namespace virno::framework
