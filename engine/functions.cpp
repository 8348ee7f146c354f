// The server's SQL functions on the embedded engine: NVL, DECODE, TO_DATE, TO_CHAR, TRUNC, the
// text functions with the server's rules (characters, not bytes; no empty text, only NULL), and
// the helpers that the translator calls (SYSDATE, "||", sequences).
#include "engine/functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/connection.h"
#include "engine/error.h"
#include "engine/errors.h"
#include "engine/text.h"

namespace virno::engine {

// Converts an engine argument to a Value by its storage class. Text and blobs are copied with
// their byte count, so embedded zero bytes survive. NULL, or any other class, becomes an empty
// Value.
Value valueOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return Value(static_cast<std::int64_t>(sqlite3_value_int64(v)));
        case SQLITE_FLOAT:
            return Value(sqlite3_value_double(v));
        case SQLITE_TEXT:
            return Value(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                     static_cast<size_t>(sqlite3_value_bytes(v))));
        case SQLITE_BLOB: {
            const auto* data = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
            return Value(Blob(data, data + sqlite3_value_bytes(v)));
        }
        default:
            return Value();
    }
}

// Hands a Value back to the engine as a function result. SQLITE_TRANSIENT makes the engine copy
// the bytes, because the text and the formatted date are local to this call.
void setResult(sqlite3_context* ctx, const Value& value) {
    switch (value.kind()) {
        case ValueKind::Null:
            sqlite3_result_null(ctx);
            return;
        case ValueKind::Integer:
            sqlite3_result_int64(ctx, value.asInteger());
            return;
        case ValueKind::Float: {
            // Whole numbers leave as integers, as bound values do.
            const double number = value.asDouble();
            // Example: 42.0 leaves as integer 42, while 42.5 stays a double. The 9.0e15 bound
            // keeps the cast inside int64 and below 2^53, past which doubles stop holding every
            // whole number exactly.
            if (number == std::floor(number) && std::fabs(number) < 9.0e15) {
                sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(number));
            } else {
                sqlite3_result_double(ctx, number);
            }
            return;
        }
        case ValueKind::Text: {
            const std::string& text = *value.textIf();
            // Empty text goes out as NULL, keeping the server's rule that there is no empty text.
            if (text.empty()) {
                sqlite3_result_null(ctx);
            } else {
                sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()),
                                    SQLITE_TRANSIENT);
            }
            return;
        }
        case ValueKind::DateTime: {
            // Dates leave as ISO text, the form that dateOf reads back through DateTime::fromIso
            // when the value returns to a function.
            const std::string text = value.asDateTime().toIso();
            sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            return;
        }
        case ValueKind::Blob: {
            const Blob& blob = value.asBlob();
            sqlite3_result_blob(ctx, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
            return;
        }
    }
}

