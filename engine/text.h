#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The engine's text helpers: UTF-8 counted and cased as the server's text functions do it, and
// names quoted for SQL. The translator, the drivers and the SQL functions use them, as do the
// windows that must cut or case a text as the server would.

namespace virno::engine {

// The longest text that a SQL expression yields on the server (a VARCHAR2 in SQL), in bytes.
inline constexpr std::size_t kMaxTextBytes = 4000;

// UTF-8 text by characters (code points), as the server's text functions count them. A byte
// that is not part of well-formed UTF-8 counts as one character of its own and is written back
// as the very byte it was: no text is ever read as another encoding.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);
// As many whole characters of the text as fit in maxBytes.
std::string encodeUtf8(std::u32string_view text, std::size_t maxBytes);

// Upper and lower case over all of Unicode (simple case mapping): "ação" -> "AÇÃO". Bytes that
// are not UTF-8 stay as they are.
std::string unicodeUpper(std::string_view text);
std::string unicodeLower(std::string_view text);

// The letters A to Z in lower case; every other byte stays as it is (the lower case of
// asciiUpper in engine/tokenizer.h).
std::string asciiLower(std::string_view text);

// A name as SQL writes it whatever it holds: in double quotes, each of its own doubled.
std::string quotedIdentifier(std::string_view name);

}  // namespace virno::engine
