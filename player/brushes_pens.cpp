// Brushes and pens: their records, their realisation as GDI objects and their selection into the
// printer DC.
#include <cstdlib>
#include <cstring>

#include "finishing/journal/le.h"
#include "platform/gdi/dc_state.h"
#include "player/bitmaps.h"
#include "player/objects.h"

namespace velq::player {

using namespace journal;

namespace {

constexpr WORD kMaxHatch = 5;  // HS_HORIZONTAL to HS_DIAGCROSS
constexpr DWORD kRgbMask = 0x00FFFFFFu;

// Cosmetic pen flags: end caps and joins.
constexpr BYTE kCapFlat = 0x01, kCapRound = 0x02, kCapSquare = 0x04;
constexpr BYTE kJoinBevel = 0x08, kJoinMiter = 0x10, kJoinRound = 0x20;

// The tests set a priority for combined flags: square, then round, then flat. So 0x03 gives round,
// as does a byte with no cap bit.
DWORD CosmeticCap(BYTE f) {
  if ((f & kCapSquare) != 0) return PS_ENDCAP_SQUARE;
  if ((f & kCapRound) != 0) return PS_ENDCAP_ROUND;
  if ((f & kCapFlat) != 0) return PS_ENDCAP_FLAT;
  return PS_ENDCAP_ROUND;
}

// The priority is bevel, round, miter, which is not the order of the bits: 0x30 gives a round
// join.
DWORD CosmeticJoin(BYTE f) {
  if ((f & kJoinBevel) != 0) return PS_JOIN_BEVEL;
  if ((f & kJoinRound) != 0) return PS_JOIN_ROUND;
  if ((f & kJoinMiter) != 0) return PS_JOIN_MITER;
  return PS_JOIN_ROUND;
}

}  // namespace

int32_t CreateBrushRecord(PlayerGlobals* g, const Record& r) {
  const Brush& b = r.brush;
  // Solid brushes have no record. They are built from the reference itself in jfMakeSolidBrush, so
  // that style is refused here.
  if (b.style != layout::kBrushHollow && b.style != layout::kBrushHatch && b.style != layout::kBrushPattern)
    return FailAt(g, 1, "brush.style: brush style " + std::to_string(b.style), r.pos);
  if (b.style == layout::kBrushHatch && b.hatchStyle > kMaxHatch)
    return FailAt(g, 1, "brush.hatch: hatch style " + std::to_string(b.hatchStyle), r.pos);
  if (GetPlayerObject(kObjBrush, b.id) != nullptr) return g->iError;  // met before: skipped
  auto* o = static_cast<BrushObject*>(CreatePlayerObject(kObjBrush, b.id, sizeof(BrushObject)));
  if (o == nullptr) return FailAt(g, 1, "memory: a brush object", r.pos);
  o->id = b.id;
  o->lb.lbStyle = b.style;
  if (b.style == layout::kBrushHatch) {
    // The mask clears the top byte, which GDI would read as a palette selector: 0x010000FF becomes
    // plain red, 0x000000FF.
    o->lb.lbColor = b.foreground & kRgbMask;
    o->lb.lbHatch = b.hatchStyle;
    o->crForeground = b.foreground & kRgbMask;
    o->crBackground = b.background & kRgbMask;
  }
  // A pattern brush that fails is taken out again, so the table does not keep a half-made object
  // that later lookups would find.
  if (b.style == layout::kBrushPattern && MakePatternBrush(g, o, b.bitmap) != 0) RemovePlayerObject(kObjBrush, b.id);
  return g->iError;
}

int32_t CreatePenRecord(PlayerGlobals* g, const Record& r) {
  const Pen& p = r.pen;
  // The first record with an id wins. For pens this test precedes the checks below, so a repeated
  // record is not validated again.
  if (GetPlayerObject(kObjPen, p.id) != nullptr) return g->iError;  // met before: skipped
  if (r.type == JR_COSMETICPEN && p.cosmeticStyle > PS_NULL)
    return FailAt(g, 1, "pen.style: cosmetic style " + std::to_string(p.cosmeticStyle), r.pos);
  // ExtCreatePen takes no more than PS_MAX_USERSTYLE entries. Checking here also keeps the
  // allocation below small.
  if (r.type == JR_GEOMETRICPEN && p.count > PS_MAX_USERSTYLE)
    return FailAt(g, 1, "pen.styles: " + std::to_string(p.count) + " style entries", r.pos);
  auto* o = static_cast<PenObject*>(CreatePlayerObject(kObjPen, p.id, sizeof(PenObject)));
  if (o == nullptr) return FailAt(g, 1, "memory: a pen object", r.pos);
  o->id = p.id;
  if (r.type == JR_COSMETICPEN) {
    o->dwStyle = p.cosmeticStyle;
    o->dwWidth = static_cast<DWORD>(p.width);
    o->crColour = p.colour & kRgbMask;
    o->bFlags = p.cosmeticFlags;
    return g->iError;
  }
  // Only the reference is stored. The brush is looked up when the pen is first selected.
  o->dwBrushRef = p.brush;
  o->dwStyle = p.style;
  o->dwWidth = static_cast<DWORD>(p.width);
  o->bFlags = static_cast<BYTE>(p.style & 0xFF);
  o->eMiterLimit = static_cast<float>(p.mitre);
  o->fGeometric = 1;
  if (p.count > 0) {
    o->lpEntries = static_cast<DWORD*>(std::calloc(p.count, sizeof(DWORD)));
    if (o->lpEntries == nullptr) {
      // The pen leaves the table before the error is set, so no pen without its style entries can
      // be selected later.
      RemovePlayerObject(kObjPen, p.id);
      return FailAt(g, 1, "memory: a pen's style entries", r.pos);
    }
    // Entries are four little-endian bytes each, so entry 2 is read at offset 8.
    for (uint32_t i = 0; i < p.count; ++i) o->lpEntries[i] = Le32(p.entries.data() + 4 * i);
    o->nEntries = p.count;
  }
  return g->iError;
}

// The reference serves as table key and as colour, so the same colour reference finds the same
// object next time.
BrushObject* jfMakeSolidBrush(PlayerGlobals* g, DWORD ref) {
  auto* o = static_cast<BrushObject*>(CreatePlayerObject(kObjBrush, ref, sizeof(BrushObject)));
  if (o == nullptr) {
    Fail(g, 1, "memory: a solid brush object");
    return nullptr;
  }
  o->id = ref;
  o->lb.lbStyle = BS_SOLID;
  o->lb.lbColor = ref & kRgbMask;
  return o;
}

// The order matters: the table first, so that an existing object is reused, then the solid flag,
// and only then the journal.
BrushObject* jfGetBrush(PlayerGlobals* g, DWORD ref) {
  if (auto* o = static_cast<BrushObject*>(GetPlayerObject(kObjBrush, ref))) return o;
  if ((ref & kSolidBrush) != 0) return jfMakeSolidBrush(g, ref);
  return static_cast<BrushObject*>(RetrieveJournalObject(g, ref, kObjBrush));
}

// Makes the GDI brush on first use and keeps it in the object. A caller must tell kNotDrawn, which
// sets no error, from a real failure.
int32_t jfSelectBrush(PlayerGlobals* g, DWORD ref) {
  BrushObject* o = jfGetBrush(g, ref);
  if (o == nullptr) return g->iError != 0 ? g->iError : Fail(g, 1, "brush: no object");
  if (o->lb.lbStyle == BS_PATTERN && o->hbmPattern == nullptr) return kNotDrawn;
  const bool fresh = o->hBrush == nullptr;
  if (fresh) {
    switch (o->lb.lbStyle) {
      case BS_SOLID: o->hBrush = CreateSolidBrush(o->lb.lbColor); break;
      case BS_NULL: o->hBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)); break;
      case BS_HATCHED: o->hBrush = CreateHatchBrush(static_cast<int>(o->lb.lbHatch), o->lb.lbColor); break;
      default: o->hBrush = CreateBrushIndirect(&o->lb); break;
    }
    if (o->hBrush == nullptr) return Fail(g, 1, "brush: the GDI brush cannot be made for " + std::to_string(ref));
    // A new GDI brush enters the recently-used list once; later selections only refresh its place
    // there.
    InsertMRUObject(g, kObjBrush, o->id);
  } else {
    RefreshMRUObject(g, kObjBrush, o->id);
  }
  // GDI fills the space between hatch lines with the background colour when the background mode is
  // opaque. jfUnSelectBrush puts back the brush but not this colour.
  if (o->lb.lbStyle == BS_HATCHED) SetBkColor(g->hdc, o->crBackground);
  if (o->lb.lbStyle == BS_PATTERN && o->fMonoPattern != 0) {
    // A monochrome pattern has no colours of its own: GDI paints its 0 bits in the text colour and
    // its 1 bits in the background colour.
    SetTextColor(g->hdc, o->crForeground);
    SetBkColor(g->hdc, o->crBackground);
  }
  HGDIOBJ previous = SelectObject(g->hdc, static_cast<HGDIOBJ>(o->hBrush));
  if (previous == nullptr) return Fail(g, 1, "brush: SelectObject failed");
  // Selecting and unselecting must be paired. A second selection in a row would store this brush
  // as its own predecessor.
  o->hPrevious = previous;
  return g->iError;
}

