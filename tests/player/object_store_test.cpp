// The object store on a loaded journal and the recording printer's DC: caches of five realised
// brushes and pens, the re-play of defining records from anywhere in the journal, solid
// references, references that fail, and the DC's state after a path record that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gdi/dc_state.h"
#include "platform/gdi/paths.h"
#include "player/objects.h"
#include "tests/finishing/journal_fixtures.h"
#include "tests/player/vector_fixture.h"

namespace {

using namespace velq::test;
namespace vp = velq::player;

class StoreTest : public LoadedJournalTest {
 protected:
  void ClearError() {
    g_.iError = 0;
    g_.errorRule.clear();
  }
  // The ids of a cache, most recently used first.
  static std::vector<DWORD> Ids(const vp::ObjectCache& c) {
    return std::vector<DWORD>(c.entries + 2, c.entries + 2 + c.entries[0]);
  }
  static bool Realised(int kind, DWORD id) {
    if (kind == vp::kObjBrush) {
      auto* b = static_cast<vp::BrushObject*>(vp::GetPlayerObject(kind, id));
      return b != nullptr && b->hBrush != nullptr;
    }
    auto* p = static_cast<vp::PenObject*>(vp::GetPlayerObject(kind, id));
    return p != nullptr && p->hPen != nullptr;
  }
  int32_t Select(int kind, DWORD id) {
    const int32_t e = kind == vp::kObjBrush ? vp::jfSelectBrush(&g_, id) : vp::jfSelectPen(&g_, id);
    if (kind == vp::kObjBrush) vp::jfUnSelectBrush(&g_, id);
    else vp::jfUnSelectPen(&g_, id);
    return e;
  }
  // The record at pos, parsed as the record loop would.
  velq::journal::Record RecordAt(uint32_t pos) {
    velq::journal::Record r;
    const velq::journal::ParseContext ctx{g_.journal.bytes, &g_.journal.bitmapSizes};
    velq::journal::ParseError e;
    EXPECT_TRUE(velq::journal::ParseRecord(ctx, pos, g_.journal.trailer.summaryPos, r, &e)) << e.detail;
    return r;
  }
};

TEST_F(StoreTest, ASixthObjectEvictsTheLeastRecentlyUsedHandle) {
  JournalBuilder b = Builder();
  b.BeginPage();
  std::vector<DWORD> brushes, pens;
  for (uint16_t i = 0; i < 6; ++i) brushes.push_back(b.HatchBrush(0x0000FF * (i + 1u), 0xFFFFFF, i));
  for (int32_t i = 0; i < 6; ++i) pens.push_back(b.GeometricPen(0x80000000 | static_cast<uint32_t>(i), 0x10000, 2 + i, 10));
  b.EndPage();
  Load(b.Build());
  for (int kind : {vp::kObjBrush, vp::kObjPen}) {
    SCOPED_TRACE(kind == vp::kObjBrush ? "brushes" : "pens");
    const std::vector<DWORD>& ids = kind == vp::kObjBrush ? brushes : pens;
    const vp::ObjectCache& cache = kind == vp::kObjBrush ? g_.BrushCache : g_.PenCache;
    // Each is re-played from the page that was never played, and realised.
    for (DWORD id : ids) ASSERT_EQ(Select(kind, id), 0) << g_.errorRule;
    EXPECT_EQ(Ids(cache), (std::vector<DWORD>{ids[5], ids[4], ids[3], ids[2], ids[1]}));
    EXPECT_EQ(cache.entries[1], 5u);
    EXPECT_FALSE(Realised(kind, ids[0]));
    EXPECT_NE(vp::GetPlayerObject(kind, ids[0]), nullptr);  // the object stays, its handle goes
    for (int i = 1; i < 6; ++i) EXPECT_TRUE(Realised(kind, ids[i]));
    // Used again: made again, and the next least recent one loses its handle.
    ASSERT_EQ(Select(kind, ids[0]), 0);
    EXPECT_TRUE(Realised(kind, ids[0]));
    EXPECT_FALSE(Realised(kind, ids[1]));
    EXPECT_EQ(Ids(cache), (std::vector<DWORD>{ids[0], ids[5], ids[4], ids[3], ids[2]}));
    // A cached one used again moves to the front and nothing is made or lost.
    ASSERT_EQ(Select(kind, ids[3]), 0);
    EXPECT_EQ(Ids(cache), (std::vector<DWORD>{ids[3], ids[0], ids[5], ids[4], ids[2]}));
    for (int i : {0, 2, 3, 4, 5}) EXPECT_TRUE(Realised(kind, ids[i]));
  }
  // At the end of the document the cached objects go whole.
  vp::DeleteMRUObjects(&g_);
  EXPECT_EQ(g_.BrushCache.entries[0] + g_.PenCache.entries[0], 0u);
  EXPECT_EQ(vp::GetPlayerObject(vp::kObjBrush, brushes[3]), nullptr);
  EXPECT_EQ(vp::GetPlayerObject(vp::kObjPen, pens[3]), nullptr);
  EXPECT_NE(vp::GetPlayerObject(vp::kObjBrush, brushes[1]), nullptr);  // not cached: kept
}

TEST_F(StoreTest, ReplaysComeBackToTheRecordLoopsPlace) {
  JournalBuilder b = Builder();
  b.BeginPage();
  const DWORD hatch = b.HatchBrush(0x00FF00, 0x0000FF, 3);
  const DWORD pen = b.GeometricPen(hatch, 0x10000 | 0x1000, 5, 10, {4, 2});
  b.EndPage();
  Load(b.Build());
  g_.qwRecordPos = 12345;
  g_.qwRecordLimit = 20000;
  // A pen whose brush is not filed either: two re-plays, one after the other.
  ASSERT_EQ(Select(vp::kObjPen, pen), 0) << g_.errorRule;
  EXPECT_EQ(g_.qwRecordPos, 12345u);
  EXPECT_EQ(g_.qwRecordLimit, 20000u);
  auto* p = static_cast<vp::PenObject*>(vp::GetPlayerObject(vp::kObjPen, pen));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->fGeometric, 1u);
  EXPECT_EQ(p->nEntries, 2u);
  EXPECT_EQ(p->dwBrushRef, hatch);
  auto* h = static_cast<vp::BrushObject*>(vp::GetPlayerObject(vp::kObjBrush, hatch));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->lb.lbStyle, static_cast<UINT>(BS_HATCHED));
  EXPECT_EQ(h->lb.lbHatch, 3u);
  EXPECT_EQ(h->crBackground, 0x0000FFu);
  // Met again in the record loop, the defining record changes nothing.
  ASSERT_EQ(vp::CreateBrushRecord(&g_, RecordAt(hatch)), 0);
  EXPECT_EQ(vp::GetPlayerObject(vp::kObjBrush, hatch), h);
}

