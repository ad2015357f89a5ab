// Tokenizer of one source file.
#include "tools/rescc/lexer.h"

#include <cctype>

#include "tools/rescc/text.h"

namespace rescc {

namespace {

// The cast matters because the ctype functions are undefined for negative values, which bytes from
// 0x80 up have where char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// Returns -1 for a character that is no hex digit, including the '\0' that Peek gives past the
// end, so digit loops stop there.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Tried before the single characters; otherwise << would come out as two < tokens.
constexpr const char* kTwoCharPuncts[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>", "##"};
constexpr const char kOnePuncts[] = ",|+-()&~*/%^!<>={}#;:[].?'";

}  // namespace

Lexer::Lexer(std::string file, std::string text, bool lenient, int firstLine)
    : file_(std::move(file)), text_(std::move(text)), line_(firstLine), lenient_(lenient) {
  // Without this skip the first token of such a file would begin with a non-ASCII byte, which a
  // strict lexer refuses.
  if (text_.size() >= 3 && static_cast<uint8_t>(text_[0]) == 0xEF && static_cast<uint8_t>(text_[1]) == 0xBB &&
      static_cast<uint8_t>(text_[2]) == 0xBF) {
    pos_ = 3;  // UTF-8 byte order mark
  }
}

// Only a newline outside comments and continuations sets the result. The others still advance
// line_ but leave the logical line open, so the token after them does not count as starting a
// line.
bool Lexer::SkipSpace() {
  bool newline = false;
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c == '\n') {
      ++line_;
      ++pos_;
      newline = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++pos_;
    } else if (c == '\\' && (Peek(1) == '\n' || (Peek(1) == '\r' && Peek(2) == '\n'))) {
      pos_ += Peek(1) == '\n' ? 2 : 3;  // a continued line
      ++line_;
    } else if (c == '/' && Peek(1) == '/') {
      while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    } else if (c == '/' && Peek(1) == '*') {
      Location start = Here();
      pos_ += 2;
      while (pos_ < text_.size() && !(text_[pos_] == '*' && Peek(1) == '/')) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ >= text_.size()) {
        if (!lenient_) Fail(start, "unterminated comment");
      } else {
        pos_ += 2;
      }
    } else {
      break;
    }
  }
  return newline;
}

// Skips blanks and comments, then chooses the token by its first character. LexNumber and
// LexString fill in kind and value, while the location and startsLine are set here from the state
// before the token. At the end of the text each call returns End.
Token Lexer::Next() {
  bool newline = SkipSpace();
  Token t;
  // atLineStart_ covers the two cases where SkipSpace sees no newline: the start of the text, and
  // the first token after RestOfLine has consumed the newline itself.
  t.startsLine = atLineStart_ || newline;
  atLineStart_ = false;
  t.loc = Here();
  if (pos_ >= text_.size()) {
    t.kind = Tok::End;
    return t;
  }
  char c = text_[pos_];
  // Has to come before the identifier test, or L"x" would be read as the identifier L and a narrow
  // string.
  if ((c == 'L' || c == 'l') && Peek(1) == '"') {
    ++pos_;
    Token s = LexString(true);
    s.startsLine = t.startsLine;
    s.loc = t.loc;
    return s;
  }
  if (IsIdentStart(c)) {
    size_t start = pos_;
    while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
    t.kind = Tok::Ident;
    t.text = text_.substr(start, pos_ - start);
    return t;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    Token n = LexNumber();
    n.startsLine = t.startsLine;
    n.loc = t.loc;
    return n;
  }
  if (c == '"') {
    Token s = LexString(false);
    s.startsLine = t.startsLine;
    s.loc = t.loc;
    return s;
  }
  t.kind = Tok::Punct;
  for (const char* two : kTwoCharPuncts) {
    if (c == two[0] && Peek(1) == two[1]) {
      t.text = two;
      pos_ += 2;
      return t;
    }
  }
  for (const char* p = kOnePuncts; *p; ++p) {
    if (c == *p) {
      t.text = std::string(1, c);
      ++pos_;
      return t;
    }
  }
  if (!lenient_) {
    if (static_cast<uint8_t>(c) >= 0x80) Fail(t.loc, "unexpected non-ASCII character outside a string");
    Fail(t.loc, std::string("unexpected character '") + c + "'");
  }
  // A lenient lexer still consumes the character, so each call makes progress.
  t.text = std::string(1, c);
  ++pos_;
  return t;
}

