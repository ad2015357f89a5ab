// The statement parser of resource scripts.
#include "tools/rescc/parser.h"

#include "platform/resource/blob_format.h"
#include "tools/rescc/constants.h"
#include "tools/rescc/text.h"

namespace rescc {

namespace {

// Kinds of the usual vocabulary that this compiler does not build (yet). Bitmaps, icons, cursors
// and menus will get a parse function here, with the numeric types of blob_format.h.
constexpr const char* kUnsupportedKinds[] = {
    "BITMAP", "ICON", "CURSOR", "MENU", "MENUEX", "ACCELERATORS", "RCDATA", "MESSAGETABLE", "FONT", "FONTDIR",
    "HTML", "MANIFEST", "DLGINIT", "TOOLBAR", "ANICURSOR", "ANIICON", "PLUGPLAY", "VXD", "DLGINCLUDE", "TEXTINCLUDE"};

constexpr const char* kMemoryFlags[] = {"DISCARDABLE", "MOVEABLE", "FIXED",  "PURE",     "IMPURE",
                                        "PRELOAD",     "LOADONCALL", "SHARED", "NONSHARED"};

std::string DescribeToken(const Token& t) {
  switch (t.kind) {
    case Tok::End: return "the end of the file";
    case Tok::String: return "a string";
    default: return "'" + t.text + "'";
  }
}

}  // namespace

// Shares one ordering with the blob format through CompareKeys. operator== compares the fields
// itself, so a change to either must keep them agreeing on which keys are equal.
bool Key::operator<(const Key& o) const {
  return velq::rsrc::CompareKeys(isName, id, name.data(), name.size(), o.isName, o.id, o.name.data(), o.name.size()) < 0;
}

std::string Key::Describe() const { return isName ? ToUtf8(name) : std::to_string(id); }

Parser::Parser(Preprocessor& pp, Model& model) : pp_(pp), model_(model), language_(velq::rsrc::kLangEnglishUS) {
  cx_.identifier = [](const Token& t) -> std::optional<int64_t> {
    // Style takes NOT off the input before it reads a term, so a NOT that gets here stands where
    // no bits can be cleared. Macros are already expanded by now, which leaves the built-in
    // constants to look up.
    if (EqualsNoCase(t.text, "NOT")) Fail(t.loc, "NOT is only allowed in a style");
    return BuiltinConstant(t.text);
  };
}

// Reads ahead as far as needed. The reference stays good while more tokens are peeked, since a
// deque keeps its elements in place when it grows at the back, but it dies when Next takes that
// token; copy the token if it is needed afterwards.
const Token& Parser::Peek(size_t k) {
  while (ahead_.size() <= k) ahead_.push_back(pp_.Next());
  return ahead_[k];
}

Token Parser::Next() {
  Peek();
  Token t = std::move(ahead_.front());
  ahead_.pop_front();
  // Id turns tracking on to learn whether the tokens it consumes share one expansion. The check is
  // here and not in Peek because a token merely looked at does not belong to the expression.
  if (tracking_ && t.expansion != trackSerial_) trackSame_ = false;
  return t;
}

bool Parser::IsKeyword(const Token& t, const char* kw) const { return t.kind == Tok::Ident && EqualsNoCase(t.text, kw); }

bool Parser::AcceptKeyword(const char* kw) {
  if (!IsKeyword(Peek(), kw)) return false;
  Next();
  return true;
}

bool Parser::AcceptPunct(const char* p) {
  if (!Peek().IsPunct(p)) return false;
  Next();
  return true;
}

void Parser::ExpectPunct(const char* p, const std::string& context) {
  if (!AcceptPunct(p)) Unexpected(std::string("'") + p + "' " + context);
}

void Parser::ExpectBegin(const std::string& context) {
  if (!AcceptKeyword("BEGIN") && !AcceptPunct("{")) Unexpected("BEGIN " + context);
}

bool Parser::AcceptEnd() { return AcceptKeyword("END") || AcceptPunct("}"); }

void Parser::SkipMemoryFlags() {
  // Repeats until a whole pass accepts nothing, which allows flags in whatever order: for PURE
  // DISCARDABLE the first pass takes PURE, the second DISCARDABLE, and the third ends the loop.
  for (bool more = true; more;) {
    more = false;
    for (const char* f : kMemoryFlags) {
      if (AcceptKeyword(f)) more = true;
    }
  }
}

void Parser::Unexpected(const std::string& expected) {
  const Token& t = Peek();
  Fail(t.loc, "expected " + expected + ", found " + DescribeToken(t));
}

int64_t Parser::Expr() {
  if (!StartsExpr(Peek())) Unexpected("a number");
  return ParseExpr(*this, cx_);
}

// Applies the terms from left to right, each to the result so far. With initial 6, "1 | NOT 4"
// gives 7 and then 3; "NOT 1 | 1" leaves the lowest bit set, so the order in the script counts.
uint32_t Parser::Style(uint32_t initial, const std::string& what) {
  uint32_t v = initial;
  do {
    bool clear = AcceptKeyword("NOT");
    Location loc = Loc();
    if (!StartsExpr(Peek())) Unexpected("a style for " + what);
    int64_t t = ParseExprTerm(*this, cx_);
    // The range spans signed and unsigned 32-bit values, so -1 passes and becomes 0xFFFFFFFF in
    // the cast below.
    if (t < -0x80000000ll || t > 0xFFFFFFFFll) Fail(loc, what + " does not fit in 32 bits");
    auto bits = static_cast<uint32_t>(t);
    v = clear ? (v & ~bits) : (v | bits);
  } while (AcceptPunct("|"));
  return v;
}

uint32_t Parser::Dword(const std::string& what) {
  Location loc = Loc();
  int64_t v = Expr();
  if (v < -0x80000000ll || v > 0xFFFFFFFFll) Fail(loc, what + " " + std::to_string(v) + " does not fit in 32 bits");
  return static_cast<uint32_t>(v);
}

uint16_t Parser::Word(const std::string& what) {
  Location loc = Loc();
  int64_t v = Expr();
  if (v < -32768 || v > 65535) Fail(loc, what + " " + std::to_string(v) + " does not fit in a WORD");
  return static_cast<uint16_t>(v);
}

int16_t Parser::Short(const std::string& what) {
  Location loc = Loc();
  int64_t v = Expr();
  if (v < -32768 || v > 32767) Fail(loc, what + " " + std::to_string(v) + " does not fit in a SHORT");
  return static_cast<int16_t>(v);
}

uint8_t Parser::Byte(const std::string& what) {
  Location loc = Loc();
  int64_t v = Expr();
  if (v < -128 || v > 255) Fail(loc, what + " " + std::to_string(v) + " does not fit in a BYTE");
  return static_cast<uint8_t>(v);
}

int64_t Parser::Id(const std::string& what, int64_t lo, int64_t hi) {
  // A copy, because Expr consumes the token while its location and macro name are needed
  // afterwards.
  Token first = Peek();
  tracking_ = true;
  trackSerial_ = first.expansion;
  trackSame_ = true;
  int64_t v;
  try {
    v = Expr();
  } catch (...) {
    tracking_ = false;
    throw;
  }
  tracking_ = false;
  if (v < lo || v > hi) {
    Fail(first.loc, what + " " + std::to_string(v) + " is out of range (" + std::to_string(lo) + " to " +
                        std::to_string(hi) + ")");
  }
  // Records a name just when one whole expansion made the whole id. With IDD_MAIN defined as 100,
  // "IDD_MAIN" stores 100, but "IDD_MAIN + 1" stores nothing, as the plus sign is not part of that
  // expansion. The look at the next token rejects a macro such as "5, 6", whose expansion goes on
  // after the expression. A later value for the same macro replaces the earlier one.
  if (first.expansion != 0 && first.firstOfExpansion && trackSame_ && Peek().expansion != first.expansion) {
    model_.symbols[first.macro] = v;
  }
  return v;
}

std::u16string Parser::String(const std::string& what) {
  if (!AtString()) Unexpected(what);
  std::u16string s = Next().str;
  // Adjacent literals on the same line are one string; a literal on a new line starts anew (it
  // may name the next resource).
  while (AtString() && !Peek().startsLine) s += Next().str;
  return s;
}

std::string Parser::DataFile(const std::u16string& name, const Location& loc) {
  std::string n = ToUtf8(name);
  if (n.empty()) Fail(loc, "empty file name");
  std::string path = pp_.Resolve(n, loc.file, true);
  if (path.empty()) Fail(loc, "cannot find file '" + n + "'");
  pp_.NoteFile(path);
  return path;
}

// Type, name and language together identify a resource, so one dialog may exist once per language.
// A duplicate fails before the model is changed.
void Parser::AddResource(Resource r) {
  for (const auto& e : model_.resources) {
    if (e.type == r.type && e.name == r.name && e.lang == r.lang) {
      Fail(r.loc, "duplicate " + r.kind + " " + r.name.Describe() + " (first defined at " + Where(e.loc) + ")");
    }
  }
  model_.resources.push_back(std::move(r));
}

Key Parser::ResourceName(const Token& t) {
  std::u16string name;
  if (t.kind == Tok::Ident) {
    for (char c : t.text) name += static_cast<char16_t>(c);
  } else if (t.kind == Tok::String) {
    name = t.str;
  } else {
    Fail(t.loc, "expected a resource name or id, found " + DescribeToken(t));
  }
  if (name.empty()) Fail(t.loc, "empty resource name");
  if (name.size() > 255) Fail(t.loc, "resource name longer than 255 characters");
  // A "#" followed by digits is another way to write a numeric id: "#258" gives the id 258. With
  // digits, the limit is tested on each round, before v could overflow. A lone "#" stays a name.
  if (name[0] == u'#' && name.size() > 1) {
    uint32_t v = 0;
    bool digits = true;
    for (size_t i = 1; i < name.size() && digits; ++i) {
      digits = name[i] >= u'0' && name[i] <= u'9';
      v = v * 10 + (name[i] - u'0');
      if (v > 65535) Fail(t.loc, "resource id in '" + ToUtf8(name) + "' is out of range (1 to 65535)");
    }
    if (digits) {
      if (v == 0) Fail(t.loc, "resource id 0 is out of range (1 to 65535)");
      return Key::Id(static_cast<uint16_t>(v));
    }
  }
  return Key::Name(FoldName(name));
}

void Parser::Language() {
  Location loc = Loc();
  int64_t primary = Expr();
  ExpectComma("between the primary language and the sublanguage");
  int64_t sub = Expr();
  if (primary < 0 || primary > 0x3FF || sub < 0 || sub > 0x3F) Fail(loc, "language out of range");
  // The sublanguage takes the upper 6 bits and the primary language the lower 10: primary 9 with
  // sublanguage 1 gives 0x409. It holds for later statements, not for resources already added.
  language_ = static_cast<uint16_t>((sub << 10) | primary);
}

void Parser::Statement() {
  const Token& t = Peek();
  if (IsKeyword(t, "STRINGTABLE")) {
    Next();
    ParseStringTable(*this);
    return;
  }
  if (IsKeyword(t, "LANGUAGE")) {
    Next();
    Language();
    return;
  }
  Token nameTok = Peek();
  Location loc = nameTok.loc;
  Key name;
  // Macros arrive already replaced, so an id written as a macro shows up as a number or an opening
  // parenthesis. Id reads it so that the macro's name is kept for the ids header.
  if (nameTok.kind == Tok::Number || nameTok.IsPunct("(")) {
    name = Key::Id(static_cast<uint16_t>(Id("resource id", 1, 65535)));
  } else {
    Next();
    const Token& after = Peek();
    if (after.kind == Tok::End || after.IsPunct("{") || IsKeyword(after, "BEGIN") || after.IsPunct(",")) {
      Fail(nameTok.loc, "unknown statement " + DescribeToken(nameTok));
    }
    name = ResourceName(nameTok);
  }
  const Token& kind = Peek();
  if (kind.kind == Tok::Ident) {
    // Copied because Next removes the token that kind refers to, while the last argument of
    // ParseDialog still needs the word.
    std::string kw = kind.text;
    if (EqualsNoCase(kw, "DIALOG") || EqualsNoCase(kw, "DIALOGEX")) {
      Next();
      ParseDialog(*this, name, loc, EqualsNoCase(kw, "DIALOGEX"));
      return;
    }
    if (EqualsNoCase(kw, "VERSIONINFO")) {
      Next();
      ParseVersionInfo(*this, name, loc);
      return;
    }
    if (EqualsNoCase(kw, "STRINGTABLE") || EqualsNoCase(kw, "LANGUAGE")) Fail(kind.loc, kw + " takes no name");
    // Must come before the fallback below, which would otherwise take a word such as ICON for a
    // named user type.
    for (const char* k : kUnsupportedKinds) {
      if (EqualsNoCase(kw, k)) Fail(kind.loc, std::string(k) + " resources are not supported");
    }
    Token typeTok = Next();
    std::u16string typeName;
    for (char c : typeTok.text) typeName += static_cast<char16_t>(c);
    ParseFileResource(*this, Key::Name(FoldName(typeName)), name, loc);
    return;
  }
  if (kind.kind == Tok::Number) {
    Token typeTok = Next();
    if (typeTok.value < 256 || typeTok.value > 65535) {
      Fail(typeTok.loc, "numbered user type " + std::to_string(typeTok.value) +
                            " is out of range (256 to 65535; the platform's own types have statements)");
    }
    ParseFileResource(*this, Key::Id(static_cast<uint16_t>(typeTok.value)), name, loc);
    return;
  }
  if (kind.kind == Tok::String) {
    Token typeTok = Next();
    if (typeTok.str.empty()) Fail(typeTok.loc, "empty resource type name");
    ParseFileResource(*this, Key::Name(FoldName(typeTok.str)), name, loc);
    return;
  }
  Unexpected("a resource kind after the name " + DescribeToken(nameTok));
}

void Parser::ParseAll() {
  while (!AtEndOfInput()) Statement();
  // Runs after the last statement because the strings gather in the model from however many
  // STRINGTABLE statements the script has.
  BuildStringBlocks(model_);
}

}  // namespace rescc
