// Printers: installing, the printer event, opening with rights, information records, names.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "tests/platform/spoolmods/spool_fixture.h"

namespace {

using velq::test::kGraphics;
using velq::test::kModel;
using velq::test::PrinterCloser;
using velq::test::SpoolTest;

// Fetches a printer record in the usual two calls: the first, without a buffer, must fail and
// report the size, the second fills a buffer of exactly that size. The record at the front points
// to strings further back in the same buffer, so the vector has to outlive any use of the record.
std::vector<BYTE> Info(HANDLE h, DWORD level) {
  DWORD needed = 0;
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. After
  // a failure the function goes on and returns what it has.
  EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  EXPECT_TRUE(GetPrinterW(h, level, buf.data(), needed, &needed));
  return buf;
}

// Tests where p starts, with the end of the buffer excluded; null is outside. It does not tell
// whether the object at p also ends inside, so the DEVMODE is checked for that separately.
bool Inside(const std::vector<BYTE>& buf, const void* p) {
  auto* b = static_cast<const BYTE*>(p);
  return b >= buf.data() && b < buf.data() + buf.size();
}

TEST_F(SpoolTest, InstalledPrinterReportsLevel2WithStringsAndDevmodeInItsBuffer) {
  // A DEVMODE with a private part: the whole dmSize + dmDriverExtra must come back.
  std::vector<BYTE> dmBytes(sizeof(DEVMODEW) + 40);
  auto* dm = reinterpret_cast<DEVMODEW*>(dmBytes.data());
  // Six letters and the terminator at two bytes each are 14 bytes. The rest of the name is zero
  // already, since the vector starts out zeroed.
  std::memcpy(dm->dmDeviceName, u"Office", 14);
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = 40;
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  // The private bytes run from 0xA0 to 0xC7 and differ from one another, so a lost, shifted or
  // zeroed part is noticed.
  for (int i = 0; i < 40; ++i) dmBytes[sizeof(DEVMODEW) + i] = static_cast<BYTE>(0xA0 + i);
  ASSERT_TRUE(Install(u"Office", velq::test::kEventUi, u"LPT2:", dm));

  HANDLE h = Open(u"OFFICE", PRINTER_ACCESS_USE);  // names compare without case
  ASSERT_NE(h, nullptr);
  PrinterCloser close{h};
  std::vector<BYTE> buf = Info(h, 2);
  auto* p2 = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(std::u16string(p2->pPrinterName), u"Office");
  EXPECT_EQ(std::u16string(p2->pPortName), u"LPT2:");
  EXPECT_EQ(std::u16string(p2->pDriverName), kModel);
  // A local printer has no server, which is reported as null and not as an empty string.
  EXPECT_EQ(p2->pServerName, nullptr);
  for (const void* s : {static_cast<const void*>(p2->pPrinterName), static_cast<const void*>(p2->pPortName),
                        static_cast<const void*>(p2->pDriverName), static_cast<const void*>(p2->pDatatype),
                        static_cast<const void*>(p2->pDevMode)}) {
    EXPECT_TRUE(Inside(buf, s));
    // Inside the buffer is not enough: the data must also lie behind the fixed record, or it would
    // overwrite the record's own fields.
    EXPECT_GE(static_cast<const BYTE*>(s), buf.data() + sizeof(PRINTER_INFO_2W));
  }
  ASSERT_NE(p2->pDevMode, nullptr);
  // The strings have varying lengths, so the DEVMODE needs padding to land on an address where it
  // may be used as a structure.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p2->pDevMode) % alignof(DEVMODEW), 0u);
  // Compares the public and the private part in one go, sizeof(DEVMODEW) + 40 bytes.
  EXPECT_EQ(std::memcmp(p2->pDevMode, dmBytes.data(), dmBytes.size()), 0);
  EXPECT_LE(reinterpret_cast<BYTE*>(p2->pDevMode) + dmBytes.size(), buf.data() + buf.size());

  // One byte short is still too small.
  DWORD needed = 0;
  // Shows that the size reported is exact: one byte less fails, and the failure reports the full
  // size again.
  EXPECT_FALSE(GetPrinterW(h, 2, buf.data(), static_cast<DWORD>(buf.size() - 1), &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, buf.size());
  // The buffer is large enough here, so the error can only concern the level.
  EXPECT_FALSE(GetPrinterW(h, 3, buf.data(), static_cast<DWORD>(buf.size()), &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

// The event handler runs during Install and leaves what it saw as printer data. The test reads
// those values back through an ordinary handle, so they also have to survive the end of the
// installation.
TEST_F(SpoolTest, InstallRunsThePrinterEventOnceOnACompletePrinter) {
  ASSERT_TRUE(Install(u"Events"));
  HANDLE h = Open(u"Events", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  PrinterCloser close{h};
  std::string v;
  DWORD type = 0;
  ASSERT_EQ(GetData(h, u"EventCount", &v, &type), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  // GetData delivers the raw bytes in a string, so the expected value is built as bytes too. The
  // count 1 rules out a second run of the event.
  EXPECT_EQ(v, Dword(1));
  ASSERT_EQ(GetData(h, u"LastEvent", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, Dword(PRINTER_EVENT_INITIALIZE));
  // The handler saw the printer as installed: its driver and port were there.
  ASSERT_EQ(GetData(h, u"SeenDriver", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, Wsz(kModel));
  ASSERT_EQ(GetData(h, u"SeenPort", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, Wsz(u"LPT1:"));
  ASSERT_EQ(GetData(h, u"InitData", &v, &type), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  // A value of 1500 bytes checks that larger binary data is stored whole.
  ASSERT_EQ(v.size(), 1500u);
  // The pattern i * 7 + 3 wraps at 256: index 36 gives 255 and index 37 gives 6. ASSERT stops at
  // the first wrong byte, where EXPECT could print 1500 messages.
  for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(static_cast<BYTE>(v[i]), static_cast<BYTE>(i * 7 + 3)) << i;
}

TEST_F(SpoolTest, MissingInterfaceDllIsNoErrorButARefusingHandlerUndoesTheInstall) {
  // Named but absent, or there but no module: the printer works without it.
  for (const char16_t* ui : {u"Absent.DLL", velq::test::kGraphics}) {
    // The file name becomes part of the printer name, so the two rounds install different printers
    // and cannot collide.
    const std::u16string name = std::u16string(u"NoUi ") + ui;
    ASSERT_TRUE(Install(name, ui)) << velq::plat::ToUtf8(ui);
    HANDLE h = Open(name, PRINTER_ACCESS_USE);
    ASSERT_NE(h, nullptr);
    std::string v;
    // No count was stored, so no handler ran, although the installation succeeded.
    EXPECT_EQ(GetData(h, u"EventCount", &v), ERROR_FILE_NOT_FOUND);
    ClosePrinter(h);
  }

  // The last argument makes the handler refuse. Unlike a missing handler this is a failure of the
  // whole installation, reported as ERROR_CANCELLED.
  EXPECT_FALSE(Install(u"Refused", velq::test::kEventUi, nullptr, nullptr, u"Refuse"));
  EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
  // The handler runs on a printer that is already complete, so a refusal has to take it away
  // again. The failed open shows that nothing can be reached under the name.
  EXPECT_EQ(Open(u"Refused", PRINTER_ACCESS_USE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  // The name is free again.
  EXPECT_TRUE(Install(u"Refused", nullptr));
}

TEST_F(SpoolTest, InstallRefusesBadInput) {
  // Kept in variables because the table stores pointers to their characters; a temporary would
  // leave those dangling.
  const std::u16string dir = velq::plat::FromUtf8(driverDir_);
  const std::u16string absent = velq::plat::FromUtf8(*scratch_ / "no-driver-folder");
  struct Case {
    const char* what;
    const char16_t* name;
    const char16_t* dir;
    const char16_t* graphics;
    const char16_t* ui;
    DWORD error;
  } cases[] = {
      {"empty name", u"", dir.c_str(), velq::test::kGraphics, nullptr, ERROR_INVALID_PRINTER_NAME},
      {"backslash", u"a\\b", dir.c_str(), velq::test::kGraphics, nullptr, ERROR_INVALID_PRINTER_NAME},
      {"comma", u"a,b", dir.c_str(), velq::test::kGraphics, nullptr, ERROR_INVALID_PRINTER_NAME},
      {"no folder", u"p", absent.c_str(), velq::test::kGraphics, nullptr, ERROR_PATH_NOT_FOUND},
      {"graphics missing", u"p", dir.c_str(), u"Missing.DLL", nullptr, ERROR_UNKNOWN_PRINTER_DRIVER},
      {"graphics outside", u"p", dir.c_str(), u"../driver/Graphics.DLL", nullptr, ERROR_INVALID_PARAMETER},
      {"ui outside", u"p", dir.c_str(), velq::test::kGraphics, u"..", ERROR_INVALID_PARAMETER},
  };
  // Calls the installer directly so that folder and files can vary. Each row has one bad argument,
  // which makes the expected error independent of the order of the checks. File names must be
  // plain names inside the driver folder: "../driver/Graphics.DLL" is refused for its form, with
  // another error than a file that is merely missing.
  for (const auto& c : cases) {
    EXPECT_FALSE(VelqInstallPrinter(c.name, kModel, c.dir, c.graphics, c.ui, nullptr, nullptr, nullptr)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  ASSERT_TRUE(Install(u"Twice", nullptr));
  // The second name differs in case alone, and printer names compare without case, so it counts as
  // the same printer.
  EXPECT_FALSE(Install(u"TWICE", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PRINTER_ALREADY_EXISTS);
}

TEST_F(SpoolTest, UnknownPrintersAndServerNamesAreInvalidPrinterNames) {
  ASSERT_TRUE(Install(u"Known", nullptr));
  // The printer Known exists, so the rows with a server prefix or with ",Job 1" fail because of
  // the additions: they are not stripped to reach the local printer.
  for (const char16_t* name : {u"Unknown", u"\\\\server\\Known", u"\\\\Known", u"Known,Job 1", u""}) {
    EXPECT_EQ(Open(name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME) << velq::plat::ToUtf8(name);
  }
  HANDLE h = nullptr;
  // Open in the rows above always passes a string, so a null name needs a direct call.
  EXPECT_FALSE(OpenPrinterW(nullptr, &h, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
}

// Opening succeeds with every kind of access in the table; the right to change the printer is
// checked when a write is tried. Only the two rows whose access includes PRINTER_ACCESS_ADMINISTER
// may write.
TEST_F(SpoolTest, WritesNeedAdministerRightsAndReadsDoNot) {
  ASSERT_TRUE(Install(u"Rights", nullptr));
  struct Case {
    const char* what;
    DWORD access;  // ~0u: NULL defaults
    bool mayWrite;
  } cases[] = {
      {"NULL defaults", ~0u, false},   {"DesiredAccess 0", 0, false},
      {"PRINTER_ACCESS_USE", PRINTER_ACCESS_USE, false}, {"PRINTER_READ", PRINTER_READ, false},
      {"GENERIC_READ", GENERIC_READ, false},         {"PRINTER_ALL_ACCESS", PRINTER_ALL_ACCESS, true},
      {"PRINTER_ACCESS_ADMINISTER", PRINTER_ACCESS_ADMINISTER, true},
  };
  for (const auto& c : cases) {
    HANDLE h = Open(u"Rights", c.access);
    ASSERT_NE(h, nullptr) << c.what;
    PrinterCloser close{h};
    const DWORD expect = c.mayWrite ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    // The data functions return their error code directly, so it is compared without GetLastError.
    EXPECT_EQ(SetData(h, u"Value", REG_DWORD, Dword(5)), expect) << c.what;
    std::string v;
    // Reading is allowed in every row. A denied write shows up as a value that does not exist, not
    // as a second refusal.
    EXPECT_EQ(GetData(h, u"Value", &v), c.mayWrite ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND) << c.what;
    std::u16string name = u"Value";
    // Deletes what an allowed row has written, so each row starts without the value and the final
    // check after the loop can expect none. The name is a variable because the function takes a
    // pointer to non-const characters.
    EXPECT_EQ(DeletePrinterDataW(h, name.data()), expect) << c.what;
    // Level 7 is a second path for changes, through SetPrinterW, and it must follow the same
    // rights as the printer data.
    PRINTER_INFO_7W p7{nullptr, DSPRINT_UPDATE};
    EXPECT_EQ(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&p7), 0), c.mayWrite ? TRUE : FALSE) << c.what;
    if (!c.mayWrite) {
      // SetPrinterW returns only TRUE or FALSE, so the reason has to be read from the last error.
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << c.what;
    }
  }
  // The denied writes changed nothing.
  HANDLE h = Open(u"Rights", PRINTER_ACCESS_USE);
  PrinterCloser close{h};
  std::string v;
  EXPECT_EQ(GetData(h, u"Value", &v), ERROR_FILE_NOT_FOUND);
  // Counterpart to the denied writes: the action set by the allowed rows is still there through a
  // handle opened later.
  std::vector<BYTE> p7 = Info(h, 7);
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_7W*>(p7.data())->dwAction, DSPRINT_UPDATE);  // from the allowed writes
}

TEST_F(SpoolTest, APrinterWhoseFolderIsReadOnlyCannotBeOpenedForChanges) {
  // Permission bits do not bind root, so the folder would stay writable and the test would prove
  // nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  ASSERT_TRUE(Install(u"Locked", nullptr));
  std::string folder;
  // One printer is installed, so the loop ends with its folder, whatever name that folder has on
  // disk.
  for (const auto& e : std::filesystem::directory_iterator(spoolRoot_ + "/printers")) folder = e.path();
  // 0500 lets the owner list and enter the folder but not write to it. An open with full access
  // must find this out at once, not at the first change.
  ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
  EXPECT_EQ(Open(u"Locked", PRINTER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE h = Open(u"Locked", PRINTER_ACCESS_USE);
  EXPECT_NE(h, nullptr);
  if (h) ClosePrinter(h);
  // Gives the write permission back; without it the entries of the folder could not be deleted
  // afterwards.
  chmod(folder.c_str(), 0700);
}

TEST_F(SpoolTest, PrinterNamesFromOutsideStayInsideTheSpoolRoot) {
  // A name of 155 characters. If a '/' were written as three characters such as %2F, the slashes
  // alone would take 450, more than the 255 bytes a file name may usually have. Long names
  // therefore cannot simply be spelled out, yet must stay distinct.
  const std::u16string longName = u"\u00c9" + std::u16string(150, u'/') + u"tail";
  // Names that differ only in a lone surrogate, or in one against the replacement character, are
  // different printers, short or long.
  const std::u16string names[] = {u"..", u"../escape", u"a/b", u"/abs", u".hidden", u"x/../../y",
                                  u"%2E%2E", u"..%2F", longName, u"Lone \xD800", u"Lone \xDBFF", u"Lone \xDC00",
                                  u"Lone \xFFFD", u"Lone \xD800\xD800", u"Lone \xD83D\xDE00",
                                  longName + u"\xD800", longName + u"\xDFFF"};
  // The names "%2E%2E" and "..%2F" look like the escaped form of others in the list. They must not
  // end up in the same folder as the names they resemble.
  for (const auto& n : names) ASSERT_TRUE(Install(n, nullptr)) << velq::plat::ToUtf8(n);

  // Only the spool root, the registry root and the driver folder are in the scratch folder, and
  // every printer is one folder directly inside printers/.
  std::set<std::string> top;
  for (const auto& e : std::filesystem::directory_iterator(scratch_->path())) top.insert(e.path().filename());
  // A name such as "../escape" that was used as a path would leave a further entry here.
  EXPECT_EQ(top, (std::set<std::string>{"spool", "driver"}));
  std::set<std::string> printerFolders;
  for (const auto& e : std::filesystem::directory_iterator(spoolRoot_ + "/printers")) {
    ASSERT_TRUE(e.is_directory()) << e.path();
    // A leading dot would allow "." and ".." or a hidden folder, so no folder name may begin with
    // one.
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    printerFolders.insert(e.path().filename());
  }
  // As many folders as names: two names mapped to one folder would make the set smaller.
  EXPECT_EQ(printerFolders.size(), std::size(names));

  // Each name reaches its own printer, whatever its case.
  for (const auto& n : names) {
    // Raises the letters a to z only, by 32, so 'a' (97) becomes 'A' (65). Other characters, the
    // lone surrogates among them, stay as they are.
    std::u16string upper = n;
    for (auto& c : upper)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    HANDLE h = Open(upper, PRINTER_ACCESS_USE);
    ASSERT_NE(h, nullptr) << velq::plat::ToUtf8(n);
    std::vector<BYTE> buf = Info(h, 4);
    // The open used the upper-case spelling, but the record must give the name as it was
    // installed. This also proves that the handle belongs to this printer and not to a similar
    // one.
    EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_4W*>(buf.data())->pPrinterName), n);
    ClosePrinter(h);
  }
}

// Each block replaces one part of the spool tree by a symbolic link to the folder outside, checks
// that calls refuse to go through it, and puts the tree back. The blocks share the printer Office
// and build on one another, so their order matters.
TEST_F(SpoolTest, LinksPlantedBelowTheSpoolRootAreNeverFollowed) {
  namespace fs = std::filesystem;
  const std::string outside = *scratch_ / "outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
  // Tells whether the library has left anything in the outside folder. An entry called kept is let
  // through, as that is where the blocks park things themselves. It is called while nothing is
  // parked, so the folder has to be empty then.
  auto untouched = [&] {
    for (const auto& e : fs::recursive_directory_iterator(outside))
      if (e.path().filename() != "kept") return false;
    return true;
  };
  ASSERT_TRUE(Install(u"Office", nullptr));
  // The folder is named office for the printer Office: the name on disk is in lower case.
  const std::string printers = spoolRoot_ + "/printers", office = printers + "/office";
  // Returns the driver path, or an empty string with the reason in *err. The last error is cleared
  // first, so an old code cannot pass for the reason.
  auto driverPath = [](HANDLE h, DWORD* err) {
    std::vector<BYTE> buf(4096);
    DWORD needed = 0;
    SetLastError(ERROR_SUCCESS);
    const BOOL ok = GetPrinterDriverW(h, nullptr, 2, buf.data(), static_cast<DWORD>(buf.size()), &needed);
    *err = ok ? ERROR_SUCCESS : GetLastError();
    return ok ? std::u16string(reinterpret_cast<DRIVER_INFO_2W*>(buf.data())->pDriverPath) : std::u16string();
  };

  {
    SCOPED_TRACE("the printer's jobs folder is a link");
    // symlink fails when the path exists, so the real folder has to go first.
    fs::remove_all(office + "/jobs");
    ASSERT_EQ(symlink(outside.c_str(), (office + "/jobs").c_str()), 0);
    HANDLE h = Open(u"Office", PRINTER_ACCESS_USE);
    ASSERT_NE(h, nullptr);
    std::u16string doc = u"Report";
    DOC_INFO_1W di{doc.data(), nullptr, nullptr};
    // Starting a document would create files in the jobs folder. Job id 0 means failure, and the
    // outside folder is checked afterwards because an error alone does not prove that nothing was
    // written.
    EXPECT_EQ(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di)), 0u);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    ClosePrinter(h);
    EXPECT_TRUE(untouched());
    ASSERT_EQ(unlink((office + "/jobs").c_str()), 0);
  }
  {
    SCOPED_TRACE("the printer's folder is a link to a copy outside");
    // Opened before the swap, so the block covers a handle already in use as well as a new open.
    HANDLE h = Open(u"Office");
    ASSERT_NE(h, nullptr);
    // The complete folder is moved and then linked to from its old place. Its contents are still
    // valid, so a refusal can only be due to the link.
    fs::rename(office, outside + "/kept");
    ASSERT_EQ(symlink((outside + "/kept").c_str(), office.c_str()), 0);
    EXPECT_EQ(Open(u"Office", PRINTER_ACCESS_USE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    // The old handle must not reach the moved folder either. Which error it gets is left open;
    // that it fails is what counts.
    EXPECT_NE(SetData(h, u"Planted", REG_DWORD, Dword(1)), static_cast<DWORD>(ERROR_SUCCESS));
    std::string got;
    EXPECT_NE(GetData(h, u"Planted", &got), static_cast<DWORD>(ERROR_SUCCESS));
    // Looks at the disk as well, since the write could have reported an error after creating the
    // file.
    EXPECT_FALSE(fs::exists(outside + "/kept/data"));
    DWORD needed = 0, count = 7;
    // Office is the only printer, and one behind a link is not listed. The call therefore succeeds
    // without a buffer, and count drops from 7 to 0.
    EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(count, 0u);
    ClosePrinter(h);
    // The link has to be removed before the folder returns, as a folder cannot be renamed onto a
    // link.
    ASSERT_EQ(unlink(office.c_str()), 0);
    fs::rename(outside + "/kept", office);
  }
  {
    SCOPED_TRACE("the printers folder is a link");
    // Now the link sits one level higher. Installing must not create a folder through it, and the
    // printer must not be found through it.
    fs::rename(printers, spoolRoot_ + "/real-printers");
    ASSERT_EQ(symlink(outside.c_str(), printers.c_str()), 0);
    EXPECT_FALSE(Install(u"Second", nullptr));
    EXPECT_EQ(Open(u"Office", PRINTER_ACCESS_USE), nullptr);
    EXPECT_TRUE(untouched());
    ASSERT_EQ(unlink(printers.c_str()), 0);
    fs::rename(spoolRoot_ + "/real-printers", printers);
  }
  {
    SCOPED_TRACE("the drivers folder is a link");
    const std::string drivers = spoolRoot_ + "/drivers";
    // This works only while no drivers folder exists yet, since symlink does not replace anything.
    ASSERT_EQ(symlink(outside.c_str(), drivers.c_str()), 0);
    WCHAR dir[600];
    DWORD needed = 0;
    // Asking for the directory also creates it when needed, so a link in its place has to make the
    // call fail. The size is given in bytes, hence sizeof and not the number of characters.
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed));
    ASSERT_EQ(unlink(drivers.c_str()), 0);
    // With the link gone the same call succeeds and leaves a real folder behind, which the next
    // block needs as the parent of its model folder.
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed));
    EXPECT_EQ(velq::plat::ToUtf8(dir), drivers);
    EXPECT_FALSE(fs::is_symlink(drivers));
  }
  {
    SCOPED_TRACE("a driver folder inside the spool root becomes a link, or its file does");
    const std::string model = spoolRoot_ + "/drivers/model";
    ASSERT_EQ(mkdir(model.c_str(), 0700), 0);
    // The file is plain text and not a module. Installing accepts it here, as the driver record
    // merely names its path.
    ASSERT_TRUE(velq::test::WriteFileBytes(model + "/Graphics.DLL", "the driver"));
    ASSERT_TRUE(VelqInstallPrinter(u"Inside", kModel, velq::plat::FromUtf8(model).c_str(), kGraphics, nullptr, nullptr,
                                   nullptr, nullptr));
    HANDLE h = Open(u"Inside", PRINTER_ACCESS_USE);
    ASSERT_NE(h, nullptr);
    DWORD err = 0;
    // Establishes that the path is reported as long as no link is involved; otherwise the refusals
    // below would prove little.
    EXPECT_EQ(velq::plat::ToUtf8(driverPath(h, &err)), model + "/Graphics.DLL");
    // The folder was real when the printer was installed, so the check has to be repeated when the
    // driver is asked for, not made just once.
    fs::rename(model, outside + "/kept");
    ASSERT_EQ(symlink((outside + "/kept").c_str(), model.c_str()), 0);
    EXPECT_EQ(driverPath(h, &err), u"");
    EXPECT_EQ(err, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Installing from a driver folder reached through a link inside the root is refused too.
    EXPECT_FALSE(VelqInstallPrinter(u"Through", kModel, velq::plat::FromUtf8(model).c_str(), kGraphics, nullptr,
                                    nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_EQ(unlink(model.c_str()), 0);
    fs::rename(outside + "/kept", model);
    // Second variant: the folder is real again and the file in it is replaced by a link. The name
    // kept is free after the rename above and now serves for a file.
    ASSERT_EQ(unlink((model + "/Graphics.DLL").c_str()), 0);
    ASSERT_TRUE(velq::test::WriteFileBytes(outside + "/kept", "another driver"));
    ASSERT_EQ(symlink((outside + "/kept").c_str(), (model + "/Graphics.DLL").c_str()), 0);
    // Checking the folders on the way is not enough; the last part of the path must not be a link
    // either.
    EXPECT_EQ(driverPath(h, &err), u"");
    EXPECT_EQ(err, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ClosePrinter(h);
  }
}

TEST_F(SpoolTest, EnumerationListsPrintersByNameAndDeleteRemovesThem) {
  // Both start at 77, so the zeros below must come from the call. With no printers there is
  // nothing to copy, and the call succeeds even without a buffer.
  DWORD needed = 77, count = 77;
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));  // none yet
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
  // Installed out of order, so the sorted list cannot be a result of the order of creation.
  for (const char16_t* n : {u"charlie", u"Alpha", u"bravo"}) ASSERT_TRUE(Install(n, nullptr));
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buf.data(), needed, &needed, &count));
  ASSERT_EQ(count, 3u);
  // The records form an array at the start of the buffer, and their name pointers lead to the
  // strings.
  auto* p4 = reinterpret_cast<PRINTER_INFO_4W*>(buf.data());
  EXPECT_EQ(std::u16string(p4[0].pPrinterName), u"Alpha");
  EXPECT_EQ(std::u16string(p4[1].pPrinterName), u"bravo");
  EXPECT_EQ(std::u16string(p4[2].pPrinterName), u"charlie");

  HANDLE h = Open(u"bravo", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  // Deleting is a change to the printer and needs a handle with the right to administer it; the
  // refused attempt must leave bravo in place for the next one.
  EXPECT_FALSE(DeletePrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ClosePrinter(h);
  h = Open(u"bravo", PRINTER_ALL_ACCESS);
  ASSERT_TRUE(DeletePrinter(h));
  // The handle stays valid as an object and must still be closed, but calls through it report that
  // the printer is gone.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));  // the handle outlives its printer
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  ClosePrinter(h);
  EXPECT_EQ(Open(u"bravo"), nullptr);
  // Accepts success or a buffer that is too small, since this call is made for the size in needed.
  // Any other error ends the test.
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 1, nullptr, 0, &needed, &count) ||
              GetLastError() == ERROR_INSUFFICIENT_BUFFER);
  buf.assign(needed, 0);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 1, buf.data(), needed, &needed, &count));
  // Two of the three printers remain after bravo was deleted, counted at another level than
  // before.
  EXPECT_EQ(count, 2u);
}

TEST_F(SpoolTest, DriverRecordsNameTheFilesOfTheDriverFolder) {
  ASSERT_TRUE(Install(u"Driver"));
  HANDLE h = Open(u"Driver", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  PrinterCloser close{h};
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buf.data(), needed, &needed));
  auto* d2 = reinterpret_cast<DRIVER_INFO_2W*>(buf.data());
  // The record gives resolved paths, so the expected folder is resolved too. Otherwise the test
  // would fail wherever the temporary folder is reached through a link.
  const std::string real = std::filesystem::canonical(driverDir_);
  EXPECT_EQ(velq::plat::ToUtf8(d2->pDriverPath), real + "/Graphics.DLL");
  EXPECT_EQ(velq::plat::ToUtf8(d2->pConfigFile), real + "/EventUi.DLL");
  // A driver without a data file has an empty string there, not a null pointer, so it can be read
  // without a check.
  EXPECT_EQ(std::u16string(d2->pDataFile), u"");
  EXPECT_EQ(std::u16string(d2->pName), kModel);
  std::u16string env = u"Windows 4.0";
  // The buffer is large enough and the printer is valid, so the error comes from the environment
  // name alone.
  EXPECT_FALSE(GetPrinterDriverW(h, env.data(), 2, buf.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);

  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The size is reported in bytes and a WCHAR has two, so half of it is the number of characters
  // with the terminator.
  std::vector<WCHAR> dir(needed / 2);
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir.data()), needed, &needed));
  EXPECT_EQ(velq::plat::ToUtf8(dir.data()), spoolRoot_ + "/drivers");
  struct stat st;
  // The returned path must lead to something that exists, as the caller is expected to put files
  // there.
  EXPECT_EQ(stat((spoolRoot_ + "/drivers").c_str(), &st), 0);
}

}  // namespace