TEST_F(StoreTest, ASolidReferenceIsFiledUnderItsOwnValue) {
  Load(Pages(1));
  vp::BrushObject* red = vp::jfGetBrush(&g_, 0x800000FF);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->id, 0x800000FFu);
  EXPECT_EQ(red->lb.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(red->lb.lbColor, 0x0000FFu);
  EXPECT_EQ(vp::GetPlayerObject(vp::kObjBrush, 0x800000FF), red);
  EXPECT_EQ(vp::jfGetBrush(&g_, 0x800000FF), red);
  vp::BrushObject* blue = vp::jfGetBrush(&g_, 0x80FF0000);
  ASSERT_NE(blue, nullptr);
  EXPECT_NE(blue, red);
  EXPECT_EQ(blue->lb.lbColor, 0xFF0000u);
}

TEST_F(StoreTest, AReferenceOutsideThePagesOrToAnotherKindFailsWith1) {
  JournalBuilder b = Builder();
  b.BeginPage();
  const DWORD palette = b.Palette({0xFFFFFF, 0});
  const DWORD hatch = b.HatchBrush(0, 0xFFFFFF, 1);
  const DWORD pen = b.GeometricPen(0x80000000, 0x10000, 2, 10);
  b.EndPage();
  Load(b.Build());
  const DWORD summary = g_.journal.trailer.summaryPos;
  struct Case {
    const char* name;
    DWORD ref;
    int kind;
    const char* rule;
  } cases[] = {
      {"a palette as a brush", palette, vp::kObjBrush, "object.type"},
      {"a pen as a brush", pen, vp::kObjBrush, "object.type"},
      {"a brush as a pen", hatch, vp::kObjPen, "object.type"},
      {"the page summary", summary, vp::kObjBrush, "object.reference"},
      {"beyond the journal", 0x7FFFFFF0, vp::kObjPen, "object.reference"},
      {"inside a brush record", hatch + 1, vp::kObjBrush, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearError();
    g_.qwRecordPos = 99;
    EXPECT_EQ(vp::RetrieveJournalObject(&g_, c.ref, c.kind), nullptr);
    EXPECT_EQ(g_.iError, 1);
    EXPECT_EQ(g_.errorRule.rfind(c.rule, 0), 0u) << g_.errorRule;
    EXPECT_EQ(g_.qwRecordPos, 99u);
  }
}

TEST_F(VectorTest, AWrongTypeReferenceFailsThePlay) {
  JournalBuilder b = Builder();
  b.Breaking(JournalBuilder::Break::WrongTypeReference);
  b.BeginPage();
  b.EndPage();
  EXPECT_EQ(Play(Write(b.Build())), 1);
  EXPECT_NE(debug_.find("object.type"), std::string::npos) << debug_;
  EXPECT_EQ(DrawnPath(), "none");
}

TEST_F(StoreTest, AFailedPathRecordLeavesTheDcAsThePageHadIt) {
  JournalBuilder b = Builder();
  b.BeginPage();
  const DWORD palette = b.Palette({0xFFFFFF, 0});
  JBitmap bits;
  bits.width = 8;
  bits.height = 8;
  bits.bpp = 1;
  bits.rows.assign(8, ByteVec{0xAA});
  const DWORD pattern = b.PatternBrush(bits);
  const DWORD pen = b.GeometricPen(0x80000000, 0x10000, 2, 10);
  auto record = [&](auto change) {
    JPathRecord p = FilledPath(0x800000FF, RectPoints(20, 20, 60, 60));
    p.flags = 3;
    p.penId = pen;
    p.clip = {1, {{0, 0, 30, 30}}, {}};
    change(p);
    return b.Path(p);
  };
  struct Case {
    const char* name;
    DWORD pos;
    int32_t error;
  } cases[] = {
      {"drawn", record([](JPathRecord&) {}), 0},
      {"a pen reference to a palette", record([&](JPathRecord& p) { p.penId = palette; }), 1},
      {"a brush beyond the journal", record([&](JPathRecord& p) { p.brush = 0x7FFFFFF0; }), 1},
      {"a point beyond 32 bits, after the clip", record([&](JPathRecord& p) {
         p.path.encoded = HexBytes("07 01 00 00 00 00 07 ff ff ff 7f ff ff ff 7f 07 ff ff ff 7f 00 00 00 00");
       }), 1},
      {"a mix of 0", record([&](JPathRecord& p) { p.mix = 0; }), 1},
      {"a pattern brush, drawn", record([&](JPathRecord& p) { p.brush = pattern; }), 0},
  };
  b.EndPage();
  Load(b.Build());
  const DocInfo doc(u"store", Path("store.prn"));
  ASSERT_GT(StartDocW(g_.hdc, doc.get()), 0);
  ASSERT_GT(StartPage(g_.hdc), 0);
  // The page's state: a mapping, a clip, a mix, modes and objects of its own.
  SetMapMode(g_.hdc, MM_ANISOTROPIC);
  SetWindowExtEx(g_.hdc, 1000, 1000, nullptr);
  SetViewportExtEx(g_.hdc, 1000, 1000, nullptr);
  g_.hrgnClip = CreateRectRgn(10, 10, 400, 400);
  SelectClipRgn(g_.hdc, static_cast<HRGN>(g_.hrgnClip));
  SetROP2(g_.hdc, R2_NOTXORPEN);
  SetBkMode(g_.hdc, TRANSPARENT);
  SetPolyFillMode(g_.hdc, WINDING);
  HGDIOBJ pagePen = SelectObject(g_.hdc, GetStockObject(NULL_PEN));
  SelectObject(g_.hdc, pagePen);
  const HGDIOBJ penBefore = GetCurrentObject(g_.hdc, OBJ_PEN), brushBefore = GetCurrentObject(g_.hdc, OBJ_BRUSH);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearError();
    ClearTrace();
    EXPECT_EQ(vp::StrokeAndFillRecord(&g_, RecordAt(c.pos)), c.error) << g_.errorRule;
    EXPECT_EQ(GetROP2(g_.hdc), R2_NOTXORPEN);
    EXPECT_EQ(GetBkMode(g_.hdc), TRANSPARENT);
    EXPECT_EQ(GetPolyFillMode(g_.hdc), WINDING);
    EXPECT_EQ(GetCurrentObject(g_.hdc, OBJ_PEN), penBefore);
    EXPECT_EQ(GetCurrentObject(g_.hdc, OBJ_BRUSH), brushBefore);
    RECT box{};
    GetClipBox(g_.hdc, &box);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 400);
    EXPECT_EQ(box.bottom, 400);
    // Nothing is drawn from a record that fails.
    EXPECT_EQ(DrawnPath() != "none", c.error == 0);
  }
  EndPage(g_.hdc);
  EndDoc(g_.hdc);
}

