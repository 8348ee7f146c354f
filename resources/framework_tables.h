#pragma once

#include "toolkit/language.h"

namespace virno::resources {

// The language tables of the browse and detail windows.
toolkit::LanguageTable EntryGrid5Language();
toolkit::LanguageTable DetailGrid5Language();

}  // namespace virno::resources
