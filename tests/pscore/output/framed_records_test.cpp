/*
 * Checks how output is packed into typed records in a buffer before it reaches the spooler.
 * StartRecord opens a record of a given type, WriteFramed adds PostScript bytes, and FlushRecords
 * sends what has gathered; the tests compare the separate writes or the joined stream with headers
 * built by Header. Parse splits a stream back into records where the exact grouping into writes
 * doesn't matter. The rest covers running without framing, failed sends and the life of the record
 * buffer.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pscore/output/framed_records.h"
#include "pscore/output/writer.h"
#include "tests/pscore/fixtures/output_fixture.h"

namespace velq::pscore::test {
namespace {

// The length is kept as the header gives it and may differ from the payload size: a type 3 record
// can say 7 and carry no bytes.
struct Record {
  DWORD type;
  DWORD length;
  std::string payload;
  bool operator==(const Record& o) const { return type == o.type && length == o.length && payload == o.payload; }
};

// GoogleTest prints records through this when a comparison fails; the payload is shown by size, as
// it may be long or binary.
std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << "{" << r.type << ", " << r.length << ", " << r.payload.size() << " bytes}";
}

// Goes from the highest byte down, so 2C 01 00 00 reads as 0x12C, or 300. The cast to unsigned
// char keeps bytes above 0x7F from spreading their sign bit into the result. The caller must make
// sure that four bytes remain.
DWORD Le32(const std::string& s, size_t at) {
  DWORD v = 0;
  for (int b = 3; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<size_t>(b)]);
  return v;
}

// Three 32-bit fields, low byte first, make 12 bytes; the last field, 0xADD1, is stored as D1 AD
// 00 00.
std::string Header(DWORD type, DWORD length) {
  std::string h(12, '\0');
  DWORD v[3] = {type, length, 0xADD1};
  for (int i = 0; i < 3; ++i) {
    for (int b = 0; b < 4; ++b) h[i * 4 + b] = static_cast<char>((v[i] >> (8 * b)) & 0xFF);
  }
  return h;
}

// Splits a stream into records: texts and PostScript carry their length of payload, the other
// types none.
std::vector<Record> Parse(const std::string& s, bool* ok) {
  std::vector<Record> out;
  size_t at = 0;
  *ok = true;
  while (at < s.size()) {
    // The size test must come first, since Le32 reads up to twelve bytes ahead without a check of
    // its own. On a bad header the records found so far are still returned.
    if (s.size() - at < 12 || Le32(s, at + 8) != 0xADD1) {
      *ok = false;
      break;
    }
    Record r{Le32(s, at), Le32(s, at + 4), {}};
    at += 12;
    // For the other types the length field is only a value. Skipping that many bytes would put the
    // parser out of step with the next header.
    bool hasPayload = r.type == 0 || r.type == 5 || r.type == 14 || r.type == 17;
    if (hasPayload) {
      if (s.size() - at < r.length) {
        *ok = false;
        break;
      }
      r.payload = s.substr(at, r.length);
      at += r.length;
    }
    out.push_back(r);
  }
  return out;
}

std::string Filled(size_t n, char c) { return std::string(n, c); }

class FramedTest : public OutputTest {
 protected:
  // Tests in this class begin with framing on; those that need it off call Restart(FALSE)
  // themselves.
  void SetUp() override {
    OutputTest::SetUp();
    Restart(TRUE);
  }
};

// Each row: one PostScript write of that length into an empty buffer; the writes the spooler
// sees at once and after the following flush.
TEST_F(FramedTest, PostScriptWritesAtTheBufferEdges) {
  // The buffer holds 32,768 bytes and starts with a 12-byte header. A write joins it while 12 +
  // length + 12 stays below that size, so 32,743 fits and 32,744 first pushes out the empty
  // header. Up to 32,756 bytes still fit a fresh buffer behind one header (12 + 32,756 = 32,768).
  // From 32,757 on, the header and the data go straight to the spooler as two writes, and the
  // later flush finds just an empty record.
  struct Row {
    DWORD length;
    std::vector<std::string> atWrite;  // headers; "DATA" for the bytes themselves
    std::vector<std::string> afterFlush;
  } rows[] = {
      {1, {}, {Header(14, 1) + "DATA"}},
      {32743, {}, {Header(14, 32743) + "DATA"}},
      {32744, {Header(14, 0)}, {Header(14, 32744) + "DATA"}},
      {32756, {Header(14, 0)}, {Header(14, 32756) + "DATA"}},
      {32757, {Header(14, 0), Header(14, 32757), "DATA"}, {Header(14, 0)}},
      {100000, {Header(14, 0), Header(14, 100000), "DATA"}, {Header(14, 0)}},
  };
  for (const bool reset : {false, true}) {
    for (const auto& r : rows) {
      SCOPED_TRACE(reset ? "after a reset" : "in a new buffer");
      Restart(TRUE);
      if (reset) {
        // The record state of an output that ended on a text record moves to a new output whose
        // model asked for no framing; the new output frames in its own, fresh buffer.
        const char16_t text[] = u"old";
        // Leaves the old output on a text record, so the state that moves is not the one a new
        // buffer starts with.
        ASSERT_EQ(StartRecord(out, kRecordText, sizeof text, text), sizeof text);
        CoreOutput fresh{};
        fresh.hPrinter = printer->handle();
        fresh.dwPageFlags = kPageBegun;
        InitRecordBuffer(fresh, FALSE);
        ASSERT_TRUE(MoveRecordState(fresh, out));
        Close();
        printer->StartJob();
        out = fresh;
        ASSERT_TRUE(PushFilter(out, kFilterSink, nullptr, nullptr));
      }
      std::string data = Filled(r.length, 'p');
      EXPECT_EQ(WriteFramed(out, r.length, data.data()), r.length);
      // Puts the real payload in place of the DATA mark, so that the table can stay short; entries
      // without the mark pass unchanged.
      auto expand = [&](const std::vector<std::string>& v) {
        std::vector<std::string> e;
        for (const auto& w : v) {
          size_t at = w.find("DATA");
          e.push_back(at == std::string::npos ? w : w.substr(0, at) + data);
        }
        return e;
      };
      EXPECT_EQ(printer->Writes(), expand(r.atWrite)) << r.length;
      ASSERT_TRUE(FlushRecords(out));
      // The printer's list of writes keeps growing, so after the flush it must hold both parts in
      // order.
      auto both = expand(r.atWrite);
      for (const auto& w : expand(r.afterFlush)) both.push_back(w);
      EXPECT_EQ(printer->Writes(), both) << r.length;
    }
  }
}

TEST_F(FramedTest, AppendsUntilTheBytesAndAFurtherHeaderWouldReachTheEnd) {
  ASSERT_EQ(WriteFramed(out, 100, Filled(100, 'a').data()), 100u);
  ASSERT_EQ(WriteFramed(out, 32643, Filled(32643, 'b').data()), 32643u);  // 12 + 100 + 32643 + 12 < 32768
  EXPECT_TRUE(printer->Writes().empty());
  ASSERT_EQ(WriteFramed(out, 1, "c"), 1u);  // now the buffer is sent first
  ASSERT_TRUE(FlushRecords(out));
  auto writes = printer->Writes();
  ASSERT_EQ(writes.size(), 2u);
  // Both writes share one record, whose header length has grown to 100 + 32,643 = 32,743.
  EXPECT_EQ(writes[0], Header(14, 32743) + Filled(100, 'a') + Filled(32643, 'b'));
  EXPECT_EQ(writes[1], Header(14, 1) + "c");
}

TEST_F(FramedTest, ATextRecordIsFollowedByANewPostScriptRecord) {
  const char16_t text[] = u"job";
  EXPECT_EQ(StartRecord(out, kRecordText, sizeof text, text), sizeof text);
  ASSERT_EQ(WriteFramed(out, 2, "PS"), 2u);
  // A result of 0 is normal here: these types copy no payload, and the 7 goes into the header
  // alone.
  EXPECT_EQ(StartRecord(out, kRecordSnapshotDropped, 7, nullptr), 0u);
  EXPECT_EQ(StartRecord(out, kRecordPageBreak, 0, nullptr), 0u);
  ASSERT_EQ(WriteFramed(out, 3, "end"), 3u);
  ASSERT_TRUE(FlushRecords(out));
  ASSERT_EQ(printer->Writes().size(), 1u);
  bool ok = false;
  auto records = Parse(printer->Stream(), &ok);
  ASSERT_TRUE(ok);
  // The buffer opens with a PostScript header. As the text record came before any PostScript
  // bytes, that header stays in the stream with length 0.
  std::vector<Record> expected = {{14, 0, ""},
                                  {0, sizeof text, std::string(reinterpret_cast<const char*>(text), sizeof text)},
                                  {14, 2, "PS"},
                                  {3, 7, ""},
                                  {2, 0, ""},
                                  {14, 3, "end"}};
  EXPECT_EQ(records, expected);
}

TEST_F(FramedTest, ARecordThatDoesNotFitFlushesFirstAndStartsTheBuffer) {
  // This leaves 32,768 - 12 - 32,700 = 56 bytes, too few for a header and 100 bytes of text.
  ASSERT_EQ(WriteFramed(out, 32700, Filled(32700, 'q').data()), 32700u);
  std::string text(100, 't');
  EXPECT_EQ(StartRecord(out, kRecordTextAfterList17, 100, text.data()), 100u);
  ASSERT_EQ(printer->Writes().size(), 1u);
  EXPECT_EQ(printer->Writes()[0], Header(14, 32700) + Filled(32700, 'q'));
  ASSERT_TRUE(FlushRecords(out));
  // After this flush the text record stands first, with no empty PostScript header before it.
  EXPECT_EQ(printer->Writes()[1], Header(17, 100) + text);
}

TEST_F(FramedTest, ATextTooLongForTheBufferIsRefused) {
  std::string text(40000, 'x');
  EXPECT_EQ(StartRecord(out, kRecordText, 40000, text.data()), 0u);
  EXPECT_EQ(StartRecord(out, kRecordText, -5, text.data()), 0u);
  EXPECT_EQ(StartRecord(out, kRecordText, 8, nullptr), 0u);
  ASSERT_TRUE(FlushRecords(out));
  // A refused text can still leave a header of length 0 behind, so a return of 0 doesn't mean that
  // the stream is unchanged.
  EXPECT_EQ(printer->Stream(), Header(14, 0) + Header(0, 0) + Header(0, 0));
}

TEST_F(FramedTest, AnEmptyFlushSendsOneEmptyRecordOnlyWhenFraming) {
  ASSERT_TRUE(FlushRecords(out));
  EXPECT_EQ(printer->Writes(), std::vector<std::string>{Header(14, 0)});
  Restart(FALSE);
  ASSERT_TRUE(FlushRecords(out));
  EXPECT_TRUE(printer->Writes().empty());
}

TEST_F(FramedTest, WithoutFramingOnlyTypes14And15CanStart) {
  Restart(FALSE);
  EXPECT_EQ(StartRecord(out, kRecordText, 4, "ab\0\0"), 0u);
  EXPECT_EQ(StartRecord(out, kRecordSnapshotPushed, 0, nullptr), 0u);
  ASSERT_TRUE(FlushRecords(out));
  EXPECT_TRUE(printer->Writes().empty());
  EXPECT_EQ(StartRecord(out, kRecordReserved, 0, nullptr), 0u);
  ASSERT_TRUE(FlushRecords(out));
  // The leading header is skipped; the started one goes out.
  EXPECT_EQ(printer->Stream(), Header(15, 0));
}

TEST_F(FramedTest, TheWriterSendsItsOutputAsPostScriptRecords) {
  // The fixed seed gives the same chunks on each run, with lengths from 0 to 8,999.
  std::mt19937 rng(7);
  std::string all;
  for (int i = 0; i < 40; ++i) {
    std::string chunk(rng() % 9000, '\0');
    for (auto& c : chunk) c = static_cast<char>(rng());
    ASSERT_TRUE(WriteBytes(out, chunk.data(), static_cast<DWORD>(chunk.size()), kModePostScript));
    all += chunk;
  }
  ASSERT_TRUE(FlushOutput(out));
  bool ok = false;
  auto records = Parse(printer->Stream(), &ok);
  ASSERT_TRUE(ok);
  std::string payloads;
  // Records need not end where the chunks did, so only the joined payloads are compared with the
  // input.
  for (const auto& r : records) {
    EXPECT_EQ(r.type, kRecordPostScript);
    payloads += r.payload;
  }
  EXPECT_EQ(payloads, all);
  for (const auto& w : printer->Writes()) EXPECT_LE(w.size(), kRecordBufferSize);
}

TEST_F(FramedTest, AFailedSendFailsTheFramedWrite) {
  printer->FailAfter(0, 0);
  std::string big(40000, 'z');
  EXPECT_EQ(WriteFramed(out, 40000, big.data()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
  // Ten bytes just go into the buffer, so this write succeeds although the printer accepts
  // nothing; the failure shows at the flush.
  ASSERT_EQ(WriteFramed(out, 10, big.data()), 10u);
  EXPECT_FALSE(FlushRecords(out));
  EXPECT_FALSE(WriteBytes(out, big.data(), 40000, kModePostScript));
  EXPECT_TRUE(out.fOutputFailed);
}

TEST_F(FramedTest, InitAndFreeSetUpAndClearTheRecordState) {
  EXPECT_EQ(out.records.cbSize, kRecordBufferSize);
  EXPECT_NE(out.records.lpBuffer, nullptr);
  EXPECT_EQ(out.records.iDataType, kRecordPostScript);
  EXPECT_TRUE(out.records.fFraming);
  EXPECT_TRUE(out.records.fCopyShadowAfterRecord);
  FreeRecordBuffer(out);
  EXPECT_EQ(out.records.lpBuffer, nullptr);
  EXPECT_EQ(out.records.cbSize, 0u);
  EXPECT_FALSE(out.records.fFraming);
  // Without a buffer nothing is framed: writes go straight to the printer.
  EXPECT_EQ(WriteFramed(out, 3, "abc"), 3u);
  EXPECT_TRUE(FlushRecords(out));
  EXPECT_EQ(printer->Stream(), "abc");
}

}  // namespace
}  // namespace velq::pscore::test
