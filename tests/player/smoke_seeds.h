// The builder's journals that the player's smokes mutate: an empty page, a rectangle, escapes and
// debug records with a paper change, a booklet, collated 4-up with borders and instruction pages,
// vector drawing with brushes, pens and clips of every kind, bitmaps and a pattern brush, and text
// with embedded, device and TrueType fonts; each under record 1 `doc`.
#pragma once

#include <string>
#include <vector>

#include "tests/support/cyrillic_font.h"
#include "tests/support/journal_builder.h"

namespace velq::test {

struct SmokeSeed {
  std::string name;
  ByteVec bytes;
};

inline std::vector<SmokeSeed> BuilderSmokeSeeds(const JDocHead& doc) {
  auto start = [&](const JJobFinish& jf = PlainJobFinish()) {
    JournalBuilder b;
    b.DocHead(doc);
    b.JobFinish(jf);
    return b;
  };
  std::vector<SmokeSeed> out;
  {
    JournalBuilder b = start();
    b.BeginPage();
    b.EndPage();
    out.push_back({"page", b.Build()});
  }
  {
    JournalBuilder b = start();
    b.BeginPage();
    JPathRecord p;
    p.brush = 0x800000FFu;
    p.path.subpaths = {{0x0B, {{1600, 1600}, {3200, 1600}, {3200, 3200}, {1600, 3200}}}};
    b.Path(p);
    b.EndPage();
    out.push_back({"rectangle", b.Build()});
  }
  {
    JDocHead d = doc;
    d.escapes = {{4568, {1, 2}}};
    JournalBuilder b;
    b.DocHead(d);
    b.JobFinish(PlainJobFinish());
    b.BeginPage();
    b.Escape(15005, {1, 2, 3});
    b.Debug({1, 2}, {3});
    b.DestroyObject(12, 0);
    b.EndPage();
    b.BeginPage();
    b.Escape(4096, {});
    b.EndPage();
    b.BeginPage(8, 2, MarkedDevmode(8, 2));
    b.EndPage();
    out.push_back({"escapes", b.Build()});
  }
  // Arranged jobs: a booklet, and collated 4-up with a blank at a paper change.
  {
    JJobFinish jf = PlainJobFinish();
    jf.wBooklet = 1;
    jf.wSignaturePages = 4;
    JournalBuilder b = start(jf);
    for (int i = 0; i < 5; ++i) {
      b.BeginPage();
      b.Escape(15005, {static_cast<uint8_t>(i)});
      b.EndPage();
    }
    out.push_back({"booklet", b.Build()});
  }
  {
    JJobFinish jf = PlainJobFinish();
    jf.wLayoutType = 3;
    jf.wNupColumns = 2;
    jf.wNupRows = 2;
    jf.wJobFinishFlags = 0x40 | 0x80 | 0x01;
    jf.wBorderKind = 0x101;
    jf.wLineStyle = 2;
    jf.wLineWidth = 1;
    jf.wPageChangeMode = 0x002;
    jf.bInstructionPages = 1;
    JournalBuilder b = start(jf);
    b.BeginPage();
    b.EndPage();
    b.BeginPage();
    b.EndPage();
    b.BeginPage(8, 1, MarkedDevmode(8, 1));
    b.EndPage();
    out.push_back({"nup", b.Build()});
  }
  // Vector drawing: brushes and pens of every kind, a brush defined on a later page, clips of
  // kinds 1, 3 and 5, and paths in random forms.
  {
    JournalBuilder b = start();
    b.PathVariety(7);
    b.BeginPage();
    const uint32_t hatch = b.HatchBrush(0x0000FF, 0x00FF00, 5);
    const uint32_t hollow = b.HollowBrush();
    const uint32_t pen = b.GeometricPen(hatch, 0x10000 | 0x2000 | 0x200, 6, 10, {3, 1});
    const uint32_t cosmetic = b.CosmeticPen(1, 0x12, 1, 0xFF0000);
    JPathRecord p;
    p.flags = 3;
    p.penId = pen;
    p.brush = hatch;
    p.path.subpaths = {{0x01, {{160, 160}, {800, 160}, {800, 900}}}, {0x18, {{900, 1000}, {950, 1100}, {1000, 1200}}}};
    p.clip = {3, {{0, 0, 40, 40}, {50, 50, 90, 90}}, {}};
    b.Path(p);
    p.penId = cosmetic;
    p.brush = hollow;
    p.clip = {5, {}, {}};
    p.clip.path.subpaths = {{0x0B, {{0, 0}, {1600, 0}, {0, 1600}}}};
    b.Path(p);
    p.penId = 0;
    p.brush = 0x80123456;
    p.clip = {1, {{10, 10, 70, 70}}, {}};
    b.Path(p);
    b.EndPage();
    b.BeginPage();
    b.Path(p);
    b.EndPage();
    out.push_back({"vector", b.Build()});
  }
  {  // Bitmaps: with a palette, without, stretched, through a clip, and a pattern brush.
    JournalBuilder b = start();
    b.BeginPage();
    JBitmap mono{8, 2, 1, 0, b.Palette({0x00FF0000, 0x00FFFFFF}), {{0xF0}, {0x0F}}, {}};
    JBlit blit;
    blit.dst = {10, 20, 16, 4};
    blit.src = {0, 0, 8, 2};
    blit.source = mono;
    b.Blit(blit);
    JBitmap rgb{2, -2, 24, 0, 0, {{0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 255, 255, 255, 0, 0}}, {}};
    blit.dst = {40, 20, 40, 30};
    blit.src = {0, 0, 2, 2};
    blit.source = rgb;
    blit.clip = {1, {{45, 25, 70, 45}}, {}};
    b.Blit(blit);
    JBlit fill;
    fill.rop = 0xF0F0;
    fill.brush = b.PatternBrush(mono);
    fill.dst = {5, 60, 32, 32};
    b.Blit(fill);
    b.EndPage();
    out.push_back({"bitmaps", b.Build()});
  }
  {  // Text: a TrueType face, an opaque rectangle, glyph indexes, a device font, an embedded face.
    JournalBuilder b = start();
    b.BeginPage();
    const JFont small{.transform = {0.01f, 0, 0, 0.01f, 0, 0}, .face = u"DejaVu Sans"};
    const uint32_t font = b.Font(small);
    b.Text({.fontId = font, .x = 100, .y = 200, .foreground = 0x0000FF, .chars = u"AB", .advances = {30, 1}});
    b.Text({.fontId = font, .x = 100, .y = 300, .opaque = 0x00FF00, .flags = 9, .opaqueRect = {90, 280, 200, 310},
            .chars = u"C", .advances = {1}});
    b.Text({.fontId = font, .x = 10, .y = 40, .accel = 0x100, .chars = u"\x24\x25", .advances = {12, 1}});
    const uint32_t device = b.Font({.deviceFont = 1, .face = u"Courier", .subst = {0x2022, 0x41, 0x2019}});
    b.Text({.fontId = device, .x = 50, .y = 400, .chars = u"\x2022" u"A", .advances = {20, 1}});
    b.EndPage();
    b.BeginPage();
    const std::string face = MakeCyrillicOnlyFont(u"VelqSeedCyr");
    JFont embedded = small;
    embedded.embeddedFont = b.EmbeddedFont(ByteVec(face.begin(), face.end()));
    embedded.face = u"VelqSeedCyr";
    embedded.charSet = 204;
    const uint32_t cyr = b.Font(embedded);
    b.Text({.fontId = cyr, .x = 100, .y = 200, .chars = u"\u0416\u0418", .advances = {30, 1}});
    b.EndPage();
    out.push_back({"fonts", b.Build()});
  }

  // Text: a face carried in the journal, a device font with its substitution list, the default
  // font; text with every optional part, glyph indexes, a font defined on an earlier page, and
  // escape 514 with its font.
  {
    const std::string face = MakeCyrillicOnlyFont(u"VelqSmoke");
    JournalBuilder b = start();
    b.BeginPage();
    const uint32_t file = b.EmbeddedFont(ByteVec(face.begin(), face.end()));
    JFont small{.transform = {0.01f, 0, 0, 0.01f, 0, 0}, .extentX = 40, .extentY = -10};
    JFont embedded = small;
    embedded.embeddedFont = file;
    embedded.charSet = 204;
    embedded.face = u"VelqSmoke";
    const uint32_t own = b.Font(embedded);
    JFont device = small;
    device.deviceFont = 1;
    device.face = u"Courier";
    device.subst = {0x20AC, 0x41};
    const uint32_t printer = b.Font(device);
    b.DFont();
    JText t{.fontId = own, .x = 100, .y = 200, .flags = 1 | 2 | 4 | 8, .opaqueRect = {90, 180, 200, 210},
                        .chars = u"\u0416\u0418", .advances = {30, 1}, .increment = 2,
                        .extraRects = {{100, 205, 160, 207}}};
    t.clip = {1, {{0, 0, 500, 500}}, {}};
    b.Text(t);
    b.Text({.fontId = printer, .x = 10, .y = 40, .accel = 0x100, .chars = u"A\u20ACB", .advances = {12, 12, 1}});
    b.Escape(514, {static_cast<uint8_t>(own), static_cast<uint8_t>(own >> 8), 0, 0, 1, 0, 0, 0});
    b.EndPage();
    b.BeginPage();
    b.Text({.fontId = printer, .x = 10, .y = 80, .chars = u"A\u20ACB", .advances = {12, 12, 1}});
    b.EndPage();
    out.push_back({"text", b.Build()});
  }
  return out;
}

}  // namespace velq::test
