#pragma once

#include <string_view>

// The check of a CNPJ (a Brazilian company's number) behind the suite's stored function
// VIRNO_MAT.CNPJ (suitedb/routines.cpp), which the payment-method record window calls.

namespace virno::suitedb {

// Whether a CNPJ, as typed (mask characters allowed), has valid check digits. The twelve base
// characters may be digits or letters (the alphanumeric CNPJ); each counts as its character code
// minus 48. The two check digits are digits.
bool isValidCnpj(std::string_view typed);

}  // namespace virno::suitedb