// A page played before the page that defines its brush.
TEST_F(VectorTest, APageBeforeTheDefiningPageReplaysTheBrush) {
  auto build = [&](DWORD ref, DWORD* defined) {
    JournalBuilder b = Builder();
    b.BeginPage();
    JPathRecord p = FilledPath(ref, RectPoints(10, 10, 40, 40));
    p.flags = 3;
    p.penId = b.GeometricPen(0x80000000, 0x10000, 1, 10);
    b.Path(p);
    JPathRecord after = p;
    after.brush = 0x8000FF00;
    b.Path(after);  // the record after the re-play
    b.EndPage();
    b.BeginPage();
    *defined = b.HatchBrush(0x0000FF, 0xFFFFFF, 4);
    b.Path(p);
    b.EndPage();
    return b.Build();
  };
  DWORD hatch = 0, again = 0;
  build(0x80000000, &hatch);
  const ByteVec bytes = build(hatch, &again);
  ASSERT_EQ(again, hatch);
  ClearTrace();
  ASSERT_EQ(Play(Write(bytes)), 0) << debug_;
  std::vector<std::string> seq;
  for (const std::string& l : Lines()) {
    if (l.rfind("ddi SendPage", 0) == 0) seq.push_back("page");
    if (l.rfind("ddi StrokeAndFillPath", 0) == 0)
      seq.push_back(l.find("brush=solid:00FF00") != std::string::npos ? "solid" : l.find("brush=solid") == std::string::npos ? "hatch" : "other");
  }
  EXPECT_EQ(seq, (std::vector<std::string>{"hatch", "solid", "page", "hatch", "page"}));
}

