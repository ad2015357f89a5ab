// The drawing side of the recording harness: a device whose DrvRealizeBrush is the PDEV's slot 20
// (as GDI would find it once the dispatch table hands it on), the path slots called directly, and
// the records of a recorded journal's pages read back through the format library.
#pragma once

#include <memory>
#include <vector>

#include "finishing/journal/path.h"
#include "finishing/journal/records.h"
#include "tests/finishing/module/jf_journal_expect.h"

namespace velq::test {

// A journal's bytes and the records of its pages (views into those bytes).
struct ReadJournal {
  std::vector<BYTE> file;
  journal::Journal j;
  std::vector<journal::Record> records;  // every page's records, record 5 included
  std::vector<journal::SummaryPage> pages;
  std::string error;
};

inline std::unique_ptr<ReadJournal> ReadPages(std::vector<BYTE> file) {
  auto r = std::make_unique<ReadJournal>();
  r->file = std::move(file);
  journal::ParseError e;
  if (!journal::OpenJournal(r->file, r->j, &e) || !journal::ReadPageSummary(r->j, r->pages, nullptr, &e)) {
    r->error = std::string(e.rule) + " " + e.detail;
    return r;
  }
  const journal::ParseContext ctx{r->j.bytes, r->j.trailer.bitmapListPos != 0 ? &r->j.bitmapSizes : nullptr};
  for (const journal::SummaryPage& page : r->pages) {
    uint64_t at = page.entry.pos;
    for (;;) {
      journal::Record rec;
      if (!journal::ParseRecord(ctx, at, r->j.trailer.summaryPos, rec, &e)) {
        r->error = std::string(e.rule) + " " + e.detail;
        return r;
      }
      r->records.push_back(rec);
      at = rec.end;
      if (rec.type == journal::JR_ENDPAGE) break;
    }
  }
  return r;
}

// The points of path data, per subpath.
inline std::vector<journal::Subpath> Decode(const journal::PathData& p) {
  std::vector<journal::Subpath> out;
  journal::PathError e;
  EXPECT_TRUE(journal::DecodePath(p.data, out, &e)) << e.what << " at " << e.offset;
  return out;
}

class JfDrawHarness : public JfJournalHarness {
 protected:
  using StrokeFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
  using FillFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
  using StrokeFillFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*,
                                MIX, FLONG);

  void SetUp() override {
    JfJournalHarness::SetUp();
    p_ = Enable(RecordingDevmode());
    ASSERT_NE(p_, nullptr);
    ASSERT_EQ(Header(p_)->iJobFinishType, JOBFINISH_RECORDED);
    brushDevice_ = std::make_unique<TestDevice>(
        std::vector<DRVFN>{{INDEX_DrvRealizeBrush, TableSlot(p_, CORE_SLOT_REALIZEBRUSH)}}, p_);
  }
  void TearDown() override {
    brushDevice_.reset();
    JfJournalHarness::TearDown();
  }
  // The surface whose device realises brushes through the PDEV.
  SURFOBJ* Target() const { return brushDevice_->surface(); }

  BOOL Fill(PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, MIX mix = 0x0D0D, FLONG options = FP_ALTERNATEMODE) {
    POINTL org{0, 0};
    return reinterpret_cast<FillFn>(TableSlot(p_, CORE_SLOT_FILLPATH))(Surface(p_), ppo, pco, pbo, &org, mix, options);
  }
  BOOL Stroke(PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, LINEATTRS* la, MIX mix = 0x0D0D) {
    POINTL org{0, 0};
    return reinterpret_cast<StrokeFn>(TableSlot(p_, CORE_SLOT_STROKEPATH))(Surface(p_), ppo, pco, pxo, pbo, &org, la,
                                                                           mix);
  }
  BOOL StrokeFill(PATHOBJ* ppo, XFORMOBJ* pxo, BRUSHOBJ* stroke, LINEATTRS* la, BRUSHOBJ* fill, MIX mix,
                  FLONG options) {
    POINTL org{0, 0};
    return reinterpret_cast<StrokeFillFn>(TableSlot(p_, CORE_SLOT_STROKEANDFILLPATH))(
        Surface(p_), ppo, nullptr, pxo, stroke, la, fill, &org, mix, options);
  }
  static LINEATTRS Geometric(FLOATL width, ULONG join = JOIN_ROUND, ULONG cap = ENDCAP_ROUND) {
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.iJoin = join;
    la.iEndCap = cap;
    la.elWidth.e = width;
    la.eMiterLimit = 10.0f;
    return la;
  }
  // One job of one page drawn by `draw`; the journal read back.
  template <typename F>
  std::unique_ptr<ReadJournal> Job(F draw) {
    EXPECT_TRUE(BeginJob(p_)) << GetLastError();
    EXPECT_TRUE(StartPage(p_)) << GetLastError();
    draw();
    EXPECT_TRUE(SendPage(p_)) << GetLastError();
    EXPECT_TRUE(EndJob(p_)) << GetLastError();
    auto r = ReadPages(Journal());
    EXPECT_EQ(r->error, "");
    return r;
  }
  // The records of one type, in order.
  static std::vector<const journal::Record*> OfType(const ReadJournal& r, uint8_t type) {
    std::vector<const journal::Record*> out;
    for (const journal::Record& rec : r.records)
      if (rec.type == type) out.push_back(&rec);
    return out;
  }
  static bool HasTrailer(const std::vector<BYTE>& j) {
    return j.size() >= 24 && std::memcmp(j.data() + j.size() - 24, "JFDS", 4) == 0;
  }

  DHPDEV p_ = nullptr;
  std::unique_ptr<TestDevice> brushDevice_;
};

}  // namespace velq::test
