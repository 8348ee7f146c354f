#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

// The engine's error and the pieces the server's errors are made of: every failure of the database
// reaches the layers above as a DatabaseError in the server's form "ORA-nnnnn: text". The errors
// themselves are named once, in errors.h.

namespace virno::engine {

// A failure of the database, in the server's form: "ORA-nnnnn: text". The text of the embedded
// engine underneath, when there is one, is kept apart as the technical detail and follows the
// server's text in what().
class DatabaseError : public std::runtime_error {
  public:
    DatabaseError(int code, std::string serverText, std::string technical = {});

    int code() const { return code_; }
    // "ORA-00942: table or view does not exist"
    const std::string& serverText() const { return serverText_; }
    const std::string& technical() const { return technical_; }

  private:
    int code_;
    std::string serverText_;
    std::string technical_;
};

// One of the server's errors with its text complete, ready to be raised.
struct ServerMessage {
    int code;
    std::string text;
};

// One of the server's errors whose text never varies. Each is named once, in engine/errors.h.
struct ServerError {
    int code;
    std::string_view text;

    operator ServerMessage() const { return {code, std::string(text)}; }
};

// One of the server's errors whose text holds variable parts, each written "{}" in the pattern:
// "\"{}\": invalid identifier".
struct ServerErrorPattern {
    int code;
    std::string_view pattern;

    // The text with the parts in place of the "{}", in order. Throws std::logic_error when the
    // count of parts is not the count of "{}": a wrong count is a fault of the caller.
    ServerMessage with(std::initializer_list<std::string_view> parts) const;
};

// "ORA-01722: invalid number" from a code and its message.
std::string oraText(int code, const std::string& message);
inline std::string oraText(const ServerMessage& error) {
    return oraText(error.code, error.text);
}

// Throws the error as a DatabaseError, with the embedded engine's text as the technical detail.
[[noreturn]] void raise(const ServerMessage& error, const std::string& technical = {});

// The same for an error whose code and text are known only when running: an application error
// of a routine (ORA-20000 to ORA-20999) or a fault injected by a test.
[[noreturn]] void raise(int code, const std::string& message, const std::string& technical = {});

// Reads "ORA-nnnnn: ..." at the start of a text; returns 0 when the text does not start so.
int oraCodeOf(const std::string& text);

}  // namespace virno::engine
