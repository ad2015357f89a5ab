// The resource compiler as a program: its refusals ("file:line: message", status 1, nothing
// written) and what it makes of accepted scripts, read back through the layer's blob parser.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/resource/blob_format.h"
#include "platform/resource/internal/resource_directory.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using velq::plat::ResourceDirectory;
using velq::plat::ResourceKey;
using velq::test::ReadFileBytes;
using velq::test::ScratchDir;
using velq::test::WriteFileBytes;

// Runs the resource compiler through a shell and checks both what it refuses and what it produces.
// The refusal table feeds a single loop that expects one message per script and no files left
// behind. Accepted scripts go through Compiled, which runs the tool once, loads the binary blob
// and parses it, so that the tests can ask for resources by type and id. Both paths rest on Rescc,
// which returns the exit status together with everything printed.
const std::string kScripts = RESCC_SCRIPTS;

// A status of -1 means that the command could not be started or did not exit normally, so it
// cannot be mistaken for the tool's own 0, 1 or 2.
struct RunResult {
  int status = -1;
  std::string output;
};

// Single quotes keep the shell from expanding anything in an argument. A quote inside it closes
// the string, adds an escaped quote and opens the string again: a'b becomes 'a'\''b'. An empty
// argument becomes '' and so still counts as one.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

RunResult Rescc(const std::vector<std::string>& args) {
  std::string cmd = Quote(RESCC_PATH);
  for (const auto& a : args) cmd += " " + Quote(a);
  // Error messages join the pipe, so output holds both streams. This part is shell syntax and must
  // stay unquoted.
  cmd += " 2>&1";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  // The pipe is read to its end before pclose; closing it early could cut the tool off in the
  // middle of its output. Chunks are appended by length, so zero bytes survive.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
  int st = pclose(p);
  // pclose returns a wait status, not an exit code, and WEXITSTATUS has a meaning only after a
  // normal exit.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

struct Refusal {
  const char* script;
  const char* where;    // "file:line" of the refusal
  const char* message;  // a part of its message
  // A file under kScripts to pass with --allow; null runs the script without an allow-list.
  const char* allow = nullptr;
};

const Refusal kRefusals[] = {
    {"dup_string.rc", "dup_string.rc:5", "duplicate string id 100 (first defined at"},
    {"dup_string_tables.rc", "dup_string_tables.rc:8", "duplicate string id 100"},
    {"dup_dialog.rc", "dup_dialog.rc:5", "duplicate dialog 10 (first defined at"},
    {"dup_control.rc", "dup_control.rc:7", "duplicate control id 5 in dialog 10"},
    {"dup_named.rc", "dup_named.rc:2", "duplicate resource of type METAFILE LPAGEUP"},
    {"missing_file.rc", "missing_file.rc:2", "cannot find file 'nothere.ps'"},
    {"missing_include.rc", "missing_include.rc:1", "cannot find include file 'ids_missing.h'"},
    {"dialog_menu.rc", "dialog_menu.rc:3", "dialog menu MAINMENU names no resource"},
    {"dialog_class.rc", "dialog_class.rc:2", "CLASS names nothing"},
    {"control_class.rc", "control_class.rc:3", "the control class names nothing"},
    {"missing_string.rc", "missing_string.rc:8", "names string 7003, which no string table defines"},
    {"missing_string.rc", "missing_string.rc:9", "names string 7353", "missing_string_partial.allow"},
    {"missing_string_caption.rc", "missing_string_caption.rc:2", "the caption names string 7002"},
    {"string_too_long.rc", "string_too_long.rc:10", "string 2 has 65536 UTF-16 units"},
    {"ps_too_big.rc", "ps_too_big.rc:2", "is 65536 bytes; its length is a WORD, at most 65,535"},
    {"short_range.rc", "short_range.rc:3", "control x 40000 does not fit in a SHORT"},
    {"word_range.rc", "word_range.rc:2", "font point size 70000 does not fit in a WORD"},
    {"version_part_range.rc", "version_part_range.rc:2", "70000 does not fit in a WORD"},
    {"string_id_range.rc", "string_id_range.rc:4", "string id 65536 is out of range"},
    {"control_id_range.rc", "control_id_range.rc:3", "control id 74565 is out of range"},
    {"user_type_range.rc", "user_type_range.rc:1", "numbered user type 5 is out of range"},
    {"setfont_without_font.rc", "setfont_without_font.rc:1", "DS_SETFONT but the dialog has no FONT"},
    {"version_mixed.rc", "version_mixed.rc:8", "strings or numbers, not both"},
    {"unknown_control.rc", "unknown_control.rc:4", "unknown control statement 'LTEXTX'"},
    {"unknown_kind.rc", "unknown_kind.rc:5", "unknown resource kind 'DIALOGG'"},
    {"unknown_identifier.rc", "unknown_identifier.rc:2", "unknown identifier 'WS_CHLD'"},
    {"unknown_directive.rc", "unknown_directive.rc:2", "unknown directive '#inclde'"},
    {"unsupported_kind.rc", "unsupported_kind.rc:1", "BITMAP resources are not supported"},
    {"syntax_comma.rc", "syntax_comma.rc:3", "expected ',' after the control's y, found '10'"},
    {"unterminated_string.rc", "unterminated_string.rc:3", "unterminated string"},
    {"missing_end.rc", "missing_end.rc:4", "expected END of the dialog, found the end of the file"},
    {"if_without_endif.rc", "if_without_endif.rc:3", "#if without #endif"},
    {"error_in_header.rc", "error_in_header.h:3", "#error this header refuses"},
    {"invalid_utf8.rc", "invalid_utf8.rc:4", "invalid UTF-8 in string"},
    {"division_by_zero.rc", "division_by_zero.rc:2", "division by zero"},
};

TEST(RescRefusals, EachNamesFileAndLineExitsNonzeroAndWritesNothing) {
  ScratchDir dir("rescc-refusals");
  // One byte more than a WORD length can tell. The file is too dull to keep among the scripts, so
  // it is made here and found through the -I folder.
  ASSERT_TRUE(WriteFileBytes(dir / "big.ps", std::string(65536, 'x')));
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.script);
    const std::string out = dir / "out.cpp", ids = dir / "out_ids.h";
    // An old output is planted before every run, so its absence afterwards shows that a refusal
    // also removes what an earlier run left.
    ASSERT_TRUE(WriteFileBytes(out, "stale output of an earlier run"));
    std::vector<std::string> args = {kScripts + "/" + r.script, "-o", out, "--ids", ids, "-I", dir.path()};
    if (r.allow) args.insert(args.end(), {"--allow", kScripts + "/" + r.allow});
    RunResult run = Rescc(args);
    EXPECT_EQ(run.status, 1) << run.output;
    // The ": " after the place keeps "x.rc:1" from matching "x.rc:10".
    size_t at = run.output.find(std::string(r.where) + ": ");
    EXPECT_NE(at, std::string::npos) << run.output;
    // The search starts at the place found above, so the message must follow it. If the place was
    // not found, at is npos and this check fails too.
    EXPECT_NE(run.output.find(r.message, at), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out)) << "a refused script must leave no output behind";
    EXPECT_FALSE(fs::exists(ids));
  }
}

