/*
 * Wraps engine objects so that a test can build the arguments of a driver call, pass them through
 * get() and have them freed at scope end. A failed creation that is checked here adds a test
 * failure but does not throw, so the builder then goes on holding a null object. A move leaves
 * null in the source, so the engine object keeps a single owner. The enumeration helpers run the
 * engine's start and next calls and copy what comes back into vectors, giving up with a failure
 * past 100000 entries.
 */
#include "tests/support/ddi_builders.h"

#include <gtest/gtest.h>

#include <utility>

using namespace velq::plat;

namespace velq::test {

// Paths.

PathBuilder::PathBuilder() : ppo_(CreatePathObject()) {
  if (!ppo_) ADD_FAILURE() << "CreatePathObject failed";
}

PathBuilder::~PathBuilder() { EngDeletePath(ppo_); }

// Taking the pointer and leaving null keeps the two destructors from deleting the same path.
PathBuilder::PathBuilder(PathBuilder&& other) noexcept : ppo_(std::exchange(other.ppo_, nullptr)) {}

PathBuilder& PathBuilder::MoveTo(POINTFIX p) {
  if (!PathMoveTo(ppo_, p)) ADD_FAILURE() << "PathMoveTo failed";
  return *this;
}

// Goes through LinesTo with one point, so a failure here is reported under the name
// PathPolyLineTo.
PathBuilder& PathBuilder::LineTo(POINTFIX p) { return LinesTo({p}); }

PathBuilder& PathBuilder::LinesTo(std::initializer_list<POINTFIX> pts) {
  if (!PathPolyLineTo(ppo_, pts.begin(), static_cast<ULONG>(pts.size()))) ADD_FAILURE() << "PathPolyLineTo failed";
  return *this;
}

PathBuilder& PathBuilder::BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end) {
  const POINTFIX pts[3] = {c1, c2, end};
  if (!PathPolyBezierTo(ppo_, pts, 3)) ADD_FAILURE() << "PathPolyBezierTo failed";
  return *this;
}

PathBuilder& PathBuilder::Close() {
  if (!PathCloseFigure(ppo_)) ADD_FAILURE() << "PathCloseFigure failed";
  return *this;
}

// For {0, 0, 2, 1} the points in 28.4 are (0,0), (32,0), (32,16) and (0,16). Close adds the last
// edge back to the start, so only three lines are drawn.
PathBuilder& PathBuilder::Rectangle(const RECTL& r) {
  return MoveTo(PtFx(r.left, r.top)).LinesTo({PtFx(r.right, r.top), PtFx(r.right, r.bottom), PtFx(r.left, r.bottom)}).Close();
}

// Compares flags and raw 28.4 coordinates exactly, in order, so the same outline split into
// different records does not compare equal.
bool operator==(const PathRecord& a, const PathRecord& b) {
  if (a.flags != b.flags || a.points.size() != b.points.size()) return false;
  for (size_t i = 0; i < a.points.size(); ++i)
    if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y) return false;
  return true;
}

// GoogleTest finds this by argument-dependent lookup when a comparison fails. The coordinates are
// raw 28.4 values: one device unit prints as 16.
void PrintTo(const PathRecord& r, std::ostream* os) {
  *os << "{flags " << r.flags << ":";
  for (const POINTFIX& p : r.points) *os << " (" << p.x << "," << p.y << ")";
  *os << "}";
}

std::vector<PathRecord> EnumeratePath(PATHOBJ* ppo) {
  std::vector<PathRecord> out;
  PATHOBJ_vEnumStart(ppo);
  BOOL more;
  do {
    PATHDATA pd{};
    more = PATHOBJ_bEnum(ppo, &pd);
    // A record without points ends the loop before anything is stored, so an empty path gives an
    // empty vector.
    if (pd.count == 0) break;
    // The points are copied because pd is only a view of them. The record is stored before more is
    // tested, since the last one may come with more already FALSE.
    out.push_back({pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count)});
    // Without this bound, an enumeration that keeps returning TRUE would hang the test and fill
    // memory.
    if (out.size() > 100000) {
      ADD_FAILURE() << "path enumeration does not end";
      break;
    }
  } while (more);
  return out;
}

// Clips.

