// The preprocessor of resource scripts.
#include "tools/rescc/preprocessor.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/rescc/expr.h"
#include "tools/rescc/text.h"

namespace rescc {

namespace fs = std::filesystem;

namespace {

// Turns script text into a flat token stream with directives obeyed and macros replaced. Next
// takes waiting macro output first, else asks Raw, which reads the innermost open file, hands
// directives to Directive and drops skipped text; Expand puts a macro's body back among the
// waiting tokens so that it is examined again. Included files stack up and share the macro table
// and the conditional stack. A header contributes its directives but none of its other tokens.
// OpenMain has to come before the first Next, and Predefine before the text that uses the name is
// read.
constexpr size_t kMaxIncludeDepth = 32;
constexpr size_t kMaxExpansionTokens = 1u << 20;

// Decides by extension alone, without regard to case. An included script with another extension
// delivers its tokens too.
bool IsHeaderFile(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  return EqualsNoCase(ext, ".h") || EqualsNoCase(ext, ".hh") || EqualsNoCase(ext, ".hpp") || EqualsNoCase(ext, ".c");
}

std::vector<Token> LexAll(const std::string& text, const Location& loc, bool lenient) {
  Lexer lx(loc.file, text, lenient, loc.line);
  std::vector<Token> out;
  for (Token t = lx.Next(); t.kind != Tok::End; t = lx.Next()) {
    t.loc = loc;
    t.startsLine = false;
    out.push_back(std::move(t));
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

Preprocessor::Preprocessor(std::vector<std::string> includeDirs) : includeDirs_(std::move(includeDirs)) {}

void Preprocessor::Predefine(const std::string& definition) {
  size_t eq = definition.find('=');
  std::string name = definition.substr(0, eq);
  Macro m;
  m.loc = Location{"<command line>", 0};
  m.body = LexAll(eq == std::string::npos ? "1" : definition.substr(eq + 1), m.loc, false);
  macros_[name] = std::move(m);
}

void Preprocessor::OpenMain(const std::string& path) { OpenFile(path, Location{path, 0}); }

void Preprocessor::OpenFile(const std::string& path, const Location& from) {
  if (sources_.size() >= kMaxIncludeDepth) Fail(from, "includes nested too deeply (at most 32)");
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(from, "cannot open file '" + path + "'");
  std::ostringstream text;
  text << in.rdbuf();
  // No source is open yet when the main script is opened, so it is never treated as a header,
  // whatever its extension.
  bool header = IsHeaderFile(path) && !sources_.empty();
  // The depth of the conditional stack at opening marks where this file's own conditionals begin;
  // Raw and Directive compare against it.
  Source s{std::make_unique<Lexer>(path, text.str(), header), header, conds_.size()};
  sources_.push_back(std::move(s));
  files_.push_back(path);
}

// Quoted names are tried beside the including file first and then, like bracketed ones, in the
// include folders in their given order; the first regular file wins. An empty result means not
// found.
std::string Preprocessor::Resolve(const std::string& name, const std::string& fromFile, bool quoted) const {
  std::error_code ec;
  fs::path p(name);
  if (p.is_absolute()) return fs::is_regular_file(p, ec) ? name : "";
  if (quoted) {
    fs::path beside = fs::path(fromFile).parent_path() / p;
    if (fs::is_regular_file(beside, ec)) return beside.lexically_normal().string();
  }
  for (const auto& dir : includeDirs_) {
    fs::path cand = fs::path(dir) / p;
    if (fs::is_regular_file(cand, ec)) return cand.lexically_normal().string();
  }
  return "";
}

Token Preprocessor::Raw() {
  for (;;) {
    if (sources_.empty()) {
      Token end;
      end.kind = Tok::End;
      return end;
    }
    Source& src = sources_.back();
    Token t = src.lexer->Next();
    if (t.kind == Tok::End) {
      if (conds_.size() > src.condDepth) Fail(conds_.back().loc, "#if without #endif");
      if (sources_.size() == 1) return t;
      sources_.pop_back();
      continue;
    }
    if (t.IsPunct("#") && t.startsLine) {
      Directive(t);
      continue;
    }
    // Comes after the directive test, so headers can define macros and skipped text still has its
    // #endif noticed.
    if (!Active() || src.headerOnly) continue;
    return t;
  }
}

void Preprocessor::Directive(const Token& hash) {
  Source& src = sources_.back();
  std::string rest = src.lexer->RestOfLine();
  size_t b = rest.find_first_not_of(" \t\r");
  if (b == std::string::npos) return;  // a lone '#'
  size_t e = b;
  while (e < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[e])) || rest[e] == '_')) ++e;
  std::string name = rest.substr(b, e - b);
  std::string args = rest.substr(e);
  const Location& loc = hash.loc;

