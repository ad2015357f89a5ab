// The places that action lists name: a selector chooses the PDEV's fixed part or a part of the
// settings image (the parts found from the control block's offsets), the offset a byte in it.
#include <algorithm>

#include "model/devmode.h"
#include "model/fieldtable.h"
#include "pscore/actions/action_list_run.h"
#include "pscore/pdev/pdev.h"

namespace velq::pscore {
namespace {

struct Buffer {
  BYTE* base;
  size_t size;
  size_t partStart;
};

bool Select(PDEV* pdev, _CDEVMODE* bufferA, INT selector, Buffer* b) {
  const _MCB* mcb = pdev->header.lpMCB;
  const size_t complete = static_cast<size_t>(mcb->iCompleteDevmodeSize);
  BYTE* settings = reinterpret_cast<BYTE*>(bufferA);
  switch (selector) {
    case ACTIONLOC_PDEV: *b = {reinterpret_cast<BYTE*>(pdev), sizeof(PDEV), 0}; break;
    case ACTIONLOC_SETTINGS: *b = {settings, complete, 0}; break;
    case ACTIONLOC_PRINTER: *b = {settings, complete, static_cast<size_t>(mcb->iOffsetPS)}; break;
    case ACTIONLOC_STATE: *b = {settings, complete, static_cast<size_t>(mcb->iOffsetSS)}; break;
    default: return false;  // no absolute addresses: an offset cannot carry one
  }
  return b->base != nullptr;
}

// The end of the model field that holds byte `at` of a settings image, or 0 when none does (an
// add-on's part, padding).
size_t FieldEnd(const _MCB* mcb, size_t at) {
  const auto& layout = velq::model::kLayout;
  const size_t ps = static_cast<size_t>(mcb->iOffsetPS), ss = static_cast<size_t>(mcb->iOffsetSS);
  size_t inLayout;
  if (at < static_cast<size_t>(layout.offsetPS)) {
    inLayout = at;
  } else if (at >= ps && at - ps < static_cast<size_t>(layout.offsetSS - layout.offsetPS)) {
    inLayout = static_cast<size_t>(layout.offsetPS) + (at - ps);
  } else if (at >= ss && at - ss < static_cast<size_t>(layout.completeSize - layout.offsetSS)) {
    inLayout = static_cast<size_t>(layout.offsetSS) + (at - ss);
  } else {
    return 0;
  }
  for (const auto& f : layout) {
    if (inLayout >= f.offset && inLayout < size_t{f.offset} + f.width) return at + (size_t{f.offset} + f.width - inLayout);
  }
  return 0;
}

}  // namespace

ActionPlace LocateValue(PDEV* pdev, _CDEVMODE* bufferA, INT selector, INT offset, size_t width) {
  Buffer b{};
  if (offset < 0 || !Select(pdev, bufferA, selector, &b)) return ActionPlace{nullptr, 0};
  const size_t at = b.partStart + static_cast<size_t>(offset);
  if (at > b.size || b.size - at < width) return ActionPlace{nullptr, 0};
  return ActionPlace{b.base + at, b.size - at};
}

ActionPlace LocateText(PDEV* pdev, _CDEVMODE* bufferA, INT selector, INT offset) {
  ActionPlace p = LocateValue(pdev, bufferA, selector, offset, 1);
  if (p.address == nullptr) return p;
  const size_t at = static_cast<size_t>(p.address - (selector == ACTIONLOC_PDEV ? reinterpret_cast<BYTE*>(pdev)
                                                                               : reinterpret_cast<BYTE*>(bufferA)));
  size_t end = 0;
  if (selector == ACTIONLOC_PDEV) {
    const size_t title = static_cast<size_t>(PDEV_TITLE_OFFSET);
    if (at >= title && at < title + PDEV_TITLE_SIZE) end = title + PDEV_TITLE_SIZE;
  } else {
    end = FieldEnd(pdev->header.lpMCB, at);
  }
  if (end != 0) p.room = std::min(p.room, end - at);
  return p;
}

}  // namespace velq::pscore
