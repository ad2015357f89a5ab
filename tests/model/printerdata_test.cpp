// The printer-sticky part saved in chunks and read back through the spooler's printer data, the
// failure cases of the reader, and the printer-value helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/printerdata.h"
#include "platform/base/errors.h"
#include "platform/kernel/memory.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler.h"
#include "tests/support/scratch_dir.h"

namespace {

// Saves a block of bytes as printer data on a real spooler printer and reads it back. The writer
// cuts the block into values of at most 1024 bytes and adds the total size, which the reader needs
// before it can collect the chunks. PrinterData installs a printer for each test and offers direct
// access to single values, so a test can inspect what was stored or damage it between saving and
// reading. The last tests cover the helpers for single values, which report a change and a failure
// through different last errors.
std::vector<BYTE> Pattern(size_t n, unsigned seed) {
  std::vector<BYTE> v(n);
  // 131 * 256 is a multiple of 256, so without i / 256 the bytes would repeat every 256 and all
  // full chunks would be alike. The extra term shifts each 1024-byte chunk by 4, so swapped chunks
  // are noticed.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>((i * 131 + seed * 7 + i / 256) & 0xFF);
  return v;
}

// The members are public because the damage functions in one test call Set and Remove through a
// PrinterData pointer, which protected access would not allow.
class PrinterData : public ::testing::Test {
 public:
  void SetUp() override {
    // The serial gives successive tests in one process different names, but it wraps after 26. A
    // printer of the same name is therefore deleted before the installation.
    static int serial = 0;
    name_ = u"Chunk Printer " + std::u16string(1, static_cast<char16_t>(u'A' + serial++ % 26));
    ASSERT_TRUE(velq::test::WriteFileBytes(driverDir_ / "Velq2t.DLL", "not a module"));
    const std::u16string dir(driverDir_.path().begin(), driverDir_.path().end());
    DeleteIfThere();
    ASSERT_TRUE(VelqInstallPrinter(name_.c_str(), u"TOVAR QN-410 PS", dir.c_str(), u"Velq2t.DLL", nullptr, nullptr,
                                   nullptr, nullptr))
        << GetLastError();
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name_.data(), &printer_, &all));
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when no handle may have been opened. The printer is
    // deleted first, because deletion needs the open handle.
    if (printer_ != nullptr) {
      DeletePrinter(printer_);
      ClosePrinter(printer_);
    }
  }
  void DeleteIfThere() {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterW(name_.data(), &h, &all)) {
      DeletePrinter(h);
      ClosePrinter(h);
    }
  }
  // The bytes of a stored value; `found` false when it is missing.
  std::vector<BYTE> Value(const char16_t* name, DWORD* type = nullptr, bool* found = nullptr) {
    std::u16string n(name);
    DWORD t = 0, needed = 0;
    std::vector<BYTE> out(20000);
    const DWORD rc = GetPrinterDataW(printer_, n.data(), &t, out.data(), static_cast<DWORD>(out.size()), &needed);
    if (found != nullptr) *found = rc == ERROR_SUCCESS;
    if (type != nullptr) *type = t;
    // Cuts the oversized buffer down to the bytes really stored; a failed read gives an empty
    // vector.
    out.resize(rc == ERROR_SUCCESS ? needed : 0);
    return out;
  }
  void Set(const char16_t* name, const std::vector<BYTE>& bytes, DWORD type = REG_BINARY) {
    std::u16string n(name);
    ASSERT_EQ(SetPrinterDataW(printer_, n.data(), type, const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }
  void Remove(const char16_t* name) {
    std::u16string n(name);
    ASSERT_EQ(DeletePrinterDataW(printer_, n.data()), ERROR_SUCCESS);
  }
  // Lists the value names in the spooler's order and stops at the first error, normally the end of
  // the list. A value longer than the 2048-byte buffer would also end it; the longest one these
  // tests store has 2000 bytes.
  std::vector<std::u16string> StoredNames() {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      WCHAR name[64];
      BYTE data[2048];
      DWORD cbName = 0, cbData = 0, type = 0;
      if (EnumPrinterDataW(printer_, i, name, sizeof name, &cbName, &type, data, sizeof data, &cbData) != ERROR_SUCCESS) break;
      names.emplace_back(name);
    }
    return names;
  }

  velq::test::ScratchDir driverDir_{"driver"};
  std::u16string name_;
  HANDLE printer_ = nullptr;
};

