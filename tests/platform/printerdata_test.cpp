// Printer data: size rules of GetPrinterDataW and of the registry over the same values, types,
// the registry's view of the printers subtree, and writes from several processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "tests/platform/spoolmods/spool_fixture.h"

namespace {

using velq::test::PrinterCloser;
using velq::test::SpoolTest;

// Checks that printer values look the same through the spooler calls and through the registry,
// within one process and across several. Each test installs a printer under its own name, opens
// it, writes values through the fixture's helpers and compares return codes, sizes, types and
// bytes. The tests with several processes fork children that open their own handles and report by
// exit status, since a failed expectation inside a child would not reach the parent's test result.
// This key path names the printer that the first test installs, so the two names must agree.
const char16_t kDataKey[] = u"System\\CurrentControlSet\\control\\Print\\Printers\\Sized\\PrinterDriverData";

TEST_F(SpoolTest, SizeQueriesOfPrinterDataAndRegistryAgreeWithTheirRules) {
  ASSERT_TRUE(Install(u"Sized", nullptr));
  HANDLE h = Open(u"Sized");
  ASSERT_NE(h, nullptr);
  PrinterCloser close{h};
  // Sixteen bytes without a terminator, so the table's 15, 16 and 40 byte buffers are one short,
  // exact and larger.
  const std::string value16 = "0123456789abcdef";
  ASSERT_EQ(SetData(h, u"V16", REG_BINARY, value16), ERROR_SUCCESS);
  ASSERT_EQ(SetData(h, u"V0", REG_BINARY, ""), ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDataKey, 0, KEY_READ, &key), ERROR_SUCCESS);

  constexpr int kNoBuffer = -1;
  // The rows hold separate expectations because the two calls differ: for V16 with no buffer the
  // printer call returns ERROR_MORE_DATA and the registry ERROR_SUCCESS, both reporting 16. For an
  // absent value the printer call sets the size to 0, while the registry leaves it alone. The
  // "larger" row also spells the name v16, so lookup must ignore case.
  struct Case {
    const char* what;
    const char16_t* name;
    int buffer;  // bytes offered, kNoBuffer for a NULL buffer (size 0)
    DWORD printerRc, printerNeeded;
    LONG regRc;
    DWORD regSize;  // *lpcbData afterwards (unchanged 777 when the value is absent)
    bool copied;
  } cases[] = {
      {"absent, no buffer", u"Missing", kNoBuffer, ERROR_FILE_NOT_FOUND, 0, ERROR_FILE_NOT_FOUND, 777, false},
      {"absent, buffer", u"Missing", 32, ERROR_FILE_NOT_FOUND, 0, ERROR_FILE_NOT_FOUND, 777, false},
      {"size query", u"V16", kNoBuffer, ERROR_MORE_DATA, 16, ERROR_SUCCESS, 16, false},
      {"one byte short", u"V16", 15, ERROR_MORE_DATA, 16, ERROR_MORE_DATA, 16, false},
      {"exact", u"V16", 16, ERROR_SUCCESS, 16, ERROR_SUCCESS, 16, true},
      {"larger", u"v16", 40, ERROR_SUCCESS, 16, ERROR_SUCCESS, 16, true},
      {"empty value, no buffer", u"V0", kNoBuffer, ERROR_SUCCESS, 0, ERROR_SUCCESS, 0, false},
  };
  for (const auto& c : cases) {
    for (int api = 0; api < 2; ++api) {
      // The 48 bytes exceed the largest size offered, 40, so a write past the offered end still
      // lands inside the string and shows up as a changed 0x55.
      std::string buf(48, '\x55');
      BYTE* data = c.buffer == kNoBuffer ? nullptr : reinterpret_cast<BYTE*>(buf.data());
      const DWORD offered = c.buffer == kNoBuffer ? 0 : static_cast<DWORD>(c.buffer);
      DWORD type = 999;
      std::u16string name = c.name;
      if (api == 0) {
        // Starting from 777 proves that the call writes the size itself, even when the answer is
        // 0.
        DWORD needed = 777;
        EXPECT_EQ(GetPrinterDataW(h, name.data(), &type, data, offered, &needed), c.printerRc) << c.what;
        EXPECT_EQ(needed, c.printerNeeded) << c.what;
      } else {
        // The registry size is both input and output. For an absent value it starts at 777 instead
        // of the offered size, so that an untouched variable can be recognised.
        DWORD size = c.printerRc == ERROR_FILE_NOT_FOUND ? 777 : offered;
        EXPECT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, &type, data, &size), c.regRc) << c.what;
        EXPECT_EQ(size, c.regSize) << c.what;
      }
      if (c.printerRc != ERROR_FILE_NOT_FOUND) {
        EXPECT_EQ(type, REG_BINARY) << c.what;
      }
      if (c.copied) {
        EXPECT_EQ(buf.substr(0, 16), value16) << c.what;
        // With 40 bytes offered and 16 copied, bytes 16 to 47 must keep their filler: the spare
        // room is not cleared.
        EXPECT_EQ(buf.substr(16), std::string(32, '\x55')) << c.what;
      } else {
        EXPECT_EQ(buf, std::string(48, '\x55')) << c.what << " (buffer touched)";
      }
    }
  }
  RegCloseKey(key);
}

