/*
 * Fills a LINEATTRS together with the dash array it owns; geometric strokes use the float members
 * of the width, dash and style-state unions, cosmetic ones the LONG members.
 */
#include "tests/support/line_builders.h"

namespace velq::test {

LineAttrs LineAttrs::Geometric(FLOATL width, ULONG join, ULONG cap, FLOATL miter, std::initializer_list<FLOATL> dash,
                               FLOATL styleState) {
  LineAttrs a;
  a.la_.fl = LA_GEOMETRIC;
  a.la_.iJoin = join;
  a.la_.iEndCap = cap;
  a.la_.elWidth.e = width;
  a.la_.eMiterLimit = miter;
  for (FLOATL d : dash) {
    FLOAT_LONG v{};
    v.e = d;
    a.style_.push_back(v);
  }
  a.la_.cstyle = static_cast<ULONG>(a.style_.size());
  a.la_.elStyleState.e = styleState;
  // Runs after the last push_back, because growing the vector can move the array that pstyle
  // points to.
  a.Fix();
  return a;
}

LineAttrs LineAttrs::Cosmetic(LONG width, std::initializer_list<LONG> dash, LONG styleState) {
  LineAttrs a;
  a.la_.iJoin = JOIN_ROUND;
  a.la_.iEndCap = ENDCAP_ROUND;
  a.la_.elWidth.l = width;
  for (LONG d : dash) {
    FLOAT_LONG v{};
    v.l = d;
    a.style_.push_back(v);
  }
  a.la_.cstyle = static_cast<ULONG>(a.style_.size());
  a.la_.elStyleState.l = styleState;
  a.Fix();
  return a;
}

LineAttrs LineAttrs::Alternate(LONG styleState) {
  // The empty dash leaves cstyle 0 and pstyle null.
  LineAttrs a = Cosmetic(1, {}, styleState);
  a.la_.fl = LA_ALTERNATE;
  return a;
}

}  // namespace velq::test