// A chunk holds at most 1024 bytes, and the first has no number: 2500 bytes become 1024 + 1024 +
// 452 under PrinterData, PrinterData_1 and PrinterData_2. An exact multiple leaves no empty chunk
// behind. The reader finds nothing without the size, so a first save that breaks off before it
// does not pass for complete data.
TEST_F(PrinterData, SaveCutsTheDataIntoChunksAndStoresTheSizeLast) {
  const struct {
    DWORD size;
    std::vector<std::u16string> chunks;
    std::vector<DWORD> chunkSizes;
  } cases[] = {
      {764, {u"PrinterData"}, {764}},
      {1024, {u"PrinterData"}, {1024}},
      {1025, {u"PrinterData", u"PrinterData_1"}, {1024, 1}},
      {2500, {u"PrinterData", u"PrinterData_1", u"PrinterData_2"}, {1024, 1024, 452}},
      {11264,
       {u"PrinterData", u"PrinterData_1", u"PrinterData_2", u"PrinterData_3", u"PrinterData_4", u"PrinterData_5",
        u"PrinterData_6", u"PrinterData_7", u"PrinterData_8", u"PrinterData_9", u"PrinterData_10"},
       std::vector<DWORD>(11, 1024)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Values of the previous case would show up in the list. The names are collected before the
    // first removal, so deleting does not disturb the enumeration.
    for (const auto& stale : StoredNames()) Remove(stale.c_str());
    const std::vector<BYTE> data = Pattern(c.size, c.size);
    ASSERT_TRUE(SavePrinterDataToRegistry(printer_, data.data(), c.size));
    std::vector<std::u16string> expectedOrder = c.chunks;
    expectedOrder.push_back(u"PrinterDataSize");
    EXPECT_EQ(StoredNames(), expectedOrder);
    DWORD type = 0;
    const std::vector<BYTE> size = Value(u"PrinterDataSize", &type);
    EXPECT_EQ(type, REG_DWORD);
    ASSERT_EQ(size.size(), 4u);
    DWORD stored = 0;
    std::memcpy(&stored, size.data(), 4);
    EXPECT_EQ(stored, c.size);
    size_t offset = 0;
    for (size_t k = 0; k < c.chunks.size(); ++k) {
      const std::vector<BYTE> chunk = Value(c.chunks[k].c_str(), &type);
      EXPECT_EQ(type, REG_BINARY);
      // This must be fatal, since the comparison below reads as many bytes of data as the chunk
      // has.
      ASSERT_EQ(chunk.size(), c.chunkSizes[k]);
      EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), data.begin() + static_cast<long>(offset)));
      offset += chunk.size();
    }
  }
}

TEST_F(PrinterData, ReadBackGivesTheSavedBytes) {
  for (DWORD size : {764u, 2048u, 2500u, 11264u}) {
    const std::vector<BYTE> data = Pattern(size, 3);
    ASSERT_TRUE(SavePrinterDataToRegistry(printer_, data.data(), size));
    DWORD stored = 0;
    EXPECT_TRUE(GetPrinterDataFromRegistry(printer_, &stored, nullptr, 0));  // size only
    EXPECT_EQ(stored, size);
    // The 16 bytes beyond the data show whether the reader stops at the stored size or fills the
    // whole capacity.
    std::vector<BYTE> back(size + 16, 0xEE);
    EXPECT_TRUE(GetPrinterDataFromRegistry(printer_, &stored, back.data(), static_cast<DWORD>(back.size())));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin())) << size;
    EXPECT_EQ(back[size], 0xEE) << "nothing beyond the stored size";
  }
  // Both pointers are optional; the call then only answers whether a valid size is stored.
  EXPECT_TRUE(GetPrinterDataFromRegistry(printer_, nullptr, nullptr, 0));
}

// A bad chunk or a small buffer still reports the stored size of 2048, so a caller can tell how
// much was expected. A missing, mistyped, wrongly sized or zero size reports 0.
TEST_F(PrinterData, AMissingShortOrLongChunkIsAFailureAndLeavesTheBufferAlone) {
  const std::vector<BYTE> data = Pattern(2048, 9);
  const struct {
    const char* what;
    std::function<void(PrinterData*)> damage;
    DWORD reportedSize;
    DWORD capacity;
  } cases[] = {
      {"second chunk missing", [](PrinterData* t) { t->Remove(u"PrinterData_1"); }, 2048, 4096},
      {"first chunk missing", [](PrinterData* t) { t->Remove(u"PrinterData"); }, 2048, 4096},
      {"short chunk", [](PrinterData* t) { t->Set(u"PrinterData_1", std::vector<BYTE>(100, 1)); }, 2048, 4096},
      {"long chunk", [](PrinterData* t) { t->Set(u"PrinterData_1", std::vector<BYTE>(2000, 1)); }, 2048, 4096},
      {"capacity below the size", [](PrinterData*) {}, 2048, 2047},
      {"no size", [](PrinterData* t) { t->Remove(u"PrinterDataSize"); }, 0, 4096},
      {"size of two bytes", [](PrinterData* t) { t->Set(u"PrinterDataSize", std::vector<BYTE>(2, 8), REG_BINARY); }, 0, 4096},
      {"size zero", [](PrinterData* t) { t->Set(u"PrinterDataSize", std::vector<BYTE>(4, 0), REG_DWORD); }, 0, 4096},
      // A value of the wrong type is no value of ours: absent, so the model's defaults hold.
      {"size stored as REG_SZ", [](PrinterData* t) { t->Set(u"PrinterDataSize", {0x00, 0x08, 0x00, 0x00}, REG_SZ); }, 0, 4096},
      {"size stored as REG_BINARY", [](PrinterData* t) { t->Set(u"PrinterDataSize", {0x00, 0x08, 0x00, 0x00}, REG_BINARY); },
       0, 4096},
      {"chunk stored as REG_SZ", [](PrinterData* t) { t->Set(u"PrinterData_1", std::vector<BYTE>(1024, 1), REG_SZ); }, 2048,
       4096},
      {"chunk stored as REG_DWORD", [](PrinterData* t) { t->Set(u"PrinterData", std::vector<BYTE>(1024, 1), REG_DWORD); },
       2048, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& stale : StoredNames()) Remove(stale.c_str());
    ASSERT_TRUE(SavePrinterDataToRegistry(printer_, data.data(), 2048));
    c.damage(this);
    std::vector<BYTE> buffer(4096, 0xEE);
    DWORD reported = 12345;
    EXPECT_FALSE(GetPrinterDataFromRegistry(printer_, &reported, buffer.data(), c.capacity));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(reported, c.reportedSize);
    // The whole buffer must be untouched, even where the first chunk was good and only the second
    // failed. The reader may therefore not hand over chunks before all of them have been checked.
    EXPECT_EQ(buffer, std::vector<BYTE>(4096, 0xEE));
  }
}

