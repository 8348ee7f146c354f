#include "engine/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/error.h"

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
    return value;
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
    raise(1722, "invalid number");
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
    raise(1858, "a non-numeric character was found where a numeric was expected");
}

const Blob& Value::asBlob() const {
    static const Blob kEmpty;
    if (auto blob = std::get_if<Blob>(&data_)) return *blob;
    return kEmpty;
}

}  // namespace virno::engine