ClipBuilder::ClipBuilder(const std::vector<RECTL>& rects, const RECTL* draw)
    : pco_(CreateClipObject(rects.data(), static_cast<ULONG>(rects.size()), draw)) {
  if (!pco_) ADD_FAILURE() << "CreateClipObject failed";
}

// Goes through the private constructor that adopts an object already made, since the public one
// builds from a rectangle list.
ClipBuilder ClipBuilder::Trivial(const RECTL& bounds) {
  CLIPOBJ* pco = CreateTrivialClipObject(&bounds);
  if (!pco) ADD_FAILURE() << "CreateTrivialClipObject failed";
  return ClipBuilder(pco);
}

ClipBuilder::~ClipBuilder() { DeleteClipObject(pco_); }

ClipBuilder::ClipBuilder(ClipBuilder&& other) noexcept : pco_(std::exchange(other.pco_, nullptr)) {}

std::vector<RECTL> EnumerateClip(CLIPOBJ* pco, BOOL bAll, ULONG direction, ULONG perCall) {
  std::vector<RECTL> out;
  CLIPOBJ_cEnumStart(pco, bAll, CT_RECTANGLES, direction, 0);
  // One ULONG for the count, then four per rectangle: perCall 4 gives 1 + 4 * 4 = 17 entries. The
  // size in bytes is what limits each batch.
  std::vector<ULONG> buf(1 + 4 * perCall);  // ENUMRECTS with perCall rectangles
  const ULONG cj = static_cast<ULONG>(buf.size() * sizeof(ULONG));
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(pco, cj, buf.data());
    const auto* rects = reinterpret_cast<const RECTL*>(buf.data() + 1);
    // buf[0] is the count of this batch, which may be below perCall, so only that many rectangles
    // are taken; the buffer is then reused.
    out.insert(out.end(), rects, rects + buf[0]);
    if (out.size() > 100000) {
      ADD_FAILURE() << "clip enumeration does not end";
      break;
    }
  } while (more);
  return out;
}

// Palettes and translations.

PaletteBuilder PaletteBuilder::Indexed(const std::vector<ULONG>& colors) {
  // EngCreatePalette takes a pointer to non-const colours, so it is given a copy.
  std::vector<ULONG> copy = colors;
  HPALETTE h = EngCreatePalette(PAL_INDEXED, static_cast<ULONG>(copy.size()), copy.data(), 0, 0, 0);
  if (!h) ADD_FAILURE() << "EngCreatePalette(PAL_INDEXED) failed";
  return PaletteBuilder(h);
}

// These two kinds carry neither a colour table nor masks, hence the zeros and the null pointer.
PaletteBuilder PaletteBuilder::Rgb() { return PaletteBuilder(EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0)); }
PaletteBuilder PaletteBuilder::Bgr() { return PaletteBuilder(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0)); }

PaletteBuilder PaletteBuilder::Bitfields(FLONG red, FLONG green, FLONG blue) {
  HPALETTE h = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, red, green, blue);
  if (!h) ADD_FAILURE() << "EngCreatePalette(PAL_BITFIELDS) failed";
  return PaletteBuilder(h);
}

PaletteBuilder::~PaletteBuilder() {
  if (hpal_) EngDeletePalette(hpal_);
}

PaletteBuilder::PaletteBuilder(PaletteBuilder&& other) noexcept : hpal_(std::exchange(other.hpal_, nullptr)) {}

XlateBuilder::XlateBuilder(const PaletteBuilder& src, const PaletteBuilder& dst)
    : pxlo_(CreateXlateObject(src.get(), dst.get())) {
  if (!pxlo_) ADD_FAILURE() << "CreateXlateObject failed";
}

// Both palettes are temporaries that are deleted when the return statement ends, so the
// translation outlives them.
XlateBuilder XlateBuilder::TableToRgb(const std::vector<ULONG>& srcColors) {
  return XlateBuilder(PaletteBuilder::Indexed(srcColors), PaletteBuilder::Rgb());
}

XlateBuilder::~XlateBuilder() { DeleteXlateObject(pxlo_); }

XlateBuilder::XlateBuilder(XlateBuilder&& other) noexcept : pxlo_(std::exchange(other.pxlo_, nullptr)) {}

// Transforms.

XformBuilder::XformBuilder(const XFORML& m) : pxo_(CreateXformObject(&m)) {
  if (!pxo_) ADD_FAILURE() << "CreateXformObject failed";
}

