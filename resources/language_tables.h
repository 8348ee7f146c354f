#pragma once

#include "toolkit/language.h"

// The language tables of the framework's windows: captions and hints in Portuguese, Spanish and
// English. A derived window's table holds its base window's entries too, since one translation
// component serves the whole window.

namespace virno::resources {

// TF_Global_Form5: the placeholder caption.
toolkit::LanguageTable GlobalForm5Language();

// TF_Single_Form5: the exit button, its hint and its menu item.
toolkit::LanguageTable SingleForm5Language();

// TF_Erro: the caption, the OK button and the context menu.
toolkit::LanguageTable ErroLanguage();

// TF_ProcessarContabilizacaoInconsistencia: the caption, the print button and the grid's column
// titles, over the single window's entries.
toolkit::LanguageTable ProcessarContabilizacaoInconsistenciaLanguage();

}  // namespace virno::resources
