// The output filter stack: push, pop, and writes into the top and the filter below it.
#include "pscore/output/filter_stack.h"

#include <new>

#include "pscore/pool/core_pool.h"

namespace velq::pscore {

// Keeps the filters as a linked list that starts at lpFilterTop and ends at the node whose below
// is NULL. Data enters through WriteTop, and a filter hands its result to the node under it, so
// the last filter pushed encodes first. Popping goes from the top down, which lets the end data of
// one filter still pass through those beneath it.
BOOL PushFilter(CoreOutput& out, WORD type, const void* params, FilterNode** mark) {
  const FilterOps* ops = FindFilterOps(type);
  if (ops == nullptr) return FALSE;
  void* mem = CoreHeapAlloc(sizeof(FilterNode));
  if (mem == nullptr) return FALSE;
  FilterNode* node =
      new (mem) FilterNode{type, out.lpFilterTop, ops->write, ops->init, ops->flush, ops->close, nullptr};
  // The node is linked only after init succeeds, so a failure needs no unlinking.
  if (node->init != nullptr && !node->init(&out, node, params)) {
    CoreHeapFree(node);
    return FALSE;
  }
  if (mark != nullptr) *mark = out.lpFilterTop;
  out.lpFilterTop = node;
  return TRUE;
}

BOOL PopFilter(CoreOutput& out) {
  FilterNode* node = out.lpFilterTop;
  if (node == nullptr) return FALSE;
  // The node is still the top while close runs, and WriteBelow finds its target from the top.
  BOOL ok = node->close != nullptr ? node->close(&out, node) : TRUE;
  out.lpFilterTop = node->below;
  CoreHeapFree(node);
  return ok;
}

BOOL PopFiltersTo(CoreOutput& out, FilterNode* mark) {
  BOOL ok = TRUE;
  while (out.lpFilterTop != nullptr && out.lpFilterTop != mark) {
    if (!PopFilter(out)) ok = FALSE;
  }
  return ok;
}

BOOL PopAllFilters(CoreOutput& out) { return PopFiltersTo(out, nullptr); }

BOOL WriteTop(CoreOutput& out, const void* data, DWORD length) {
  FilterNode* top = out.lpFilterTop;
  if (top == nullptr) return FALSE;
  return top->write(&out, top, static_cast<const BYTE*>(data), length);
}

BOOL FlushFilters(CoreOutput& out) {
  FilterNode* top = out.lpFilterTop;
  if (top == nullptr) return FALSE;
  return top->flush != nullptr ? top->flush(&out, top) : TRUE;
}

BOOL WriteBelow(CoreOutput& out, const void* data, DWORD length) {
  FilterNode* top = out.lpFilterTop;
  if (top == nullptr || top->below == nullptr) return FALSE;
  FilterNode* below = top->below;
  return below->write(&out, below, static_cast<const BYTE*>(data), length);
}

}  // namespace velq::pscore
