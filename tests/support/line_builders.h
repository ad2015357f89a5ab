// LINEATTRS of strokes, owning their style arrays: geometric lines (float width, join, cap, miter
// limit, dash in world units) and cosmetic ones (pixel width, dash in style units, alternate).
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/engine/ddi_types.h"

namespace velq::test {

class LineAttrs {
 public:
  static LineAttrs Geometric(FLOATL width, ULONG join = JOIN_MITER, ULONG cap = ENDCAP_BUTT, FLOATL miter = 10.0f,
                             std::initializer_list<FLOATL> dash = {}, FLOATL styleState = 0);
  static LineAttrs Cosmetic(LONG width = 1, std::initializer_list<LONG> dash = {}, LONG styleState = 0);
  static LineAttrs Alternate(LONG styleState = 0);

  LineAttrs(const LineAttrs& o) : la_(o.la_), style_(o.style_) { Fix(); }
  LineAttrs& operator=(const LineAttrs& o) {
    la_ = o.la_;
    style_ = o.style_;
    Fix();
    return *this;
  }
  LINEATTRS* get() { return &la_; }
  LINEATTRS& operator*() { return la_; }
  LINEATTRS* operator->() { return &la_; }

 private:
  LineAttrs() = default;
  void Fix() { la_.pstyle = style_.empty() ? nullptr : style_.data(); }
  LINEATTRS la_{};
  std::vector<FLOAT_LONG> style_;
};

}  // namespace velq::test
