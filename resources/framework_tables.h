#pragma once

#include "toolkit/language.h"

// Resources of the module (resources/): the texts of the framework's browse and detail windows in
// the three languages, which those windows load when they are made.

namespace virno::resources {

// The language tables of the browse and detail windows.
toolkit::LanguageTable EntryGrid5Language();
toolkit::LanguageTable DetailGrid5Language();

}  // namespace virno::resources
