// Memory DCs: CreateCompatibleDC with its 1 x 1 monochrome default bitmap, the selection of
// bitmaps (into one DC at a time) and deletion.
#include "platform/gdi/internal/bitmap_object.h"
#include "platform/gdi/internal/dc_call.h"

namespace velq::plat::gdi {

namespace {

// Guards BitmapObject::selectedIn.
std::mutex g_selectLock;

// The default bitmap of every memory DC: a stock 1 x 1 monochrome bitmap, kept for the process
// and selected into any number of DCs.
std::shared_ptr<BitmapObject> DefaultBitmap() {
  static std::mutex lock;
  static std::shared_ptr<BitmapObject> made;
  std::lock_guard<std::mutex> guard(lock);
  if (!made) {
    raster::BitmapDesc d;
    d.cx = 1;
    d.cy = 1;
    d.format = BMF_1BPP;
    auto obj = MakeBitmap(d);
    if (!obj) return nullptr;
    obj->stock = true;
    if (!InsertObject(obj)) return nullptr;
    made = std::move(obj);
  }
  return made;
}

void Release(DeviceContext& dc) {
  if (auto* old = dc.bitmap.as<BitmapObject>()) {
    std::lock_guard<std::mutex> lock(g_selectLock);
    if (old->selectedIn == &dc) old->selectedIn = nullptr;
  }
}

}  // namespace

HGDIOBJ SelectBitmap(DeviceContext& dc, const std::shared_ptr<GdiObject>& obj) {
  if (!dc.memory) return Fail<HGDIOBJ>(nullptr, ERROR_INVALID_PARAMETER);
  auto* bm = static_cast<BitmapObject*>(obj.get());
  {
    std::lock_guard<std::mutex> lock(g_selectLock);
    if (!bm->stock && bm->selectedIn && bm->selectedIn != &dc) return Fail<HGDIOBJ>(nullptr, ERROR_INVALID_PARAMETER);
    if (auto* old = dc.bitmap.as<BitmapObject>(); old && old != bm && old->selectedIn == &dc) old->selectedIn = nullptr;
    if (!bm->stock) bm->selectedIn = &dc;
  }
  ObjectRef old = dc.bitmap;
  dc.bitmap = ObjectRef(obj);
  dc.pdev.pso = bm->bm->surface();
  return old.handle();
}

void DeleteMemoryDC(DeviceContext& dc) {
  Release(dc);
  dc.pdev.pso = nullptr;
  dc.bitmap = ObjectRef();
  dc.saved.clear();
  dc.attrs = DcAttributes{};
}

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API HDC CreateCompatibleDC(HDC hdc) {
  return Guarded<HDC>(nullptr, [&]() -> HDC {
    // The DC it is compatible with, when given, must be one; the memory DC does not depend on it.
    if (hdc && !FindDC(hdc)) return nullptr;
    auto dc = std::make_shared<DeviceContext>();
    std::lock_guard<std::recursive_mutex> lock(dc->mu);
    dc->memory = true;
    auto bm = DefaultBitmap();
    if (!bm) return nullptr;
    HANDLE h = HandleTable::Instance().Insert(HandleKind::Gdi, dc);
    if (!h) return Fail<HDC>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    dc->hdc = reinterpret_cast<HDC>(h);
    SelectBitmap(*dc, bm);
    dc->attrs.pen = ObjectRef(StockObject(BLACK_PEN));
    dc->attrs.brush = ObjectRef(StockObject(WHITE_BRUSH));
    return dc->hdc;
  });
}
