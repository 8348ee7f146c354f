#pragma once

// The fixed statements of the browse window, as it sends them.
// Kept apart from the unit's header, which needs Qt, so that tests of the database alone can
// run them too.
#include <string_view>

namespace virno::framework {

// The session user's permission flags NO_INSERT, NO_UPDATE and NO_DELETE (1: refused).
inline constexpr std::string_view kPermissoesSql =
    "SELECT NVL(virno.pkg_virno.get_NO_INSERT,0) NO_INSERT, "
    "NVL(virno.pkg_virno.get_NO_UPDATE,0) NO_UPDATE, "
    "NVL(virno.pkg_virno.get_NO_DELETE,0) NO_DELETE from DUAL";

}  // namespace virno::framework
