#pragma once

#include <string_view>

namespace virno::suitedb {

// Whether a CNPJ, as typed (mask characters allowed), has valid check digits. The twelve base
// characters may be digits or letters (the alphanumeric CNPJ); each counts as its character code
// minus 48. The two check digits are digits.
bool isValidCnpj(std::string_view typed);

}  // namespace virno::suitedb
