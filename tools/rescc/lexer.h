// Tokenizer of one source file: comments, numbers, identifiers, punctuators and string literals
// with the resource language's escapes.
#pragma once

#include <string>

#include "tools/rescc/token.h"

namespace rescc {

class Lexer {
 public:
  // lenient: the file is a C header; only its directives count, so characters and literals that a
  // resource script would refuse are passed through as punctuators.
  Lexer(std::string file, std::string text, bool lenient, int firstLine = 1);

  Token Next();
  // The rest of the current logical line (continuations joined, comments blanked), for directives.
  std::string RestOfLine();
  const std::string& file() const { return file_; }

 private:
  bool SkipSpace();  // true when a newline was passed
  Token LexNumber();
  Token LexString(bool wide);
  Location Here() const { return Location{file_, line_}; }
  char Peek(size_t k = 0) const { return pos_ + k < text_.size() ? text_[pos_ + k] : '\0'; }

  std::string file_;
  std::string text_;
  size_t pos_ = 0;
  int line_;
  bool lenient_;
  bool atLineStart_ = true;
};

}  // namespace rescc
