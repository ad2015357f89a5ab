// Tokens of resource scripts and of the headers they include.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/rescc/diagnostics.h"

namespace rescc {

enum class Tok { End, Ident, Number, String, Punct };

struct Token {
  Tok kind = Tok::End;
  std::string text;     // identifier name, punctuator, or the number as written
  int64_t value = 0;    // Number
  bool isLong = false;  // Number written with an L suffix
  std::u16string str;   // String, decoded
  bool wide = false;    // String written as L"..."
  Location loc;
  bool startsLine = false;  // first token of a physical line (directives)

  // Macro expansion: the serial of the outermost expansion that produced the token (0: none),
  // its macro, and whether the token is the first one of that expansion.
  uint32_t expansion = 0;
  std::string macro;
  bool firstOfExpansion = false;
  std::shared_ptr<const std::vector<std::string>> hidden;  // macros not to expand again

  bool Is(Tok k, const char* t) const { return kind == k && text == t; }
  bool IsPunct(const char* t) const { return Is(Tok::Punct, t); }
};

}  // namespace rescc
