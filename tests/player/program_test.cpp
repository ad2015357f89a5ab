// The player program's parts: the command line, the language library and the texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/module.h"
#include "player/program.h"

namespace {

namespace player = velq::player;

// One command line with what ProcessJnlCommandLine must leave behind. The two strings are checked
// for refused lines too, since a refusal keeps what was read before it: a second -j leaves the
// first journal in place and a -l after it unread.
struct LineCase {
  const char* line;
  bool ok;
  const char* journal;  // nullptr: none seen
  const char* library;
  bool deletes;
};

// Letters match in either case, -p is accepted without effect on the results, and text after -d is
// ignored. A line without both -j and -l is refused. In "-j/tmp/a b.jnl -lLib" the value ends at
// the blank, "b.jnl" is no option, and the scan stops before -l.
TEST(PlayerCommandLine, OptionsValuesAndRefusals) {
  const LineCase cases[] = {
      {"-j/tmp/a.jnl -lVelq2t1.DLL -d", true, "/tmp/a.jnl", "Velq2t1.DLL", true},
      {"-J/tmp/a.jnl -LVelq2t1.DLL -D", true, "/tmp/a.jnl", "Velq2t1.DLL", true},
      {"-j/tmp/a.jnl -lVelq2t1.DLL", true, "/tmp/a.jnl", "Velq2t1.DLL", false},
      {"\t -j/tmp/a.jnl  -pAny:value -lLib -dxyz", true, "/tmp/a.jnl", "Lib", true},
      {"-x -j/tmp/a.jnl -lLib", false, nullptr, nullptr, false},       // an unknown letter ends the scan
      {"-j/tmp/a b.jnl -lLib", false, "/tmp/a", nullptr, false},        // values end at a blank
      {"-j/tmp/a.jnl -j/tmp/other.jnl -lLib", false, "/tmp/a.jnl", nullptr, false},  // a second -j
      {"-j/tmp/a.jnl -lLib -lOther -d", false, "/tmp/a.jnl", "Lib", false},          // a second -l
      {"-j/tmp/a.jnl", false, "/tmp/a.jnl", nullptr, false},
      {"", false, nullptr, nullptr, false},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::string buffer = c.line;
    // Fresh globals for each line, so a delete flag set by one case cannot show up in the next.
    player::PlayerGlobals g;
    char* journal = nullptr;
    char* library = nullptr;
    EXPECT_EQ(player::ProcessJnlCommandLine(&g, buffer.data(), &journal, &library), c.ok ? TRUE : FALSE);
    if (c.journal != nullptr) {
      ASSERT_NE(journal, nullptr);
      EXPECT_STREQ(journal, c.journal);
    } else {
      EXPECT_EQ(journal, nullptr);
    }
    if (c.library != nullptr) {
      ASSERT_NE(library, nullptr);
      EXPECT_STREQ(library, c.library);
    } else {
      EXPECT_EQ(library, nullptr);
    }
    EXPECT_EQ((g.dwPageFlags & player::kPageDeleteJournal) != 0, c.deletes);
  }
}

// The absolute path names the same file that PlayerTexts loads, so it is refused for its form and
// not because the file is absent. The last name has an acceptable form but no file behind it.
TEST(PlayerCommandLine, LanguageLibraryIsABareNameLoadedAsData) {
  player::PlayerGlobals g;
  for (const char* name : {"", "../Velq2t1.DLL", "sub/Velq2t1.DLL", "sub\\Velq2t1.DLL",
                           VELQ_DRIVER_DIR_A "/Velq2t1.DLL", "NoSuchLibrary.DLL"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(player::LoadLanguageLibrary(&g, name), nullptr);
  }
}

class PlayerTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The replaced string ids are kept outside PlayerGlobals, so a new g_ does not reset them.
    // They are reset before and after each test.
    player::ResetLanguageStrings();
    lib_ = LoadLibraryExA(VELQ_DRIVER_DIR_A "/Velq2t1.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(lib_, nullptr);
  }
  // GoogleTest runs this even when the assertion in SetUp fails, hence the null check on lib_.
  void TearDown() override {
    player::jfGetString(&g_, player::kStrFree, 0);
    if (lib_ != nullptr) FreeLibrary(lib_);
    player::ResetLanguageStrings();
  }
  player::PlayerGlobals g_;
  HMODULE lib_ = nullptr;
};

TEST_F(PlayerTexts, StringsComeFromTheLanguageLibraryOrTheirFallback) {
  g_.hLangLib = lib_;
  const std::pair<int, std::u16string> cases[] = {
      {player::kStrTitle, u"Job Finishing Player"},
      {player::kStrClassName, u"TOBRELAY"},
      {player::kStrError, u"Error"},
      {player::kStrPrintingFile, u"Printing File %s to port %s"},
      {player::kStrPrintingPage, u"Printing page %d of %d"},
      {player::kStrManualDuplex, u"Now re-insert the pages for Manual Duplexing"},
      {77, u"String 77 not found"},  // outside the table: string id 0
  };
  // All cases share slot 2, so each text is copied into a string before the next call can reuse
  // the slot.
  for (const auto& [id, text] : cases) EXPECT_EQ(std::u16string(player::jfGetString(&g_, id, 2)), text) << id;
  // The four slots are apart; others are refused.
  const WCHAR* a = player::jfGetString(&g_, player::kStrTitle, 0);
  // Both pointers are read after both calls: if slots 0 and 3 shared a buffer, a would read
  // "TOBRELAY".
  const WCHAR* b = player::jfGetString(&g_, player::kStrClassName, 3);
  EXPECT_EQ(std::u16string(a), u"Job Finishing Player");
  EXPECT_EQ(std::u16string(b), u"TOBRELAY");
  EXPECT_EQ(player::jfGetString(&g_, player::kStrTitle, 4), nullptr);
  EXPECT_EQ(player::jfGetString(&g_, player::kStrTitle, -1), nullptr);

  g_.hLangLib = nullptr;  // a library without the title
  EXPECT_EQ(std::u16string(player::jfGetString(&g_, player::kStrTitle, 1)), u"String 16385 not found");
}

TEST_F(PlayerTexts, ReplacedStringIdsApplyToTheManualDuplexText) {
  g_.hLangLib = lib_;
  EXPECT_FALSE(player::ReplaceLanguageStringID(player::kStrManualDuplex, 805));
  // The id passed here also becomes the stored replacement, which the lookup below then returns as
  // 801. Passing 805 afterwards brings the duplex text back.
  EXPECT_EQ(std::u16string(player::jfGetStringFromID(&g_, player::kStrManualDuplex, 801)), u"TOBRELAY");
  EXPECT_EQ(player::LookUpLanguageString(player::kStrManualDuplex), 801);
  EXPECT_EQ(std::u16string(player::jfGetStringFromID(&g_, player::kStrManualDuplex, 805)),
            u"Now re-insert the pages for Manual Duplexing");
}

}  // namespace

