// The statement parser of resource scripts and the helpers that the resource kinds share.
//
// Top level: "LANGUAGE primary, sub", "STRINGTABLE ...", and "<name> <kind> ..." where the kind is
// DIALOG, DIALOGEX, VERSIONINFO, a numbered user type (258, 259, 260...) or a named type (an
// identifier such as METAFILE) whose content comes from a file. Keywords are matched without
// regard to case; BEGIN/END and braces are alike.
#pragma once

#include <deque>
#include <string>

#include "tools/rescc/expr.h"
#include "tools/rescc/model.h"
#include "tools/rescc/preprocessor.h"

namespace rescc {

class Parser : public TokenCursor {
 public:
  Parser(Preprocessor& pp, Model& model);

  void ParseAll();

  // Tokens (TokenCursor).
  const Token& Peek(size_t k = 0) override;
  Token Next() override;
  Location Loc() { return Peek().loc; }

  bool IsKeyword(const Token& t, const char* kw) const;
  bool AcceptKeyword(const char* kw);
  bool AcceptPunct(const char* p);
  void ExpectPunct(const char* p, const std::string& context);
  void ExpectComma(const std::string& context) { ExpectPunct(",", context); }
  void ExpectBegin(const std::string& context);
  bool AcceptEnd();                // END or '}'
  bool AtEndOfInput() { return Peek().kind == Tok::End; }
  // Memory attributes of old scripts (DISCARDABLE, MOVEABLE, PURE...), which change nothing.
  void SkipMemoryFlags();

  // Expressions; ranges are checked against the field that receives the value.
  int64_t Expr();
  // A style: terms joined by '|', "NOT term" clears bits; starts from initial.
  uint32_t Style(uint32_t initial, const std::string& what);
  uint32_t Dword(const std::string& what);
  uint16_t Word(const std::string& what);
  int16_t Short(const std::string& what);
  uint8_t Byte(const std::string& what);
  // An id expression; a single macro naming it is recorded for the ids header.
  int64_t Id(const std::string& what, int64_t lo, int64_t hi);
  // One string literal or several adjacent ones on the same line, concatenated.
  std::u16string String(const std::string& what);
  bool AtString() { return Peek().kind == Tok::String; }
  // A file named by the script, resolved beside the script or in the include folders.
  std::string DataFile(const std::u16string& name, const Location& loc);

  uint16_t language() const { return language_; }
  void SetLanguage(uint16_t lang) { language_ = lang; }
  Model& model() { return model_; }
  void AddResource(Resource r);

  [[noreturn]] void Unexpected(const std::string& expected);

 private:
  void Statement();
  void Language();
  Key ResourceName(const Token& t);

  Preprocessor& pp_;
  Model& model_;
  std::deque<Token> ahead_;
  uint16_t language_;
  ExprContext cx_;
  // Id(): whether the tokens of an id expression all come from one macro expansion.
  bool tracking_ = false;
  uint32_t trackSerial_ = 0;
  bool trackSame_ = false;
};

// The resource kinds. Each reads its statement after "<name> <kind>" and adds what it makes.
void ParseStringTable(Parser& p);
void BuildStringBlocks(Model& m);
void ParseDialog(Parser& p, const Key& name, const Location& loc, bool extended);
void ParseVersionInfo(Parser& p, const Key& name, const Location& loc);
void ParseFileResource(Parser& p, const Key& type, const Key& name, const Location& loc);

}  // namespace rescc
