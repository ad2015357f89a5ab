// The layer's process-wide handle table. Handle values fit in 31 bits, are multiples of 4, are
// never below 32, and carry a generation so that a closed handle does not reach a newer object.
// Every lookup names the kinds it accepts; a handle of another kind is not found.
#pragma once

#include <memory>

#include "platform/base/types.h"

namespace velq::plat {

enum class HandleKind : uint32_t {
  Module = 1u << 0,
  File = 1u << 1,
  Mapping = 1u << 2,
  Event = 1u << 3,
  Semaphore = 1u << 4,
  Mutex = 1u << 5,
  Thread = 1u << 6,
  Process = 1u << 7,
  GlobalMemory = 1u << 8,
  Printer = 1u << 9,
  RegistryKey = 1u << 10,
  Find = 1u << 11,
  Resource = 1u << 12,
  Gdi = 1u << 13,
  Window = 1u << 14,
  Other = 1u << 15,
};

constexpr uint32_t KindMask(HandleKind k) { return static_cast<uint32_t>(k); }
template <typename... K>
constexpr uint32_t KindMask(HandleKind k, K... rest) {
  return static_cast<uint32_t>(k) | KindMask(rest...);
}

// Base of every object that a handle names. The object lives while a handle or a caller holds it.
struct KernelObject {
  virtual ~KernelObject() = default;
};

class PLATFORM_CPP_API HandleTable {
 public:
  static HandleTable& Instance();

  // A new handle for obj; nullptr when the table is full.
  HANDLE Insert(HandleKind kind, std::shared_ptr<KernelObject> obj);
  // The object of h when its kind is in mask, else nullptr.
  std::shared_ptr<KernelObject> Lookup(HANDLE h, uint32_t mask) const;
  template <typename T>
  std::shared_ptr<T> Find(HANDLE h, uint32_t mask) const {
    return std::static_pointer_cast<T>(Lookup(h, mask));
  }
  // Removes h when its kind is in mask and returns its object (destroy it outside any lock).
  std::shared_ptr<KernelObject> Remove(HANDLE h, uint32_t mask);
  // The kind of a live handle, or 0.
  uint32_t KindOf(HANDLE h) const;
  size_t LiveCount() const;

  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

 private:
  HandleTable();
  ~HandleTable();
  struct Impl;
  Impl* impl_;
};

}  // namespace velq::plat