// Works from the table alone. Clearing hPrevious makes a repeated call harmless.
void jfUnSelectBrush(PlayerGlobals* g, DWORD ref) {
  auto* o = static_cast<BrushObject*>(GetPlayerObject(kObjBrush, ref));
  if (o == nullptr || o->hPrevious == nullptr) return;
  SelectObject(g->hdc, o->hPrevious);
  o->hPrevious = nullptr;
}

int32_t jfSelectPen(PlayerGlobals* g, DWORD id) {
  auto* o = static_cast<PenObject*>(GetPlayerObject(kObjPen, id));
  if (o == nullptr) o = static_cast<PenObject*>(RetrieveJournalObject(g, id, kObjPen));
  if (o == nullptr) return g->iError != 0 ? g->iError : Fail(g, 1, "pen: no object");
  const bool fresh = o->hPen == nullptr;
  if (fresh) {
    HPEN pen = nullptr;
    // A null pen is settled before its brush is looked at, so a pattern brush cannot turn it into
    // kNotDrawn.
    if ((o->dwStyle & PS_STYLE_MASK) == PS_NULL) {
      pen = CreatePen(PS_NULL, 0, 0);
    } else if (o->fGeometric != 0) {
      LOGBRUSH lb{BS_NULL, 0, 0};
      if (o->dwBrushRef != 0) {
        BrushObject* b = jfGetBrush(g, o->dwBrushRef);
        if (b == nullptr) return g->iError != 0 ? g->iError : Fail(g, 1, "pen: its brush has no object");
        if (b->lb.lbStyle == BS_PATTERN) return kNotDrawn;
        // Only the description is copied. The brush is not selected, and the pen does not depend
        // on its GDI handle.
        lb = b->lb;
      }
      // PS_USERSTYLE is 7 and fills the style bits, so 0x00010000 with entries becomes 0x00010007.
      // ExtCreatePen accepts entries only with that style.
      const DWORD style = o->dwStyle | (o->nEntries > 0 ? DWORD{PS_USERSTYLE} : 0u);
      // Style 0 is a solid cosmetic pen, for which GDI demands width 1 whatever was recorded.
      pen = ExtCreatePen(style, style == 0 ? 1 : o->dwWidth, &lb, o->nEntries, o->lpEntries);
    } else {
      const LOGBRUSH lb{BS_SOLID, o->crColour, 0};
      // A recorded cosmetic pen is made geometric, because only then do its width, caps and joins
      // take effect.
      pen = ExtCreatePen(PS_GEOMETRIC | o->dwStyle | CosmeticCap(o->bFlags) | CosmeticJoin(o->bFlags), o->dwWidth,
                         &lb, 0, nullptr);
    }
    if (pen == nullptr) return Fail(g, 1, "pen: the GDI pen cannot be made for " + std::to_string(id));
    o->hPen = pen;
    InsertMRUObject(g, kObjPen, o->id);
  } else {
    RefreshMRUObject(g, kObjPen, o->id);
  }
  HGDIOBJ previous = SelectObject(g->hdc, static_cast<HGDIOBJ>(o->hPen));
  if (previous == nullptr) return Fail(g, 1, "pen: SelectObject failed");
  o->hPrevious = previous;
  return g->iError;
}

