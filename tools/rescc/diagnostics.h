// Diagnostics of the resource compiler: every refusal names the file and line it comes from.
#pragma once

#include <stdexcept>
#include <string>

namespace rescc {

struct Location {
  std::string file;
  int line = 0;
};

inline std::string Where(const Location& loc) { return loc.file + ":" + std::to_string(loc.line); }

// A refusal: printed as "file:line: message", and the compiler exits with a nonzero status.
class CompileError : public std::runtime_error {
 public:
  CompileError(const Location& loc, const std::string& message)
      : std::runtime_error(Where(loc) + ": " + message), loc_(loc) {}
  const Location& where() const { return loc_; }

 private:
  Location loc_;
};

[[noreturn]] inline void Fail(const Location& loc, const std::string& message) { throw CompileError(loc, message); }

}  // namespace rescc
