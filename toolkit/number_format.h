#pragma once

// Numbers written by the toolkit's display formats, as the footers of the advanced grid show them.

#include <string>

namespace virno::toolkit {

// Returns `value` written by a display format such as "Total:,0" or "#,##0.00": "0" is a digit
// always written, "#" a digit written only when it counts, "." the decimal point, and a ","
// anywhere among the digits groups the thousands; text in quotes and every other character is
// written as it stands, before or after the number. A format of sections "positive;negative;zero"
// writes each sign by its own section. The library writes numbers the Brazilian way: "." between
// thousands and
// "," before the decimals ("Total:,0" gives "Total:1.234"). A format without digits returns its
// text alone. Throws nothing.
std::string FormatFloat(const std::string& format, double value);

}  // namespace virno::toolkit