namespace {

using Arguments = std::vector<Value>;
using Function = Value (*)(Connection&, const Arguments&);

// ---------------------------------------------------------------------------------------------
// Dates

bool isDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool isAlnum(char32_t c) {
    // Any non-ASCII code point counts as alphanumeric, so accented letters are never skipped as
    // separators in toDate.
    return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

// A Value counts as a date when it already holds a DateTime, or when it is text that
// DateTime::fromIso accepts. Numbers and blobs give no date.
std::optional<DateTime> dateOf(const Value& v) {
    if (v.kind() == ValueKind::DateTime) return v.asDateTime();
    if (const std::string* text = v.textIf()) return DateTime::fromIso(*text);
    return std::nullopt;
}

// Format elements, longest first so that HH24 wins over HH.
struct Element {
    const char* name;
    // Width is both the most digits toDate reads for the element and the zero-padded width
    // formatDate writes.
    int width;
};
constexpr Element kElements[] = {{"YYYY", 4}, {"HH24", 2}, {"HH12", 2}, {"YY", 2}, {"MM", 2},
                                 {"DD", 2},   {"HH", 2},   {"MI", 2},   {"SS", 2}};

// Returns the first element in kElements whose name starts at position i. compare only looks at
// the characters left, so a short tail near the end of the format simply fails to match.
const Element* elementAt(const std::string& format, size_t i) {
    for (const Element& e : kElements) {
        const size_t n = std::strlen(e.name);
        if (format.compare(i, n, e.name) == 0) return &e;
    }
    return nullptr;
}

// Shared by toDate, formatDate and TRUNC whenever a letter or digit in a format is not a known
// element or unit.
[[noreturn]] void badFormat() {
    raise(kDateFormatNotRecognized);
}

// Text already in ISO form, or a DateTime, is returned as a date with the format ignored.
// Otherwise the format is walked element by element, and each element reads digits from the value
// after skipping the value's separators.
Value toDate(const Value& value, const std::string& formatText) {
    if (value.isNull()) return Value();
    if (auto d = dateOf(value)) return Value(*d);
    // An empty format falls back to the server's default date-and-time layout.
    const std::string format =
        asciiUpper(formatText.empty() ? "DD/MM/YYYY HH24:MI:SS" : formatText);
    const std::u32string input = decodeUtf8(value.asText());
    const DateTime now = DateTime::now();
    // Fields the format does not name keep these defaults. For example, '03/2024' with 'MM/YYYY'
    // gives 1 March 2024 00:00:00.
    DateTime d{now.year, now.month, 1, 0, 0, 0};
    size_t in = 0;
    auto skipSeparators = [&] {
        while (in < input.size() && !isAlnum(input[in]))
            ++in;
    };
    for (size_t f = 0; f < format.size();) {
        const Element* e = elementAt(format, f);
        if (!e) {
            // A letter or digit in the format that begins no element is an error; it is never
            // taken as literal text.
            if (isAlnum(static_cast<unsigned char>(format[f]))) badFormat();
            // Any run of separators in the value matches a separator of the format.
            skipSeparators();
            // Moves past the whole run of format separators at once, matching the single skip in
            // the value.
            while (f < format.size() && !elementAt(format, f) &&
                   !isAlnum(static_cast<unsigned char>(format[f]))) {
                ++f;
            }
            continue;
        }
        f += std::strlen(e->name);
        skipSeparators();
        if (in >= input.size()) break;  // a value may stop early; the rest takes defaults
        int number = 0;
        int digits = 0;
        // At most `width` digits are read, so '20240315' with 'YYYYMMDD' splits into 2024, 03 and
        // 15 without separators.
        while (in < input.size() && digits < e->width && isDigit(input[in])) {
            number = number * 10 + static_cast<int>(input[in++] - '0');
            ++digits;
        }
        // A value whose next character is not a digit fails here rather than leaving the field at
        // its default.
        if (digits == 0) raise(kNonNumericCharacter);
        const std::string name = e->name;
        if (name == "YYYY")
            d.year = number;
        else if (name == "YY")
            d.year = now.year / 100 * 100 + number;
        else if (name == "MM")
            d.month = number;
        else if (name == "DD")
            d.day = number;
        else if (name == "MI")
            d.minute = number;
        else if (name == "SS")
            d.second = number;
        else
            d.hour = number;
        // The month is checked at once. The day waits until the end, because its bound depends on
        // a year and month that may come later in the format.
        if (name == "MM" && (number < 1 || number > 12)) raise(kNotAValidMonth);
        // HH and HH12 accept only 1 to 12. HH24 is checked against 23 after the loop.
        if ((name == "HH" || name == "HH12") && (number < 1 || number > 12)) {
            raise(kHour12OutOfRange);
        }
    }
    // Trailing separators in the value are allowed. Any letter or digit still left means the value
    // is longer than the format.
    skipSeparators();
    if (in < input.size()) {
        raise(kFormatEndsBeforeInput);
    }
    if (d.year < 1 || d.year > 9999) raise(kYearOutOfRange);
    // Example: 29/02/2023 fails here, while 29/02/2024 passes.
    if (d.day < 1 || d.day > daysInMonth(d.year, d.month)) {
        raise(kDayOutOfRange);
    }
    if (d.hour > 23) raise(kHourOutOfRange);
    if (d.minute > 59) raise(kMinutesOutOfRange);
    if (d.second > 59) raise(kSecondsOutOfRange);
    return Value(d);
}

std::string formatDate(const DateTime& d, const std::string& formatText) {
    // The upper-cased copy is used only to match elements. Literal text and separators are copied
    // from formatText at the same positions, so their case is kept.
    const std::string format = asciiUpper(formatText);
    std::string out;
    char buffer[8];
    for (size_t f = 0; f < format.size();) {
        // An unclosed quote takes the rest of the format as literal text.
        if (format[f] == '"') {  // "literal text"
            const size_t end = formatText.find('"', f + 1);
            out += formatText.substr(f + 1,
                                     end == std::string::npos ? std::string::npos : end - f - 1);
            f = end == std::string::npos ? format.size() : end + 1;
            continue;
        }
        const Element* e = elementAt(format, f);
        if (!e) {
            if (isAlnum(static_cast<unsigned char>(format[f]))) badFormat();
            out += formatText[f++];
            continue;
        }
        const std::string name = e->name;
        // The final else covers HH and HH12, which map hour 0 to 12 and hour 13 to 1.
        int number = 0;
        if (name == "YYYY")
            number = d.year;
        else if (name == "YY")
            number = d.year % 100;
        else if (name == "MM")
            number = d.month;
        else if (name == "DD")
            number = d.day;
        else if (name == "HH24")
            number = d.hour;
        else if (name == "MI")
            number = d.minute;
        else if (name == "SS")
            number = d.second;
        else
            number = d.hour % 12 == 0 ? 12 : d.hour % 12;
        // Zero-pads to the element's width. For example, month 3 gives "03" and year 812 with YYYY
        // gives "0812".
        std::snprintf(buffer, sizeof buffer, "%0*d", e->width, number);
        out += buffer;
        f += name.size();
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Numbers

std::string formatNumber(double value, const std::string& formatText) {
    // Only the digit counts of the model are used. Each 9 or 0 before the point is an integer
    // digit and each one after it a decimal. A 0 in the first integer position asks for leading
    // zeros. A ',' or 'G' anywhere turns on grouping by threes, not at the marked place. A leading
    // FM drops the left padding.
    std::string format = asciiUpper(formatText);
    const bool fillMode = format.rfind("FM", 0) == 0;
    if (fillMode) format.erase(0, 2);
    int integerDigits = 0;
    int decimals = 0;
    bool leadingZero = false;
    bool grouping = false;
    bool afterPoint = false;
    for (char c : format) {
        if (c == '9' || c == '0') {
            (afterPoint ? decimals : integerDigits)++;
            if (c == '0' && !afterPoint && integerDigits == 1) leadingZero = true;
        } else if (c == '.' || c == 'D') {
            afterPoint = true;
        } else if (c == ',' || c == 'G') {
            grouping = true;
        } else {
            raise(kInvalidNumberFormatModel);
        }
    }
    char buffer[64];
    // printf rounds to the requested decimals. The sign is left off here and added back at the
    // end.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(value));
    std::string digits = buffer;
    const size_t point = digits.find('.');
    std::string integer = digits.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : digits.substr(point);
    // With '.99', 0.5 gives ".50". With '0.99', the leading "0" is kept.
    if (integer == "0" && !leadingZero && decimals > 0) integer.clear();
    // Too many integer digits fill the field with '#'. For example, 1234 with '999' gives "####"
    // (3+0+1), and with '99.9' a too-wide number gives "#####" (2+1+2).
    if (static_cast<int>(integer.size()) > integerDigits) {
        return std::string(static_cast<size_t>(integerDigits + decimals + (decimals ? 2 : 1)), '#');
    }
    // The check above guarantees integer.size() <= integerDigits, so the count never wraps. For
    // example, 5 with '000' gives "005".
    if (leadingZero) integer.insert(0, static_cast<size_t>(integerDigits) - integer.size(), '0');
    if (grouping) {
        std::string grouped;
        for (size_t i = 0; i < integer.size(); ++i) {
            // Inserts a comma before each group of three counted from the right: 1234567 becomes
            // "1,234,567".
            if (i > 0 && (integer.size() - i) % 3 == 0) grouped += ',';
            grouped += integer[i];
        }
        integer = grouped;
    }
    std::string out = (value < 0 ? "-" : "") + integer + fraction;
    if (!fillMode) {
        // The width is the model's length plus one place for a sign. For example, 12.5 with
        // '999.99' gives "12.50", padded to 7 as "  12.50".
        const size_t width = format.size() + 1;
        if (out.size() < width) out.insert(0, width - out.size(), ' ');
    }
    return out;
}

double numberOf(const Value& v) {
    return v.asDouble();
}

// A count or a position, truncated to a whole number as the server does. Numbers beyond any
// text's length are held at a bound that no text reaches, so that they never leave the range of
// the integer type.
long long wholeNumberOf(const Value& v) {
    constexpr double kBeyondAnyText = 1e15;
    // Truncation moves toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<long long>(
        std::clamp(std::trunc(numberOf(v)), -kBeyondAnyText, kBeyondAnyText));
}

// ---------------------------------------------------------------------------------------------
// The functions

Value fnSysdate(Connection&, const Arguments&) {
    return Value(DateTime::now());
}

// A text past the session's value limit fails before it is built, so that a function never
// holds more than the embedded engine would take from it.
void requireWithinValueLimit(const Connection& c, size_t bytes) {
    // The limit comes from the session's limits, and the error carries it as text.
    const int limit = c.limits().valueBytes;
    if (bytes > static_cast<size_t>(limit))
        raise(kValueOverLengthLimit.with({std::to_string(limit)}));
}

Value fnConcat(Connection& c, const Arguments& args) {
    std::string out;
    for (const Value& v : args) {
        const std::string text = v.asText();
        // The running total is checked before each append, so an oversized result is never built.
        requireWithinValueLimit(c, out.size() + text.size());
        out += text;
    }
    // An empty joined result becomes NULL, in line with the server's rule that there is no empty
    // text.
    return out.empty() ? Value() : Value(out);
}

Value fnNextval(Connection& c, const Arguments& args) {
    // The first argument is taken as the sequence name; the value comes from the Connection.
    return Value(c.nextValue(args[0].asText()));
}
Value fnCurrval(Connection& c, const Arguments& args) {
    return Value(c.currentValue(args[0].asText()));
}

Value fnNvl(Connection&, const Arguments& args) {
    return args[0].isNull() ? args[1] : args[0];
}
Value fnNvl2(Connection&, const Arguments& args) {
    return args[0].isNull() ? args[2] : args[1];
}

bool decodeMatches(const Value& a, const Value& b) {
    // NULL matches only NULL here, unlike '='. If either side is a number, both are compared as
    // numbers, so '1.0' matches 1. Text that parseNumber rejects fails with kInvalidNumber.
    // Otherwise the text is compared byte for byte.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    if (a.isNumber() || b.isNumber()) {
        const auto x = a.isNumber() ? std::optional<double>(a.asDouble()) : parseNumber(a.asText());
        const auto y = b.isNumber() ? std::optional<double>(b.asDouble()) : parseNumber(b.asText());
        if (!x || !y) raise(kInvalidNumber);
        return *x == *y;
    }
    return a.asText() == b.asText();
}

Value fnDecode(Connection&, const Arguments& args) {
    // At least an expression, one search and one result are required.
    if (args.size() < 3) raise(kNotEnoughArguments);
    size_t i = 1;
    // Walks the search/result pairs. A lone trailing argument is the default. For example,
    // DECODE(x,1,'a',2,'b','z') tries positions 1 and 3 and then returns 'z'; with five arguments
    // and no match, the result is NULL.
    for (; i + 1 < args.size(); i += 2) {
        if (decodeMatches(args[0], args[i])) return args[i + 1];
    }
    return i < args.size() ? args[i] : Value();
}

Value fnToDate(Connection&, const Arguments& args) {
    // With one argument, the empty format makes toDate use its default layout.
    return toDate(args[0], args.size() > 1 ? args[1].asText() : std::string());
}

Value fnToChar(Connection&, const Arguments& args) {
    const Value& v = args[0];
    if (v.isNull()) return Value();
    const std::string format = args.size() > 1 ? args[1].asText() : std::string();
    // Dates are tried first, so text in ISO form is formatted as a date, with 'DD/MM/YYYY' when no
    // format is given.
    if (auto d = dateOf(v)) return Value(formatDate(*d, format.empty() ? "DD/MM/YYYY" : format));
    if (v.isNumber())
        return Value(format.empty() ? numberToText(v.asDouble())
                                    : formatNumber(v.asDouble(), format));
    // Any other text is returned unchanged.
    return Value(v.asText());
}

Value fnToNumber(Connection&, const Arguments& args) {
    if (args[0].isNull()) return Value();
    return Value(numberOf(args[0]));
}

Value fnTrunc(Connection&, const Arguments& args) {
    const Value& v = args[0];
    if (v.isNull()) return Value();
    if (auto d = dateOf(v)) {
        // The unit defaults to DD. MM-style units reset the day, and year-style units reset both
        // day and month.
        const std::string unit = args.size() > 1 ? asciiUpper(args[1].asText()) : "DD";
        DateTime t = d->dateOnly();
        if (unit == "MM" || unit == "MON" || unit == "MONTH")
            t.day = 1;
        else if (unit == "YYYY" || unit == "YEAR" || unit == "YY" || unit == "Y")
            t.day = t.month = 1;
        else if (unit != "DD" && unit != "DDD" && unit != "J")
            badFormat();
        return Value(t);
    }
    const double number = numberOf(v);
    // Places are truncated. For example, TRUNC(123.456, 1) gives 1234.56 → 1234 → 123.4, and
    // places -1 gives scale 0.1, so 12.3456 → 12 → 120.
    const double places = std::trunc(args.size() > 1 ? numberOf(args[1]) : 0);
    const double scale = std::pow(10.0, places);
    // Places beyond a number's precision leave it whole; places far to the left leave nothing.
    if (scale == 0) return Value(std::int64_t{0});
    // When the product overflows to infinity, the number is returned unchanged.
    if (!std::isfinite(number * scale)) return Value(number);
    return Value(std::trunc(number * scale) / scale);
}

// RPAD and LPAD: the text filled (or cut) to `width` characters, of which the server keeps what
// fits in its text limit. No character is shorter than a byte, so only the first kMaxTextBytes
// characters of the padded text are ever built, however wide the width.
Value pad(const Arguments& args, bool left) {
    if (args[0].isNull() || args[1].isNull()) return Value();
    // A fractional width is truncated, so 5.9 pads to 5 characters; zero or negative widths give
    // NULL.
    const long long width = wholeNumberOf(args[1]);
    if (width <= 0) return Value();
    const std::u32string text = decodeUtf8(args[0].asText());
    const std::u32string filler = decodeUtf8(args.size() > 2 ? args[2].asText() : " ");
    // An empty filler gives NULL instead of a text that can never reach the width.
    if (filler.empty()) return Value();
    const size_t wanted = static_cast<size_t>(width);
    const size_t kept = std::min(wanted, kMaxTextBytes);
    // When the text is longer than the width, no fill is added and addText cuts the text, so
    // LPAD('abcdef', 3) gives 'abc'.
    const size_t fillCount = wanted > text.size() ? wanted - text.size() : 0;
    std::u32string padded;
    padded.reserve(kept);
    auto addFill = [&] {
        // The filler repeats cyclically from its start. For example, LPAD('7', 4, 'ab') adds 3
        // characters and gives "aba7".
        for (size_t i = 0; i < fillCount && padded.size() < kept; ++i)
            padded += filler[i % filler.size()];
    };
    auto addText = [&] { padded += text.substr(0, kept - padded.size()); };
    if (left) {
        addFill();
        addText();
    } else {
        addText();
        addFill();
    }
    return Value(encodeUtf8(padded, kMaxTextBytes));
}
Value fnRpad(Connection&, const Arguments& args) {
    return pad(args, false);
}
Value fnLpad(Connection&, const Arguments& args) {
    return pad(args, true);
}

Value fnSubstr(Connection&, const Arguments& args) {
    if (args[0].isNull() || args[1].isNull()) return Value();
    const std::u32string text = decodeUtf8(args[0].asText());
    const long long size = static_cast<long long>(text.size());
    long long start = wholeNumberOf(args[1]);
    // Start 0 behaves as 1.
    if (start == 0) start = 1;
    // A negative start counts from the end: SUBSTR('hello', -3) gives start 3 and then 'llo'.
    if (start < 0) start = size + start + 1;
    if (start < 1 || start > size) return Value();
    long long length = size - start + 1;
    if (args.size() > 2) {
        if (args[2].isNull()) return Value();
        // The length is capped to the characters left, so SUBSTR('hello', 2, 10) gives 'ello'.
        length = std::min(length, wholeNumberOf(args[2]));
    }
    if (length < 1) return Value();
    return Value(
        encodeUtf8(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length))));
}

