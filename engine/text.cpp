#include "engine/text.h"

#include <locale>

namespace virno::engine {

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        int length = c < 0x80           ? 1
                     : (c >> 5) == 0x6  ? 2
                     : (c >> 4) == 0xE  ? 3
                     : (c >> 3) == 0x1E ? 4
                                        : 0;
        if (length == 0 || i + static_cast<size_t>(length) > text.size()) {
            out.push_back(c);  // a stray byte stands for itself
            ++i;
            continue;
        }
        char32_t cp = length == 1 ? c : c & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(length);
    }
    return out;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

namespace {

// The C.UTF-8 locale carries the Unicode case tables; it is used for this facet only and never
// becomes the process's global locale.
const std::ctype<wchar_t>& unicodeCase() {
    static const std::locale locale = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(locale);
}

template <typename Map>
std::string mapCase(std::string_view text, Map map) {
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        std::string out(text);
        for (char& c : out)
            c = static_cast<char>(map(static_cast<wchar_t>(c)));
        return out;
    }
    std::u32string chars = decodeUtf8(text);
    for (char32_t& c : chars)
        c = static_cast<char32_t>(map(static_cast<wchar_t>(c)));
    return encodeUtf8(chars);
}

}  // namespace

std::string unicodeUpper(std::string_view text) {
    const auto& facet = unicodeCase();
    return mapCase(text, [&](wchar_t c) { return facet.toupper(c); });
}

std::string unicodeLower(std::string_view text) {
    const auto& facet = unicodeCase();
    return mapCase(text, [&](wchar_t c) { return facet.tolower(c); });
}

}  // namespace virno::engine
