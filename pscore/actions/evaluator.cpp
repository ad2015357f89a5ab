// pdlEvaluateDependencies: the rendering side's evaluator over a fixed 50-entry stack.
#include "pscore/actions/evaluator.h"

#include <climits>
#include <cstring>

#include "model/condition_ops.h"
#include "model/fieldtable.h"

namespace cond = velq::model::cond;

// Runs one postfix program of INT tokens from left to right: values are pushed, and an operator
// pops its operands and pushes its result. Operators, references and the tokens that carry an
// operand share one number space, so the order in which Run tests a token decides its meaning.
// Buffer access goes through Place, which checks bounds, so an offset in a program cannot reach
// outside the image. A new Evaluator serves each call, so the stack starts empty, but store tokens
// change buffer A for good.
void StackPush(EVALSTACK* stack, INT value) {
  if (stack->iCount < EVAL_STACK_SIZE) stack->aValues[stack->iCount++] = value;
}

INT StackPop(EVALSTACK* stack) { return stack->iCount > 0 ? stack->aValues[--stack->iCount] : 0; }

namespace {

// One buffer with the number of bytes that may be touched.
struct Place {
  BYTE* base;
  INT size;

  // Testing width against size first keeps size - width from going negative, and subtracting
  // avoids the overflow that offset + width could have. With size 100 and width 4, offset 96
  // passes and 97 fails.
  bool Holds(INT offset, INT width) const {
    return base != nullptr && offset >= 0 && width <= size && offset <= size - width;
  }
  uint32_t Read(INT offset, INT width) const {
    if (!Holds(offset, width)) return 0;
    // Cleared first so that narrow reads are zero-extended: a byte 0xFF reads as 255, not -1.
    uint32_t v = 0;
    std::memcpy(&v, base + offset, static_cast<size_t>(width));  // little-endian host
    return v;
  }
  void Write(INT offset, INT width, uint32_t v) const {
    if (Holds(offset, width)) std::memcpy(base + offset, &v, static_cast<size_t>(width));
  }
  // Counts up to the first zero byte or the end of the buffer, so text without a terminator still
  // ends.
  INT TextLength(INT offset) const {
    if (!Holds(offset, 1)) return 0;
    INT n = 0;
    while (offset + n < size && base[offset + n] != 0) ++n;
    return n;
  }
};

// Quotients are cut towards zero and a remainder takes the sign of second: -7 and 3 give -2 and
// -1.
INT Divide(INT second, INT top, bool remainder) {
  if (top == 0 || (second == INT_MIN && top == -1)) return 0;
  return remainder ? second % top : second / top;
}

INT Wrap(uint32_t v) { return static_cast<INT>(v); }

class Evaluator {
 public:
  // Without a block the size is 0, so Holds refuses every place in the three buffers.
  Evaluator(const _MCB* mcb, void* a, void* b, INT extra) : mcb_(mcb), extra_(extra) {
    const INT size = mcb != nullptr ? mcb->iCompleteDevmodeSize : 0;
    a_ = {static_cast<BYTE*>(a), size};
    b_ = {static_cast<BYTE*>(b), size};
    default_ = {mcb != nullptr ? reinterpret_cast<BYTE*>(mcb->lpDefaultDM) : nullptr, size};
  }