Value fnInstr(Connection&, const Arguments& args) {
    // Any NULL argument, including position or occurrence, makes the result NULL.
    for (const Value& a : args) {
        if (a.isNull()) return Value();
    }
    const std::u32string text = decodeUtf8(args[0].asText());
    const std::u32string search = decodeUtf8(args[1].asText());
    long long position = args.size() > 2 ? wholeNumberOf(args[2]) : 1;
    long long occurrence = args.size() > 3 ? wholeNumberOf(args[3]) : 1;
    if (position == 0 || occurrence < 1) return Value(std::int64_t{0});
    const long long size = static_cast<long long>(text.size());
    if (position > 0) {
        // After each match the search resumes one character later, so overlapping matches count:
        // INSTR('aaa', 'aa', 1, 2) gives 2.
        for (size_t at = static_cast<size_t>(position - 1); at < text.size();) {
            const size_t found = text.find(search, at);
            if (found == std::u32string::npos) break;
            if (--occurrence == 0) return Value(static_cast<std::int64_t>(found + 1));
            at = found + 1;
        }
    } else {
        // A negative position counts back from the end, with -1 as the last character. rfind finds
        // matches that begin at or before `at`, moving left. For example, INSTR('abcabc', 'b', -1)
        // starts at index 5 and finds index 4, giving 5.
        for (long long at = size + position; at >= 0;) {
            const size_t found = text.rfind(search, static_cast<size_t>(at));
            if (found == std::u32string::npos) break;
            if (--occurrence == 0) return Value(static_cast<std::int64_t>(found + 1));
            at = static_cast<long long>(found) - 1;
        }
    }
    return Value(std::int64_t{0});
}

