// GDI objects in the handle table: stock objects, selection into DCs, deletion (deferred while a
// DC state holds the object), and the object queries.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/gdi/internal/bitmap_object.h"
#include "platform/gdi/internal/dc_call.h"
#include "platform/gdi/internal/text_font.h"

namespace velq::plat::gdi {

namespace {

// Guards the moment an object's last hold goes against DeleteObject deciding to free it.
std::mutex g_freeLock;

// Takes the handle out of the table and drops the table's reference. The object lives on while a
// caller still has a shared_ptr to it. Both callers come here after releasing g_freeLock.
void FreeHandle(HGDIOBJ h) {
  std::shared_ptr<KernelObject> gone = HandleTable::Instance().Remove(h, KindMask(HandleKind::Gdi));
  (void)gone;  // destroyed here, outside the table's lock
}

std::shared_ptr<GdiObject> MakeStock(int i) {
  // The stock number indexes kColors directly, as WHITE_BRUSH is 0. NULL_BRUSH is 5, one past the
  // last colour, so it is tested before the array is read.
  if (i >= WHITE_BRUSH && i <= NULL_BRUSH) {
    static const COLORREF kColors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    LOGBRUSH lb{static_cast<UINT>(i == NULL_BRUSH ? BS_NULL : BS_SOLID), i == NULL_BRUSH ? 0 : kColors[i], 0};
    return MakeBrush(lb);
  }
  if (i >= WHITE_PEN && i <= NULL_PEN) {
    LOGBRUSH lb{BS_SOLID, i == WHITE_PEN ? 0xFFFFFFu : 0u, 0};
    return MakePen(i == NULL_PEN ? PS_NULL : PS_SOLID, 1, lb, 0, nullptr, false);
  }
  return MakeStockFont(i);
}

}  // namespace

// Gives up one hold on the object. The count drops and the deleted flag is read under the same
// lock that DeleteObject uses, so exactly one side frees the handle. If a pen with one hold is
// deleted, DeleteObject sees uses at 1 and only marks it; this call then takes uses to 0, finds
// the mark and frees it.
void ObjectRef::Release() {
  if (!obj_) return;
  HGDIOBJ toFree = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_freeLock);
    if (obj_->uses.fetch_sub(1) == 1 && obj_->deleted.load()) toFree = obj_->handle;
  }
  if (toFree) FreeHandle(toFree);
  obj_.reset();
}

// An object deleted while still held remains in the table, yet counts as an invalid handle here.
// The cast also turns away DCs, which share the Gdi handle kind.
std::shared_ptr<GdiObject> FindObject(HGDIOBJ h) {
  auto obj = std::dynamic_pointer_cast<GdiObject>(HandleTable::Instance().Lookup(h, KindMask(HandleKind::Gdi)));
  if (!obj || obj->deleted.load()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return obj;
}

// A null object passes through without touching the last error, so callers can hand over the
// result of a maker directly.
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> obj) {
  if (!obj) return nullptr;
  GdiObject* raw = obj.get();
  HANDLE h = HandleTable::Instance().Insert(HandleKind::Gdi, std::move(obj));
  if (!h) return Fail<HGDIOBJ>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
  // Release frees by this stored handle, so it has to be set before the object is selected
  // anywhere. raw is still valid because the table now owns the object.
  raw->handle = reinterpret_cast<HGDIOBJ>(h);
  return raw->handle;
}

// Creates each stock object on first request, under a lock so that two threads get the same one.
// The range check also guards the index into made. A failed attempt stores nothing, and the next
// request tries again.
std::shared_ptr<GdiObject> StockObject(int i) {
  if (i < WHITE_BRUSH || i > DEFAULT_GUI_FONT) return nullptr;
  static std::mutex lock;
  static std::shared_ptr<GdiObject> made[DEFAULT_GUI_FONT + 1];
  std::lock_guard<std::mutex> guard(lock);
  if (!made[i]) {
    auto obj = MakeStock(i);
    if (!obj) return nullptr;
    // Marked before it enters the table, so that DeleteObject cannot find it as an ordinary
    // object.
    obj->stock = true;
    if (!InsertObject(obj)) return nullptr;
    made[i] = std::move(obj);  // kept for the process: stock objects are never freed
  }
  return made[i];
}

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API HGDIOBJ GetStockObject(int i) {
  return Guarded<HGDIOBJ>(nullptr, [&]() -> HGDIOBJ {
    auto obj = StockObject(i);
    if (!obj) return Fail<HGDIOBJ>(nullptr, ERROR_INVALID_PARAMETER);
    return obj->handle;
  });
}

PLATFORM_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  return WithDC<HGDIOBJ>(hdc, nullptr, [&](DeviceContext& dc) -> HGDIOBJ {
    auto obj = FindObject(h);
    if (!obj) return nullptr;
    ObjectRef* slot = nullptr;
    switch (obj->type) {
      case OBJ_PEN:
      // Both kinds of pen share one slot, so selecting an extended pen returns whichever pen was
      // there before.
      case OBJ_EXTPEN:
        slot = &dc.attrs.pen;
        break;
      case OBJ_BRUSH:
        slot = &dc.attrs.brush;
        break;
      case OBJ_BITMAP:
        return SelectBitmap(dc, obj);
      case OBJ_FONT:
        return SelectFont(dc, obj);
      default:
        return Fail<HGDIOBJ>(nullptr, ERROR_INVALID_HANDLE);
    }
    ObjectRef old = *slot;  // held until the old handle is read
    *slot = ObjectRef(obj);
    return old.handle();
  });
}

