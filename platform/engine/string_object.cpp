// String objects: the glyphs of a text call with their positions and cached bitmaps, handed out
// whole (pgp) when they fit one batch, else batch by batch through STROBJ_bEnum.
#include <algorithm>
#include <new>

#include "platform/engine/internal/font_object.h"

namespace velq::plat::engine {
namespace {

constexpr ULONG kDefaultBatch = 64;
constexpr size_t kMaxGlyphs = 1u << 20;

struct StringObject;
using StringHeader = ObjectHeader<STROBJ, StringObject>;

// Owns everything the STROBJ inside hdr points at: pgp leads into pos, each pgdf into defs and
// pwszOrg into text. These containers must therefore not be resized once CreateStringObject has
// set the pointers.
struct StringObject {
  StringHeader hdr{};
  std::vector<GLYPHPOS> pos;
  std::vector<GLYPHDEF> defs;
  std::u16string text;
  DWORD codePage = 0;
  ULONG batch = kDefaultBatch;
  // Index of the first glyph the next STROBJ_bEnum call hands out; it stays in [0, pos.size()].
  ULONG next = 0;

  StringObject() {
    hdr.magic = kStringMagic;
    hdr.owner = this;
  }
};

StringObject* StringOf(STROBJ* p) { return OwnerOf<StringObject>(p, kStringMagic); }

// The glyph's bitmap, made once per font object.
GLYPHBITS* CachedBits(FontObject& font, HGLYPH hg) {
  auto it = font.cachedBits.find(hg);
  if (it == font.cachedBits.end()) {
    std::vector<ULONG> block;
    GLYPHDATA gd{};
    if (!MakeGlyphBits(font, hg, block, gd)) return nullptr;
    // Moving the vector into the cache keeps its heap block, so the pointer returned below stays
    // good for as long as the entry does. Strings keep that pointer without owning it, so the
    // entry must outlive them.
    it = font.cachedBits.emplace(hg, std::move(block)).first;
  }
  return reinterpret_cast<GLYPHBITS*>(it->second.data());
}

}  // namespace
}  // namespace velq::plat::engine

using namespace velq::plat;
using namespace velq::plat::engine;

namespace velq::plat {

STROBJ* CreateStringObject(FONTOBJ* pfo, const StringDesc& desc) {
  FontObject* font = FontOf(pfo);
  if (!font || desc.glyphs.size() != desc.positions.size() || desc.glyphs.size() > kMaxGlyphs)
    return Fail<STROBJ*>(nullptr, ERROR_INVALID_PARAMETER);
  return Guarded<STROBJ*>(nullptr, [&]() -> STROBJ* {
    auto str = std::make_unique<StringObject>();
    const size_t n = desc.glyphs.size();
    // Both arrays get their full size before the loop, since pos[i].pgdf takes the address of
    // defs[i] and later growth would leave it dangling.
    str->pos.resize(n);
    str->defs.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const HGLYPH hg = desc.glyphs[i];
      str->pos[i].hg = hg;
      str->pos[i].ptl = desc.positions[i];
      if (!font->face) continue;  // device fonts: the printer has the glyphs
      if (hg >= font->face->tables.numGlyphs) return Fail<STROBJ*>(nullptr, ERROR_INVALID_PARAMETER);
      str->defs[i].pgb = CachedBits(*font, hg);
      if (!str->defs[i].pgb) return nullptr;
      str->pos[i].pgdf = &str->defs[i];
    }
    str->text = desc.text;
    str->codePage = desc.codePage;
    str->batch = desc.batch ? desc.batch : kDefaultBatch;
    STROBJ& so = str->hdr.obj;
    so.cGlyphs = static_cast<ULONG>(n);
    so.flAccel = desc.flAccel;
    so.ulCharInc = desc.ulCharInc;
    so.rclBkGround = desc.rclBkGround;
    // With the default batch, 64 glyphs are exposed whole through pgp, while 65 leave it null and
    // the caller has to enumerate.
    so.pgp = n <= str->batch ? str->pos.data() : nullptr;
    so.pwszOrg = str->text.empty() ? nullptr : str->text.data();
    // Ownership passes to the caller, who ends it with DeleteStringObject; the early returns above
    // free the object through the unique_ptr.
    return &str.release()->hdr.obj;
  });
}

void DeleteStringObject(STROBJ* pstro) {
  if (StringObject* str = StringOf(pstro)) {
    str->hdr.magic = 0;
    delete str;
  }
}

}  // namespace velq::plat

PLATFORM_API void STROBJ_vEnumStart(STROBJ* pstro) {
  if (StringObject* str = StringOf(pstro)) str->next = 0;
}

PLATFORM_API BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  StringObject* str = StringOf(pstro);
  if (!str || !pc || !ppgpos) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  const ULONG total = static_cast<ULONG>(str->pos.size());
  // The inner min keeps the unsigned subtraction from wrapping. For 100 glyphs in batches of 64
  // the calls give 64, then 36, then 0 with a null pointer.
  const ULONG count = std::min(str->batch, total - std::min(str->next, total));
  *pc = count;
  *ppgpos = count ? str->pos.data() + str->next : nullptr;
  str->next += count;
  // TRUE means glyphs remain after this batch, so the last batch arrives together with FALSE and
  // still has to be used.
  return str->next < total ? TRUE : FALSE;
}

PLATFORM_API DWORD STROBJ_dwGetCodePage(STROBJ* pstro) {
  StringObject* str = StringOf(pstro);
  return str ? str->codePage : 0;
}
