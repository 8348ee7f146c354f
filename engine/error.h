#pragma once

#include <stdexcept>
#include <string>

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

// "ORA-01722: invalid number" from a code and its message.
std::string oraText(int code, const std::string& message);

[[noreturn]] void raise(int code, const std::string& message, const std::string& technical = {});

// Reads "ORA-nnnnn: ..." at the start of a text; returns 0 when the text does not start so.
int oraCodeOf(const std::string& text);

}  // namespace virno::engine
