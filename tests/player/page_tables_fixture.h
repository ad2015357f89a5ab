// Jobs for the page-table tests: a journal of n pages (each with its papers, orientations, duplex
// and copies, and a record 2 wherever the DEVMODE changes) and a job-finishing record, whose plan
// is built with the tests' measurer (the family-A table) and the tests' user order (a table of
// answers) in place of the driver.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "tests/player/chain_printer.h"
#include "tests/player/player_fixture.h"
#include "tests/player/table_measure.h"

namespace velq::test {

// The answers of the tests' user order: the count s, the entries, and whether to answer at all.
struct UserOrderTable {
  bool answer = false;
  uint32_t sides = 0;                 // 0: the number of sides asked
  std::vector<uint32_t> entries;
  uint64_t claimedEntries = 0;        // above 0: the count answered to the first call instead
  int calls = 0;
};

inline int TableUserOrder(player::PlayerGlobals*, uint8_t* block, int size, void* context) {
  auto* t = static_cast<UserOrderTable*>(context);
  ++t->calls;
  if (!t->answer || size < 10) return 0;
  uint32_t asked = 0, entries = 0;
  std::memcpy(&asked, block + 2, 4);
  std::memcpy(&entries, block + 6, 4);
  const uint32_t s = t->sides != 0 ? t->sides : asked;
  std::memcpy(block + 2, &s, 4);
  if (entries == 0) {
    const uint64_t n = t->claimedEntries != 0 ? t->claimedEntries : t->entries.size();
    const uint32_t n32 = static_cast<uint32_t>(n);
    std::memcpy(block + 6, &n32, 4);
    return 1;
  }
  const size_t room = (static_cast<size_t>(size) - 10) / 4;
  for (size_t i = 0; i < t->entries.size() && i < room && i < entries; ++i) std::memcpy(block + 10 + 4 * i, &t->entries[i], 4);
  return 1;
}

struct JobShape {
  int pages = 1;
  std::vector<uint16_t> papers;        // per page; 9 (A4) for pages beyond
  std::vector<uint16_t> orientations;  // per page; 1 for pages beyond
  bool duplex = false;
  uint16_t copies = 1;
};

class PageTablesTest : public PlayerTest {
 public:
  static ByteVec Devmode(uint16_t paper, uint16_t orientation, bool duplex, uint16_t copies) {
    ByteVec dm = MarkedDevmode(static_cast<int16_t>(paper), static_cast<int16_t>(orientation));
    dm[86] = static_cast<uint8_t>(copies);
    dm[87] = static_cast<uint8_t>(copies >> 8);
    dm[94] = duplex ? 2 : 1;
    return dm;
  }
  // Each page's records: escape 15005 with its number, so that a play shows which page it is.
  ByteVec Journal(const JJobFinish& jf, const JobShape& shape) const {
    JDocHead doc = Doc();
    auto paperOf = [&shape](int i) { return static_cast<size_t>(i) < shape.papers.size() ? shape.papers[i] : uint16_t{9}; };
    auto orientationOf = [&shape](int i) {
      return static_cast<size_t>(i) < shape.orientations.size() ? shape.orientations[i] : uint16_t{1};
    };
    doc.devmode = Devmode(paperOf(0), orientationOf(0), shape.duplex, shape.copies);
    JournalBuilder b;
    b.DocHead(doc);
    b.JobFinish(jf);
    for (int i = 0; i < shape.pages; ++i) {
      std::optional<ByteVec> reset;
      if (i > 0 && (paperOf(i) != paperOf(i - 1) || orientationOf(i) != orientationOf(i - 1)))
        reset = Devmode(paperOf(i), orientationOf(i), shape.duplex, shape.copies);
      b.BeginPage(paperOf(i), orientationOf(i), reset);
      b.Escape(15005, {static_cast<uint8_t>(i + 1), static_cast<uint8_t>((i + 1) >> 8)});
      b.EndPage();
    }
    return b.Build();
  }
  // Loads the journal and builds the plan with the tests' seams; the error code.
  int32_t Plan(const ByteVec& bytes, player::PlayerGlobals& g) {
    const std::string path = Write(bytes, "plan.jnl");
    g.seams = {&TableMeasure, &TableUserOrder, &userOrder_};
    g.hJournal = player::jfOpenFile(&g, path.c_str(), FALSE);
    if (g.iError == 0) player::CheckJournalTrailer(&g);
    if (g.iError == 0) player::LoadJournal(&g);
    if (g.iError == 0) player::InitialiseJournalPlayer(&g);
    if (g.iError == 0) player::CompletePageLayout(&g);
    return g.iError;
  }
  // The plan's chain, or "error <code>: <rule>".
  std::string Chain(const JJobFinish& jf, const JobShape& shape) {
    player::PlayerGlobals g;
    const int32_t e = Plan(Journal(jf, shape), g);
    std::string out = e == 0 ? ChainText(g) : "error " + std::to_string(e) + ": " + g.errorRule;
    player::CleanUp(&g);
    return out;
  }

  // The logical pages of the whole chain in print order: "8,1,2,7".
  static std::string Order(const player::PlayerGlobals& g) {
    std::string out;
    for (const player::PhysicalPage* p = g.lpPhysPages; p != nullptr; p = p->next)
      for (const player::LogicalPage* lp = p->lpLogPages; lp != nullptr; lp = lp->next)
        out += (out.empty() ? "" : ",") +
               ((lp->dwFlags & player::kLogBlank) != 0 ? std::string("b") : std::to_string(lp->iPageNumber));
    return out;
  }

  // The sides as the recording driver saw them: "[1,2][3]", each page by the number its
  // escape 15005 carries (the trace needs "drv.escapedata=1").
  std::string SidesPrinted() const {
    std::string out;
    bool first = true;
    for (const std::string& line : Lines()) {
      if (line.rfind("ddi StartPage", 0) == 0) {
        out += "[";
        first = true;
      } else if (line.rfind("ddi SendPage", 0) == 0) {
        out += "]";
      } else if (line.rfind("ddi EscapeData 15005 ", 0) == 0 && line.size() >= 25) {
        const std::string hex = line.substr(21, 4);
        const int page = std::stoi(hex.substr(0, 2), nullptr, 16) + 256 * std::stoi(hex.substr(2, 2), nullptr, 16);
        out += (first ? "" : ",") + std::to_string(page);
        first = false;
      }
    }
    return out;
  }

  UserOrderTable userOrder_;
};

}  // namespace velq::test
