// The model's user order: escape 15206 with sub-code 8 asks for the number of entries, then for
// the entries, each the number of a side to print in that place or 0 for a blank side.
#include <cstring>
#include <limits>
#include <vector>

#include "player/page_tables.h"
#include "player/player.h"

namespace velq::player {

namespace jl = journal::layout;

namespace {

constexpr uint16_t kSubCodeUserOrder = 8;
constexpr size_t kBlockHeader = 10;

uint32_t Dword(const uint8_t* p) { return journal::Le32(p); }
void PutDword(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int Ask(PlayerGlobals* g, std::vector<uint8_t>& block) {
  if (g->seams.userOrder == nullptr) return 0;
  return g->seams.userOrder(g, block.data(), static_cast<int>(block.size()), g->seams.context);
}

}  // namespace

int DoUserPageOrder(PlayerGlobals* g) {
  std::vector<uint8_t> block(kBlockHeader, 0);
  block[0] = static_cast<uint8_t>(kSubCodeUserOrder);
  block[1] = 0;
  PutDword(block.data() + 2, static_cast<uint32_t>(g->iTotalJobPages));
  // An escape's answer below 0 is a refusal too.
  if (Ask(g, block) <= 0 || g->iError != 0) return g->iError;
  const uint64_t n = Dword(block.data() + 6);
  if (n == 0) return g->iError;
  // The block of the second call is 10 + 4n bytes; n is the model's, bounded like every count.
  if (n > kMaxSides || kBlockHeader + 4 * n > static_cast<uint64_t>(std::numeric_limits<int>::max()))
    return Fail(g, 1, "userorder.entries: the model's user order of " + std::to_string(n) + " entries");
  block.assign(kBlockHeader + 4 * n, 0);
  block[0] = static_cast<uint8_t>(kSubCodeUserOrder);
  PutDword(block.data() + 2, static_cast<uint32_t>(g->iTotalJobPages));
  PutDword(block.data() + 6, static_cast<uint32_t>(n));
  if (Ask(g, block) <= 0 || g->iError != 0) return g->iError;

  std::vector<PhysicalPage*> sides = ChainOf(g);
  if (sides.empty()) return g->iError;
  // The sides the entries name: the model's count, never more than the job has.
  const uint64_t named = std::min<uint64_t>(Dword(block.data() + 2), sides.size());
  const uint64_t entries = std::min<uint64_t>(Dword(block.data() + 6), n);
  if (entries == 0) return g->iError;
  std::vector<bool> taken(sides.size(), false);
  std::vector<PhysicalPage*> order;
  order.reserve(entries + 1);
  auto discard = [&order, &sides, &taken] {
    for (PhysicalPage* p : order) {
      bool own = false;
      for (size_t i = 0; i < sides.size(); ++i) own = own || (taken[i] && sides[i] == p);
      if (!own) delete p;  // a copy or a blank: shares its pages or has none
    }
  };
  for (uint64_t i = 0; i < entries; ++i) {
    const uint32_t b = Dword(block.data() + kBlockHeader + 4 * i);
    PhysicalPage* side = nullptr;
    if (b >= 1 && b <= named) {
      if (!taken[b - 1]) {
        taken[b - 1] = true;
        side = sides[b - 1];
      } else {
        side = CopySide(g, sides[b - 1]);
        if (side != nullptr) side->iRepeatNumber = 0;
      }
    } else {
      side = NewPhysicalPage(g);
      if (side != nullptr) {
        *side = *sides.front();
        side->lpLogPages = nullptr;
        side->dwFlags = (side->dwFlags | kPhysBlank) & ~kPhysCopy;
      }
    }
    if (side == nullptr) {
      discard();
      return g->iError;
    }
    order.push_back(side);
  }
  const bool duplex = (g->dwPlayFlags & 1u) != 0;
  const bool more = g->iRepeatCount > 1 || (JobFinishOf(g).wJobFinishFlags & jl::kJfCollate) != 0;
  if (duplex && order.size() % 2 == 1 && (order.size() > 1 || more)) {
    PhysicalPage* blank = NewPhysicalPage(g);
    if (blank == nullptr) {
      discard();
      return g->iError;
    }
    *blank = *order.back();
    blank->lpLogPages = nullptr;
    blank->dwFlags = (blank->dwFlags | kPhysBlank) & ~kPhysCopy;
    order.push_back(blank);
  }
  // Sides never named go with their pages.
  for (size_t i = 0; i < sides.size(); ++i)
    if (!taken[i]) FreePhysicalPage(sides[i]);
  int32_t number = 0;
  for (PhysicalPage* p : order) p->iPhysPageNumber = ++number;
  SetChain(g, order);
  g->iTotalPhysPages = g->iTotalJobPages = static_cast<int32_t>(order.size());
  return ReCreateSheetList(g, nullptr);
}

}  // namespace velq::player