Value fnLength(Connection&, const Arguments& args) {
    if (args[0].isNull()) return Value();
    // Blobs are measured in bytes and text in characters, so 'é' has length 1.
    if (args[0].kind() == ValueKind::Blob)
        return Value(static_cast<std::int64_t>(args[0].asBlob().size()));
    return Value(static_cast<std::int64_t>(decodeUtf8(args[0].asText()).size()));
}

Value fnUpper(Connection&, const Arguments& args) {
    return args[0].isNull() ? Value() : Value(unicodeUpper(args[0].asText()));
}
Value fnLower(Connection&, const Arguments& args) {
    return args[0].isNull() ? Value() : Value(unicodeLower(args[0].asText()));
}

Value trim(const Arguments& args, bool left, bool right) {
    if (args[0].isNull()) return Value();
    // Each character of the set is removed on its own, in any order: LTRIM('xyxa', 'xy') gives
    // 'a'. Text trimmed to nothing leaves through setResult as NULL.
    const std::u32string set = decodeUtf8(args.size() > 1 ? args[1].asText() : " ");
    std::u32string text = decodeUtf8(args[0].asText());
    size_t begin = 0;
    size_t end = text.size();
    while (left && begin < end && set.find(text[begin]) != std::u32string::npos)
        ++begin;
    while (right && end > begin && set.find(text[end - 1]) != std::u32string::npos)
        --end;
    return Value(encodeUtf8(text.substr(begin, end - begin)));
}
Value fnTrim(Connection&, const Arguments& args) {
    return trim(args, true, true);
}
Value fnLtrim(Connection&, const Arguments& args) {
    return trim(args, true, false);
}
Value fnRtrim(Connection&, const Arguments& args) {
    return trim(args, false, true);
}