TEST_F(SpoolTest, ValuesKeepTheirTypesAndDeleteRemovesThem) {
  ASSERT_TRUE(Install(u"Typed", nullptr));
  HANDLE h = Open(u"Typed");
  ASSERT_NE(h, nullptr);
  PrinterCloser close{h};
  // The two extra zero bytes are one UTF-16 null, the empty string that ends a REG_MULTI_SZ list.
  const std::string multi = Wsz(u"a") + Wsz(u"bc") + std::string(2, '\0');
  struct Case {
    const char16_t* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {u"PrinterDataSize", REG_DWORD, Dword(764)},
      {u"FontDataBase", REG_SZ, Wsz(u"/fonts/db.dat")},
      {u"PrinterData", REG_BINARY, std::string(1024, '\x7f')},
      {u"List", REG_MULTI_SZ, multi},
      {u"", REG_SZ, Wsz(u"unnamed")},
  };
  for (const auto& c : cases) ASSERT_EQ(SetData(h, c.name, c.type, c.data), ERROR_SUCCESS);
  // Differs from the first row's name in case alone, so it replaces 764 with 2500 instead of
  // adding a sixth value.
  ASSERT_EQ(SetData(h, u"printerdatasize", REG_DWORD, Dword(2500)), ERROR_SUCCESS);  // same value
  for (const auto& c : cases) {
    std::string v;
    DWORD type = 0;
    ASSERT_EQ(GetData(h, c.name, &v, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    // The table still says 764 for its single REG_DWORD row, hence the overwritten 2500 is
    // expected there.
    EXPECT_EQ(v, c.type == REG_DWORD ? Dword(2500) : c.data);
  }
  // The unnamed value is reached by NULL too.
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(h, nullptr, &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(needed, Wsz(u"unnamed").size());

  // Enumeration in stored order; the first spelling of a name stays.
  WCHAR name[64];
  BYTE data[2048];
  DWORD cbName = 0, cbData = 0;
  // Without buffers the call reports the largest sizes over the printer's values, not those of
  // index 0: the longest name takes 15 characters plus a null, 32 bytes, and the largest data 1024
  // bytes, although value 0 holds a DWORD.
  EXPECT_EQ(EnumPrinterDataW(h, 0, nullptr, 0, &cbName, &type, nullptr, 0, &cbData), ERROR_MORE_DATA);
  EXPECT_EQ(cbName, sizeof(u"PrinterDataSize"));
  EXPECT_EQ(cbData, 1024u);
  ASSERT_EQ(EnumPrinterDataW(h, 0, name, sizeof name, &cbName, &type, data, sizeof data, &cbData), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"PrinterDataSize");
  // Five values occupy indexes 0 to 4, so index 5 is the first one past the end.
  EXPECT_EQ(EnumPrinterDataW(h, 5, name, sizeof name, &cbName, &type, data, sizeof data, &cbData), ERROR_NO_MORE_ITEMS);

  std::u16string gone = u"FontDataBase";
  EXPECT_EQ(DeletePrinterDataW(h, gone.data()), ERROR_SUCCESS);
  EXPECT_EQ(DeletePrinterDataW(h, gone.data()), ERROR_FILE_NOT_FOUND);
  std::string v;
  EXPECT_EQ(GetData(h, gone, &v), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetData(h, u"List", &v), ERROR_SUCCESS);  // the others stay
}

TEST_F(SpoolTest, ThePrintersSubtreeOfTheRegistryIsThePrinterData) {
  ASSERT_TRUE(Install(u"Mapped", nullptr));
  HANDLE h = Open(u"Mapped");
  ASSERT_NE(h, nullptr);
  PrinterCloser close{h};
  ASSERT_EQ(SetData(h, u"FromSpooler", REG_DWORD, Dword(11)), ERROR_SUCCESS);

  // The UI core's road: create the key, store "Popup" as a string, read it back.
  const std::u16string path = u"System\\CurrentControlSet\\control\\Print\\Printers\\MAPPED\\PrinterDriverData";
  HKEY key = nullptr;
  // The path spells the printer MAPPED although it was installed as Mapped, and creating a key
  // that already exists opens it.
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, path.c_str(), &key), ERROR_SUCCESS);
  const std::string popup = Wsz(u"15");
  ASSERT_EQ(RegSetValueExW(key, u"Popup", 0, REG_SZ, reinterpret_cast<const BYTE*>(popup.data()),
                           static_cast<DWORD>(popup.size())),
            ERROR_SUCCESS);
  DWORD v = 0, size = sizeof v, type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"FromSpooler", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 11u);
  RegCloseKey(key);
  std::string got;
  // Reads the registry's write back through the spooler, again with another case in the name.
  ASSERT_EQ(GetData(h, u"popup", &got), ERROR_SUCCESS);
  EXPECT_EQ(got, popup);

  // No keys for unknown printers or below the data key, and none can be made there.
  struct Case {
    const char16_t* path;
    // Opening and creating fail with different codes: a missing key is not found, but making one
    // is denied. The printer's own key exists, so creating it succeeds by opening it.
    LONG open, create;
  } cases[] = {
      {u"System\\CurrentControlSet\\control\\Print\\Printers\\Nobody\\PrinterDriverData", ERROR_FILE_NOT_FOUND,
       ERROR_ACCESS_DENIED},
      {u"System\\CurrentControlSet\\control\\Print\\Printers\\,,server,Mapped\\PrinterDriverData",
       ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED},
      {u"System\\CurrentControlSet\\control\\Print\\Printers\\Mapped\\PrinterDriverData\\Sub", ERROR_FILE_NOT_FOUND,
       ERROR_ACCESS_DENIED},
      {u"System\\CurrentControlSet\\control\\Print\\Printers\\Mapped", ERROR_SUCCESS, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, KEY_READ, &k), c.open) << velq::plat::ToUtf8(c.path);
    if (k) RegCloseKey(k);
    // Cleared so that the test of k below reflects the create call and not the handle just closed.
    k = nullptr;
    EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, c.path, &k), c.create) << velq::plat::ToUtf8(c.path);
    if (k) {
      // The printer's own key holds no values.
      EXPECT_EQ(RegSetValueExW(k, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
      RegCloseKey(k);
    }
  }
}

