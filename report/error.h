// The one error kind of the report engine: a report that cannot be laid out or produced (an
// unknown field, a file that cannot be written, no printer).
#pragma once

#include <stdexcept>
#include <string>

namespace virno::report {

class ReportError : public std::runtime_error {
  public:
    explicit ReportError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace virno::report
