// The settings snapshot stack with its shared nodes, and the framed-record opcode that pushes,
// drops and plays snapshots and writes records for a spool plug-in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/setting_ids.h"
#include "pscore/output/framed_records.h"
#include "pscore/draw/graphics_state.h"
#include "tests/pscore/fixtures/action_fixture.h"
#include "tests/pscore/fixtures/option_fixture.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;

// Adds to the action fixture what the snapshot tests need: settings blocks that differ in one
// field, and a count of the nodes behind the stack.
class SnapshotTest : public ActionTest {
 protected:
  // Copies the pdev's whole job settings and changes iCopies in the copy only. Two calls with the
  // same number give identical bytes as long as the job copy is unchanged, and that is what makes
  // two pushes share a node.
  std::vector<BYTE> SettingsWithCopies(PDEV* pdev, INT copies) {
    std::vector<BYTE> s(reinterpret_cast<BYTE*>(JobCopy(pdev)),
                        reinterpret_cast<BYTE*>(JobCopy(pdev)) + pdev->header.iDevmodeSize);
    StoreNamed(s.data(), "iCopies", copies);
    return s;
  }
  static INT CopiesIn(const BYTE* settings) { return ReadNamed(settings, "iCopies"); }
  // Counts the linked nodes, not the stack entries; the two numbers differ as soon as a node is
  // shared.
  static int Nodes(const PDEV* pdev) {
    int n = 0;
    for (const SnapshotNode* node = pdev->snapshots.lpHead; node != nullptr; node = node->lpNext) ++n;
    return n;
  }
};

TEST_F(SnapshotTest, IdenticalSettingsShareOneNodeUntilTheirLastDrop) {
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  // Taken after the pdev exists and before the first push, so the comparison at the end covers
  // just what the snapshots used.
  const size_t empty = PoolBytesInUse();
  const std::vector<BYTE> one = SettingsWithCopies(pdev, 1), two = SettingsWithCopies(pdev, 2);
  ASSERT_TRUE(PushSnapshot(pdev, one.data()));
  ASSERT_TRUE(PushSnapshot(pdev, one.data()));
  EXPECT_EQ(Nodes(pdev), 1);
  EXPECT_EQ(pdev->snapshots.lpEntries[0], pdev->snapshots.lpEntries[1]);
  EXPECT_EQ(pdev->snapshots.lpHead->iUseCount, 2);
  ASSERT_TRUE(PushSnapshot(pdev, two.data()));
  EXPECT_EQ(Nodes(pdev), 2);
  EXPECT_EQ(pdev->snapshots.iCount, 3);
  EXPECT_EQ(CopiesIn(SnapshotData(pdev->snapshots.lpHead)), 2) << "a new node goes to the list head";

  // Entry n counts from 1 at the bottom; n below 1 is the top; beyond the count there is none.
  EXPECT_EQ(CopiesIn(GetSnapshot(pdev, 1)), 1);
  EXPECT_EQ(CopiesIn(GetSnapshot(pdev, 3)), 2);
  EXPECT_EQ(CopiesIn(GetSnapshot(pdev, 0)), 2);
  EXPECT_EQ(CopiesIn(GetSnapshot(pdev, -9)), 2);
  EXPECT_EQ(GetSnapshot(pdev, 4), nullptr);

  DropSnapshot(pdev, 4);  // beyond the count: nothing
  EXPECT_EQ(pdev->snapshots.iCount, 3);
  // The stack goes from 1, 1, 2 to 1, 2. The node with one copy stays, because the second entry
  // still uses it.
  DropSnapshot(pdev, 1);  // the bottom; the gap closes
  EXPECT_EQ(pdev->snapshots.iCount, 2);
  EXPECT_EQ(CopiesIn(GetSnapshot(pdev, 1)), 1);
  EXPECT_EQ(CopiesIn(GetSnapshot(pdev, 2)), 2);
  EXPECT_EQ(Nodes(pdev), 2);
  DropSnapshot(pdev, 0);  // the top: its node goes with its last use
  EXPECT_EQ(Nodes(pdev), 1);
  DropSnapshot(pdev, 1);
  EXPECT_EQ(Nodes(pdev), 0);
  EXPECT_EQ(GetSnapshot(pdev, 0), nullptr);
  // Dropping from an empty stack must be harmless, as must freeing a stack whose nodes have
  // already gone.
  DropSnapshot(pdev, 0);
  FreeSnapshots(pdev);
  EXPECT_EQ(PoolBytesInUse(), empty);
}

