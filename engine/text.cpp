#include "engine/text.h"

#include <algorithm>
#include <locale>

namespace virno::engine {

namespace {

// A byte outside well-formed UTF-8 travels as one of the code points U+DC80..U+DCFF: lone
// surrogates, which no well-formed UTF-8 decodes to, so the byte comes back unchanged.
constexpr char32_t kStrayByteBase = 0xDC00;

bool isStrayByte(char32_t c) {
    return c >= kStrayByteBase + 0x80 && c <= kStrayByteBase + 0xFF;
}

struct Sequence {
    char32_t codePoint = 0;
    size_t length = 0;  // 0: the byte starts no well-formed sequence
};

// The well-formed sequence at text[i] (Unicode's table of well-formed UTF-8 byte sequences):
// no overlong forms, no surrogates, nothing beyond U+10FFFF.
Sequence sequenceAt(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return {lead, 1};
    size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) secondLow = 0xA0;   // overlong below U+0800
        if (lead == 0xED) secondHigh = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;   // overlong below U+10000
        if (lead == 0xF4) secondHigh = 0x8F;  // beyond U+10FFFF
    } else {
        return {};
    }
    if (i + length > text.size()) return {};
    char32_t codePoint = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        const unsigned char low = k == 1 ? secondLow : 0x80;
        const unsigned char high = k == 1 ? secondHigh : 0xBF;
        if (next < low || next > high) return {};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return {codePoint, length};
}

// The UTF-8 form of one character, or the stray byte it stands for.
void appendUtf8(std::string& out, char32_t cp) {
    if (isStrayByte(cp)) {
        out += static_cast<char>(cp - kStrayByteBase);
    } else if (cp < 0x80) {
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

}  // namespace

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Sequence sequence = sequenceAt(text, i);
        if (sequence.length == 0) {
            out.push_back(kStrayByteBase + static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        out.push_back(sequence.codePoint);
        i += sequence.length;
    }
    return out;
}

std::string encodeUtf8(std::u32string_view text) {
    return encodeUtf8(text, std::string::npos);
}

std::string encodeUtf8(std::u32string_view text, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    for (char32_t cp : text) {
        const size_t before = out.size();
        appendUtf8(out, cp);
        if (out.size() > maxBytes) {
            out.resize(before);  // the character that crosses the limit is left out whole
            break;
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
    for (char32_t& c : chars) {
        if (!isStrayByte(c)) c = static_cast<char32_t>(map(static_cast<wchar_t>(c)));
    }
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

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string quotedIdentifier(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

}  // namespace virno::engine
