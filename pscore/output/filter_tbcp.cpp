// The TBCP encoder (Adobe Tagged Binary Communications Protocol): each of the bytes 0x01, 0x03,
// 0x04, 0x05, 0x11, 0x13, 0x14, 0x1B and 0x1C goes out as 0x01 followed by the byte XOR 0x40, every
// other byte unchanged. Output is written below when 4,095 bytes have collected and at the end of
// every write.
#include <array>

#include "pscore/output/filter_common.h"
#include "pscore/output/filter_encoders.h"

namespace velq::pscore {
namespace {

constexpr DWORD kSendAt = 4095;
constexpr BYTE kQuote = 0x01;

constexpr std::array<bool, 256> QuotedBytes() {
  std::array<bool, 256> t{};
  for (BYTE b : {0x01, 0x03, 0x04, 0x05, 0x11, 0x13, 0x14, 0x1B, 0x1C}) t[b] = true;
  return t;
}
constexpr std::array<bool, 256> kQuoted = QuotedBytes();

struct TbcpState {
  FilterOutput<4096> out;
};

BOOL TbcpInit(CoreOutput*, FilterNode* node, const void*) { return NewFilterState<TbcpState>(node) != nullptr; }

BOOL TbcpWrite(CoreOutput* out, FilterNode* node, const BYTE* data, DWORD length) {
  if (data == nullptr || length == 0) return TRUE;
  auto& o = FilterState<TbcpState>(node)->out;
  if (o.fill >= kSendAt && !o.Drain(out, node)) return FALSE;
  for (DWORD i = 0; i < length; ++i) {
    BYTE b = data[i];
    if (kQuoted[b]) {
      o.bytes[o.fill++] = kQuote;
      o.bytes[o.fill++] = static_cast<BYTE>(b ^ 0x40);
    } else {
      o.bytes[o.fill++] = b;
    }
    if (o.fill >= kSendAt && !o.Drain(out, node)) return FALSE;
  }
  return o.Drain(out, node);
}

BOOL TbcpFlush(CoreOutput* out, FilterNode* node) {
  if (!FilterState<TbcpState>(node)->out.Drain(out, node)) return FALSE;
  return FlushDown(out, node);
}

BOOL TbcpClose(CoreOutput* out, FilterNode* node) {
  BOOL ok = FilterState<TbcpState>(node)->out.Drain(out, node);
  FreeFilterState(node);
  return ok;
}

const FilterOps kTbcpOps = {TbcpWrite, TbcpInit, TbcpFlush, TbcpClose};

}  // namespace

const FilterOps& TbcpFilterOps() { return kTbcpOps; }

}  // namespace velq::pscore