XformBuilder::~XformBuilder() { DeleteXformObject(pxo_); }

XformBuilder::XformBuilder(XformBuilder&& other) noexcept : pxo_(std::exchange(other.pxo_, nullptr)) {}

// Bitmaps.

LONG BitmapSurface::BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// Rows are rounded up to whole 32-bit words: 3 pixels at 24 bits give (72 + 31) / 32 = 3 words, or
// 12 bytes.
BitmapSurface::BitmapSurface(LONG cx, LONG cy, ULONG format, bool topDown)
    : stride_(((cx * BitsPerPixel(format) + 31) / 32) * 4) {
  // bits_ is declared before stride_ and so is initialised first; it can be sized only here, once
  // stride_ is set.
  bits_.assign(static_cast<size_t>(stride_) * static_cast<size_t>(cy), 0);
  so_.sizlBitmap = SIZEL{cx, cy};
  so_.cjBits = static_cast<ULONG>(bits_.size());
  so_.pvBits = bits_.data();
  // Bottom-up, scan 0 is the last row in memory and lDelta is negative. With 3 rows of 12 bytes,
  // Row(0) is at byte 24 and Row(2) at byte 0. This needs cy of at least 1.
  so_.pvScan0 = topDown ? bits_.data() : bits_.data() + static_cast<size_t>(stride_) * static_cast<size_t>(cy - 1);
  so_.lDelta = topDown ? stride_ : -stride_;
  so_.iBitmapFormat = format;
  so_.iType = STYPE_BITMAP;
  so_.fjBitmap = topDown ? BMF_TOPDOWN : 0;
}

// Devices.

TestDevice::TestDevice(const std::vector<DRVFN>& fns, DHPDEV dhpdev, SIZEL size, ULONG format, FLONG hooks) {
  std::vector<DRVFN> copy = fns;
  // The table needs a pointer to non-const entries, so it points at the local copy, which lives
  // until the constructor ends.
  DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT4, static_cast<ULONG>(copy.size()), copy.data()};
  hdev_ = CreateEngineDevice(&ded);
  if (!hdev_) ADD_FAILURE() << "CreateEngineDevice failed";
  SetEngineDevicePdev(hdev_, dhpdev);
  // The driver's dhpdev value doubles as the surface handle given to the driver.
  hsurf_ = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(dhpdev), size, format);
  if (!hsurf_ || !EngAssociateSurface(hsurf_, hdev_, hooks)) ADD_FAILURE() << "device surface setup failed";
}

TestDevice::~TestDevice() {
  // The surface goes first because it is associated with the device.
  if (hsurf_) EngDeleteSurface(hsurf_);
  if (hdev_) DeleteEngineDevice(hdev_);
}

// Brushes.

BrushBuilder::BrushBuilder(const EngineBrushDesc& desc) : pbo_(CreateBrushObject(desc)) {
  if (!pbo_) ADD_FAILURE() << "CreateBrushObject failed";
}

BrushBuilder BrushBuilder::Solid(ULONG color) {
  EngineBrushDesc d;
  d.iSolidColor = color;
  return BrushBuilder(d);
}

// The translation comes before the pattern here, but after it in Pattern. iSolidColor keeps its
// default.
BrushBuilder BrushBuilder::Hatch(ULONG style, SURFOBJ* target, XLATEOBJ* xlo, SURFOBJ* pattern) {
  EngineBrushDesc d;
  d.iHatch = style;
  d.psoTarget = target;
  d.psoPattern = pattern;
  d.pxlo = xlo;
  return BrushBuilder(d);
}

// iHatch keeps its default, which is what sets this description apart from one made by Hatch.
BrushBuilder BrushBuilder::Pattern(SURFOBJ* target, SURFOBJ* pattern, XLATEOBJ* xlo) {
  EngineBrushDesc d;
  d.psoTarget = target;
  d.psoPattern = pattern;
  d.pxlo = xlo;
  return BrushBuilder(d);
}

BrushBuilder::~BrushBuilder() { DeleteBrushObject(pbo_); }

BrushBuilder::BrushBuilder(BrushBuilder&& other) noexcept : pbo_(std::exchange(other.pbo_, nullptr)) {}

}  // namespace velq::test
