// The engine area's own records: devices, surfaces and palettes behind their handles, the header
// that ties a driver-visible object to its engine record, and the guard that keeps exceptions
// inside the layer's entry points.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/internal/handle_table.h"
#include "platform/engine/engine.h"

namespace velq::plat::engine {

// Runs f and returns its result; an exception becomes failValue with the last error set.
template <typename R, typename F>
R Guarded(R failValue, F&& f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  return failValue;
}

template <typename F>
void GuardedVoid(F&& f) noexcept {
  try {
    f();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
}

template <typename R>
R Fail(R value, DWORD error) {
  SetLastError(error);
  return value;
}

// A driver-visible object (PATHOBJ, CLIPOBJ...) as the first member of a header that names its
// engine record. The engine hands out &header.obj and finds the record again from it.
template <typename Pub, typename Owner>
struct ObjectHeader {
  Pub obj;
  uint32_t magic;
  Owner* owner;
};

template <typename Owner, typename Pub>
Owner* OwnerOf(Pub* p, uint32_t magic) {
  static_assert(std::is_standard_layout_v<ObjectHeader<Pub, Owner>>);
  if (!p) return nullptr;
  auto* h = reinterpret_cast<ObjectHeader<Pub, Owner>*>(p);
  return h->magic == magic ? h->owner : nullptr;
}

constexpr uint32_t kPathMagic = 0x48544150u;   // "PATH"
constexpr uint32_t kClipMagic = 0x50494C43u;   // "CLIP"
constexpr uint32_t kBrushMagic = 0x48535242u;  // "BRSH"
constexpr uint32_t kXlateMagic = 0x54414C58u;  // "XLAT"
constexpr uint32_t kXformMagic = 0x4D524F46u;  // "FORM"

// A new value for the iUniq fields.
ULONG NextUniq();

struct EngineDevice : KernelObject {
  std::array<PFN, INDEX_LAST> fns{};
  ULONG driverVersion = 0;
  std::atomic<DHPDEV> dhpdev{nullptr};
};
std::shared_ptr<EngineDevice> FindDevice(HDEV hdev);

struct EngineSurface : KernelObject {
  SURFOBJ so{};
  std::atomic<FLONG> hooks{0};
  std::shared_ptr<EngineDevice> device;  // set by EngAssociateSurface
};
std::shared_ptr<EngineSurface> FindSurface(HSURF hsurf);

struct EnginePalette : KernelObject {
  ULONG mode = 0;
  std::vector<ULONG> colors;  // PAL_INDEXED entries, 0x00BBGGRR
  std::array<ULONG, 3> masks{};  // PAL_BITFIELDS red, green, blue
};
std::shared_ptr<EnginePalette> FindPalette(HPALETTE hpal);

}  // namespace velq::plat::engine
