// Reading journals: the trailer check with its base offset, the deletion of played and refused
// journals, the job-wide sections, and hostile journals that must fail cleanly.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "tests/player/journal_mutation.h"
#include "tests/player/player_fixture.h"
#include "tests/player/smoke_seeds.h"

namespace {

using velq::test::ByteVec;
using velq::test::JournalBuilder;
using velq::test::PlayerTest;
namespace player = velq::player;

// Stores v with its lowest byte first, whatever the host's byte order: 23 becomes 17 00 00 00 in
// hex. The four bytes at the offset must already exist, since nothing here grows the vector.
void SetLe32(ByteVec& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The top byte is widened to unsigned before its shift, because a byte of 0x80 or more moved up 24
// bits does not fit a signed int.
uint32_t GetLe32(const ByteVec& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// Trailer fields by their offset inside the trailer.
constexpr size_t kPages = 4, kJobFinishPos = 8, kSummaryPos = 12, kTotal = 20;
// The trailer is the last 24 bytes, so in a journal of 1000 bytes kTotal lands on bytes 996 to
// 999. The vector must hold at least 24 bytes, or the unsigned subtraction wraps.
void SetTrailer(ByteVec& b, size_t field, uint32_t v) { SetLe32(b, b.size() - 24 + field, v); }

// A filled rectangle, as a page's only record.
velq::test::JPathRecord Rectangle() {
  velq::test::JPathRecord p;
  p.brush = 0x800000FFu;
  p.path.subpaths = {{0x0B, {{1600, 1600}, {3200, 1600}, {3200, 3200}, {1600, 3200}}}};
  return p;
}

// A trace or an output without the numbers that count the DCs and jobs of this process.
std::string Normal(const std::string& text) {
  // Keeps the label and replaces the digits, so "job=17" and "job=18" both become "job=N" and two
  // plays in one process can be compared as text.
  return std::regex_replace(text, std::regex("(pdev[= ]|job=|old=|new=)[0-9]+"), "$1N");
}
std::string Normal(const std::vector<std::string>& lines) {
  std::string all;
  // Lines that begin with the EnableDriver call are dropped, so two plays compare equal even when
  // just one of them has such a line.
  for (const std::string& l : lines)
    if (l.rfind("ddi EnableDriver", 0) != 0) all += l + "\n";
  return Normal(all);
}

// One change to a good journal and its outcome. passesTrailer is separate from error: a file can
// be recognised as a journal, and so be deleted on request, although its play fails.
struct TrailerCase {
  const char* name;
  ByteVec (*make)(const ByteVec& journal);
  int32_t error;
  const char* rule;      // on the debug output when the play fails
  bool passesTrailer;    // deleted with "-d"
};

// Magic, size and total length decide whether the file counts as a journal at all; failing there
// keeps it even with -d. Wrong positions or page counts still fail the play, but the file is then
// deleted on request. A total of 0 is accepted, while 23 is one byte less than a trailer and the
// file size plus one would start the journal before the file does.
TEST_F(PlayerTest, TrailerDecidesWhatIsPlayedAndWhatIsDeleted) {
  const TrailerCase cases[] = {
      {"a plain journal", [](const ByteVec& j) { return j; }, 0, "", true},
      {"no JFDS", [](const ByteVec& j) { ByteVec b = j; b[b.size() - 24] = 'X'; return b; }, 1, "trailer.magic", false},
      {"an empty file", [](const ByteVec&) { return ByteVec{}; }, 1, "trailer.size", false},
      {"23 bytes", [](const ByteVec& j) { return ByteVec(j.end() - 23, j.end()); }, 1, "trailer.size", false},
      {"a total length of 0", [](const ByteVec& j) { ByteVec b = j; SetTrailer(b, kTotal, 0); return b; }, 0, "", true},
      {"a total length beyond the file",
       [](const ByteVec& j) { ByteVec b = j; SetTrailer(b, kTotal, static_cast<uint32_t>(b.size() + 1)); return b; }, 1,
       "trailer.total", false},
      {"a total length below a trailer", [](const ByteVec& j) { ByteVec b = j; SetTrailer(b, kTotal, 23); return b; },
       1, "trailer.total", false},
      {"positions out of order",
       [](const ByteVec& j) {
         // Both values are read before either is written. After the swap each is still a real
         // position in the journal, so it is their order that gets refused.
         ByteVec b = j;
         const uint32_t jf = GetLe32(b, b.size() - 24 + kJobFinishPos), sum = GetLe32(b, b.size() - 24 + kSummaryPos);
         SetTrailer(b, kJobFinishPos, sum);
         SetTrailer(b, kSummaryPos, jf);
         return b;
       },
       1, "trailer.positions", true},
      {"a page count beyond the summary", [](const ByteVec& j) { ByteVec b = j; SetTrailer(b, kPages, 3); return b; },
       1, "trailer.pages", true},
  };
  const ByteVec journal = Pages(1);
  for (const TrailerCase& c : cases) {
    for (bool del : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (del ? " with -d" : ""));
      // Has searches the trace gathered so far, so a STARTDOC from an earlier good play would fail
      // the check for a refused one.
      ClearTrace();
      const std::string path = Write(c.make(journal));
      EXPECT_EQ(Play(path, del), c.error);
      if (c.error != 0) {
        EXPECT_NE(debug_.find(c.rule), std::string::npos) << debug_;
        EXPECT_FALSE(Has("ev STARTDOC"));
      }
      // With -d, "positions out of order" must be gone despite error 1, while "no JFDS" must still
      // be there. Without -d the file stays in each case.
      EXPECT_EQ(access(path.c_str(), F_OK) == 0, !(del && c.passesTrailer));
      EXPECT_EQ(access(output_.c_str(), F_OK) == 0, c.error == 0);
      unlink(path.c_str());
      // An output left by a successful play would make the next refused case look as if it had
      // printed.
      unlink(output_.c_str());
    }
  }
}

// The journal is played alone for reference, then behind n bytes of filler. Any position taken
// from the start of the file instead of the start of the journal would read the wrong bytes. The
// lengths cover an odd shift and one that does not fit 16 bits.
TEST_F(PlayerTest, JournalAtAnOffsetOfALargerFilePlaysAsAlone) {
  JournalBuilder alone = Builder();
  alone.BeginPage();
  alone.Path(Rectangle());
  alone.Escape(15005, {1, 2, 3, 4});
  alone.EndPage();
  ASSERT_EQ(Play(Write(alone.Build())), 0);
  // Trace and output are saved in normalised form before both are cleared for the plays that
  // follow.
  const std::string trace = Normal(Lines());
  const std::string printed = Normal(velq::test::ReadFileBytes(output_));
  unlink(output_.c_str());
  ClearTrace();

  for (size_t n : {1u, 300u, 70000u}) {
    SCOPED_TRACE(n);
    JournalBuilder b = Builder();
    b.Prefix(ByteVec(n, 0x5A));
    b.BeginPage();
    b.Path(Rectangle());
    b.Escape(15005, {1, 2, 3, 4});
    b.EndPage();
    ASSERT_EQ(Play(Write(b.Build())), 0) << debug_;
    EXPECT_EQ(Normal(Lines()), trace);
    EXPECT_EQ(Normal(velq::test::ReadFileBytes(output_)), printed);
    unlink(output_.c_str());
    ClearTrace();
  }
}

// Runs the loading steps one by one instead of a whole play, so that the decoded fields can be
// examined in the globals before CleanUp. The trailer has to be loaded first, because
// LoadJobFinishRec finds its record through it.
TEST_F(PlayerTest, JobFinishingRecordWithItsOptionalParts) {
  struct Case {
    const char* name;
    void (*set)(velq::test::JJobFinish&);
    void (*check)(const player::PlayerGlobals&);
  };
  const Case cases[] = {
      {"user N-up order tables",
       [](velq::test::JJobFinish& jf) {
         // Three columns by two rows make six cells, so each order table has six entries. The
         // tables run in opposite directions: entry 5 is 0 in portrait and 5 in landscape, which
         // would expose a mix-up.
         jf.wJobFinishFlags = 0x40;
         jf.wPageLayoutKind = 4;
         jf.wNupColumns = 3;
         jf.wNupRows = 2;
         jf.orderPortrait = {5, 4, 3, 2, 1, 0};
         jf.orderLandscape = {0, 1, 2, 3, 4, 5};
       },
       [](const player::PlayerGlobals& g) {
         ASSERT_NE(g.lpNupOrder, nullptr);
         ASSERT_NE(g.lpNupOrderLandscape, nullptr);
         EXPECT_EQ(g.lpNupOrder[0], 5u);
         EXPECT_EQ(g.lpNupOrder[5], 0u);
         EXPECT_EQ(g.lpNupOrderLandscape[5], 5u);
       }},
      {"repeat and message id",
       [](velq::test::JJobFinish& jf) {
         // Bit 0x10 is set here and in the next case. Here the record carries an id and no text,
         // so lpszMessage must stay null.
         jf.wJobFinishFlags = 0x400 | 0x08 | 0x10;
         jf.repeat = 3;
         jf.messageId = 805;
       },
       [](const player::PlayerGlobals& g) {
         EXPECT_EQ(g.iRepeatCount, 3);
         EXPECT_EQ(g.iMessageId, 805u);
         EXPECT_EQ(g.lpszMessage, nullptr);
       }},
      {"a message text without its NUL",
       [](velq::test::JJobFinish& jf) {
         jf.wJobFinishFlags = 0x10;
         // Five bytes are two whole UTF-16 units and half of a third. The odd byte must be dropped
         // and a terminator supplied, which gives "OK".
         jf.messageText = {'O', 0, 'K', 0, '!'};
       },
       [](const player::PlayerGlobals& g) {
         ASSERT_NE(g.lpszMessage, nullptr);
         EXPECT_EQ(std::u16string(g.lpszMessage), u"OK");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JournalBuilder b = Builder();
    velq::test::JJobFinish jf = velq::test::PlainJobFinish();
    c.set(jf);
    // Builder() has already supplied a plain record; the checks below expect the values of this
    // later one.
    b.JobFinish(jf);
    b.BeginPage();
    b.EndPage();
    const std::string path = Write(b.Build());
    player::PlayerGlobals g;
    g.hJournal = player::jfOpenFile(&g, path.c_str(), FALSE);
    ASSERT_EQ(player::CheckJournalTrailer(&g), 0);
    ASSERT_EQ(player::LoadJournal(&g), 0);
    ASSERT_EQ(player::LoadJobFinishRec(&g, g.journal.trailer), 0);
    // A failed assertion inside the check returns from that function alone, so the page tables and
    // the clean-up still get their turn.
    c.check(g);
    // The page tables are built from it.
    EXPECT_EQ(player::LoadPageSummary(&g), 0) << g.errorRule;
    player::CleanUp(&g);
  }
}

// make receives the fixture as a PlayerTest reference, so it can use the public Builder, Doc and
// In to build a journal tied to this test's paths. rule is the text expected in the debug output.
struct Hostile {
  const char* name;
  ByteVec (*make)(PlayerTest&);
  const char* rule;
};

// Each journal breaks one rule, in the trailer, in record 1 or among the page records. The play
// must return 1, name the rule and a position, and leave the folder and the journal as they were.
TEST_F(PlayerTest, HostileJournalsFailWithTheRuleAndTouchNoOtherFile) {
  using B = JournalBuilder::Break;
  const Hostile cases[] = {
      {"no trailer", [](PlayerTest& t) { JournalBuilder b = t.Builder(); b.Breaking(B::NoTrailer); b.BeginPage(); b.EndPage(); return b.Build(); }, "trailer.magic"},
      {"total off by one", [](PlayerTest& t) { JournalBuilder b = t.Builder(); b.Breaking(B::TotalOffByOne); b.BeginPage(); b.EndPage(); return b.Build(); }, "trailer.total"},
      {"a DEVMODE of 219 bytes", [](PlayerTest& t) { JournalBuilder b = t.Builder(); b.Breaking(B::Devmode219); b.BeginPage(); b.EndPage(); return b.Build(); }, "devmode.size"},
      {"an odd name length", [](PlayerTest& t) { JournalBuilder b = t.Builder(); b.Breaking(B::OddNameLength); b.BeginPage(); b.EndPage(); return b.Build(); }, "dochead.namelen"},
      {"a record 2 in a page", [](PlayerTest& t) { JournalBuilder b = t.Builder(); b.Breaking(B::ResetDevInPage); b.BeginPage(); b.EndPage(); return b.Build(); }, "page.record"},
      {"a second record 1", [](PlayerTest& t) { JournalBuilder b = t.Builder(); b.Breaking(B::SecondDocHead); b.BeginPage(); b.EndPage(); return b.Build(); }, "dochead.second"},
      {"a bitmap index beyond the list",
       [](PlayerTest& t) {
         JournalBuilder b = t.Builder();
         b.Breaking(B::SizeIndexOutOfRange);
         b.BeginPage();
         velq::test::JBlit blit;
         blit.source = velq::test::JBitmap{1, 1, 8, 0, 0, {{0x11}}, {}};
         b.Blit(blit);
         b.EndPage();
         return b.Build();
       },
       "bitmap.index"},
      {"an unknown record type in a page",
       [](PlayerTest& t) { JournalBuilder b = t.Builder(); b.BeginPage(); b.Raw({7}); b.EndPage(); return b.Build(); },
       "record.unknown"},
      {"a DEVMODE whose size fields disagree",
       [](PlayerTest& t) {
         // dmDriverExtra is at byte 70, behind the 64-byte device name and three 16-bit fields.
         // With 4 there the DEVMODE claims 224 bytes where 220 are present. A new builder is used
         // because Builder() already contains a record 1.
         velq::test::JDocHead d = t.Doc();
         d.devmode[70] = 4;  // dmDriverExtra 4 on 220 bytes
         JournalBuilder b;
         b.DocHead(d);
         b.JobFinish(velq::test::PlainJobFinish());
         b.BeginPage();
         b.EndPage();
         return b.Build();
       },
       "devmode.size"},
      {"a DEVMODE without the player's mark",
       [](PlayerTest& t) {
         velq::test::JDocHead d = t.Doc();
         // Byte 184 is the low byte of dmDisplayFrequency, which holds part of the player's mark,
         // so zeroing it spoils the mark while the sizes stay right.
         d.devmode[184] = 0;
         JournalBuilder b;
         b.DocHead(d);
         b.JobFinish(velq::test::PlainJobFinish());
         b.BeginPage();
         b.EndPage();
         return b.Build();
       },
       "devmode.marker"},
      {"an output name that is the journal",
       [](PlayerTest& t) {
         velq::test::JDocHead d = t.Doc();
         // This must be the default name used by Write, so that the output path is the journal
         // being played. Printing to it would overwrite the input.
         d.output = velq::plat::FromUtf8(t.In("job.jnl"));
         JournalBuilder b;
         b.DocHead(d);
         b.JobFinish(velq::test::PlainJobFinish());
         b.BeginPage();
         b.EndPage();
         return b.Build();
       },
       "dochead.output"},
      {"a page without its record 5",
       [](PlayerTest& t) { JournalBuilder b = t.Builder(); b.BeginPage(); b.Escape(15005, {1}); b.EndPage(-1); return b.Build(); },
       "count.bounds"},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTrace();
    const ByteVec bytes = c.make(*this);
    const std::string path = Write(bytes);
    // Taken after the journal is written, so the journal is in both lists and any added name comes
    // from the play.
    const auto before = Files();
    EXPECT_EQ(Play(path), 1);
    EXPECT_NE(debug_.find(c.rule), std::string::npos) << debug_;
    EXPECT_NE(debug_.find("position"), std::string::npos) << debug_;
    EXPECT_EQ(Files(), before);  // no output, no temporary file
    EXPECT_EQ(velq::test::ReadFileBytes(path), velq::test::AsString(bytes));
    // STARTDOC is not ruled out here, since a bad record inside a page may be met after the job
    // has begun. What must not appear is the normal end of the job.
    EXPECT_FALSE(Has("ev ENDDOCPOST"));  // no half job ends as a complete one
    unlink(path.c_str());
  }
}

// The trailer stands at the end, so every cut damages it: below 24 bytes there is no room for one,
// and beyond that the last 24 bytes are other data. Deletion is requested each time and must not
// happen.
TEST_F(PlayerTest, AJournalCutAtEveryByteFailsCleanly) {
  JournalBuilder b = Builder();
  b.BeginPage();
  b.Path(Rectangle());
  b.EndPage();
  const ByteVec whole = b.Build();
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::string path = Write(ByteVec(whole.begin(), whole.begin() + static_cast<long>(n)));
    EXPECT_EQ(Play(path, true), 1) << n;
    EXPECT_EQ(access(path.c_str(), F_OK), 0) << n;  // never a journal: it stays
  }
  // The trace is not cleared inside the loop, so this one check covers all the cuts.
  EXPECT_FALSE(Has("ev STARTDOC"));
}

}  // namespace

namespace {

TEST_F(PlayerTest, MutatedJournalsNeverCrashAndLoseNothing) {
  unsetenv("VELQ_GDI_TRACE");  // speed: the trace is not looked at
  std::vector<ByteVec> seeds;
  for (velq::test::SmokeSeed& s : velq::test::BuilderSmokeSeeds(Doc())) seeds.push_back(std::move(s.bytes));
  // If a seed already failed unmutated, the failures below would say nothing about the mutations.
  for (size_t i = 0; i < seeds.size(); ++i) {  // unmutated, every seed plays whole
    ASSERT_EQ(Play(Write(seeds[i])), 0) << "seed " << i << ": " << debug_;
    unlink(output_.c_str());
  }
  // The fixed seed gives the same mutations on each run. The generator runs on from round to
  // round, so repeating round 120 means running the rounds before it too.
  std::mt19937 rng(20261219);
  for (int round = 0; round < 300; ++round) {
    // Works on a copy, as the seeds are used in turn again and again; each later pass over a seed
    // meets new random numbers.
    ByteVec j = seeds[static_cast<size_t>(round) % seeds.size()];
    velq::test::MutateJournal(j, rng);
    SCOPED_TRACE(round);
    const std::string path = Write(j);
    const int32_t error = Play(path);
    // A mutation may be harmless, so success is allowed; otherwise the play must end with one of
    // the two error codes.
    EXPECT_TRUE(error == 0 || error == 1 || error == 2) << error;
    EXPECT_EQ(velq::test::ReadFileBytes(path), velq::test::AsString(j));
    // A failed play must leave no output. The unlink below keeps a successful round's file from
    // being blamed on the next one.
    if (error != 0) {
      EXPECT_NE(access(output_.c_str(), F_OK), 0) << debug_;
    }
    unlink(output_.c_str());
  }
}

}  // namespace
