// Integer expressions of resource scripts and of #if: C operators over 64-bit values; fields check
// their own ranges when the value is used.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tools/rescc/token.h"

namespace rescc {

class TokenCursor {
 public:
  virtual ~TokenCursor() = default;
  virtual const Token& Peek(size_t k = 0) = 0;
  virtual Token Next() = 0;
};

class VectorCursor : public TokenCursor {
 public:
  explicit VectorCursor(std::vector<Token> tokens, Location endLoc);
  const Token& Peek(size_t k = 0) override;
  Token Next() override;

 private:
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  Token end_;
};

struct ExprContext {
  // The value of an identifier that is no macro; nullopt refuses it.
  std::function<std::optional<int64_t>(const Token&)> identifier;
};

// A whole expression.
int64_t ParseExpr(TokenCursor& in, const ExprContext& cx);
// An expression that stops before a '|' at its top level: a term of a style.
int64_t ParseExprTerm(TokenCursor& in, const ExprContext& cx);
// Whether t can begin an expression.
bool StartsExpr(const Token& t);

}  // namespace rescc
