// The rendering side's condition evaluator: the documented programs, every operator, the stack
// limits, and the cases it must survive (division by zero, INT_MIN / -1, no buffer B, places
// outside the image).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "model/mcb.h"
#include "pscore/actions/evaluator.h"

namespace {

// Runs small token programs through pdlEvaluateDependencies and compares the value left on top of
// the stack with the expected one. A program is a flat INT array: small negative tokens are
// operators, some of which take the next token as an offset or literal, and -10 ends the run.
// Tokens with bit 14 or 15 set read a field of the current buffer, which is A until -11 selects B
// and -12 switches back. The fixture owns the byte images behind both buffers and the defaults,
// and the tests fill these before each run.
constexpr INT kDuplex = 0x8248, kPaperSize = 0x8230, kOrientation = 0x822C;

// Members are public because the setup lambdas reach them through a plain Evaluator pointer.
class Evaluator : public ::testing::Test {
 public:
  // The block keeps a raw pointer into default_, so that vector must not be resized afterwards.
  // The declared image size leaves out the guard bytes, so the evaluator has to treat them as
  // outside.
  Evaluator() : a_(kImage + kGuard, 0), b_(kImage + kGuard, 0), default_(kImage, 0) {
    block_.iOffsetPS = 2396;
    block_.iOffsetSS = 3160;
    block_.iCompleteDevmodeSize = kImage;
    block_.lpDefaultDM = reinterpret_cast<_CDEVMODE*>(default_.data());
  }
  _CDEVMODE& A() { return *reinterpret_cast<_CDEVMODE*>(a_.data()); }
  _CDEVMODE& B() { return *reinterpret_cast<_CDEVMODE*>(b_.data()); }
  // With withB false the evaluator gets a null buffer B, although b_ still exists; extra is the
  // value that -31 pushes.
  INT Run(const std::vector<INT>& program, INT extra = 0, bool withB = true) {
    return pdlEvaluateDependencies(&block_, program.data(), a_.data(), withB ? b_.data() : nullptr, extra);
  }
  // Copies in host byte order, so on a little-endian machine the low byte lands at offset. There
  // is no bounds check: offset + 4 must fit in buf.
  static void Put(std::vector<BYTE>& buf, size_t offset, uint32_t v) { std::memcpy(buf.data() + offset, &v, 4); }

