// A compile-time builder of condition programs. Conditions are written as C++ expressions over
// fields named through a family's field table; the result is the postfix token array:
//
//   constexpr auto kDepTray4Opt = cond::Program(F("fDrawerUnit") == 2 || F("fDrawerUnit") == 3);
//
// gives {ref, 2, -1, ref, 3, -1, -4, -10}. A left-nested chain ((a OR b) OR c) becomes
// a b -4 c -4, the order the model data use. Everything runs at compile time: an unknown field
// name, or a literal outside 0..0x3FFF not written with Big(), is a compile error.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "model/condition_ops.h"
#include "model/fieldtable.h"

namespace velq::model::cond {

// Tokens that push exactly one value.
template <size_t N>
struct Expr {
  INT t[N];
};

// Tokens that leave the stack as they found it (stores).
template <size_t N>
struct Stmt {
  INT t[N];
};

namespace detail {

template <size_t A, size_t B, template <size_t> class R = Expr, template <size_t> class X, template <size_t> class Y>
consteval R<A + B> Cat(const X<A>& a, const Y<B>& b) {
  R<A + B> r{};
  for (size_t i = 0; i < A; ++i) r.t[i] = a.t[i];
  for (size_t i = 0; i < B; ++i) r.t[A + i] = b.t[i];
  return r;
}

template <size_t A, size_t B>
consteval Expr<A + B + 1> Binary(const Expr<A>& a, const Expr<B>& b, INT op) {
  Expr<A + B + 1> r{};
  for (size_t i = 0; i < A; ++i) r.t[i] = a.t[i];
  for (size_t i = 0; i < B; ++i) r.t[A + i] = b.t[i];
  r.t[A + B] = op;
  return r;
}

consteval bool IsRefToken(INT t) { return t >= 0x4000 && t <= 0xFFFF; }

}  // namespace detail

// A literal: 0 to 0x3FFF. Larger or negative values need Big().
consteval Expr<1> Lit(INT v) {
  if (v < 0 || v > kMaxLiteral) throw "condition literal outside 0..0x3FFF: write it with Big()";
  return Expr<1>{{v}};
}

// Any 32-bit literal, as the operator -41 and its operand.
consteval Expr<2> Big(INT v) { return Expr<2>{{kLiteral, v}}; }

// The field of a layout by its Meanings name.
consteval VALUEREF Ref(const DevmodeLayout& layout, std::string_view name) {
  const size_t i = layout.IndexOf(name);
  if (i >= layout.count) throw "condition names a field the layout does not have";
  return layout.RefOf(layout.fields[i]);
}
consteval Expr<1> Field(const DevmodeLayout& layout, std::string_view name) { return Expr<1>{{Ref(layout, name)}}; }

// The extra integer of the evaluation (for instance the page number), and the platform flag.
consteval Expr<1> Extra() { return Expr<1>{{kExtra}}; }
consteval Expr<1> PlatformFlag() { return Expr<1>{{kPlatform}}; }

// The length in characters of the UTF-16 string in a field of the selected buffer (UI side).
consteval Expr<2> StrLenW(const Expr<1>& field) {
  if (!detail::IsRefToken(field.t[0])) throw "StrLenW needs a field";
  return Expr<2>{{kStrLenW, field.t[0]}};
}

// An expression read from buffer B: {-11, e, -12}.
template <size_t N>
consteval Expr<N + 2> InB(const Expr<N>& e) {
  Expr<N + 2> r{};
  r.t[0] = kSelectB;
  for (size_t i = 0; i < N; ++i) r.t[1 + i] = e.t[i];
  r.t[N + 1] = kSelectA;
  return r;
}

// Stores (UI side): pop the value of e into a field of buffer A, or of buffer B.
template <size_t N>
consteval Stmt<N + 2> Store(const Expr<N>& value, const Expr<1>& field) {
  if (!detail::IsRefToken(field.t[0])) throw "Store needs a field";
  Stmt<N + 2> r{};
  for (size_t i = 0; i < N; ++i) r.t[i] = value.t[i];
  r.t[N] = kStore;
  r.t[N + 1] = field.t[0];
  return r;
}
template <size_t N>
consteval Stmt<N + 4> StoreInB(const Expr<N>& value, const Expr<1>& field) {
  if (!detail::IsRefToken(field.t[0])) throw "StoreInB needs a field";
  Stmt<N + 4> r{};
  for (size_t i = 0; i < N; ++i) r.t[i] = value.t[i];
  r.t[N] = kSelectB;
  r.t[N + 1] = kStore;
  r.t[N + 2] = field.t[0];
  r.t[N + 3] = kSelectA;
  return r;
}

// Sequencing: an expression followed by a statement, or a statement followed by an expression.
template <size_t A, size_t B>
consteval Expr<A + B> Then(const Expr<A>& e, const Stmt<B>& s) {
  return detail::Cat<A, B>(e, s);
}
template <size_t A, size_t B>
consteval Expr<A + B> Then(const Stmt<A>& s, const Expr<B>& e) {
  return detail::Cat<A, B>(s, e);
}

#define VELQ_COND_BINARY(op, token)                                                        \
  template <size_t A, size_t B>                                                            \
  consteval Expr<A + B + 1> operator op(const Expr<A>& a, const Expr<B>& b) {              \
    return detail::Binary(a, b, token);                                                    \
  }                                                                                        \
  template <size_t A>                                                                      \
  consteval Expr<A + 2> operator op(const Expr<A>& a, INT b) {                             \
    return detail::Binary(a, Lit(b), token);                                               \
  }                                                                                        \
  template <size_t B>                                                                      \
  consteval Expr<B + 2> operator op(INT a, const Expr<B>& b) {                             \
    return detail::Binary(Lit(a), b, token);                                               \
  }

VELQ_COND_BINARY(==, kEq)
VELQ_COND_BINARY(!=, kNe)
VELQ_COND_BINARY(>, kGt)
VELQ_COND_BINARY(<, kLt)
VELQ_COND_BINARY(>=, kGe)
VELQ_COND_BINARY(<=, kLe)
VELQ_COND_BINARY(+, kAdd)
VELQ_COND_BINARY(-, kSub)
VELQ_COND_BINARY(*, kMul)
VELQ_COND_BINARY(/, kDiv)
VELQ_COND_BINARY(%, kMod)
VELQ_COND_BINARY(&, kBitAnd)
VELQ_COND_BINARY(|, kBitOr)
VELQ_COND_BINARY(^, kBitXor)
#undef VELQ_COND_BINARY

// Logical operators (both sides are always evaluated: these are tokens, not C++ logic).
template <size_t A, size_t B>
consteval Expr<A + B + 1> operator&&(const Expr<A>& a, const Expr<B>& b) {
  return detail::Binary(a, b, kAnd);
}
template <size_t A, size_t B>
consteval Expr<A + B + 1> operator||(const Expr<A>& a, const Expr<B>& b) {
  return detail::Binary(a, b, kOr);
}
template <size_t A>
consteval Expr<A + 1> operator!(const Expr<A>& a) {
  Expr<A + 1> r{};
  for (size_t i = 0; i < A; ++i) r.t[i] = a.t[i];
  r.t[A] = kNot;
  return r;
}

// "field equals one of": ((f == v0) OR (f == v1)) OR ...
template <size_t A>
consteval auto OneOf(const Expr<A>& f, INT v) {
  return f == v;
}
namespace detail {
template <size_t N, size_t A>
consteval auto OneOfRest(const Expr<N>& acc, const Expr<A>&) {
  return acc;
}
template <size_t N, size_t A, class... R>
consteval auto OneOfRest(const Expr<N>& acc, const Expr<A>& f, INT v, R... rest) {
  return OneOfRest(acc || (f == v), f, rest...);
}
}  // namespace detail
template <size_t A, class... R>
consteval auto OneOf(const Expr<A>& f, INT v, INT w, R... rest) {
  return detail::OneOfRest(f == v, f, w, rest...);
}

// The finished program: the expression's tokens and the end token.
template <size_t N>
consteval std::array<INT, N + 1> Program(const Expr<N>& e) {
  std::array<INT, N + 1> r{};
  for (size_t i = 0; i < N; ++i) r[i] = e.t[i];
  r[N] = kEnd;
  return r;
}

}  // namespace velq::model::cond