  // Handled before the Active test below, since nesting has to be counted inside skipped text too;
  // otherwise an inner #endif would close the outer #if.
  if (name == "if" || name == "ifdef" || name == "ifndef") {
    Conditional c{false, false, false, Active(), loc};
    if (c.parentActive) {
      bool v;
      if (name == "if") {
        v = EvalCondition(args, loc);
      } else {
        std::string id = Trim(args);
        if (id.empty()) Fail(loc, "#" + name + " needs a name");
        v = macros_.count(id) != 0;
        if (name == "ifndef") v = !v;
      }
      c.active = v;
      c.taken = v;
    } else {
      c.taken = true;
    }
    conds_.push_back(c);
    return;
  }
  if (name == "elif" || name == "else" || name == "endif") {
    // Prevents an included file from ending or switching a conditional that the file including it
    // opened.
    if (conds_.size() <= src.condDepth) Fail(loc, "#" + name + " without #if");
    Conditional& c = conds_.back();
    if (name == "endif") {
      conds_.pop_back();
      return;
    }
    if (c.seenElse) Fail(loc, "#" + name + " after #else");
    if (name == "else") {
      c.active = c.parentActive && !c.taken;
      c.taken = true;
      c.seenElse = true;
    } else {
      // The order of the tests matters: once a branch was taken, later conditions are not
      // evaluated, so after "#if 1" a malformed #elif expression is not reported.
      c.active = c.parentActive && !c.taken && EvalCondition(args, loc);
      c.taken = c.taken || c.active;
    }
    return;
  }
  if (!Active()) return;
  if (name == "include") {
    Include(Trim(args), loc);
  } else if (name == "define") {
    Define(args, loc);
  } else if (name == "undef") {
    macros_.erase(Trim(args));
  } else if (name == "pragma" || name == "line") {
    // "#pragma once": the file is not read again; other pragmas and #line change nothing here.
    std::error_code ec;
    if (Trim(args) == "once") onceFiles_.insert(fs::weakly_canonical(src.lexer->file(), ec).string());
  } else if (name == "error") {
    Fail(loc, "#error" + args);
  } else if (!src.headerOnly) {
    Fail(loc, "unknown directive '#" + name + "'");
  }
}

void Preprocessor::Include(const std::string& rest, const Location& loc) {
  if (rest.size() < 2 || !((rest[0] == '"' && rest.find('"', 1) != std::string::npos) ||
                           (rest[0] == '<' && rest.find('>', 1) != std::string::npos))) {
    Fail(loc, "#include expects \"file\" or <file>");
  }
  char close = rest[0] == '"' ? '"' : '>';
  std::string name = rest.substr(1, rest.find(close, 1) - 1);
  std::string path = Resolve(name, loc.file, rest[0] == '"');
  if (path.empty()) Fail(loc, "cannot find include file '" + name + "'");
  std::error_code ec;
  if (onceFiles_.count(fs::weakly_canonical(path, ec).string())) return;
  OpenFile(path, loc);
}

void Preprocessor::Define(const std::string& rest, const Location& loc) {
  size_t b = rest.find_first_not_of(" \t\r");
  if (b == std::string::npos || !(std::isalpha(static_cast<unsigned char>(rest[b])) || rest[b] == '_')) {
    Fail(loc, "#define needs a name");
  }
  size_t e = b;
  while (e < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[e])) || rest[e] == '_')) ++e;
  Macro m;
  m.loc = loc;
  // An opening parenthesis counts just when it touches the name: "F(x)" is function-like, while "A
  // (1)" is a plain macro with the body (1). For the first kind no body is kept, as Expand refuses
  // to use it.
  m.functionLike = e < rest.size() && rest[e] == '(';
  if (!m.functionLike) m.body = LexAll(rest.substr(e), loc, sources_.back().headerOnly);
  macros_[rest.substr(b, e - b)] = std::move(m);
}