TEST_F(SnapshotTest, TheStackGrowsByTwentyFiveAndCopiesIntoAnotherPdev) {
  PDEV* pdev = Make();
  PDEV* other = Make();
  ASSERT_NE(pdev, nullptr);
  ASSERT_NE(other, nullptr);
  // Thirty pushes with i % 20 make twenty different blocks and ten repeats, hence 30 entries but
  // 20 nodes; passing 25 entries raises the capacity to 50. The block is a temporary that ends
  // with the statement, so the push has to keep its own copy of the bytes.
  for (INT i = 0; i < 30; ++i) ASSERT_TRUE(PushSnapshot(pdev, SettingsWithCopies(pdev, i % 20).data()));
  EXPECT_EQ(pdev->snapshots.iCapacity, 50);
  EXPECT_EQ(pdev->snapshots.iCount, 30);
  EXPECT_EQ(Nodes(pdev), 20);
  ASSERT_TRUE(CopySnapshots(other, pdev));
  EXPECT_EQ(other->snapshots.iCount, 30);
  EXPECT_EQ(Nodes(other), 20);
  for (INT n = 1; n <= 30; ++n) {
    // The target must not point into the source's nodes, yet keeps order and sharing: entry 21
    // again holds 0 copies.
    ASSERT_NE(GetSnapshot(other, n), GetSnapshot(pdev, n)) << "own nodes";
    EXPECT_EQ(CopiesIn(GetSnapshot(other, n)), (n - 1) % 20);
  }
}

// ---- The framed-record opcode ---------------------------------------------------------------

// A model whose module table names a spool plug-in: its output goes out as framed records.
SyntheticModel& FramedModel() {
  // Static because the model goes on pointing to this table after the function returns.
  static MODULEENTRY modules[22];
  SyntheticModel& m = Synthetic<61>();
  const MODELDATA& base = *DeviceNameTable[0].lpModelData;
  // The model's own count drives the copy, so it must not exceed the 22 places, and entry 14 has
  // to exist for the rename.
  for (INT i = 0; i < base.iNumModules; ++i) modules[i] = base.lpModules[i];
  modules[14].pszFileName = u"VELQSPL.DLL";
  m.md.lpModules = modules;
  return m;
}

// One record as read back. For types without data the length field is not a size but can carry a
// number, such as that of a snapshot, and the payload stays empty.
struct Record {
  DWORD type;
  DWORD length;
  std::string payload;
};

// Walks the stream header by header. Only the four data types are followed by length bytes;
// skipping length bytes after another type would lose the next header.
std::vector<Record> Records(const std::string& stream) {
  std::vector<Record> out;
  size_t at = 0;
  while (at + kRecordHeaderSize <= stream.size()) {
    FramedRecordHeader h;
    std::memcpy(&h, stream.data() + at, sizeof h);
    EXPECT_EQ(h.magic, kRecordMagic);
    at += kRecordHeaderSize;
    const bool data = h.type == kRecordPostScript || h.type == kRecordText || h.type == kRecordTextAfterList ||
                      h.type == kRecordTextAfterList17;
    const size_t n = data ? h.length : 0;
    // Empty PostScript records are left out, so the expected lists need not mention them. Empty
    // text records are kept, since an absent text is itself a result to check.
    if (!(h.type == kRecordPostScript && n == 0)) out.push_back(Record{h.type, h.length, stream.substr(at, n)});
    at += n;
  }
  // Leftover bytes too few for a header, or a length that runs past the end, fail here.
  EXPECT_EQ(at, stream.size());
  return out;
}