TEST_F(SpoolTest, PrinterDataWrittenByAnotherProcessIsThere) {
  ASSERT_TRUE(Install(u"Shared", nullptr));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE h = Open(u"Shared");
    bool ok = h && SetData(h, u"FromChild", REG_SZ, Wsz(u"written elsewhere")) == ERROR_SUCCESS;
    // _exit skips exit handlers and the flushing of stdio buffers copied from the parent, so the
    // child neither repeats output nor runs the test program's shutdown.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  // The parent waits before it opens the printer, so the value is complete by the time it is read.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  HANDLE h = Open(u"Shared", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  PrinterCloser close{h};
  std::string v;
  ASSERT_EQ(GetData(h, u"FromChild", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, Wsz(u"written elsewhere"));
}

TEST_F(SpoolTest, TwoWritingProcessesNeitherTearNorLoseValues) {
  ASSERT_TRUE(Install(u"Contended", nullptr));
  constexpr int kRounds = 40;
  // Letter and size differ between the writers, so a mix of one's length with the other's bytes is
  // detectable. Both overwrite Big, but each has its own counter, which a stale write-back by the
  // other would set back.
  struct Writer {
    char letter;
    size_t size;
    const char16_t* counter;
  } writers[] = {{'A', 200000, u"CountA"}, {'B', 150001, u"CountB"}};
  pid_t pids[2];
  for (int w = 0; w < 2; ++w) {
    pids[w] = fork();
    ASSERT_GE(pids[w], 0);
    if (pids[w] == 0) {
      HANDLE h = Open(u"Contended");
      bool ok = h != nullptr;
      const std::string big(writers[w].size, writers[w].letter);
      for (int i = 1; ok && i <= kRounds; ++i)
        ok = SetData(h, u"Big", REG_BINARY, big) == ERROR_SUCCESS &&
             SetData(h, writers[w].counter, REG_DWORD, Dword(static_cast<DWORD>(i))) == ERROR_SUCCESS;
      _exit(ok ? 0 : 1);
    }
  }
  HANDLE h = Open(u"Contended", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  PrinterCloser close{h};
  // 262144 bytes hold either writer's value, so ERROR_MORE_DATA is not an acceptable result below.
  std::string buf(256 * 1024, '\0');
  int running = 2, reads = 0;
  int status[2] = {0, 0};
  bool done[2] = {false, false};
  while (running > 0) {
    DWORD type = 0, needed = 0;
    std::u16string name = u"Big";
    DWORD rc = GetPrinterDataW(h, name.data(), &type, reinterpret_cast<BYTE*>(buf.data()),
                               static_cast<DWORD>(buf.size()), &needed);
    if (rc == ERROR_SUCCESS) {
      ++reads;
      const char first = buf[0];
      // The first byte names the writer and so fixes the length: 200000 for A, 150001 for B. The
      // rest must then repeat that byte.
      ASSERT_TRUE((first == 'A' && needed == 200000) || (first == 'B' && needed == 150001)) << needed;
      ASSERT_EQ(std::string(buf.data(), needed), std::string(needed, first)) << "torn value";
    } else {
      // Until a child has stored Big for the first time, the value may be absent; no other failure
      // is accepted.
      ASSERT_EQ(rc, ERROR_FILE_NOT_FOUND);
    }
    // WNOHANG keeps the reads going while the children write. The done flag prevents a second wait
    // for a child already reaped, which would fail.
    for (int w = 0; w < 2; ++w)
      if (!done[w] && waitpid(pids[w], &status[w], WNOHANG) == pids[w]) {
        done[w] = true;
        --running;
      }
  }
  for (int w = 0; w < 2; ++w) ASSERT_TRUE(WIFEXITED(status[w]) && WEXITSTATUS(status[w]) == 0) << w;
  // Guards against a run in which no read succeeded and the check for torn values never ran.
  EXPECT_GT(reads, 0);
  // Every update of either writer survived the other's.
  for (const auto& w : writers) {
    std::string v;
    ASSERT_EQ(GetData(h, w.counter, &v), ERROR_SUCCESS);
    // Each writer counts from 1 to 40, so a smaller final number means an update was lost.
    EXPECT_EQ(v, Dword(kRounds));
  }
}

}  // namespace