// Built in one pass from the left: a replacement is never searched again, and a text that
// grows past the value limit fails before it is built.
Value fnReplace(Connection& c, const Arguments& args) {
    if (args[0].isNull()) return Value();
    const std::string text = args[0].asText();
    const std::string search = args[1].asText();
    const std::string with = args.size() > 2 ? args[2].asText() : std::string();
    // An empty search string leaves the text unchanged. A missing third argument deletes each
    // match.
    if (search.empty()) return Value(text);
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, from)) {
        // The bound counts the whole rest of the text after this match, which is the output size
        // if no further match follows, and it is checked before anything is appended.
        requireWithinValueLimit(c, out.size() + (at - from) + with.size() + (text.size() - at));
        out.append(text, from, at - from).append(with);
        from = at + search.size();
    }
    // Appends the tail after the last match.
    return Value(out.append(text, from));
}

Value fnHexToRaw(Connection&, const Arguments& args) {
    if (args[0].isNull()) return Value();
    const std::string hex = args[0].asText();
    // Each byte needs two hex digits, so an odd length fails before any decoding.
    if (hex.size() % 2 != 0) raise(kInvalidHexNumber);
    Blob blob;
    blob.reserve(hex.size() / 2);
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        raise(kInvalidHexNumber);
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        // The first digit of each pair is the high nibble: "1F" gives 31.
        blob.push_back(static_cast<std::uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    }
    return Value(std::move(blob));
}

