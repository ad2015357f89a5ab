// Builders for the objects of driver calls (paths, clips, palettes and colour translations,
// transforms, bitmaps, devices with a surface, brushes), made through the engine so that the
// engine's own queries work on them, and enumeration helpers that read objects back. Each
// builder owns its object and frees it when it goes; a failed engine call during building is
// reported as a test failure.
#pragma once

#include <initializer_list>
#include <ostream>
#include <vector>

#include "platform/engine/objects.h"

namespace velq::test {

// 28.4 values from device units.
constexpr FIX Fx(LONG units) { return units * 16; }
constexpr POINTFIX PtFx(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

// A path in 28.4 device coordinates.
class PathBuilder {
 public:
  PathBuilder();
  ~PathBuilder();
  PathBuilder(PathBuilder&& other) noexcept;
  PathBuilder(const PathBuilder&) = delete;
  PathBuilder& operator=(const PathBuilder&) = delete;

  PathBuilder& MoveTo(POINTFIX p);
  PathBuilder& LineTo(POINTFIX p);
  PathBuilder& LinesTo(std::initializer_list<POINTFIX> pts);
  PathBuilder& BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end);
  PathBuilder& Close();
  // A closed figure (left, top), (right, top), (right, bottom), (left, bottom) in device units.
  PathBuilder& Rectangle(const RECTL& r);
  PATHOBJ* get() const { return ppo_; }

 private:
  PATHOBJ* ppo_;
};

// One record of an enumerated path.
struct PathRecord {
  FLONG flags;
  std::vector<POINTFIX> points;
};
bool operator==(const PathRecord& a, const PathRecord& b);
void PrintTo(const PathRecord& r, std::ostream* os);
// Every record of the path, from PATHOBJ_vEnumStart to the last PATHOBJ_bEnum.
std::vector<PathRecord> EnumeratePath(PATHOBJ* ppo);

// A clip: the union of rectangles (device units), or a trivial clip.
class ClipBuilder {
 public:
  explicit ClipBuilder(const std::vector<RECTL>& rects, const RECTL* draw = nullptr);
  static ClipBuilder Trivial(const RECTL& bounds);
  ~ClipBuilder();
  ClipBuilder(ClipBuilder&& other) noexcept;
  ClipBuilder(const ClipBuilder&) = delete;
  ClipBuilder& operator=(const ClipBuilder&) = delete;
  CLIPOBJ* get() const { return pco_; }

 private:
  explicit ClipBuilder(CLIPOBJ* pco) : pco_(pco) {}
  CLIPOBJ* pco_;
};

// The rectangles of a clip, enumerated perCall rectangles at a time.
std::vector<RECTL> EnumerateClip(CLIPOBJ* pco, BOOL bAll, ULONG direction, ULONG perCall = 4);

// A palette made with EngCreatePalette.
class PaletteBuilder {
 public:
  static PaletteBuilder Indexed(const std::vector<ULONG>& colors);
  static PaletteBuilder Rgb();
  static PaletteBuilder Bgr();
  static PaletteBuilder Bitfields(FLONG red, FLONG green, FLONG blue);
  ~PaletteBuilder();
  PaletteBuilder(PaletteBuilder&& other) noexcept;
  PaletteBuilder(const PaletteBuilder&) = delete;
  PaletteBuilder& operator=(const PaletteBuilder&) = delete;
  HPALETTE get() const { return hpal_; }

 private:
  explicit PaletteBuilder(HPALETTE hpal) : hpal_(hpal) {}
  HPALETTE hpal_;
};

// A colour translation between two palettes.
class XlateBuilder {
 public:
  XlateBuilder(const PaletteBuilder& src, const PaletteBuilder& dst);
  // The usual translation of a pattern or bitmap with a colour table, into RGB.
  static XlateBuilder TableToRgb(const std::vector<ULONG>& srcColors);
  ~XlateBuilder();
  XlateBuilder(XlateBuilder&& other) noexcept;
  XlateBuilder(const XlateBuilder&) = delete;
  XlateBuilder& operator=(const XlateBuilder&) = delete;
  XLATEOBJ* get() const { return pxlo_; }

 private:
  XLATEOBJ* pxlo_;
};

// A transform.
class XformBuilder {
 public:
  explicit XformBuilder(const XFORML& m);
  static XformBuilder Identity() { return XformBuilder(XFORML{1, 0, 0, 1, 0, 0}); }
  static XformBuilder Scale(FLOATL sx, FLOATL sy) { return XformBuilder(XFORML{sx, 0, 0, sy, 0, 0}); }
  static XformBuilder Offset(FLOATL dx, FLOATL dy) { return XformBuilder(XFORML{1, 0, 0, 1, dx, dy}); }
  ~XformBuilder();
  XformBuilder(XformBuilder&& other) noexcept;
  XformBuilder(const XformBuilder&) = delete;
  XformBuilder& operator=(const XformBuilder&) = delete;
  XFORMOBJ* get() const { return pxo_; }

 private:
  XFORMOBJ* pxo_;
};

// A bitmap SURFOBJ over bits of its own (rows padded to 4 bytes), zero-filled, top-down unless
// asked otherwise: Row(0) is the top row either way.
class BitmapSurface {
 public:
  BitmapSurface(LONG cx, LONG cy, ULONG format, bool topDown = true);
  BitmapSurface(const BitmapSurface&) = delete;
  BitmapSurface& operator=(const BitmapSurface&) = delete;
  SURFOBJ* get() { return &so_; }
  BYTE* Row(LONG y) { return static_cast<BYTE*>(so_.pvScan0) + static_cast<ptrdiff_t>(y) * so_.lDelta; }
  LONG Stride() const { return stride_; }
  static LONG BitsPerPixel(ULONG format);

 private:
  std::vector<BYTE> bits_;
  LONG stride_;
  SURFOBJ so_{};
};

// An engine device with the given driver functions, and its device surface associated with the
// hooks (the PostScript cores' 0x4EB by default).
class TestDevice {
 public:
  explicit TestDevice(const std::vector<DRVFN>& fns, DHPDEV dhpdev = nullptr, SIZEL size = SIZEL{100, 100},
                      ULONG format = BMF_24BPP, FLONG hooks = 0x4EBu);
  ~TestDevice();
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;
  HDEV hdev() const { return hdev_; }
  HSURF hsurf() const { return hsurf_; }
  SURFOBJ* surface() const { return velq::plat::EngineSurfaceObject(hsurf_); }

 private:
  HDEV hdev_;
  HSURF hsurf_;
};

// A brush. Solid brushes need no device; the others are realised by the target's driver.
class BrushBuilder {
 public:
  static BrushBuilder Solid(ULONG color);
  static BrushBuilder Hatch(ULONG style, SURFOBJ* target, XLATEOBJ* xlo = nullptr, SURFOBJ* pattern = nullptr);
  static BrushBuilder Pattern(SURFOBJ* target, SURFOBJ* pattern, XLATEOBJ* xlo = nullptr);
  ~BrushBuilder();
  BrushBuilder(BrushBuilder&& other) noexcept;
  BrushBuilder(const BrushBuilder&) = delete;
  BrushBuilder& operator=(const BrushBuilder&) = delete;
  BRUSHOBJ* get() const { return pbo_; }

 private:
  explicit BrushBuilder(const velq::plat::EngineBrushDesc& desc);
  BRUSHOBJ* pbo_;
};

}  // namespace velq::test
