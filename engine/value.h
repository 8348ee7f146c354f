#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The engine's values: a database value (null, integer, number, text, date-time or bytes) and the
// server's DATE, in standard C++. Every layer from the drivers up to the windows' fields passes
// data in them.

namespace virno::engine {

// A local date-time with one-second resolution, as the server's DATE type holds it.
struct DateTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const DateTime&) const = default;

    bool isValid() const;
    DateTime dateOnly() const { return DateTime{year, month, day, 0, 0, 0}; }
    // Seconds since 1970-01-01 00:00:00 of the same clock, for differences between date-times.
    std::int64_t toSeconds() const;
    static DateTime fromSeconds(std::int64_t seconds);

    // The stored form: "YYYY-MM-DD HH:MM:SS", which sorts in time order.
    std::string toIso() const;
    static std::optional<DateTime> fromIso(std::string_view text);
    static DateTime now();
};

int daysInMonth(int year, int month);

using Blob = std::vector<std::uint8_t>;

enum class ValueKind { Null, Integer, Float, Text, DateTime, Blob };

// A database value. Text is UTF-8.
class Value {
  public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : data_(static_cast<std::int64_t>(v)) {}
    Value(std::int64_t v) : data_(v) {}
    Value(double v) : data_(v) {}
    Value(std::string v) : data_(std::move(v)) {}
    Value(std::string_view v) : data_(std::string(v)) {}
    Value(const char* v) : data_(std::string(v)) {}
    Value(DateTime v) : data_(v) {}
    Value(Blob v) : data_(std::move(v)) {}

    ValueKind kind() const { return static_cast<ValueKind>(data_.index()); }
    bool isNull() const { return kind() == ValueKind::Null; }
    bool isNumber() const { return kind() == ValueKind::Integer || kind() == ValueKind::Float; }

    std::int64_t asInteger() const;  // throws DatabaseError ORA-01722 when not a number
    double asDouble() const;         // throws DatabaseError ORA-01722 when not a number
    std::string asText() const;      // null gives the empty string
    DateTime asDateTime() const;     // throws DatabaseError ORA-01858 when not a date
    const Blob& asBlob() const;

    const std::string* textIf() const { return std::get_if<std::string>(&data_); }

    bool operator==(const Value&) const = default;

  private:
    std::variant<std::monostate, std::int64_t, double, std::string, DateTime, Blob> data_;
};

// The server's canonical text of a number: no trailing zeros, no exponent for ordinary values,
// ".5" for one half (as TO_CHAR without a format gives it).
std::string numberToText(double value);

// Parses a whole text as a number (blanks around it allowed); nullopt when it is not one. The
// server spells no infinity and no "not a number", so "inf" and "nan" are not numbers.
std::optional<double> parseNumber(std::string_view text);

// The server holds no infinite number (nor "not a number"): such a result of a calculation is
// its numeric overflow, ORA-01426.
void checkNumberRange(double value);

}  // namespace virno::engine