TEST(RescRefusals, CommandLineMistakesAreUsageErrors) {
  EXPECT_EQ(Rescc({}).status, 2);
  EXPECT_EQ(Rescc({kScripts + "/dup_string.rc"}).status, 2);  // no -o
  EXPECT_EQ(Rescc({kScripts + "/dup_string.rc", "-o"}).status, 2);
  EXPECT_EQ(Rescc({kScripts + "/dup_string.rc", "-o", "x", "--bogus"}).status, 2);
  // Here the command line is complete and only the input is absent, so the status is 1 and not the
  // 2 of a usage error.
  RunResult missing = Rescc({kScripts + "/no_such_script.rc", "-o", "/dev/null"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("cannot open the script"), std::string::npos);
}

// An accepted script, compiled into a blob and parsed back by the layer.
class Compiled {
 public:
  // Every kind of output is requested in one run. The constructor does not check the result, so a
  // test must assert run.status and directory before it relies on the lookups.
  Compiled(const ScratchDir& dir, const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {kScripts + "/" + script, "-o", dir / "out.cpp", "--blob", dir / "out.bin",
                                     "--ids", dir / "ids.h", "--depfile", dir / "out.d", "-I", dir.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    run = Rescc(args);
    std::string bytes = ReadFileBytes(dir / "out.bin");
    blob.assign(bytes.begin(), bytes.end());
    directory = ResourceDirectory::Parse(blob.data(), blob.size());
  }

  // Gives null both when the blob did not parse and when the resource is absent; the error code is
  // dropped. The lookup passes language 0, and the text test expects it to reach the US English
  // block.
  const velq::plat::ResourceEntry* Find(uint16_t type, uint16_t name) const {
    if (!directory) return nullptr;
    ResourceKey t, n;
    t.id = type;
    n.id = name;
    DWORD error = 0;
    return directory->Find(t, n, 0, &error);
  }

  // String id from the string-table blocks, decoded by hand; nullopt when absent.
  std::optional<std::u16string> String(uint16_t id) const {
    // Strings are stored in blocks of 16, numbered from 1. Id 17 is in block 17 / 16 + 1 = 2 at
    // slot 17 % 16 = 1, and id 65535 is in block 4096 at slot 15.
    const auto* e = Find(velq::rsrc::kTypeString, static_cast<uint16_t>(id / 16 + 1));
    if (!e) return std::nullopt;
    size_t pos = 0;
    // Slots have no index: each is a 16-bit count followed by that many UTF-16 units, so a slot is
    // reached only by stepping over those before it.
    for (int slot = 0; slot < 16; ++slot) {
      if (pos + 2 > e->size) return std::nullopt;
      uint16_t n = velq::rsrc::ReadU16(e->data + pos);
      if (slot == id % 16) {
        // A zero count is all that an unused slot holds, so an empty string cannot be told from a
        // missing one.
        if (n == 0) return std::nullopt;
        std::u16string s;
        for (uint16_t i = 0; i < n; ++i) s += static_cast<char16_t>(velq::rsrc::ReadU16(e->data + pos + 2 + 2 * i));
        return s;
      }
      // The count takes 2 bytes and each unit 2 more, so a slot of 5 units moves pos on by 12.
      pos += 2 + 2 * size_t{n};
    }
    return std::nullopt;
  }

  RunResult run;
  // Declared before directory, so that on destruction the directory is released before the bytes
  // it was parsed from.
  std::vector<uint8_t> blob;
  std::shared_ptr<const ResourceDirectory> directory;
};

TEST(RescOutput, StringLiteralsFollowTheResourceLanguage) {
  ScratchDir dir("rescc-text");
  Compiled c(dir, "accept_text.rc");
  ASSERT_EQ(c.run.status, 0) << c.run.output;
  ASSERT_TRUE(c.directory);
  const struct {
    uint16_t id;
    std::u16string text;
  } kCases[] = {
      {1, u"tab\there\nline \\ back \"quoted\""},
      {2, u"say \"hi\""},
      {3, u"A\u20ACA"},  // \x80 is the euro sign in code page 1252, \101 an octal 'A'
      {4, u"\u20ACA"},   // in L"" strings \x takes four digits
      {5, u"concatenated"},
      {6, u"\u00FC\u20AC\U0001D11E"},  // UTF-8 input; beyond the BMP as a surrogate pair
      {7, u"C:\\PAGEOVER\\q"},         // no escapes there: the backslashes stay
      {17, u"next block"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.id);
    auto s = c.String(k.id);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(*s, k.text);
  }
  EXPECT_FALSE(c.String(8).has_value()) << "an empty string is an absent one";
  EXPECT_FALSE(c.String(9).has_value());
  const auto* block = c.Find(velq::rsrc::kTypeString, 1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->language, velq::rsrc::kLangEnglishUS);
  // Ids 0-15 are block 1 and id 17 is block 2: block 1 holds 16 counts and the characters.
  size_t chars = 0;
  for (uint16_t id = 0; id < 16; ++id) chars += c.String(id).value_or(u"").size();
  // Sixteen counts of 2 bytes make the 32. size() counts UTF-16 units, so the character beyond the
  // BMP adds 2 units, or 4 bytes. A terminator or padding in the block would break the equality.
  EXPECT_EQ(block->size, 32 + 2 * chars);
  EXPECT_NE(c.Find(velq::rsrc::kTypeString, 2), nullptr);
}

TEST(RescOutput, BoundariesThatStillFitTheirFields) {
  ScratchDir dir("rescc-bounds");
  // The longest file whose size still fits in a WORD, one byte less than the one the refusal test
  // uses.
  ASSERT_TRUE(WriteFileBytes(dir / "exact.ps", std::string(65535, 'p')));
  Compiled c(dir, "accept_bounds.rc");
  ASSERT_EQ(c.run.status, 0) << c.run.output;
  ASSERT_TRUE(c.directory);
  auto s = c.String(65535);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->size(), 65535u);
  const auto* ps = c.Find(velq::rsrc::kTypePostScript, 65535);
  ASSERT_NE(ps, nullptr);
  // The 3 extra bytes are the 2-byte length in front and a zero byte behind, so the text starts at
  // data[2] and the zero is at data[65537].
  ASSERT_EQ(ps->size, 65535u + 3);
  EXPECT_EQ(velq::rsrc::ReadU16(ps->data), 65535);
  EXPECT_EQ(ps->data[2], 'p');
  EXPECT_EQ(ps->data[ps->size - 1], 0);
  const auto* dlg = c.Find(velq::rsrc::kTypeDialog, 10);
  ASSERT_NE(dlg, nullptr);
  // ReadU16 returns an unsigned value; the cast brings the sign back, so 0x8000 reads as -32768.
  EXPECT_EQ(static_cast<int16_t>(velq::rsrc::ReadU16(dlg->data + 10)), -32768);  // x
  EXPECT_EQ(static_cast<int16_t>(velq::rsrc::ReadU16(dlg->data + 12)), 32767);   // y
  EXPECT_EQ(velq::rsrc::ReadU16(dlg->data + 8), 3) << "two IDC_STATIC labels and a button";
}

TEST(RescOutput, PreprocessorIdsHeaderAndDependencies) {
  ScratchDir dir("rescc-ids");
  // FAMILY_B=1 must select neither family, which shows that the value is compared and not just
  // whether the macro exists. All three runs write to the same folder, so the files read after the
  // loop come from the last one.
  for (const auto& [define, caption] : std::vector<std::pair<std::string, std::u16string>>{
           {"-DFAMILY_B=2", u"Family B"}, {"-DFAMILY_A", u"Family A"}, {"-DFAMILY_B=1", u"No family"}}) {
    SCOPED_TRACE(define);
    Compiled c(dir, "accept_ids.rc", {define});
    ASSERT_EQ(c.run.status, 0) << c.run.output;
    // The "?" makes an absent string fail the comparison instead of dereferencing an empty
    // optional.
    EXPECT_EQ(c.String(7002).value_or(u"?"), caption);
    EXPECT_EQ(c.String(7003).value_or(u"?"), u"sum");
  }
  // Only ids written as one macro are symbolic; other macros and sums are not.
  const std::string ids = ReadFileBytes(dir / "ids.h");
  ASSERT_NE(ids.find("#pragma once"), std::string::npos) << ids;
  // The macros come in alphabetical order with their expressions worked out: 1000 + 1 is 1001, (1
  // << 4) | 2 is 18 and 7000 + 2 is 7002.
  EXPECT_EQ(ids.substr(ids.find("#pragma once")),
            "#pragma once\n\n"
            "#define IDC_FIRST 1001\n"
            "#define IDC_MASK 18\n"
            "#define IDD_PAGE 1000\n"
            "#define IDS_TITLE 7002\n");
  std::string dep = ReadFileBytes(dir / "out.d");
  // rfind with position 0 can match only at the start, so this is a prefix test. The colon belongs
  // to the expected text: out.cpp must be the target of the make rule.
  EXPECT_EQ(dep.rfind(dir / "out.cpp:", 0), 0u) << dep;
  EXPECT_NE(dep.find("accept_ids.rc"), std::string::npos);
  EXPECT_NE(dep.find("accept_ids.h"), std::string::npos);
  std::string src = ReadFileBytes(dir / "out.cpp");
  EXPECT_NE(src.find("[[gnu::section(\".rsrc\"), gnu::used"), std::string::npos);
  EXPECT_NE(src.find("namespace {"), std::string::npos) << "the blob must not be a global symbol";
}

TEST(RescOutput, AllowListLetsTemplatesNameMissingStrings) {
  ScratchDir dir("rescc-allow");
  // The refusal table shows this same script failing without a list and with a partial one; the
  // full list must let it through.
  Compiled c(dir, "missing_string.rc", {"--allow", kScripts + "/missing_string.allow"});
  ASSERT_EQ(c.run.status, 0) << c.run.output;
  EXPECT_NE(c.Find(velq::rsrc::kTypeDialog, 1000), nullptr);
  EXPECT_FALSE(c.String(7353).has_value()) << "the allow-list adds no string";
  std::string dep = ReadFileBytes(dir / "out.d");
  // The allow-list decides whether the script compiles, so it must be a dependency for a change in
  // it to cause a new build.
  EXPECT_NE(dep.find("missing_string.allow"), std::string::npos);
}

}  // namespace
