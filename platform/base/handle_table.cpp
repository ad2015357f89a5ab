/*
 * Maps small integer handles to shared objects through a vector of slots guarded by one mutex.
 * Insert reuses the oldest free slot or appends one, then packs the slot's index and generation
 * into the handle. Lookup, Remove and KindOf unpack it through Resolve, which needs the mutex held
 * because its pointer into the vector is invalidated when the vector grows. Lookup returns a
 * shared reference, so the object outlives a Remove on another thread.
 */
#include "platform/base/internal/handle_table.h"

#include <mutex>
#include <deque>
#include <vector>

namespace velq::plat {

namespace {
constexpr uint32_t kFirstSlot = 8;  // slot 8 gives the value 32
constexpr uint32_t kSlotBits = 18;
constexpr uint32_t kMaxSlot = (1u << kSlotBits) - 1;
constexpr uint32_t kGenMask = 0x7FF;  // bits 20-30: values stay positive as 32-bit ints

struct Slot {
  uint32_t kind = 0;
  uint32_t gen = 0;
  std::shared_ptr<KernelObject> obj;
};
}  // namespace

struct HandleTable::Impl {
  mutable std::mutex mu;
  std::vector<Slot> slots;
  std::deque<uint32_t> freeList;  // oldest first, so a slot rests before its reuse
  size_t live = 0;

  Slot* Resolve(HANDLE h) {
    uint32_t v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
    if (reinterpret_cast<uintptr_t>(h) > 0xFFFFFFFFu || (v & 3) != 0) return nullptr;
    uint32_t slot = (v >> 2) & kMaxSlot;
    uint32_t gen = (v >> 20) & kGenMask;
    if (slot < kFirstSlot || slot >= slots.size()) return nullptr;
    Slot& s = slots[slot];
    if (!s.obj || s.gen != gen) return nullptr;
    return &s;
  }
};

// The first eight slots are placeholders that are never handed out, which keeps handle values at
// 32 or above.
HandleTable::HandleTable() : impl_(new Impl) { impl_->slots.resize(kFirstSlot); }
HandleTable::~HandleTable() = default;  // process-wide: never destroyed before exit

HandleTable& HandleTable::Instance() {
  static HandleTable* table = new HandleTable;  // kept for the life of the process
  return *table;
}

HANDLE HandleTable::Insert(HandleKind kind, std::shared_ptr<KernelObject> obj) {
  if (!obj) return nullptr;
  std::lock_guard<std::mutex> lock(impl_->mu);
  uint32_t slot;
  if (!impl_->freeList.empty()) {
    slot = impl_->freeList.front();
    impl_->freeList.pop_front();
  } else {
    // The current size is the next index, so growth ends once index kMaxSlot has been used.
    if (impl_->slots.size() > kMaxSlot) return nullptr;
    slot = static_cast<uint32_t>(impl_->slots.size());
    impl_->slots.emplace_back();
  }
  Slot& s = impl_->slots[slot];
  s.kind = static_cast<uint32_t>(kind);
  s.obj = std::move(obj);
  ++impl_->live;
  // Slot 8 gives 32 at generation 0 and 0x100020 at generation 1.
  uint32_t v = ((s.gen & kGenMask) << 20) | (slot << 2);
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(v));
}

std::shared_ptr<KernelObject> HandleTable::Lookup(HANDLE h, uint32_t mask) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Slot* s = impl_->Resolve(h);
  if (!s || (s->kind & mask) == 0) return nullptr;
  return s->obj;
}

std::shared_ptr<KernelObject> HandleTable::Remove(HANDLE h, uint32_t mask) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Slot* s = impl_->Resolve(h);
  if (!s || (s->kind & mask) == 0) return nullptr;
  std::shared_ptr<KernelObject> obj = std::move(s->obj);
  s->obj.reset();
  s->kind = 0;
  // Changing the generation before the slot is queued makes the old handle value fail in Resolve
  // once the slot is reused.
  s->gen = (s->gen + 1) & kGenMask;
  impl_->freeList.push_back(static_cast<uint32_t>(s - impl_->slots.data()));
  --impl_->live;
  return obj;
}

uint32_t HandleTable::KindOf(HANDLE h) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Slot* s = impl_->Resolve(h);
  return s ? s->kind : 0;
}

size_t HandleTable::LiveCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->live;
}

}  // namespace velq::plat