// The closing zero is part of the payload: the 11 characters of the macro path make 12 * 2 = 24
// bytes.
std::string Utf16(const std::u16string& s) {
  return std::string(reinterpret_cast<const char*>(s.c_str()), (s.size() + 1) * sizeof(char16_t));
}

constexpr ACTIONTEXT kBefore = Text("before\n"), kSub = Text("sub\n");
constexpr ACTIONTEXTREF kBeforeRef{&kBefore}, kSubRef{&kSub};
// Reads iCopies from the settings in force when the list runs, so the number printed tells which
// settings those were.
const ACTIONFIELD kCopies{0, ACTIONLOC_SETTINGS, FieldOffset("iCopies")};
// Ends with a return entry, since it is run from inside a record and not as the outer list.
const ACTIONENTRY kSubList[] = {ActionText(&kSubRef), ActionDecimal(&kCopies), ActionReturn()};

// The snapshot holds 7 copies and the job copy 9, so the same list prints "sub\n7" when played
// from the snapshot and "sub\n9" when run by the list-then-text record.
TEST_F(SnapshotTest, RecordsPushDropAndPlaySnapshotsWhileFraming) {
  Rebuild(&FramedModel().md);
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  ASSERT_TRUE(pdev->out.records.fFraming);
  StoreNamed(JobCopy(pdev), "iCopies", 7);
  const INT macro = FieldOffset("szMacro");
  static const ACTIONRECORD kPush{ACTIONRECORD_PUSH_SNAPSHOT, 0, 0, 0, nullptr};
  static const ACTIONRECORD kText{ACTIONRECORD_TEXT, ACTIONLOC_SETTINGS, macro, 0, nullptr};
  // An offset of -1 names no field and still gives a text record, with an empty payload.
  static const ACTIONRECORD kNoText{ACTIONRECORD_TEXT, ACTIONLOC_SETTINGS, -1, 0, nullptr};
  static const ACTIONRECORD kPlay{ACTIONRECORD_PLAY_SNAPSHOT, 0, 0, 1, kSubList};
  // Entry 5 does not exist. No PostScript comes out, but the played record is still written and
  // carries the 5.
  static const ACTIONRECORD kPlayMissing{ACTIONRECORD_PLAY_SNAPSHOT, 0, 0, 5, kSubList};
  static const ACTIONRECORD kListText{ACTIONRECORD_LIST_THEN_TEXT, ACTIONLOC_SETTINGS, macro, 0, kSubList};
  static const ACTIONRECORD kDrop{ACTIONRECORD_DROP_SNAPSHOT, 0, 0, 1, nullptr};
  static const ACTIONRECORD kBreak{ACTIONRECORD_PAGE_BREAK, 0, 0, 0, nullptr};
  static const ACTIONRECORD kForget{ACTIONRECORD_FORGET_STATE, 0, 0, 0, nullptr};
  static const ACTIONRECORD kFlush{ACTIONRECORD_FLUSH, 0, 0, 0, nullptr};
  // Type 11 must pass without leaving a record; neither the forget nor the flush entry adds one to
  // the expected list either.
  static const ACTIONRECORD kOther{11, 0, 0, 0, nullptr};
  // The snapshot is taken with 7 copies; the job copy has 9 by the time it is played.
  static const ACTIONENTRY kPushOnly[] = {ActionRecord(&kPush), ActionEnd()};
  static const ACTIONENTRY kRest[] = {ActionText(&kBeforeRef), ActionRecord(&kText), ActionRecord(&kNoText),
                                      ActionRecord(&kPlay),    ActionRecord(&kPlayMissing),
                                      ActionRecord(&kListText), ActionRecord(&kDrop), ActionRecord(&kBreak),
                                      ActionRecord(&kForget),  ActionRecord(&kFlush), ActionRecord(&kOther),
                                      ActionEnd()};
  // The push runs in a list of its own so that the job copy can be changed before the snapshot is
  // played.
  Run(pdev, kPushOnly);
  ASSERT_EQ(pdev->snapshots.iCount, 1);
  StoreNamed(JobCopy(pdev), "iCopies", 9);
  // Filled with a pattern unlike real settings, so that the match checked after the run can only
  // come from the run itself.
  std::memset(ShadowCopy(pdev), 0xFF, static_cast<size_t>(pdev->header.iDevmodeSize));
  Run(pdev, kRest);
  EXPECT_EQ(pdev->snapshots.iCount, 0);
  EXPECT_EQ(std::memcmp(ShadowCopy(pdev), JobCopy(pdev), static_cast<size_t>(pdev->header.iDevmodeSize)), 0)
      << "the shadow copy follows a played snapshot";

  const std::string macroText = Utf16(u"C:\\PAGEOVER");
  const std::vector<Record> records = Records(printer->Stream());
  // The PostScript of a list comes before the record that closes it: "sub\n7" stands ahead of its
  // played record, and "sub\n9" ahead of the text that follows the list.
  const std::vector<std::pair<DWORD, std::string>> expected = {
      {kRecordSnapshotPushed, ""}, {kRecordPostScript, "before\n"}, {kRecordText, macroText}, {kRecordText, ""},
      {kRecordPostScript, "sub\n7"}, {kRecordSnapshotPlayed, ""}, {kRecordSnapshotPlayed, ""},
      {kRecordPostScript, "sub\n9"}, {kRecordTextAfterList, macroText}, {kRecordSnapshotDropped, ""},
      {kRecordPageBreak, ""},
  };
  ASSERT_EQ(records.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].type, expected[i].first);
    EXPECT_EQ(records[i].payload, expected[i].second);
  }
  // These numbers sit in the length field without any bytes behind them, which is why the payload
  // comparison above cannot see them.
  EXPECT_EQ(records[5].length, 1u) << "the played snapshot's number";
  EXPECT_EQ(records[6].length, 5u);
  EXPECT_EQ(records[9].length, 1u);
}

