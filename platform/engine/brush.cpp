// Engine brushes: solid colours and brushes that the device's driver realises on first use.
#include <new>
#include <vector>

#include "platform/engine/internal/brush_desc.h"
#include "platform/engine/internal/engine_state.h"
#include "platform/engine/objects.h"

namespace velq::plat::engine {
namespace {

// Ties each BRUSHOBJ to its description and to the memory the driver allocates for it. Asking for
// the realisation calls the driver's DrvRealizeBrush, which may call back into
// BRUSHOBJ_pvAllocRbrush; the result is kept in pvRbrush for later calls. Deleting the brush frees
// those blocks, so no realisation pointer may be used after that.
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);

constexpr std::align_val_t kBlockAlign{16};

struct EngineBrush;
using BrushHeader = ObjectHeader<BRUSHOBJ, EngineBrush>;

struct EngineBrush {
  BrushHeader hdr{};
  // A copy of the caller's description, but the target surface it points at must still exist when
  // the brush is realised, as it is read only then.
  EngineBrushDesc desc;
  std::vector<void*> blocks;  // every block of BRUSHOBJ_pvAllocRbrush, freed with the brush
  // Set while the driver's function runs, so that a nested request for the realisation gets null
  // instead of recursing.
  bool realising = false;

  explicit EngineBrush(const EngineBrushDesc& d) : desc(d) {
    hdr.magic = kBrushMagic;
    hdr.owner = this;
    hdr.obj.iSolidColor = d.iSolidColor;
    hdr.obj.flColorType = d.flColorType;
  }
  ~EngineBrush() {
    // The alignment must be the one the block was allocated with.
    for (void* p : blocks) ::operator delete(p, kBlockAlign);
  }
  EngineBrush(const EngineBrush&) = delete;
  EngineBrush& operator=(const EngineBrush&) = delete;
};

EngineBrush* BrushOf(BRUSHOBJ* pbo) { return OwnerOf<EngineBrush>(pbo, kBrushMagic); }

}  // namespace

const EngineBrushDesc* BrushDescription(BRUSHOBJ* pbo) {
  EngineBrush* brush = BrushOf(pbo);
  return brush ? &brush->desc : nullptr;
}
}  // namespace velq::plat::engine

using namespace velq::plat;
using namespace velq::plat::engine;

namespace velq::plat {

BRUSHOBJ* CreateBrushObject(const EngineBrushDesc& desc) {
  auto* brush = new (std::nothrow) EngineBrush(desc);
  if (!brush) return Fail<BRUSHOBJ*>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
  return &brush->hdr.obj;
}

void DeleteBrushObject(BRUSHOBJ* pbo) {
  if (EngineBrush* brush = BrushOf(pbo)) {
    brush->hdr.magic = 0;
    delete brush;
  }
}

}  // namespace velq::plat

PLATFORM_API PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  EngineBrush* brush = BrushOf(pbo);
  if (!brush) return Fail<PVOID>(nullptr, ERROR_INVALID_PARAMETER);
  return Guarded<PVOID>(nullptr, [&]() -> PVOID {
    // Makes room before allocating, so that push_back cannot throw and leak the new block.
    brush->blocks.reserve(brush->blocks.size() + 1);
    void* p = ::operator new(cj ? cj : 1, kBlockAlign, std::nothrow);
    if (!p) return Fail<PVOID>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    brush->blocks.push_back(p);
    return p;
  });
}

PLATFORM_API PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  EngineBrush* brush = BrushOf(pbo);
  if (!brush) return Fail<PVOID>(nullptr, ERROR_INVALID_PARAMETER);
  if (pbo->pvRbrush) return pbo->pvRbrush;
  // A solid brush needs no realisation, and a realisation in progress cannot be asked for.
  if (pbo->iSolidColor != 0xFFFFFFFFu || brush->realising) return nullptr;
  const EngineBrushDesc& d = brush->desc;
  auto dev = d.psoTarget ? FindDevice(d.psoTarget->hdev) : nullptr;
  auto realize = dev ? reinterpret_cast<PFN_DrvRealizeBrush>(dev->fns[INDEX_DrvRealizeBrush]) : nullptr;
  if (!realize) return nullptr;
  // Only blocks added during this call count: with 2 before and 3 after, the third becomes the
  // realisation if the driver stored none.
  const size_t before = brush->blocks.size();
  brush->realising = true;
  const BOOL ok = Guarded<BOOL>(FALSE, [&] { return realize(pbo, d.psoTarget, d.psoPattern, d.psoMask, d.pxlo, d.iHatch); });
  brush->realising = false;
  // Drops whatever pointer the driver left, so the next request tries again; blocks it allocated
  // stay until the brush is deleted.
  if (!ok) {
    pbo->pvRbrush = nullptr;
    return nullptr;
  }
  // The driver normally stores its realisation itself; otherwise it is the block it allocated.
  if (!pbo->pvRbrush && brush->blocks.size() > before) pbo->pvRbrush = brush->blocks.back();
  return pbo->pvRbrush;
}
