// Integer expressions.
#include "tools/rescc/expr.h"

namespace rescc {

namespace {

// Binary operators by precedence level, lowest first.
constexpr const char* kLevels[][3] = {
    {"||", nullptr, nullptr}, {"&&", nullptr, nullptr}, {"|", nullptr, nullptr}, {"^", nullptr, nullptr},
    {"&", nullptr, nullptr},  {"==", "!=", nullptr},    {"<", ">", nullptr},     {"<<", ">>", nullptr},
    {"+", "-", nullptr},      {"*", "/", "%"}};
// Has to match the number of rows in kLevels, because Binary goes to Unary as soon as level
// reaches it.
constexpr int kLevelCount = 10;
constexpr int kTermLevel = 3;  // '^' and tighter: a style term

// The operator at t if it belongs to this level, else nullptr. The result points to a string
// literal rather than into the token, so Binary can still use it after consuming the token.
const char* MatchOp(const Token& t, int level) {
  if (t.kind != Tok::Punct) return nullptr;
  for (const char* op : kLevels[level]) {
    if (op && t.text == op) return op;
  }
  // Comparisons of the same level that are spelled with two characters.
  if (level == 6 && (t.text == "<=" || t.text == ">=")) return t.text == "<=" ? "<=" : ">=";
  return nullptr;
}

int64_t Unary(TokenCursor& in, const ExprContext& cx);

// Precedence climbing: each operand is parsed one level tighter, and the loop folds operators of
// this level from left to right. For 10 - 4 - 3, left goes 10, 6, 3. Both operands are evaluated
// before the operator is applied, for || and && too.
int64_t Binary(TokenCursor& in, const ExprContext& cx, int level) {
  if (level >= kLevelCount) return Unary(in, cx);
  int64_t left = Binary(in, cx, level + 1);
  for (;;) {
    const char* op = MatchOp(in.Peek(), level);
    if (!op) return left;
    // Kept as a copy because parsing the right operand moves the cursor on, and the errors below
    // should point at the operator.
    Token opTok = in.Next();
    int64_t right = Binary(in, cx, level + 1);
    std::string o = op;
    if (o == "||") left = (left || right) ? 1 : 0;
    else if (o == "&&") left = (left && right) ? 1 : 0;
    else if (o == "|") left |= right;
    else if (o == "^") left ^= right;
    else if (o == "&") left &= right;
    else if (o == "==") left = left == right;
    else if (o == "!=") left = left != right;
    else if (o == "<") left = left < right;
    else if (o == ">") left = left > right;
    else if (o == "<=") left = left <= right;
    else if (o == ">=") left = left >= right;
    else if (o == "<<" || o == ">>") {
      if (right < 0 || right > 32) Fail(opTok.loc, "shift count out of range");
      // The left shift goes through unsigned so that a negative left operand is well defined. In
      // 64 bits 1 << 31 stays positive, 2147483648, while 1 << 32 is refused by the range check
      // below.
      left = o == "<<" ? static_cast<int64_t>(static_cast<uint64_t>(left) << right) : left >> right;
    } else if (o == "+") left += right;
    else if (o == "-") left -= right;
    else if (o == "*") left *= right;
    else {
      if (right == 0) Fail(opTok.loc, "division by zero");
      left = o == "/" ? left / right : left % right;
    }
    // Keep values within what 32-bit arithmetic can mean, so that nothing overflows 64 bits.
    if (left > 0xFFFFFFFFll || left < -0xFFFFFFFFll) Fail(opTok.loc, "value out of range");
  }
}

// Prefix operators recurse into Unary, not Binary, so they bind tighter than any binary operator:
// -2 + 3 is 1.
int64_t Unary(TokenCursor& in, const ExprContext& cx) {
  const Token& t = in.Peek();
  if (t.IsPunct("-")) {
    in.Next();
    return -Unary(in, cx);
  }
  if (t.IsPunct("+")) {
    in.Next();
    return Unary(in, cx);
  }
  if (t.IsPunct("~")) {
    in.Next();
    // The complement is taken in 32 bits and then widened, so ~0 is 4294967295 and not -1, and ~
    // of a style bit gives a mask that fits a DWORD.
    return static_cast<int64_t>(~static_cast<uint32_t>(Unary(in, cx)));
  }
  if (t.IsPunct("!")) {
    in.Next();
    return Unary(in, cx) == 0 ? 1 : 0;
  }
  if (t.IsPunct("(")) {
    in.Next();
    // Parentheses start again at the lowest level, so a '|' inside them is accepted even in a
    // style term.
    int64_t v = ParseExpr(in, cx);
    if (!in.Peek().IsPunct(")")) Fail(in.Peek().loc, "expected ')'");
    in.Next();
    return v;
  }
  if (t.kind == Tok::Number) return in.Next().value;
  if (t.kind == Tok::Ident) {
    Token id = in.Next();
    // The context decides what a name means, and nullopt becomes an error at the name itself.
    auto v = cx.identifier(id);
    if (!v) Fail(id.loc, "unknown identifier '" + id.text + "'");
    return *v;
  }
  if (t.kind == Tok::End) Fail(t.loc, "expected a number at the end of the input");
  if (t.kind == Tok::String) Fail(t.loc, "expected a number, found a string");
  Fail(t.loc, "expected a number, found '" + t.text + "'");
}

}  // namespace

// endLoc gives the End token a position, so an error about missing input can still name a file and
// line.
VectorCursor::VectorCursor(std::vector<Token> tokens, Location endLoc) : tokens_(std::move(tokens)) {
  end_.kind = Tok::End;
  end_.loc = std::move(endLoc);
}

const Token& VectorCursor::Peek(size_t k) { return pos_ + k < tokens_.size() ? tokens_[pos_ + k] : end_; }

// At the end the position stays put, so repeated calls keep returning the End token, as Peek does.
Token VectorCursor::Next() { return pos_ < tokens_.size() ? tokens_[pos_++] : end_; }

int64_t ParseExpr(TokenCursor& in, const ExprContext& cx) { return Binary(in, cx, 0); }

// For 1 ^ 2 | 4 this returns 3 and leaves the '|' as the next token for the caller. '||' and '&&'
// bind more loosely still, so they stop it too.
int64_t ParseExprTerm(TokenCursor& in, const ExprContext& cx) { return Binary(in, cx, kTermLevel); }

// Has to accept the same first tokens as Unary; a prefix operator added there is needed here as
// well.
bool StartsExpr(const Token& t) {
  return t.kind == Tok::Number || t.kind == Tok::Ident || t.IsPunct("-") || t.IsPunct("+") || t.IsPunct("~") ||
         t.IsPunct("!") || t.IsPunct("(");
}

}  // namespace rescc