// Reads decimal or 0x digits; a leading zero does not mean octal, so 010 is 10. The value is never
// negative: a minus sign is a separate token that the expression parser applies.
Token Lexer::LexNumber() {
  Token t;
  t.kind = Tok::Number;
  size_t start = pos_;
  uint64_t v = 0;
  bool overflow = false;
  if (text_[pos_] == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
    pos_ += 2;
    size_t digits = pos_;
    while (pos_ < text_.size() && HexValue(text_[pos_]) >= 0) {
      v = v * 16 + static_cast<uint64_t>(HexValue(text_[pos_]));
      // The flag stays set once raised, so a long run of digits that wraps v around to a small
      // number is still caught.
      if (v > 0xFFFFFFFFull) overflow = true;
      ++pos_;
    }
    if (pos_ == digits && !lenient_) Fail(Here(), "hexadecimal number without digits");
  } else {
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      v = v * 10 + static_cast<uint64_t>(text_[pos_] - '0');
      if (v > 0xFFFFFFFFull) overflow = true;
      ++pos_;
    }
  }
  // Suffix letters may come in any order and number, and only L is recorded. 0x10UL has value 16,
  // isLong set and its full spelling in text.
  while (pos_ < text_.size() && (text_[pos_] == 'L' || text_[pos_] == 'l' || text_[pos_] == 'U' || text_[pos_] == 'u')) {
    if (text_[pos_] == 'L' || text_[pos_] == 'l') t.isLong = true;
    ++pos_;
  }
  // A letter, digit or underscore directly after the number makes it invalid, as in 12ab. In
  // lenient mode the whole run is taken into this token, so no stray identifier follows.
  if (pos_ < text_.size() && IsIdentChar(text_[pos_])) {
    if (!lenient_) Fail(Here(), "invalid number '" + text_.substr(start, pos_ + 1 - start) + "'");
    while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
  }
  t.text = text_.substr(start, pos_ - start);
  if (overflow) {
    if (!lenient_) Fail(Here(), "number " + t.text + " does not fit in 32 bits");
    v = 0;
  }
  t.value = static_cast<int64_t>(v);
  return t;
}