  // There is no length limit: the program must reach kEnd as a token of its own, not as the
  // operand of another token.
  INT Run(const INT* program) {
    // The selection matters to references only; the tokens that name A, B or the default image
    // ignore it.
    const Place* selected = &a_;
    for (const INT* p = program;; ++p) {
      const INT t = *p;
      if (velq::model::RefPart(t) == VALUEREF_PART_LITERAL) {
        StackPush(&stack_, t);
        continue;
      }
      switch (t) {
        case cond::kEnd: return StackPop(&stack_);
        case cond::kSelectB: selected = &b_; continue;
        case cond::kSelectA: selected = &a_; continue;
        case cond::kNot: StackPush(&stack_, StackPop(&stack_) == 0 ? 1 : 0); continue;
        case cond::kExtra: StackPush(&stack_, extra_); continue;
        case cond::kPlatform: StackPush(&stack_, 0); continue;
        // The next token is pushed unread, which lets a program push numbers that would otherwise
        // act as tokens, such as -10, the end mark.
        case cond::kLiteral: StackPush(&stack_, *++p); continue;
        case cond::kByteB: StackPush(&stack_, Wrap(b_.Read(*++p, 1))); continue;
        case cond::kWordB: StackPush(&stack_, Wrap(b_.Read(*++p, 2))); continue;
        case cond::kDwordB: StackPush(&stack_, Wrap(b_.Read(*++p, 4))); continue;
        case cond::kByteA: StackPush(&stack_, Wrap(a_.Read(*++p, 1))); continue;
        case cond::kWordA: StackPush(&stack_, Wrap(a_.Read(*++p, 2))); continue;
        case cond::kDwordA: StackPush(&stack_, Wrap(a_.Read(*++p, 4))); continue;
        case cond::kStrLenA: StackPush(&stack_, a_.TextLength(*++p)); continue;
        case cond::kStrLenB: StackPush(&stack_, b_.TextLength(*++p)); continue;
        // A store takes its offset from the next token and its value from the stack, and leaves no
        // result behind.
        case cond::kStoreByteA: a_.Write(*++p, 1, static_cast<uint32_t>(StackPop(&stack_))); continue;
        case cond::kStoreWordA: a_.Write(*++p, 2, static_cast<uint32_t>(StackPop(&stack_))); continue;
        case cond::kStoreDwordA: a_.Write(*++p, 4, static_cast<uint32_t>(StackPop(&stack_))); continue;
        case cond::kByteDefault: StackPush(&stack_, Wrap(default_.Read(*++p, 1))); continue;
        case cond::kWordDefault: StackPush(&stack_, Wrap(default_.Read(*++p, 2))); continue;
        case cond::kDwordDefault: StackPush(&stack_, Wrap(default_.Read(*++p, 4))); continue;
        default: break;
      }
      // Must come before the reference read below, which takes whatever token is left.
      if (IsBinary(t)) {
        // The right operand was pushed last, so it comes off first: 7, 3, kSub gives 7 - 3 = 4.
        const INT top = StackPop(&stack_);
        const INT second = StackPop(&stack_);
        StackPush(&stack_, Binary(t, second, top));
        continue;
      }
      // A reference (any other negative token reads as one of part 3).
      StackPush(&stack_, Wrap(selected->Read(Offset(t), 4)));
    }
  }

 private:
  // The codes run downwards, hence the upper bound first. An operator needs a place both here and
  // in Binary: outside these ranges it would be read as a reference.
  static bool IsBinary(INT t) {
    return (t <= cond::kEq && t >= cond::kAnd) || t == cond::kOr || (t <= cond::kGt && t >= cond::kLe) ||
           (t <= cond::kBitAnd && t >= cond::kMod);
  }

  static INT Binary(INT op, INT second, INT top) {
    // Sums and products use unsigned values so that overflow wraps instead of being undefined;
    // comparisons and division stay signed.
    const uint32_t s = static_cast<uint32_t>(second), u = static_cast<uint32_t>(top);
    switch (op) {
      case cond::kEq: return second == top;
      case cond::kNe: return second != top;
      case cond::kAnd: return second != 0 && top != 0;
      case cond::kOr: return second != 0 || top != 0;
      case cond::kGt: return second > top;
      case cond::kLt: return second < top;
      case cond::kGe: return second >= top;
      case cond::kLe: return second <= top;
      case cond::kBitAnd: return Wrap(s & u);
      case cond::kBitOr: return Wrap(s | u);
      case cond::kBitXor: return Wrap(s ^ u);
      case cond::kAdd: return Wrap(s + u);
      case cond::kSub: return Wrap(s - u);
      case cond::kMul: return Wrap(s * u);
      case cond::kDiv: return Divide(second, top, false);
      case cond::kMod: return Divide(second, top, true);
      default: return 0;
    }
  }

  // The byte offset a reference names in its buffer; -1 when it needs a block that is missing.
  INT Offset(INT ref) const {
    const int part = velq::model::RefPart(ref);
    const INT offset = velq::model::RefOffset(ref);
    if (part == VALUEREF_PART_DOCUMENT) return offset;
    // The -1 fails Holds, so the reference reads 0.
    if (mcb_ == nullptr) return -1;
    return offset + (part == VALUEREF_PART_PRINTER ? mcb_->iOffsetPS : mcb_->iOffsetSS);
  }

  const _MCB* mcb_;
  INT extra_;
  Place a_{}, b_{}, default_{};
  EVALSTACK stack_{};
};

}  // namespace

INT pdlEvaluateDependencies(const _MCB* mcb, const INT* program, void* bufferA, void* bufferB, INT extra) {
  if (program == nullptr) return 1;
  return Evaluator(mcb, bufferA, bufferB, extra).Run(program);
}