TEST_F(SnapshotTest, RecordsForgetTheGraphicsStateAndWithoutFramingWriteOnlyTheirPostScript) {
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  EXPECT_FALSE(pdev->out.records.fFraming);
  static const ACTIONRECORD kPush{ACTIONRECORD_PUSH_SNAPSHOT, 0, 0, 0, nullptr};
  static const ACTIONRECORD kListText{ACTIONRECORD_LIST_THEN_TEXT, ACTIONLOC_SETTINGS, FieldOffset("szMacro"), 0,
                                      kSubList};
  static const ACTIONENTRY kList[] = {ActionRecord(&kPush), ActionRecord(&kListText), ActionEnd()};
  // The state is given values other than the reset ones, so that forgetting it is visible. Both
  // flag words mix bits that must go with one that must stay.
  pdev->gs.ulColor = 0x123456;
  pdev->gs.fGState = kGStateHatchSent | kGStateReencodeSent | kGStatePathTransform;
  pdev->out.dwJobFlags |= kJobProcsetUtilities | kJobProcsetType42 | kJobStarted;
  StoreNamed(JobCopy(pdev), "iCopies", 3);
  // Without framing the push and the text leave nothing in the output; only the list's own
  // PostScript appears.
  EXPECT_EQ(Run(pdev, kList), "sub\n3");
  EXPECT_EQ(pdev->snapshots.iCount, 1) << "the snapshot is kept all the same";
  EXPECT_EQ(pdev->gs.ulColor, 0u);
  EXPECT_EQ(pdev->gs.fGState, kGStatePathTransform) << "only the procedure flags go";
  EXPECT_EQ(pdev->out.dwJobFlags & kJobProcsetBits, 0u);
  // The started flag must outlive the reset, which clears the procedure set bits but not the rest
  // of the job flags.
  EXPECT_NE(pdev->out.dwJobFlags & kJobStarted, 0u);
}

}  // namespace
}  // namespace velq::pscore::test