void jfUnSelectPen(PlayerGlobals* g, DWORD id) {
  auto* o = static_cast<PenObject*>(GetPlayerObject(kObjPen, id));
  if (o == nullptr || o->hPrevious == nullptr) return;
  SelectObject(g->hdc, o->hPrevious);
  o->hPrevious = nullptr;
}

// The brush must be unselected first, or GDI keeps the handle alive in the DC. For a hollow brush
// the handle is a stock object, which GDI allows to be deleted.
BOOL jfDeleteBrush(DWORD id) {
  auto* o = static_cast<BrushObject*>(GetPlayerObject(kObjBrush, id));
  if (o == nullptr) return FALSE;
  if (o->hBrush != nullptr) DeleteObject(static_cast<HGDIOBJ>(o->hBrush));
  if (o->hbmPattern != nullptr) DeleteObject(static_cast<HGDIOBJ>(o->hbmPattern));
  RemovePlayerObject(kObjBrush, id);
  return TRUE;
}

BOOL jfDeletePen(DWORD id) {
  auto* o = static_cast<PenObject*>(GetPlayerObject(kObjPen, id));
  if (o == nullptr) return FALSE;
  if (o->hPen != nullptr) DeleteObject(static_cast<HGDIOBJ>(o->hPen));
  // The object owns its style entries, so they are freed while o can still be read, before the
  // table entry goes.
  std::free(o->lpEntries);
  RemovePlayerObject(kObjPen, id);
  return TRUE;
}

}  // namespace velq::player