// Expects pos_ on the opening quote, an L prefix having been passed already. The decoded contents
// go to str as UTF-16; text stays empty.
Token Lexer::LexString(bool wide) {
  Token t;
  t.kind = Tok::String;
  t.wide = wide;
  Location start = Here();
  ++pos_;  // opening quote
  // A numeric escape is a code unit in a wide string but a Windows-1252 byte in a narrow one: \x80
  // gives U+0080 in the first and the euro sign, U+20AC, in the second.
  auto narrowByte = [&](unsigned v) { t.str += wide ? static_cast<char16_t>(v) : FromCp1252(static_cast<uint8_t>(v)); };
  for (;;) {
    // The newline is left unread, so in lenient mode SkipSpace still counts it and the next token
    // starts a line.
    if (pos_ >= text_.size() || text_[pos_] == '\n') {
      if (lenient_) return t;
      Fail(start, "unterminated string");
    }
    char c = text_[pos_];
    if (c == '"') {
      if (Peek(1) == '"') {  // "" stands for one quote
        t.str += u'"';
        pos_ += 2;
        continue;
      }
      ++pos_;
      return t;
    }
    if (c == '\\') {
      char e = Peek(1);
      // Passes the backslash and the character after it before the switch, so the numeric cases
      // below begin at the following digit.
      pos_ += 2;
      switch (e) {
        case 'n': t.str += u'\n'; break;
        case 't': t.str += u'\t'; break;
        case 'r': t.str += u'\r'; break;
        case 'a': t.str += u'\a'; break;
        case '\\': t.str += u'\\'; break;
        case '"': t.str += u'"'; break;
        case 'x':
        case 'X': {
          unsigned v = 0;
          // The digit limit decides where the escape ends: \x41B is A followed by B in a narrow
          // string, but the single unit U+041B in a wide one.
          int n = 0, maxDigits = wide ? 4 : 2;
          while (n < maxDigits && HexValue(Peek()) >= 0) {
            v = v * 16 + static_cast<unsigned>(HexValue(Peek()));
            ++pos_;
            ++n;
          }
          if (n == 0) {
            if (lenient_) break;
            Fail(Here(), "\\x escape without hexadecimal digits");
          }
          narrowByte(v);
          break;
        }
        case '\n':
        case '\0':
          if (lenient_) return t;
          Fail(start, "unterminated string");
        default:
          if (e >= '0' && e <= '7') {
            unsigned v = static_cast<unsigned>(e - '0');
            // Takes up to two more digits after the first: \101 is 65, the letter A, and in \1012
            // the 2 is an ordinary character. Three digits can reach 511, hence the check for
            // narrow strings.
            for (int n = 1; n < 3 && Peek() >= '0' && Peek() <= '7'; ++n) v = v * 8 + static_cast<unsigned>(text_[pos_++] - '0');
            if (!wide && v > 0xFF) {
              if (!lenient_) Fail(Here(), "octal escape out of range");
              v &= 0xFF;
            }
            narrowByte(v);
          } else {
            // Not an escape of the language: the backslash and the character stand as written.
            pos_ -= 1;
            // pos_ is now on the character after the backslash, so the next round reads it as
            // usual, even when it begins a UTF-8 sequence.
            t.str += u'\\';
          }
          break;
      }
      continue;
    }
    if (static_cast<uint8_t>(c) < 0x80) {
      t.str += static_cast<char16_t>(c);
      ++pos_;
      continue;
    }
    size_t i = pos_;
    // Decoding works on a copy of the position, and pos_ moves only on success. In lenient mode a
    // bad byte is dropped and reading resumes at the next one.
    auto cp = DecodeUtf8(text_, i);
    if (!cp) {
      if (!lenient_) Fail(Here(), "invalid UTF-8 in string");
      ++pos_;
      continue;
    }
    // A code point above U+FFFF becomes a surrogate pair, so one character of the source can add
    // two units to str.
    AppendUtf16(t.str, *cp);
    pos_ = i;
  }
}

// Returns raw text, not tokens, and consumes the newline that ends the line without returning it.
std::string Lexer::RestOfLine() {
  std::string out;
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c == '\n') {
      ++pos_;
      ++line_;
      break;
    }
    if (c == '\\' && (Peek(1) == '\n' || (Peek(1) == '\r' && Peek(2) == '\n'))) {
      pos_ += Peek(1) == '\n' ? 2 : 3;
      ++line_;
      // The blank keeps the words on both sides of the join apart.
      out += ' ';
      continue;
    }
    if (c == '/' && Peek(1) == '/') {
      while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      continue;
    }
    if (c == '/' && Peek(1) == '*') {
      Location start = Here();
      pos_ += 2;
      while (pos_ < text_.size() && !(text_[pos_] == '*' && Peek(1) == '/')) {
        // Newlines inside a block comment are counted but do not end the line, so text after the
        // closing mark still belongs to the directive.
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ >= text_.size() && !lenient_) Fail(start, "unterminated comment");
      // An unterminated comment in lenient mode leaves pos_ at the end of the text rather than two
      // past it.
      pos_ = pos_ < text_.size() ? pos_ + 2 : pos_;
      out += ' ';
      continue;
    }
    if (c == '"') {  // copy a literal whole, so that "//" inside it is no comment
      out += c;
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] != '\n') {
        char d = text_[pos_++];
        out += d;
        // Copies an escaped character together with its backslash, so that \" does not end the
        // literal. A doubled quote needs no case: it closes one literal and opens the next, and
        // both quotes are copied.
        if (d == '\\' && pos_ < text_.size() && text_[pos_] != '\n') {
          out += text_[pos_++];
        } else if (d == '"') {
          break;
        }
      }
      continue;
    }
    out += c;
    ++pos_;
  }
  // The newline is already consumed, so SkipSpace will not report it; without this the next line's
  // first token would not be marked as starting a line.
  atLineStart_ = true;
  return out;
}

}  // namespace rescc
