#include "engine/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/error.h"
#include "engine/errors.h"

namespace virno::engine {

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool DateTime::isValid() const {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && second >= 0 && second <= 59;
}

std::string DateTime::toIso() const {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
    return text;
}

std::optional<DateTime> DateTime::fromIso(std::string_view text) {
    // Exactly "YYYY-MM-DD HH:MM:SS".
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != kShape.size()) return std::nullopt;
    for (size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
    }
    auto number = [&](size_t at, size_t length) {
        int value = 0;
        for (size_t i = at; i < at + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    DateTime d{number(0, 4),  number(5, 2),  number(8, 2),
               number(11, 2), number(14, 2), number(17, 2)};
    if (!d.isValid()) return std::nullopt;
    return d;
}

namespace {
// Days since 1970-01-01 of a civil date, and back (the proleptic Gregorian calendar).
std::int64_t daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
}  // namespace

std::int64_t DateTime::toSeconds() const {
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

DateTime DateTime::fromSeconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
    return DateTime{y,
                    m,
                    d,
                    static_cast<int>(rest / 3600),
                    static_cast<int>(rest % 3600 / 60),
                    static_cast<int>(rest % 60)};
}

DateTime DateTime::now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string numberToText(double value) {
    if (std::isnan(value)) return "NaN";
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<std::int64_t>(value));
    }
    char text[64];
    // 15 significant digits: what a double holds exactly for decimal input.
    std::snprintf(text, sizeof text, "%.15g", value);
    const std::string_view out = text;
    if (out.find('e') != std::string_view::npos) return std::string(out);
    // The server writes no zero before the point: ".5", "-.5".
    if (out.starts_with("0.")) return std::string(out.substr(1));
    if (out.starts_with("-0.")) return "-" + std::string(out.substr(2));
    return std::string(out);
}

std::optional<double> parseNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

void checkNumberRange(double value) {
    if (!std::isfinite(value)) raise(kNumericOverflow);
}

std::int64_t Value::asInteger() const {
    if (auto i = std::get_if<std::int64_t>(&data_)) return *i;
    return static_cast<std::int64_t>(std::llround(asDouble()));
}

double Value::asDouble() const {
    switch (kind()) {
        case ValueKind::Null:
            return 0;
        case ValueKind::Integer:
            return static_cast<double>(std::get<std::int64_t>(data_));
        case ValueKind::Float:
            return std::get<double>(data_);
        case ValueKind::Text:
            if (auto number = parseNumber(std::get<std::string>(data_))) return *number;
            break;
        default:
            break;
    }
    raise(kInvalidNumber);
}

std::string Value::asText() const {
    switch (kind()) {
        case ValueKind::Null:
            return {};
        case ValueKind::Integer:
            return std::to_string(std::get<std::int64_t>(data_));
        case ValueKind::Float:
            return numberToText(std::get<double>(data_));
        case ValueKind::Text:
            return std::get<std::string>(data_);
        case ValueKind::DateTime:
            return std::get<DateTime>(data_).toIso();
        case ValueKind::Blob: {
            const Blob& blob = std::get<Blob>(data_);
            return std::string(blob.begin(), blob.end());
        }
    }
    return {};
}

DateTime Value::asDateTime() const {
    if (auto d = std::get_if<DateTime>(&data_)) return *d;
    if (auto text = std::get_if<std::string>(&data_)) {
        if (auto d = DateTime::fromIso(*text)) return *d;
    }
    raise(kNonNumericCharacter);
}

const Blob& Value::asBlob() const {
    static const Blob kEmpty;
    if (auto blob = std::get_if<Blob>(&data_)) return *blob;
    return kEmpty;
}

}  // namespace virno::engine