// A table that takes far more entries than its first buckets: every key stays found while the
// buckets grow, after removals too, and no bucket's chain grows with the number of entries.
TEST(HashTable, ManyEntriesStayFoundAndChainsStayShort) {
  vp::HashTable* t = vp::CreateHashTable(vp::kHashBuckets);
  ASSERT_NE(t, nullptr);
  std::vector<int> objects(20000);
  // Journal positions: increasing, with record-like gaps.
  auto key = [](size_t i) { return static_cast<DWORD>(64 + 37 * i); };
  for (size_t i = 0; i < objects.size(); ++i) ASSERT_TRUE(vp::AddEntry(t, key(i), &objects[i]));
  EXPECT_GT(t->nBuckets, vp::kHashBuckets);
  size_t longest = 0;
  for (int b = 0; b < t->nBuckets; ++b) {
    size_t n = 0;
    for (vp::HashEntry* e = t->buckets[b]; e != nullptr; e = e->next) ++n;
    longest = std::max(longest, n);
  }
  EXPECT_LE(longest, 4 * vp::kHashLoad);
  for (size_t i = 0; i < objects.size(); i += 2) EXPECT_EQ(vp::DelEntry(t, key(i)), &objects[i]);
  for (size_t i = 0; i < objects.size(); ++i)
    EXPECT_EQ(vp::FindEntry(t, key(i)), i % 2 == 0 ? nullptr : &objects[i]) << i;
  EXPECT_EQ(t->nEntries, objects.size() / 2);
  // The table's own entries only: the objects are not the table's to release.
  for (size_t i = 1; i < objects.size(); i += 2) vp::DelEntry(t, key(i));
  vp::FreeHashTable(t, vp::kObjBrush);
}

}  // namespace