struct Definition {
    const char* name;
    int arity;  // -1: any number
    Function function;
    // When true, SQLITE_DETERMINISTIC is set, which lets the engine reuse a result for the same
    // arguments. SYSDATE and the sequence helpers are false because each of their calls can
    // differ.
    bool deterministic;
};

// A name is listed once for each arity it accepts. The engine chooses the registration by argument
// count, so a call with an unlisted count, such as TO_DATE with three arguments, finds no
// function.
constexpr Definition kFunctions[] = {
    {"VIRNO_SYSDATE", 0, fnSysdate, false},
    {"VIRNO_CONCAT", -1, fnConcat, true},
    {"VIRNO_NEXTVAL", 1, fnNextval, false},
    {"VIRNO_CURRVAL", 1, fnCurrval, false},
    {"NVL", 2, fnNvl, true},
    {"NVL2", 3, fnNvl2, true},
    {"DECODE", -1, fnDecode, true},
    {"TO_DATE", 1, fnToDate, true},
    {"TO_DATE", 2, fnToDate, true},
    {"TO_CHAR", 1, fnToChar, true},
    {"TO_CHAR", 2, fnToChar, true},
    {"TO_NUMBER", 1, fnToNumber, true},
    {"TRUNC", 1, fnTrunc, true},
    {"TRUNC", 2, fnTrunc, true},
    {"RPAD", 2, fnRpad, true},
    {"RPAD", 3, fnRpad, true},
    {"LPAD", 2, fnLpad, true},
    {"LPAD", 3, fnLpad, true},
    {"SUBSTR", 2, fnSubstr, true},
    {"SUBSTR", 3, fnSubstr, true},
    {"INSTR", 2, fnInstr, true},
    {"INSTR", 3, fnInstr, true},
    {"INSTR", 4, fnInstr, true},
    {"LENGTH", 1, fnLength, true},
    {"UPPER", 1, fnUpper, true},
    {"LOWER", 1, fnLower, true},
    {"TRIM", 1, fnTrim, true},
    {"LTRIM", 1, fnLtrim, true},
    {"LTRIM", 2, fnLtrim, true},
    {"RTRIM", 1, fnRtrim, true},
    {"RTRIM", 2, fnRtrim, true},
    {"REPLACE", 2, fnReplace, true},
    {"REPLACE", 3, fnReplace, true},
    {"HEXTORAW", 1, fnHexToRaw, true},
};

