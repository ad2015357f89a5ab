// Journals for the lint: broken ones, each naming the rule it breaks, and valid ones that only
// a careful reader accepts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/finishing/journal_fixtures.h"

namespace velq::test {

// Builds whole journals in memory for the lint, each broken one paired with the rule it should
// trip and whether only the strict mode knows that rule. Most broken journals come from a
// JournalBuilder given one bad value; others use a builder switch, raw record bytes, or a finished
// file with single bytes changed. Ids are file positions, so a definition is normally written
// before the record that uses it, and the returned id is passed on. Changes to finished bytes come
// after Build and must not shift anything.
struct JournalCase {
  std::string name;
  std::vector<uint8_t> file;
  bool strict;       // the rule belongs to the strict mode only
  std::string rule;  // the finding expected
};

inline JPathRecord PathWith(JClip clip, JPath path) {
  // Starts from a complete rectangle record, so that only the clip and the path differ from a
  // valid one.
  JPathRecord rec = F2Rectangle();
  rec.clip = std::move(clip);
  rec.path = std::move(path);
  return rec;
}

inline std::vector<JournalCase> BrokenJournals() {
  std::vector<JournalCase> out;
  using Break = JournalBuilder::Break;
  const std::pair<Break, const char*> switches[] = {
      {Break::NoTrailer, "trailer.magic"},       {Break::TotalOffByOne, "trailer.total"},
      {Break::WrongTypeReference, "ref.type"},   {Break::Devmode219, "devmode.size"},
      {Break::OddNameLength, "dochead.namelen"}, {Break::ResetDevInPage, "page.record"},
      {Break::SecondDocHead, "page.record"},     {Break::SizeIndexOutOfRange, "bitmap.index"},
  };
  int n = 0;
  for (const auto& [sw, rule] : switches) {
    // A new builder for each switch keeps the breaks from adding up. The case names are running
    // numbers, so a switch inserted in the middle renames those after it.
    JournalBuilder b;
    b.Breaking(sw);
    out.push_back({"switch " + std::to_string(n++), BuildF2(b).Build(), false, rule});
  }
  {
    std::vector<uint8_t> t = HexBytes("4a 46 44 53 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 18 00 00 00");
    out.push_back({"only a trailer", t, false, "trailer.positions"});
  }
  out.push_back({"an empty file", {}, false, "trailer.size"});
  const std::vector<uint8_t> f1 = FixtureF1();
  // Cut from the end of a valid file: the 24-byte trailer without its first byte.
  out.push_back({"a 23-byte file", std::vector<uint8_t>(f1.end() - 23, f1.end()), false, "trailer.size"});
  // Wraps the records in a single page of a job that is otherwise complete. The page is already
  // open when fill runs, so records can be added at once.
  auto page = [](const std::function<void(JournalBuilder&)>& fill, JJobFinish jf = {}) {
    JournalBuilder b;
    b.JobFinish(jf);
    b.BeginPage();
    fill(b);
    b.EndPage();
    return b.Build();
  };
  out.push_back({"an unknown type inside a page", page([](JournalBuilder& b) { b.Raw({99}); }), false,
                 "record.unknown"});
  {
    JournalBuilder b;
    b.BeginPage();
    b.Path(F2Rectangle());
    // The argument shifts the stored page length by one, so it no longer leads to the record that
    // ends the page.
    b.EndPage(-1);
    out.push_back({"a page length that misses its record 5", b.Build(), true, "page.length"});
  }
  out.push_back({"escape 514 without its font", page([](JournalBuilder& b) { b.Escape(514, {1, 2}); }), false,
                 "escape.downloadface"});
  out.push_back({"a font id beyond the summary", page([](JournalBuilder& b) {
                   JText t;
                   t.fontId = 100000;
                   t.chars = u"A";
                   t.advances = {1};
                   b.Text(t);
                 }),
                 false, "ref.range"});
  {
    // Page 1 uses a font that page 2 defines: 38 bytes on (text of one character and record 5).
    JournalBuilder b;
    b.BeginPage();
    JText t;
    // The id points ahead to where the font will start. The 38 holds only for a text of one
    // character; with a longer one the id would miss the font and trip another rule than
    // ref.backwards.
    t.fontId = b.pos() + 38;
    t.chars = u"A";
    t.advances = {1};
    b.Text(t);
    b.BeginPage();
    b.Font({});
    b.EndPage();
    out.push_back({"a font defined after its use", b.Build(), true, "ref.backwards"});
  }
  out.push_back({"7 bits per pixel", page([](JournalBuilder& b) {
                   JBlit blit;
                   JBitmap bm;
                   bm.width = bm.height = 1;
                   bm.bpp = 7;
                   // Set although empty: encoded supplies the data as it is, in place of rows that
                   // would have to be coded at 7 bits.
                   bm.encoded = std::vector<uint8_t>{};
                   blit.source = bm;
                   b.Blit(blit);
                 }),
                 false, "bitmap.bpp"});
  out.push_back({"a bit-field flag of 2", page([](JournalBuilder& b) { b.Palette({1, 2, 3}, 2); }), false,
                 "palette.bitfields"});
  out.push_back({"clip kind 2", page([](JournalBuilder& b) { b.Path(PathWith({2, {}, {}}, F2Rectangle().path)); }),
                 false, "clip.kind"});
  out.push_back({"a point group past its subpath", page([](JournalBuilder& b) {
                   JPath p;
                   p.encoded = HexBytes("00 08 11 11");
                   b.Path(PathWith({}, p));
                 }),
                 false, "path.data"});
  // These types are known to the lint, unlike type 99 above, which is refused in both modes. Their
  // presence is a finding in the strict mode only.
  const std::pair<const char*, std::function<void(JournalBuilder&)>> never[] = {
      {"JR_DEBUG", [](JournalBuilder& b) { b.Debug({1, 2}, {3}); }},
      {"JR_DFONT", [](JournalBuilder& b) { b.DFont(); }},
      {"JR_DESTROYOBJECT", [](JournalBuilder& b) { b.DestroyObject(13, 251); }},
      {"JR_COSMETICPEN", [](JournalBuilder& b) { b.CosmeticPen(0, 0, 1, 0); }},
      {"JR_PAGEESCAPE", [](JournalBuilder& b) { b.Bare(39); }},
      {"JR_WRITEDEV", [](JournalBuilder& b) { b.Bare(41); }},
  };
  for (const auto& [name, fill] : never)
    out.push_back({std::string(name) + " inside a page", page(fill), true, "record.neverwritten"});
  {
    std::vector<uint8_t> unmarked = MarkedDevmode();
    // Clears the mark in a copy of the marked structure, which only the strict mode minds. The
    // wrong dmSize further down is a finding in both modes.
    unmarked[184] = 0;
    JournalBuilder b;
    b.BeginPage(9, 1, unmarked);
    b.EndPage();
    out.push_back({"record 2 without the mark", b.Build(), true, "devmode.marker"});
    std::vector<uint8_t> shortSize = MarkedDevmode();
    shortSize[68] = 200;
    JournalBuilder c;
    c.BeginPage(9, 1, shortSize);
    c.EndPage();
    out.push_back({"record 2 whose dmSize is not its size", c.Build(), false, "devmode.size"});
  }
  out.push_back({"a size-list entry longer than the data decodes", page([](JournalBuilder& b) {
                   JBlit blit;
                   JBitmap bm;
                   bm.width = bm.height = 1;
                   bm.encoded = HexBytes("00 07 00");  // one literal row, and a byte too many
                   blit.source = bm;
                   b.Blit(blit);
                 }),
                 true, "bitmap.data"});
  {
    // A pattern brush whose length misses its bitmap by one byte.
    JournalBuilder b;
    b.BeginPage();
    JBitmap bm;
    bm.width = bm.height = 1;
    bm.rows = {{3}};
    // The id returned for the brush is its position in the file, so it also serves as the index
    // for changing the finished bytes. The builder writes a matching length itself, which is why
    // the error is made after Build.
    const uint32_t at = b.PatternBrush(bm);
    b.EndPage();
    std::vector<uint8_t> file = b.Build();
    file[at + 7] = static_cast<uint8_t>(file[at + 7] + 1);
    out.push_back({"a pattern length that misses its bitmap", file, false, "brush.length"});
  }
  // Paired by index with bitmapRules below, so an entry added or moved here needs the same change
  // there.
  const std::pair<std::string, std::function<void(JBitmap&)>> bitmaps[] = {
      {"a bitmap of width 0", [](JBitmap& bm) { bm.width = 0; }},
      {"a bitmap of no rows", [](JBitmap& bm) { bm.height = 0; }},
      {"RLE8 data at 4 bpp", [](JBitmap& bm) {
         bm.bpp = 4;
         bm.compression = 1;
       }},
      {"compression 3", [](JBitmap& bm) { bm.compression = 3; }},
      {"a bitmap beyond the reader's cap", [](JBitmap& bm) {
         // 2^18 by 2^18 pixels of four bytes come to 2^38 bytes, more than 32-bit arithmetic can
         // count. The negative height adds a sign to handle.
         bm.width = 0x40000;
         bm.height = -0x40000;
         bm.bpp = 32;
       }},
  };
  const std::string bitmapRules[] = {"bitmap.dimensions", "bitmap.dimensions", "bitmap.compression",
                                     "bitmap.compression", "bitmap.size"};
  for (size_t i = 0; i < std::size(bitmaps); ++i) {
    // Capturing by reference works because page calls the function at once, while i still has this
    // value.
    out.push_back({bitmaps[i].first, page([&](JournalBuilder& b) {
                     JBitmap bm;
                     bm.width = bm.height = 1;
                     bm.encoded = HexBytes("00 07");
                     // Runs last of the settings, so each entry spoils a bitmap of one pixel that
                     // was complete before.
                     bitmaps[i].second(bm);
                     JBlit blit;
                     blit.source = bm;
                     b.Blit(blit);
                   }),
                   false, bitmapRules[i]});
  }
  out.push_back({"an embedded font of length 0",
                 page([](JournalBuilder& b) { b.Raw(HexBytes("1f fb 00 00 00 00 00 00 00 01")); }), false,
                 "font.embedded"});
  out.push_back({"an embedded font without its flag",
                 page([](JournalBuilder& b) { b.Raw(HexBytes("1f fb 00 00 00 02 00 00 00 00 aa")); }), false,
                 "font.embedded"});
  {
    std::vector<uint8_t> t = f1;
    // The trailer is the last 24 bytes, so size - 20 is its offset 4, the page count, and size -
    // 16 its offset 8, the position of record 4. There 0x1e 0x01 reads low byte first as 0x011E =
    // 286.
    t[t.size() - 20] = 0;  // no pages
    out.push_back({"a trailer of no pages", t, false, "trailer.pages"});
    // Starts again from the valid file, so that each case carries one error.
    t = f1;
    t[t.size() - 16] = 0x1e;  // record 4 at 286, inside it
    t[t.size() - 15] = 0x01;
    out.push_back({"a trailer whose record 4 is no record 4", t, false, "trailer.jobfinish"});
    t = f1;
    t[t.size() - 20] = 3;  // three pages: more entries than the summary holds
    out.push_back({"more pages than the summary holds", t, false, "trailer.pages"});
  }
  out.push_back({"a palette whose id is not its position",
                 page([](JournalBuilder& b) { b.Raw(HexBytes("1d 05 00 00 00 00 00 00 00 00 00")); }), true,
                 "id.self"});
  out.push_back({"text without its advances", page([](JournalBuilder& b) {
                   JText t;
                   t.flags = 0;
                   t.chars = u"A";
                   b.Text(t);
                 }),
                 true, "text.flags"});
  return out;
}

// Valid journals beyond F1 and F2 that the strict lint passes.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> ValidJournals() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  {
    // A font defined on page 1 and used on page 2, played in reverse order.
    JJobFinish jf;
    jf.wPageOrder = 3;
    JournalBuilder b;
    b.JobFinish(jf);
    b.BeginPage();
    JText t;
    // The same id is used on both pages. It remains valid on the second, since it names a place in
    // the file and that place lies before both uses.
    t.fontId = b.Font({});
    t.x = 100;
    t.y = 200;
    t.chars = u"Hi";
    t.advances = {30, 1};
    b.Text(t);
    b.BeginPage(9, 2);
    t.chars = u"\u0003\u0102";  // glyph indexes
    t.accel = 0x100;
    b.Text(t);
    b.EndPage();
    out.push_back({"a font from an earlier page, pages reversed", b.Build()});
  }
  {
    // Every drawing record that writers produce, with bitmaps, palettes and clips.
    JDocHead doc;
    doc.escapes = {{15223, {1, 2, 3}}, {4096, {}}};
    doc.flags = 2;
    JournalBuilder b;
    b.DocHead(doc);
    b.BeginPage(9, 1);
    // Definitions come first and hand their ids on: embedded font to font, palette to pattern
    // brush, hatch brush to pen, and these to the path and text records. Moving one below its user
    // would break the strict rule on backward references.
    const uint32_t ttf = b.EmbeddedFont({0, 1, 0, 0, 0, 4});
    JFont font;
    font.embeddedFont = ttf;
    font.face = u"Velq Sans";
    font.subst = {0x41, 0x42};
    const uint32_t fontId = b.Font(font);
    const uint32_t palette = b.Palette({0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF});
    JBitmap pattern;
    pattern.width = pattern.height = 8;
    pattern.bpp = 8;
    pattern.paletteId = palette;
    // Eight rows of eight bytes, each the index 2, which exists in the palette of four colours.
    pattern.rows.assign(8, std::vector<uint8_t>(8, 2));
    const uint32_t brush = b.PatternBrush(pattern);
    const uint32_t hatch = b.HatchBrush(0xFF, 0, 3);
    const uint32_t pen = b.GeometricPen(hatch, 0x11000, 5, 10, {3, 1});
    JPathRecord path;
    path.flags = 3;
    path.penId = pen;
    path.brush = brush;
    path.clip.kind = 3;
    path.clip.rects = {{0, 0, 10, 10}, {20, 20, 30, 30}};
    path.path.subpaths = {{0x03, {{160, 160}}}, {0x1B, {{0, 0}, {16, 0}, {16, 16}, {0, 16}}}};
    b.Path(path);
    JText text;
    text.fontId = fontId;
    text.flags = 0x0F;
    text.chars = u"AB";
    text.advances = {40, 1};
    text.increment = 3;
    text.extraRects = {{1, 2, 3, 4}};
    text.opaqueRect = {0, 0, 100, 20};
    text.clip.kind = 5;
    text.clip.path.subpaths = {{0x0B, {{0, 0}, {1600, 0}, {1600, 1600}}}};
    b.Text(text);
    // The data begins with the font id, low byte first. Only two of its bytes are filled in, so
    // the font must lie below position 65536 in the file.
    b.Escape(514, {static_cast<uint8_t>(fontId), static_cast<uint8_t>(fontId >> 8), 0, 0, 1, 0, 0, 0});
    b.BeginPage(5, 2, MarkedDevmode(5, 2));
    JBlit blit;
    blit.rop = 0xCCAA;
    blit.call = 3 | (4 << 5);
    blit.brush = 0x80123456;
    blit.clip.kind = 1;
    blit.clip.rects = {{5, 5, 50, 50}};
    blit.colorAdjust = std::vector<uint8_t>(24, 1);
    JBitmap src;
    src.width = 300;
    src.height = 2;
    src.bpp = 24;
    // 300 pixels of three bytes make 900 bytes a row. The change in the next line makes the second
    // row differ from the first in a single byte.
    src.rows.assign(2, std::vector<uint8_t>(900, 0x40));
    src.rows[1][5] = 0x99;
    JBitmap mask;
    mask.width = 20;
    // A negative height still means three rows. Each takes three bytes, as 20 pixels of one bit
    // need more than two.
    mask.height = -3;
    mask.bpp = 1;
    mask.rows.assign(3, std::vector<uint8_t>(3, 0xA5));
    blit.source = src;
    blit.mask = mask;
    b.Blit(blit);
    b.EndPage();
    out.push_back({"every drawing record", b.Build()});
  }
  return out;
}

}  // namespace velq::test
