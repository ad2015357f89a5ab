// The GDI objects behind HGDIOBJ handles (pens and brushes), the references that DC states hold
// on them, and the realisations of brushes for a PDEV.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/internal/handle_table.h"
#include "platform/engine/objects.h"
#include "platform/gdi/gdi_objects.h"

namespace velq::plat::raster {
class Bitmap;
}

namespace velq::plat::gdi {

struct GdiObject : KernelObject {
  DWORD type = 0;  // OBJ_*
  bool stock = false;
  HGDIOBJ handle = nullptr;
  std::atomic<int> uses{0};         // DC states that hold the object
  std::atomic<bool> deleted{false};  // DeleteObject came; freed when uses reaches 0
};

// The PDEV a realisation belongs to, as the brush sees it.
struct RealisationTarget {
  uint64_t serial = 0;  // never reused
  SURFOBJ* pso = nullptr;
};

struct BrushObject : GdiObject {
  LOGBRUSH lb{};
  // BS_PATTERN: a copy of the pattern bitmap, taken when the brush was made.
  std::shared_ptr<raster::Bitmap> pattern;
  bool MonoPattern() const;

  struct Realisation {
    uint64_t pdev;
    COLORREF bk;    // the background colour of a hatch's or monochrome pattern's translation table
    COLORREF text;  // the text colour of a monochrome pattern's translation table
    BRUSHOBJ* pbo;
    XLATEOBJ* pxlo;
  };
  std::mutex mu;
  std::vector<Realisation> cache;

  BrushObject() { type = OBJ_BRUSH; }
  ~BrushObject() override;
  // The DDI brush for the PDEV and background colour (and text colour, for a monochrome
  // pattern) (made and cached on first use), or nullptr for a null brush or with the last error
  // set. The first realisation on a PDEV registers the brush with it (see Pdev::realised).
  BRUSHOBJ* Realise(const RealisationTarget& t, COLORREF bk, bool* firstOnPdev, COLORREF text = 0);
  // Drops the realisations for one PDEV.
  void Drop(uint64_t pdev);
};

struct PenObject : GdiObject {
  DWORD style = 0;  // the whole pen style as created (PS_* type, style, cap, join)
  DWORD width = 0;  // logical units
  std::vector<DWORD> user;  // PS_USERSTYLE entries
  std::shared_ptr<BrushObject> brush;  // the pen's colour or LOGBRUSH (not in the handle table)
  // The pen's line attributes but the miter limit, and the style array they point at.
  LINEATTRS la{};
  std::vector<FLOAT_LONG> dashes;

  PenObject() { type = OBJ_PEN; }
  bool Null() const { return (style & PS_STYLE_MASK) == PS_NULL; }
  bool Geometric() const { return (la.fl & LA_GEOMETRIC) != 0; }
};

// A DC state's hold on an object: the object stays usable while held, and a deleted one is freed
// (its handle removed) when the last hold goes.
class ObjectRef {
 public:
  ObjectRef() = default;
  explicit ObjectRef(std::shared_ptr<GdiObject> o) : obj_(std::move(o)) { Hold(); }
  ObjectRef(const ObjectRef& o) : obj_(o.obj_) { Hold(); }
  ObjectRef& operator=(const ObjectRef& o) {
    if (this != &o) {
      ObjectRef copy(o);
      std::swap(obj_, copy.obj_);
    }
    return *this;
  }
  ~ObjectRef() { Release(); }

  GdiObject* get() const { return obj_.get(); }
  const std::shared_ptr<GdiObject>& shared() const { return obj_; }
  template <typename T>
  T* as() const {
    return static_cast<T*>(obj_.get());
  }
  HGDIOBJ handle() const { return obj_ ? obj_->handle : nullptr; }

 private:
  void Hold() {
    if (obj_) obj_->uses.fetch_add(1);
  }
  void Release();
  std::shared_ptr<GdiObject> obj_;
};

// The live object of a handle (not deleted), or nullptr with ERROR_INVALID_HANDLE.
std::shared_ptr<GdiObject> FindObject(HGDIOBJ h);
// Puts a new object into the handle table; its handle, or NULL with the last error.
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> obj);
// The stock object i (WHITE_BRUSH .. NULL_PEN), made on first use; nullptr for another index.
std::shared_ptr<GdiObject> StockObject(int i);

// A BS_PATTERN brush of a copy of the bitmap hbm; NULL with the last error (patterns_brush.cpp).
HBRUSH MakePatternBrush(HGDIOBJ hbm);

// A pen's brush for a colour or LOGBRUSH (LOGBRUSH checked by the caller).
std::shared_ptr<BrushObject> MakeBrush(const LOGBRUSH& lb);
// A pen from checked arguments; nullptr with ERROR_INVALID_PARAMETER when they are out of range.
std::shared_ptr<PenObject> MakePen(DWORD style, DWORD width, const LOGBRUSH& lb, DWORD cStyle, const DWORD* pstyle,
                                   bool extended);

// The built-in dash tables, in style steps (cosmetic pens) or multiples of the width (geometric
// ones): PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT; nullptr for other styles.
const std::vector<DWORD>* BuiltInDashes(DWORD style);

}  // namespace velq::plat::gdi
