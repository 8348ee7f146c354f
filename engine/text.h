#pragma once

#include <string>
#include <string_view>

namespace virno::engine {

// UTF-8 text by characters (code points), as the server's text functions count them.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

// Upper and lower case over all of Unicode (simple case mapping): "ação" -> "AÇÃO".
std::string unicodeUpper(std::string_view text);
std::string unicodeLower(std::string_view text);

}  // namespace virno::engine
