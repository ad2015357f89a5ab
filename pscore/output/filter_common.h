// What the encoders share: writes into and flushes of the filter below a node, states from the
// core pool, and an output buffer that keeps what the filter below refused.
//
// A failed write below goes up as FALSE. The encoder keeps its state: the bytes it could not hand
// down stay in its output buffer and go first at the next write, flush or close, and the rest of
// the failing call's input is dropped. The encoded stream therefore stays well-formed.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

#include "platform/base/types.h"
#include "pscore/output/filter_stack.h"
#include "pscore/pool/core_pool.h"

namespace velq::pscore {

inline BOOL WriteDown(CoreOutput* out, FilterNode* node, const BYTE* data, DWORD length) {
  FilterNode* below = node->below;
  if (below == nullptr) return FALSE;
  return below->write(out, below, data, length);
}

inline BOOL FlushDown(CoreOutput* out, FilterNode* node) {
  FilterNode* below = node->below;
  if (below == nullptr) return FALSE;
  return below->flush != nullptr ? below->flush(out, below) : TRUE;
}

// A zero-filled state from the core pool, stored in the node; NULL (nothing stored) when the pool
// has no room.
template <typename T>
T* NewFilterState(FilterNode* node) {
  static_assert(std::is_trivially_destructible_v<T>, "filter states are freed without a destructor");
  void* mem = CoreHeapAlloc(sizeof(T));
  if (mem == nullptr) return nullptr;
  std::memset(mem, 0, sizeof(T));
  T* s = new (mem) T;
  node->state = s;
  return s;
}

template <typename T>
T* FilterState(FilterNode* node) {
  return static_cast<T*>(node->state);
}

inline void FreeFilterState(FilterNode* node) {
  CoreHeapFree(node->state);
  node->state = nullptr;
}

// An output buffer of N bytes with its fill count.
template <DWORD N>
struct FilterOutput {
  static constexpr DWORD kSize = N;
  DWORD fill;
  BYTE bytes[N];

  // Hands the collected bytes down; on failure they stay.
  BOOL Drain(CoreOutput* out, FilterNode* node) {
    if (fill == 0) return TRUE;
    if (!WriteDown(out, node, bytes, fill)) return FALSE;
    fill = 0;
    return TRUE;
  }
  // Makes room for n more bytes, draining first when they would not fit.
  BOOL Reserve(CoreOutput* out, FilterNode* node, DWORD n) { return n <= N - fill ? TRUE : Drain(out, node); }
};

}  // namespace velq::pscore