  static constexpr INT kImage = sizeof(_CDEVMODE);
  static constexpr INT kGuard = 16;
  _MCB block_{};
  std::vector<BYTE> a_, b_, default_;
};

TEST_F(Evaluator, DocumentedPrograms) {
  // Each setup prepares the buffers just before its program runs. The negative reference -16376
  // has 0xC008 as its low 16 bits, so it reads the state part at offset 8.
  const struct {
    const char* what;
    std::vector<INT> program;
    std::function<void(Evaluator*)> setup;
    INT extra;
    INT result;
  } cases[] = {
      {"iDuplex is 1", {kDuplex, 1, -1, -10}, [](Evaluator* t) { t->A().iDuplex = 1; }, 0, 1},
      {"iDuplex is not 1", {kDuplex, 1, -1, -10}, [](Evaluator* t) { t->A().iDuplex = 2; }, 0, 0},
      {"changed since the shadow copy",
       {-11, kPaperSize, -12, kPaperSize, -2, -10},
       [](Evaluator* t) {
         // All-ones bytes make B's paper size differ from the 6 stored in A, so -2 (not equal)
         // yields 1.
         std::memset(t->b_.data(), 0xFF, kImage);
         t->A().iPaperSize = 6;
       },
       0, 1},
      {"unchanged since the shadow copy",
       {-11, kPaperSize, -12, kPaperSize, -2, -10},
       [](Evaluator* t) { t->A().iPaperSize = t->B().iPaperSize = 6; },
       0, 0},
      {"empty stack at the end", {-10}, [](Evaluator*) {}, 0, 0},
      {"page count 2", {-31, 2, -1, -10}, [](Evaluator*) {}, 2, 1},
      {"page count 3", {-31, 2, -1, -10}, [](Evaluator*) {}, 3, 0},
      {"second minus top", {5, 3, -18, -10}, [](Evaluator*) {}, 0, 2},
      {"second mod top", {7, 2, -21, -10}, [](Evaluator*) {}, 0, 1},
      {"printer-sticky reference", {0x4000, -10}, [](Evaluator* t) { t->A().iDuplexUnit = 7; }, 0, 7},
      {"state reference", {0xC0A4, -10}, [](Evaluator* t) { t->A().iJobFinishType = 2; }, 0, 2},
      {"other negative tokens read the state part", {-16376, -10}, [](Evaluator* t) { t->A().iCountryCode = 49; }, 0, 49},
      {"bits 14 and 15 clear: a literal", {0x10000, -10}, [](Evaluator*) {}, 0, 0x10000},
      {"any literal with -41", {-41, -100000, -10}, [](Evaluator*) {}, 0, -100000},
      {"platform flag", {-42, -10}, [](Evaluator*) {}, 0, 0},
      {"pop from an empty stack", {-17, -10}, [](Evaluator*) {}, 0, 0},
      {"buffer B selected, buffer A back", {-11, -12, kOrientation, -10}, [](Evaluator* t) { t->A().iOrientation = 1; }, 0, 1},
  };
  for (const auto& c : cases) {
    // One fixture serves the whole table, so values left by the previous case must be cleared
    // before the next setup.
    std::fill(a_.begin(), a_.end(), 0);
    std::fill(b_.begin(), b_.end(), 0);
    c.setup(this);
    EXPECT_EQ(Run(c.program, c.extra), c.result) << c.what;
  }
  // A missing program yields 1, whereas a program that ends with an empty stack yields 0.
  EXPECT_EQ(pdlEvaluateDependencies(&block_, nullptr, a_.data(), nullptr, 0), 1);  // NULL program
}

TEST_F(Evaluator, TheStackHoldsFiftyValues) {
  std::vector<INT> program;
  // 1 to 51 have bits 14 and 15 clear, so each token is pushed as a literal.
  for (INT i = 1; i <= 51; ++i) program.push_back(i);
  program.push_back(-10);
  EXPECT_EQ(Run(program), 50);  // the 51st push is dropped
  EVALSTACK s{};
  for (INT i = 0; i < 60; ++i) StackPush(&s, i);
  EXPECT_EQ(s.iCount, EVAL_STACK_SIZE);
  // Of the pushes 0 to 59 only the first fifty stay, which leaves 49 on top.
  EXPECT_EQ(StackPop(&s), 49);
  while (s.iCount > 0) StackPop(&s);
  // Popping an empty stack gives 0 and must not take the count below zero.
  EXPECT_EQ(StackPop(&s), 0);
  EXPECT_EQ(s.iCount, 0);
}

TEST_F(Evaluator, BinaryOperators) {
  // The operand pushed first is the left one: 5 then 8 under -18 gives -3. Division truncates
  // toward zero, so -7 / 2 is -3 with remainder -1, and overflowing sums and products wrap.
  const struct {
    INT op, second, top, result;
  } cases[] = {
      {-1, 3, 3, 1},   {-1, 3, 4, 0},   {-2, 3, 4, 1},   {-3, 2, 5, 1},  {-3, 2, 0, 0},  {-4, 0, 0, 0},
      {-4, 0, 9, 1},   {-6, 5, 3, 1},   {-6, 3, 5, 0},   {-7, 5, 3, 0},  {-7, -5, 3, 1}, {-8, 3, 3, 1},
      {-9, 4, 3, 0},   {-14, 12, 10, 8}, {-15, 12, 3, 15}, {-16, 12, 10, 6}, {-17, 5, -8, -3}, {-18, 5, 8, -3},
      {-19, -4, 6, -24}, {-20, -7, 2, -3}, {-21, -7, 2, -1}, {-21, 7, -2, 1},
      // What must not trap.
      {-20, 7, 0, 0},  {-21, 7, 0, 0},  {-20, INT_MIN, -1, 0}, {-21, INT_MIN, -1, 0},
      {-17, INT_MAX, 1, INT_MIN}, {-18, INT_MIN, 1, INT_MAX}, {-19, INT_MIN, -1, INT_MIN},
  };
  // -41 pushes the next token unchanged; without it an operand such as -5 or -8 would run as an
  // operator.
  for (const auto& c : cases)
    EXPECT_EQ(Run({-41, c.second, -41, c.top, c.op, -10}), c.result) << c.op << " on " << c.second << ", " << c.top;
  // -5 is the logical not and takes a single operand, so it stays out of the table.
  EXPECT_EQ(Run({0, -5, -10}), 1);
  EXPECT_EQ(Run({9, -5, -10}), 0);
}

TEST_F(Evaluator, ByteOperatorsReadAndWriteInsideTheImage) {
  // The low byte 0x84 has its top bit set, which shows that byte reads are not sign-extended.
  Put(a_, 556, 0x01020384u);
  Put(b_, 556, 0xA1B2C3D4u);
  Put(default_, 600, 0x00FF1234u);
  std::memcpy(a_.data() + 1980, "HELLO", 6);
  std::memcpy(b_.data() + 1980, "HI", 3);
  const struct {
    std::vector<INT> program;
    INT result;
  } reads[] = {
      {{-28, 556, -10}, 0x84}, {{-29, 556, -10}, 0x0384}, {{-30, 556, -10}, 0x01020384},
      {{-24, 556, -10}, 0xD4}, {{-25, 556, -10}, 0xC3D4}, {{-26, 556, -10}, static_cast<INT>(0xA1B2C3D4u)},
      {{-38, 600, -10}, 0x34}, {{-39, 600, -10}, 0x1234}, {{-40, 600, -10}, 0x00FF1234},
      {{-32, 1980, -10}, 5},   {{-33, 1980, -10}, 2},
  };
  for (const auto& r : reads) EXPECT_EQ(Run(r.program), r.result) << r.program[0];
  // Stores pop into buffer A and push nothing.
  EXPECT_EQ(Run({7, -41, 0x11223344, -34, 556, -10}), 7);
  EXPECT_EQ(a_[556], 0x44);
  // Still the byte from 0x01020384: -34 writes one byte and leaves its neighbour alone.
  EXPECT_EQ(a_[557], 0x03);
  // 0x55667788 needs -41 because bit 14 is set, which would make it a reference. Only the low word
  // 0x7788 is stored, so offset 557 then holds 0x77.
  EXPECT_EQ(Run({-41, 0x55667788, -35, 556, -10}), 0);
  EXPECT_EQ(Run({-28, 556, -28, 557, -10}), 0x77);
  EXPECT_EQ(Run({-41, -2, -36, 556, -30, 556, -10}), -2);
}

TEST_F(Evaluator, PlacesOutsideTheImageOrAMissingBufferReadZero) {
  // The guard bytes get the same nonzero fill as the image, so a read that strays past the end
  // shows up as a nonzero value or a longer text.
  std::fill(a_.begin(), a_.end(), 0x5A);
  std::fill(b_.begin(), b_.end(), 0x5A);
  const std::vector<BYTE> guardBefore(a_.begin() + kImage, a_.end());
  const struct {
    std::vector<INT> program;
    INT result;
    bool withB;
  } cases[] = {
      {{-28, kImage - 1, -10}, 0x5A, true},         // the last byte is inside
      {{-30, kImage - 2, -10}, 0, true},            // a word that runs past the end
      {{-28, kImage, -10}, 0, true},
      {{-28, -1, -10}, 0, true},
      {{-32, kImage - 4, -10}, 4, true},            // a text without its NUL stops at the end
      {{0xC000 | 1092, -10}, 0, true},              // a state reference past the image
      {{-11, kDuplex, -12, -10}, 0, false},         // no buffer B
      {{-24, 0, -10}, 0, false},
      {{-26, 0, -10}, 0, false},
      {{-33, 0, -10}, 0, false},
      {{-11, kDuplex, -12, kDuplex, -2, -10}, 1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.program, 0, c.withB), c.result) << c.program[0] << " " << c.program[1];
  // Each of the three stores touches at least one byte past the end. A store that doesn't fit is
  // dropped whole, so even its bytes inside the image keep 0x5A.
  Run({1, -36, kImage - 2, 2, -34, kImage, 3, -35, kImage - 1, -10});
  EXPECT_EQ(std::vector<BYTE>(a_.begin() + kImage, a_.end()), guardBefore);
  EXPECT_EQ(a_[kImage - 2], 0x5A);
  EXPECT_EQ(a_[kImage - 1], 0x5A);
  // Without a block nothing can be placed: every reference reads 0, literals still work.
  EXPECT_EQ(pdlEvaluateDependencies(nullptr, std::vector<INT>{kDuplex, 4, -17, -10}.data(), a_.data(), nullptr, 0), 4);
}

TEST_F(Evaluator, ReferencesFollowTheBlockOffsets) {
  // Both parts move away from the fixture's offsets: 0x4000 must now read at 2436 and 0xC008 at
  // 3212 + 8. An evaluator with fixed offsets would find zeros there.
  block_.iOffsetPS = 2396 + 40;
  block_.iOffsetSS = 3160 + 52;
  block_.iCompleteDevmodeSize = kImage;
  Put(a_, 2436, 11);
  Put(a_, 3212 + 8, 22);
  EXPECT_EQ(Run({0x4000, -10}), 11);
  EXPECT_EQ(Run({0xC008, -10}), 22);
}

}  // namespace
