/*
 * Turns the journal's packed path bytes into absolute points. WalkPath makes one forward pass,
 * reads each subpath's head and count, has SubpathPointTotal work out how many points follow, then
 * consumes point groups until that total is used up. The running point carries over from group to
 * group, so the bytes can only be decoded in order. DecodePath runs the same walk with callbacks
 * that collect the results.
 */
#include "finishing/journal/path.h"

#include "finishing/journal/format.h"

namespace velq::journal {

uint32_t SubpathPointTotal(uint8_t flags, uint32_t count) {
  // A Bezier subpath with a begin point and count 1 gives 3 * 1 + 3 + 1 = 7 points.
  const uint32_t begin = (flags & path::kBegin) != 0 ? 1u : 0u;
  // The count of a subpath without points after its begin point.
  if (count == path::kNoPoints) return begin;
  // In 64 bits; a total beyond 32 bits is more than any path data can hold, and the walk that
  // asks for it runs out of data.
  const uint64_t total = ((flags & path::kBezier) != 0 ? 3 * uint64_t{count} + 3 : uint64_t{count} + 1) + begin;
  return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

namespace {

// Sign-extends the low four bits: 0x7 stays 7, 0xF becomes 15 - 16 = -1.
int64_t Nibble(unsigned v) { return (v & 0x8) != 0 ? static_cast<int64_t>(v & 0xF) - 16 : static_cast<int64_t>(v & 0xF); }

}  // namespace

bool WalkPath(Bytes data, const std::function<void(const SubpathInfo&)>& onSubpath,
              const std::function<void(const PathPoint&)>& onPoint, PathError* error) {
  le::Reader in(data);
  PathPoint last;
  // The messages are string literals, so the view kept in the error stays valid after the walk
  // returns.
  auto fail = [&](uint64_t at, std::string_view what) {
    if (error != nullptr) *error = {at, what};
    return false;
  };
  while (in.remaining() > 0) {
    SubpathInfo sp;
    sp.offset = in.pos();
    // Needs no check, since the loop condition leaves at least one byte.
    in.U8(sp.head);
    if ((sp.head & path::kHeadHasFlags) != 0 && !in.U8(sp.flags)) return fail(in.pos(), "path data ends in a head");
    bool ok = true;
    switch ((sp.head >> path::kHeadWidthShift) & 0x3) {
      case 0:
        sp.count = sp.head >> 3;
        break;
      case 1: {
        uint8_t v = 0;
        ok = in.U8(v);
        sp.count = v;
        break;
      }
      case 2: {
        uint16_t v = 0;
        ok = in.U16(v);
        sp.count = v;
        break;
      }
      default:
        ok = in.U32(sp.count);
        break;
    }
    if (!ok) return fail(in.pos(), "path data ends in a subpath count");
    sp.total = SubpathPointTotal(sp.flags, sp.count);
    // Reported before its points are read, so a later failure can follow callbacks already made.
    if (onSubpath) onSubpath(sp);
    // Without the begin flag, deltas continue from the previous subpath's last point.
    if ((sp.flags & path::kBegin) != 0) last = {};
    uint32_t left = sp.total;
    while (left > 0) {
      const uint64_t groupAt = in.pos();
      uint8_t group = 0;
      if (!in.U8(group)) return fail(groupAt, "path data ends before the subpath's points");
      const uint32_t points = (group >> 3) + 1u;
      // Keeps the subtraction from left below from wrapping around.
      if (points > left) return fail(groupAt, "a point group reaches past its subpath");
      // Deltas of a group that isn't full are whole units: 3 becomes 48 sixteenths.
      const int64_t scale = (group & path::kGroupFull) != 0 ? 1 : 16;
      const unsigned form = (group >> path::kGroupFormShift) & 0x3;
      for (uint32_t i = 0; i < points; ++i) {
        int64_t dx = 0, dy = 0;
        bool read = true;
        if (form == 0) {
          uint8_t b = 0;
          read = in.U8(b);
          // The low nibble is x, the high one y: 0x2F gives dx -1, dy 2.
          dx = Nibble(b);
          dy = Nibble(b >> 4);
        } else if (form == 1) {
          uint8_t x = 0, y = 0;
          read = in.U8(x) && in.U8(y);
          dx = static_cast<int8_t>(x);
          dy = static_cast<int8_t>(y);
        } else if (form == 2) {
          uint16_t x = 0, y = 0;
          read = in.U16(x) && in.U16(y);
          dx = static_cast<int16_t>(x);
          dy = static_cast<int16_t>(y);
        } else {
          int32_t x = 0, y = 0;
          read = in.I32(x) && in.I32(y);
          dx = x;
          dy = y;
        }
        if (!read) return fail(in.pos(), "path data ends inside a point group");
        // Wrapping sums: a hostile path cannot overflow the accumulator.
        last.x = static_cast<int64_t>(static_cast<uint64_t>(last.x) + static_cast<uint64_t>(dx * scale));
        last.y = static_cast<int64_t>(static_cast<uint64_t>(last.y) + static_cast<uint64_t>(dy * scale));
        if (onPoint) onPoint(last);
      }
      left -= points;
    }
  }
  return true;
}

// WalkPath announces a subpath before its points, so out.back() exists. On failure out keeps what
// was decoded up to the fault.
bool DecodePath(Bytes data, std::vector<Subpath>& out, PathError* error) {
  out.clear();
  return WalkPath(
      data, [&](const SubpathInfo& sp) { out.push_back({sp, {}}); },
      [&](const PathPoint& p) { out.back().points.push_back(p); }, error);
}

}  // namespace velq::journal
