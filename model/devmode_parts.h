// Fields of a `_CDEVMODE` image located as its control block lays the parts out. The public part
// and the document part keep their layout offsets; the printer-sticky and state parts start where
// the block says (add-on parts move them), never where the image's own header claims.
#pragma once

#include <cstddef>
#include <cstring>

#include "model/devmode.h"
#include "model/mcb.h"

namespace velq::model {

// The byte offset in an image laid out by `mcb` of the field at `layoutOffset` in this build's
// layout (without a block: the layout's own offsets).
inline int BlockOffset(const _MCB* mcb, int layoutOffset) {
  if (mcb == nullptr) return layoutOffset;
  if (layoutOffset >= kLayout.offsetSS) return mcb->iOffsetSS + (layoutOffset - kLayout.offsetSS);
  if (layoutOffset >= kLayout.offsetPS) return mcb->iOffsetPS + (layoutOffset - kLayout.offsetPS);
  return layoutOffset;
}

inline INT ReadInt(const _MCB* mcb, const _CDEVMODE* dm, int layoutOffset) {
  INT v = 0;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(dm) + BlockOffset(mcb, layoutOffset), sizeof v);
  return v;
}

inline void WriteInt(const _MCB* mcb, _CDEVMODE* dm, int layoutOffset, INT value) {
  std::memcpy(reinterpret_cast<BYTE*>(dm) + BlockOffset(mcb, layoutOffset), &value, sizeof value);
}

}  // namespace velq::model

// The layout offset of a field of this build's `_CDEVMODE`.
#define VELQ_CDM_OFFSET(field) static_cast<int>(offsetof(_CDEVMODE, field))