bool Preprocessor::EvalCondition(const std::string& rest, const Location& loc) {
  std::vector<Token> in = LexAll(rest, loc, sources_.back().headerOnly);
  // "defined NAME" and "defined(NAME)" first, then macros, then the expression.
  std::vector<Token> out;
  for (size_t i = 0; i < in.size(); ++i) {
    // Has to precede macro expansion, which would replace the name being asked about with its
    // body.
    if (in[i].kind == Tok::Ident && in[i].text == "defined") {
      bool paren = i + 1 < in.size() && in[i + 1].IsPunct("(");
      size_t n = i + (paren ? 2 : 1);
      if (n >= in.size() || in[n].kind != Tok::Ident) Fail(loc, "'defined' needs a name");
      if (paren && (n + 1 >= in.size() || !in[n + 1].IsPunct(")"))) Fail(loc, "expected ')' after 'defined(name'");
      Token v = in[i];
      v.kind = Tok::Number;
      v.value = macros_.count(in[n].text) ? 1 : 0;
      out.push_back(v);
      i = n + (paren ? 1 : 0);
      continue;
    }
    out.push_back(in[i]);
  }
  // Expand object-like macros (a name is not expanded inside its own expansion).
  std::vector<Token> expanded;
  std::vector<std::pair<Token, std::vector<std::string>>> work;
  // Filled back to front so that tokens come off in source order. Each carries the names it was
  // expanded from: with A defined as B and B as A, A becomes B, then A again, which stays because
  // A is hidden, and counts as 0.
  for (auto it = out.rbegin(); it != out.rend(); ++it) work.push_back({*it, {}});
  while (!work.empty()) {
    auto [t, hidden] = std::move(work.back());
    work.pop_back();
    auto m = t.kind == Tok::Ident ? macros_.find(t.text) : macros_.end();
    if (m == macros_.end() || m->second.functionLike ||
        std::find(hidden.begin(), hidden.end(), t.text) != hidden.end()) {
      expanded.push_back(t);
      if (expanded.size() > kMaxExpansionTokens) Fail(loc, "macro expansion too large");
      continue;
    }
    hidden.push_back(t.text);
    for (auto b = m->second.body.rbegin(); b != m->second.body.rend(); ++b) {
      Token x = *b;
      x.loc = loc;
      work.push_back({x, hidden});
    }
  }
  if (expanded.empty()) Fail(loc, "#if without an expression");
  VectorCursor cur(std::move(expanded), loc);
  ExprContext cx{[](const Token&) -> std::optional<int64_t> { return 0; }};
  int64_t v = ParseExpr(cur, cx);
  if (cur.Peek().kind != Tok::End) Fail(loc, "unexpected '" + cur.Peek().text + "' in #if expression");
  return v != 0;
}

// Gives a value just when the whole body parses as one expression. Macros named in the body are
// not expanded, and leftover tokens or a CompileError give no value and do not stop the
// compilation.
std::optional<int64_t> Preprocessor::NumberMacro(const std::string& name) const {
  auto m = macros_.find(name);
  if (m == macros_.end() || m->second.functionLike || m->second.body.empty()) return std::nullopt;
  try {
    VectorCursor cur(m->second.body, m->second.loc);
    ExprContext cx{[](const Token&) -> std::optional<int64_t> { return std::nullopt; }};
    int64_t v = ParseExpr(cur, cx);
    if (cur.Peek().kind != Tok::End) return std::nullopt;
    return v;
  } catch (const CompileError&) {
    return std::nullopt;
  }
}

// True means the token was replaced and must not be delivered, even when an empty body put nothing
// in its place.
bool Preprocessor::Expand(const Token& t) {
  if (t.kind != Tok::Ident) return false;
  auto m = macros_.find(t.text);
  if (m == macros_.end()) return false;
  if (t.hidden && std::find(t.hidden->begin(), t.hidden->end(), t.text) != t.hidden->end()) return false;
  if (m->second.functionLike) Fail(t.loc, "function-like macro '" + t.text + "' is not supported here");
  auto hidden = std::make_shared<std::vector<std::string>>(t.hidden ? *t.hidden : std::vector<std::string>{});
  hidden->push_back(t.text);
  if (hidden->size() > kMaxIncludeDepth * 8) Fail(t.loc, "macro nesting too deep");
  // Nested macros keep the serial and name of the outermost one, so with A defined as B and B as
  // 7, the 7 belongs to A. This is what Parser::Id checks and records. Serial 0 is reserved for
  // tokens from no expansion.
  uint32_t serial = t.expansion ? t.expansion : nextExpansion_++;
  std::string outer = t.expansion ? t.macro : t.text;
  const auto& body = m->second.body;
  for (size_t i = body.size(); i-- > 0;) {
    Token x = body[i];
    x.loc = t.loc;
    x.startsLine = false;
    x.expansion = serial;
    x.macro = outer;
    // Stays true down a chain of first tokens: with A as "B + 1" and B as 7, the 7 opens A's
    // expansion but the plus and the 1 do not.
    x.firstOfExpansion = i == 0 && (t.expansion == 0 || t.firstOfExpansion);
    x.hidden = hidden;
    pending_.push_back(std::move(x));
  }
  if (pending_.size() > kMaxExpansionTokens) Fail(t.loc, "macro expansion too large");
  return true;
}

// Loops because a replacement may begin with another macro or be empty. Waiting tokens go before
// new input, so a macro's body stays where its name stood.
Token Preprocessor::Next() {
  for (;;) {
    Token t;
    if (pending_.empty()) {
      t = Raw();
    } else {
      t = std::move(pending_.back());
      pending_.pop_back();
    }
    if (Expand(t)) continue;
    return t;
  }
}

}  // namespace rescc