TEST_F(PrinterData, AHandleWithoutWriteAccessSavesNothing) {
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE reader = nullptr;
  ASSERT_TRUE(OpenPrinterW(name_.data(), &reader, &use));
  const std::vector<BYTE> data = Pattern(2500, 1);
  // Clears the error, so that the code checked below must come from this save.
  SetLastError(0);
  EXPECT_FALSE(SavePrinterDataToRegistry(reader, data.data(), 2500));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(StoredNames().empty());
  ClosePrinter(reader);
  EXPECT_FALSE(SavePrinterDataToRegistry(printer_, nullptr, 10));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(PrinterData, GetDataFromRegistryGivesATerminatedCopy) {
  DWORD size = 77;
  EXPECT_EQ(GetDataFromRegistry(printer_, u"MacroCreateName", &size), nullptr);
  EXPECT_EQ(size, 0u);
  Set(u"Empty", {});
  size = 77;
  EXPECT_EQ(GetDataFromRegistry(printer_, u"Empty", &size), nullptr);
  EXPECT_EQ(size, 0u);
  const std::vector<BYTE> text = {'C', 0, ':', 0, '\\', 0, 'X', 0};  // no terminator stored
  Set(u"MacroCreateName", text, REG_SZ);
  auto* copy = static_cast<BYTE*>(GetDataFromRegistry(printer_, u"MacroCreateName", &size));
  ASSERT_NE(copy, nullptr);
  // The size counts the stored bytes only. The two zero bytes behind them are extra, so text
  // stored without a terminator can be used as a string. The caller owns the copy and releases it
  // with GlobalFree.
  EXPECT_EQ(size, text.size());
  EXPECT_TRUE(std::equal(text.begin(), text.end(), copy));
  EXPECT_EQ(copy[8], 0);
  EXPECT_EQ(copy[9], 0);
  EXPECT_EQ(GlobalFree(copy), nullptr);
}

TEST_F(PrinterData, ConditionalWritesOnlyWhenTheValueChanges) {
  const std::vector<BYTE> a = {1, 2, 3}, b = {1, 2, 4};
  EXPECT_TRUE(SetDataToRegistry(printer_, u"Table", a.data(), 3));
  // FALSE means either unchanged or failed, and only the last error tells them apart. The preset
  // 99 proves that the unchanged case sets ERROR_SUCCESS itself.
  SetLastError(99);
  EXPECT_FALSE(SetDataToRegistry(printer_, u"Table", a.data(), 3));  // unchanged
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(SetDataToRegistry(printer_, u"Table", b.data(), 3));
  EXPECT_EQ(Value(u"Table"), b);
  EXPECT_TRUE(SetDataToRegistry(printer_, u"Table", b.data(), 2));  // same bytes, other size
  // A missing value and empty data count as equal, so nothing is written and no empty value is
  // created.
  EXPECT_FALSE(SetDataToRegistry(printer_, u"Missing", nullptr, 0));
  bool found = true;
  Value(u"Missing", nullptr, &found);
  EXPECT_FALSE(found);
  EXPECT_TRUE(SetStringToRegistry(printer_, u"Name", u"abc"));
  DWORD type = 0;
  // The terminator is stored too: three characters take 8 bytes.
  EXPECT_EQ(Value(u"Name", &type), (std::vector<BYTE>{'a', 0, 'b', 0, 'c', 0, 0, 0}));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_FALSE(SetStringToRegistry(printer_, u"Name", u"abc"));
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE reader = nullptr;
  ASSERT_TRUE(OpenPrinterW(name_.data(), &reader, &use));
  // Table now holds two bytes and a has three, so the helper has to write and meets the access
  // check.
  EXPECT_FALSE(SetDataToRegistry(reader, u"Table", a.data(), 3));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ClosePrinter(reader);
}

}  // namespace