// User data for one registration, created in create and deleted by the destructor passed to the
// engine. It holds a plain pointer, so the Connection must outlive the registered functions.
struct Binding {
    Connection* connection;
    RoutineBody body;
};

// An overflowed number fails where it meets a function, going in or coming out, so that no
// function ever works on it or writes it as text.
const Value& checkedRange(const Value& value) {
    // Only Float values are checked; integers, text and blobs pass through unchanged.
    if (value.kind() == ValueKind::Float) checkNumberRange(value.asDouble());
    return value;
}

// Every argument is converted to a Value and range-checked before the body runs, and the result is
// checked again. Any std::exception becomes an engine error carrying the server's text when it is
// a DatabaseError, so no C++ exception reaches the engine's C code.
void callFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto* binding = static_cast<const Binding*>(sqlite3_user_data(ctx));
    try {
        Arguments args;
        args.reserve(static_cast<size_t>(argc));
        for (int i = 0; i < argc; ++i)
            args.push_back(checkedRange(valueOf(argv[i])));
        setResult(ctx, checkedRange(binding->body(*binding->connection, args)));
    } catch (const std::exception& e) {
        const auto* error = dynamic_cast<const DatabaseError*>(&e);
        const std::string text = error ? error->serverText() : e.what();
        sqlite3_result_error(ctx, text.c_str(), static_cast<int>(text.size()));
    }
}