PLATFORM_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  return WithDC<HGDIOBJ>(hdc, nullptr, [&](DeviceContext& dc) -> HGDIOBJ {
    if (type == OBJ_PEN || type == OBJ_EXTPEN) return dc.attrs.pen.handle();
    if (type == OBJ_BRUSH) return dc.attrs.brush.handle();
    // For a DC that is not a memory DC, a bitmap request falls through to the failure at the end.
    if (type == OBJ_BITMAP && dc.memory) return dc.bitmap.handle();
    if (type == OBJ_FONT) {
      const auto font = CurrentFont(dc);
      return font ? font->handle : nullptr;
    }
    return Fail<HGDIOBJ>(nullptr, ERROR_INVALID_PARAMETER);
  });
}

PLATFORM_API BOOL DeleteObject(HGDIOBJ h) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto obj = FindObject(h);
    if (!obj) return FALSE;
    if (obj->stock) return TRUE;
    bool freeNow = false;
    {
      std::lock_guard<std::mutex> lock(g_freeLock);
      // Two threads can both get past FindObject with the same handle. The exchange lets only the
      // first go on; the second fails as if the handle were already gone.
      if (obj->deleted.exchange(true)) return Fail<BOOL>(FALSE, ERROR_INVALID_HANDLE);
      freeNow = obj->uses.load() == 0;
    }
    if (freeNow) FreeHandle(h);
    return TRUE;
  });
}

PLATFORM_API DWORD GetObjectType(HGDIOBJ h) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    auto any = HandleTable::Instance().Lookup(h, KindMask(HandleKind::Gdi));
    // DCs are tried first because FindObject would reject them and set an error.
    if (auto dc = std::dynamic_pointer_cast<DeviceContext>(any)) return dc->memory ? OBJ_MEMDC : OBJ_DC;
    auto obj = FindObject(h);
    return obj ? obj->type : 0;
  });
}

// Builds the whole record in data, then copies as much as fits. A null pv asks for the full size;
// otherwise the result is the number of bytes copied, so a 16-byte LOGPEN read with c = 8 returns
// 8.
PLATFORM_API int GetObjectW(HGDIOBJ h, int c, LPVOID pv) {
  return Guarded<int>(0, [&]() -> int {
    auto obj = FindObject(h);
    if (!obj) return 0;
    // A negative count would turn into a huge size_t below and lift the limit on the copy.
    if (c < 0) return Fail<int>(0, ERROR_INVALID_PARAMETER);
    std::vector<BYTE> data;
    if (obj->type == OBJ_BITMAP) {
      const BITMAP bm = BitmapRecord(*static_cast<BitmapObject*>(obj.get()));
      data.assign(reinterpret_cast<const BYTE*>(&bm), reinterpret_cast<const BYTE*>(&bm) + sizeof bm);
    } else if (obj->type == OBJ_BRUSH) {
      const LOGBRUSH& lb = static_cast<BrushObject*>(obj.get())->lb;
      data.assign(reinterpret_cast<const BYTE*>(&lb), reinterpret_cast<const BYTE*>(&lb) + sizeof lb);
    } else if (obj->type == OBJ_PEN) {
      auto* pen = static_cast<PenObject*>(obj.get());
      LOGPEN lp{pen->style & PS_STYLE_MASK, {static_cast<LONG>(pen->width), 0}, pen->brush->lb.lbColor};
      data.assign(reinterpret_cast<const BYTE*>(&lp), reinterpret_cast<const BYTE*>(&lp) + sizeof lp);
    } else if (obj->type == OBJ_EXTPEN) {
      auto* pen = static_cast<PenObject*>(obj.get());
      // EXTLOGPEN ends in a one-element array, so the fixed part stops at its offset and the
      // entries follow: three entries add 12 bytes. Only user styles have entries; a PS_DASH pen
      // reports none.
      const size_t head = offsetof(EXTLOGPEN, elpStyleEntry);
      data.resize(head + pen->user.size() * sizeof(DWORD));
      EXTLOGPEN elp{};
      elp.elpPenStyle = pen->style;
      elp.elpWidth = pen->width;
      elp.elpBrushStyle = pen->brush->lb.lbStyle;
      elp.elpColor = pen->brush->lb.lbColor;
      elp.elpHatch = pen->brush->lb.lbHatch;
      elp.elpNumEntries = static_cast<DWORD>(pen->user.size());
      std::memcpy(data.data(), &elp, head);
      if (!pen->user.empty()) std::memcpy(data.data() + head, pen->user.data(), pen->user.size() * sizeof(DWORD));
    } else if (obj->type == OBJ_FONT) {
      data = FontObjectData(*obj);
    } else {
      return Fail<int>(0, ERROR_INVALID_HANDLE);
    }
    if (!pv) return static_cast<int>(data.size());
    const size_t n = std::min(data.size(), static_cast<size_t>(c));
    std::memcpy(pv, data.data(), n);
    return static_cast<int>(n);
  });
}
