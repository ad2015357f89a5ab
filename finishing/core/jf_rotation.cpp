// Rotation records from the descriptor's and the model's rotation rules.
#include "finishing/core/jf_decision.h"

namespace velq::finishing {
namespace {

// A value of one of two allowed values, else the default.
template <typename T>
T OneOf(DWORD v, DWORD a, DWORD b, T fallback) {
  // The test is on the whole DWORD, before the cast: a dwFlip1 of 256 gives the fallback, where a
  // narrowed value would pass as 0.
  return v == a || v == b ? static_cast<T>(v) : fallback;
}

}  // namespace

ROTATIONREC DefaultRotationRec() {
  ROTATIONREC r{};
  r.wRotKind = 2;
  r.wRotMode = 2;
  r.wAnglePortrait = 90;
  r.wAngleLandscape = 270;
  return r;
}

void SetRotationRec(const ROTATIONRULE* rule, ROTATIONREC* rec, BOOL atEnd) {
  if (rule == nullptr || rec == nullptr) return;
  const DWORD kind = rule->dwKind;
  // Kind 3 takes nothing else from the rule: atEnd yields the default record, otherwise all but
  // wRotKind stays zero.
  if (kind == 3) {
    if (atEnd) {
      *rec = DefaultRotationRec();
    } else {
      *rec = ROTATIONREC{};
      rec->wRotKind = 3;
    }
    return;
  }
  *rec = ROTATIONREC{};
  const bool every = kind != 2;
  // A kind outside 1 to 3 is recorded as 2 but, unlike a real 2, still gets the fields below: 0
  // gives wRotKind 2 with wRotPortrait set.
  rec->wRotKind = kind == 1 ? 1 : 2;
  if (every) {
    rec->wRotPortrait = OneOf<WORD>(rule->wPortrait, 1, 2, 1);
    rec->wRotLandscape = OneOf<WORD>(rule->wLandscape, 1, 2, 2);
    rec->bRotFlip1 = OneOf<BYTE>(rule->dwFlip1, 0, 1, 0);
    rec->bRotFlip2 = OneOf<BYTE>(rule->dwFlip2, 0, 1, 0);
    rec->wRotPortrait2 = OneOf<WORD>(rule->wPortrait2, 1, 2, 1);
    rec->wRotLandscape2 = OneOf<WORD>(rule->wLandscape2, 1, 2, 2);
  }
  rec->bRotFlip3 = OneOf<BYTE>(rule->dwFlip3, 0, 1, 1);
  rec->wRotMode = OneOf<WORD>(rule->dwMode, 1, 2, 2);
  // The fallback angles, 270 and 90, are the reverse of DefaultRotationRec's pair.
  rec->wAnglePortrait = OneOf<WORD>(rule->wAnglePortrait, 90, 270, 270);
  rec->wAngleLandscape = OneOf<WORD>(rule->wAngleLandscape, 90, 270, 90);
}

}  // namespace velq::finishing
