// The ASCIIHex encoder (ASCIIHexDecode format): two upper-case hex digits per byte. When a line
// reaches 250 characters a line feed follows, the output is written below and the line count
// restarts; output is also written below when the buffer is nearly full and at the end of every
// write. Close writes ">".
#include "pscore/output/filter_common.h"
#include "pscore/output/filter_encoders.h"

namespace velq::pscore {
namespace {

constexpr DWORD kLineLength = 250;
constexpr DWORD kSendAt = 4096 - 3;  // room for two digits and a line feed

struct HexState {
  DWORD column;
  FilterOutput<4096> out;
};

BOOL HexInit(CoreOutput*, FilterNode* node, const void*) { return NewFilterState<HexState>(node) != nullptr; }

BOOL HexWrite(CoreOutput* out, FilterNode* node, const BYTE* data, DWORD length) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (data == nullptr || length == 0) return TRUE;
  HexState* s = FilterState<HexState>(node);
  auto& o = s->out;
  if (o.fill > kSendAt && !o.Drain(out, node)) return FALSE;
  for (DWORD i = 0; i < length; ++i) {
    o.bytes[o.fill++] = static_cast<BYTE>(kDigits[data[i] >> 4]);
    o.bytes[o.fill++] = static_cast<BYTE>(kDigits[data[i] & 15]);
    s->column += 2;
    if (s->column >= kLineLength) {
      o.bytes[o.fill++] = '\n';
      s->column = 0;
      if (!o.Drain(out, node)) return FALSE;
    } else if (o.fill > kSendAt && !o.Drain(out, node)) {
      return FALSE;
    }
  }
  return o.Drain(out, node);
}

BOOL HexFlush(CoreOutput* out, FilterNode* node) {
  if (!FilterState<HexState>(node)->out.Drain(out, node)) return FALSE;
  return FlushDown(out, node);
}

BOOL HexClose(CoreOutput* out, FilterNode* node) {
  auto& o = FilterState<HexState>(node)->out;
  BOOL ok = o.Reserve(out, node, 1);
  if (ok) {
    o.bytes[o.fill++] = '>';
    ok = o.Drain(out, node);
  }
  FreeFilterState(node);
  return ok;
}

const FilterOps kHexOps = {HexWrite, HexInit, HexFlush, HexClose};

}  // namespace

const FilterOps& AsciiHexFilterOps() { return kHexOps; }

}  // namespace velq::pscore
