// The tokens of condition programs: postfix programs of 32-bit signed tokens ended by -10. A token
// with bits 14 and 15 clear is a literal, an operator is negative, any other token is a VALUEREF.
// Three evaluators run them: the rendering side's, the UI side's, and the printer interface DLL's
// reduced one; each knows its own set of operators.
#pragma once

#include "platform/base/types.h"

namespace velq::model::cond {

inline constexpr INT kEq = -1;            // second == top
inline constexpr INT kNe = -2;            // second != top
inline constexpr INT kAnd = -3;           // logical and
inline constexpr INT kOr = -4;            // logical or
inline constexpr INT kNot = -5;           // logical not of top
inline constexpr INT kGt = -6;            // second > top
inline constexpr INT kLt = -7;            // second < top
inline constexpr INT kGe = -8;            // second >= top
inline constexpr INT kLe = -9;            // second <= top
inline constexpr INT kEnd = -10;          // the result is the value popped last
inline constexpr INT kSelectB = -11;      // following references read buffer B
inline constexpr INT kSelectA = -12;      // following references read buffer A
inline constexpr INT kStrLenW = -13;      // operand VALUEREF: length of the UTF-16 string there
inline constexpr INT kBitAnd = -14;
inline constexpr INT kBitOr = -15;
inline constexpr INT kBitXor = -16;
inline constexpr INT kAdd = -17;          // second + top
inline constexpr INT kSub = -18;          // second - top
inline constexpr INT kMul = -19;
inline constexpr INT kDiv = -20;          // second / top, truncating
inline constexpr INT kMod = -21;          // second mod top, sign of the dividend
inline constexpr INT kStore = -22;        // operand VALUEREF: pop and store 32 bits there
inline constexpr INT kByteB = -24;        // operand byte offset in buffer B: unsigned byte
inline constexpr INT kWordB = -25;        //   16-bit word
inline constexpr INT kDwordB = -26;       //   32-bit word
inline constexpr INT kByteA = -28;        // the same from buffer A
inline constexpr INT kWordA = -29;
inline constexpr INT kDwordA = -30;
inline constexpr INT kExtra = -31;        // push the extra integer
inline constexpr INT kStrLenA = -32;      // operand byte offset: length of the 8-bit text in buffer A
inline constexpr INT kStrLenB = -33;      //   in buffer B
inline constexpr INT kStoreByteA = -34;   // operand byte offset: pop, store the low byte into buffer A
inline constexpr INT kStoreWordA = -35;   //   low 16 bits
inline constexpr INT kStoreDwordA = -36;  //   32 bits
inline constexpr INT kByteDefault = -38;  // operand byte offset in the model's default _CDEVMODE
inline constexpr INT kWordDefault = -39;
inline constexpr INT kDwordDefault = -40;
inline constexpr INT kLiteral = -41;      // operand: push it (any 32-bit value)
inline constexpr INT kPlatform = -42;     // push the platform flag

inline constexpr INT kMaxLiteral = 0x3FFF;

// Evaluators, as a set of bits.
enum Evaluator : unsigned {
  kRendering = 1u,  // the PostScript core's
  kUI = 2u,         // the UI core's
  kReduced = 4u,    // the printer interface DLL's: -1 to -5 and -10 only
};

// Whether an operator token takes the next word of the program as its operand.
constexpr bool HasOperand(INT op) {
  return op == kStrLenW || op == kStore || (op <= kByteB && op >= kDwordB) || (op <= kByteA && op >= kDwordA) ||
         (op <= kStrLenA && op >= kStoreDwordA) || (op <= kByteDefault && op >= kLiteral);
}

// Whether one evaluator knows an operator.
constexpr bool IsOperatorOf(INT op, Evaluator e) {
  switch (e) {
    case kReduced:
      return (op <= kEq && op >= kNot) || op == kEnd;
    case kUI:
      return (op <= kEq && op >= kStore) || op == kExtra || op == kLiteral || op == kPlatform;
    case kRendering:
      return (op <= kEq && op >= kSelectA) || (op <= kBitAnd && op >= kMod) || (op <= kByteB && op >= kDwordB) ||
             (op <= kByteA && op >= kStoreDwordA) || (op <= kByteDefault && op >= kPlatform);
  }
  return false;
}

// Whether every evaluator of a set knows an operator.
constexpr bool IsOperatorOfAll(INT op, unsigned evaluators) {
  for (unsigned bit = 1; bit <= kReduced; bit <<= 1)
    if ((evaluators & bit) && !IsOperatorOf(op, static_cast<Evaluator>(bit))) return false;
  return true;
}

}  // namespace velq::model::cond