namespace {

TEST(PlayerWindow, TitleFallbackHiddenOrMinimisedAndNeverRestored) {
  player::PlayerGlobals g;
  g.hLangLib = nullptr;  // a library without strings 800 and 801
  ASSERT_TRUE(player::InitInstance(&g));
  // This needs the window class from InitInstance, named through the same null library. Class name
  // and title use different slots because both pointers must stay valid during the one call.
  HWND w = CreateWindowExW(0, player::jfGetString(&g, player::kStrClassName, 0),
                           player::jfGetString(&g, player::kStrTitle, 1), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  WCHAR title[64];
  GetWindowTextW(w, title, 64);
  EXPECT_EQ(std::u16string(title), u"String 16385 not found");

  // The header's flag bit 1 hides the player; otherwise it is minimised.
  for (uint8_t flags : {0, 2}) {
    g.journalBytes.assign(64, 0);
    g.journalBytes[0] = 1;
    g.journalBytes[5] = flags;
    EXPECT_EQ(player::QueryHideTobrelay(&g), flags == 2 ? TRUE : FALSE);
  }
  ShowWindow(w, SW_SHOWMINNOACTIVE);
  // SW_RESTORE would normally bring a minimised window back, so a window that is still iconic
  // shows that the player's window refuses it.
  ShowWindow(w, SW_RESTORE);
  EXPECT_TRUE(IsIconic(w));
  SendMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
  MSG m;
  // GetMessageW returns FALSE for WM_QUIT, so closing the window must have ended the message loop
  // too.
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  player::jfGetString(&g, player::kStrFree, 0);
}

}  // namespace