// NVL and NVL2 hand their chosen argument on as it is, keeping its storage class.
void callNvl(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The chosen sqlite3_value is passed through without a Value round trip, so an integer stays
    // an integer and no float or empty-text rewriting from setResult applies.
    const bool isNull = sqlite3_value_type(argv[0]) == SQLITE_NULL;
    if (argc == 2)
        sqlite3_result_value(ctx, isNull ? argv[1] : argv[0]);
    else
        sqlite3_result_value(ctx, isNull ? argv[2] : argv[1]);
}

// Binds the body and connection into a heap Binding that the engine owns; the lambda deletes it
// when the engine drops the function.
void create(sqlite3* db, const char* name, int arity, int flags,
            void (*call)(sqlite3_context*, int, sqlite3_value**), Connection& connection,
            RoutineBody body) {
    auto* binding = new Binding{&connection, std::move(body)};
    sqlite3_create_function_v2(db, name, arity, SQLITE_UTF8 | flags, binding, call, nullptr,
                               nullptr, [](void* p) { delete static_cast<Binding*>(p); });
}

}  // namespace

void registerDialectFunctions(sqlite3* db, Connection& connection) {
    for (const Definition& d : kFunctions) {
        // NVL and NVL2 are matched by function pointer to route them through callNvl. Every other
        // entry goes through callFunction.
        const bool nvl = d.function == fnNvl || d.function == fnNvl2;
        create(db, d.name, d.arity, d.deterministic ? SQLITE_DETERMINISTIC : 0,
               nvl ? callNvl : callFunction, connection, d.function);
    }
}

void registerRoutineFunction(sqlite3* db, Connection& connection, const std::string& name,
                             RoutineBody body) {
    // Routines accept any number of arguments and are never marked deterministic, but they take
    // the same conversion and error path as the dialect functions.
    create(db, name.c_str(), -1, 0, callFunction, connection, std::move(body));
}

}  // namespace virno::engine
