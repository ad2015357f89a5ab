// Resource lookups on the resource test module, loaded as code and as a data file: types and names
// by id, by name and as "#id", languages, string tables, the engine's lookup, dialog templates
// read back field by field, and version information read from the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/module.h"
#include "platform/resource/resource.h"
#include "restest_ids.h"  // written by the resource compiler from the script
#include "tests/platform/resources/dialog_reader.h"
#include "tests/support/scratch_dir.h"

namespace {

using velq::plat::FromUtf8;
using velq::test::Dialog;
using velq::test::DialogReader;
using velq::test::ReadFileBytes;

// The module comes from the build's output folder, while the files to compare with come from the
// source tree. Both macros must be defined as string literals when this file is compiled.
const std::string kModulePath = std::string(VELQ_TEST_MODULE_DIR) + "/VelqResTest.DLL";
const std::string kInputs = std::string(VELQ_SOURCE_DIR) + "/tests/platform/resources/";

// The explicit length keeps zero bytes, so binary resources can be compared with ==.
std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// The bytes of a resource, or nullopt (with the last error left as the lookup set it).
std::optional<std::string> ResourceBytes(HMODULE h, LPCWSTR name, LPCWSTR type) {
  // FindResourceW takes the name before the type, FindResourceExW the type before the name. The
  // parameters have the same C++ type, so a swap compiles and merely finds nothing or the wrong
  // entry.
  HRSRC r = FindResourceW(h, name, type);
  if (!r) return std::nullopt;
  HGLOBAL g = LoadResource(h, r);
  if (!g) return std::nullopt;
  // LockResource gives the address and SizeofResource the length. The bytes are copied, so the
  // result stays usable after the module is freed.
  return Bytes(LockResource(g), SizeofResource(h, r));
}

// The two ways to load the test module. As a data file it is mapped for its resources, not for
// running its code, and lookups must give the same answers either way.
enum class LoadKind { Code, DataFile };

// Runs each TEST_P body once per LoadKind, with a freshly loaded h_ for each run. A lookup that
// depends on how the module was loaded therefore fails under one of the two names.
class ResourceLookup : public ::testing::TestWithParam<LoadKind> {
 protected:
  void SetUp() override {
    std::u16string path = FromUtf8(kModulePath);
    h_ = GetParam() == LoadKind::Code ? LoadLibraryW(path.c_str())
                                      : LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, which
    // is why TearDown checks h_ before freeing it.
    ASSERT_NE(h_, nullptr) << "load failed with error " << GetLastError();
  }
  void TearDown() override {
    if (h_) FreeLibrary(h_);
  }
  HMODULE h_ = nullptr;
};

// The lambda supplies the last part of the test name, so a failure reads as Code or DataFile and
// not as 0 or 1. GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Loads, ResourceLookup, ::testing::Values(LoadKind::Code, LoadKind::DataFile),
                         [](const auto& p) { return p.param == LoadKind::Code ? "Code" : "DataFile"; });

// Compares HRSRC handles, not contents: different spellings of one name must lead to the very same
// entry, not to an equal copy.
TEST_P(ResourceLookup, FindsByIdByNameAndByHashId) {
  HRSRC byId = FindResourceW(h_, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
  ASSERT_NE(byId, nullptr);
  // IDD_MAIN is 1000 and RT_DIALOG is 5, so "#1000" and "#5" are the decimal spellings of the ids
  // used for byId.
  EXPECT_EQ(FindResourceW(h_, u"#1000", RT_DIALOG), byId);
  EXPECT_EQ(FindResourceW(h_, MAKEINTRESOURCEW(IDD_MAIN), u"#5"), byId);
  // Here the type comes before the name, and language 0 leaves the choice of language to the
  // lookup.
  EXPECT_EQ(FindResourceExW(h_, RT_DIALOG, MAKEINTRESOURCEW(IDD_MAIN), 0), byId);
  HGLOBAL data = LoadResource(h_, byId);
  ASSERT_NE(data, nullptr);
  // Locking is no separate step: the handle from LoadResource already is the address of the bytes.
  // Other tests rely on this when they pass it straight to Bytes.
  EXPECT_EQ(LockResource(data), data);
  // FreeResource reports success with FALSE, so this is the good outcome.
  EXPECT_FALSE(FreeResource(data));

  // Names without regard to case; a script name and a file name of the type alike.
  HRSRC sub = FindResourceW(h_, u"SubDialog", RT_DIALOG);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(FindResourceW(h_, u"SUBDIALOG", RT_DIALOG), sub);
  EXPECT_EQ(FindResourceW(h_, u"subdialog", RT_DIALOG), sub);

  const std::string picture = ReadFileBytes(kInputs + "picture.wmf");
  // The comparisons below prove something only if there are bytes to compare.
  ASSERT_FALSE(picture.empty());
  // The spellings vary the case of the name while the two checks vary the case of the type, so
  // both parts of the lookup have to fold case.
  for (LPCWSTR name : {u"PPAGEUP", u"PPageUp", u"lpagedown"}) {
    SCOPED_TRACE(velq::plat::ToUtf8(name));
    // An absent resource gives nullopt, which compares unequal to any string. A failed lookup is
    // thus reported as a mismatch and does not throw.
    EXPECT_EQ(ResourceBytes(h_, name, u"METAFILE"), picture);
    EXPECT_EQ(ResourceBytes(h_, name, u"Metafile"), picture);
  }
  // A script name "#300" is the id 300.
  EXPECT_EQ(ResourceBytes(h_, MAKEINTRESOURCEW(300), MAKEINTRESOURCEW(260)), picture);
  // The type can be a number in text form as well: "#260" must mean the same as
  // MAKEINTRESOURCEW(260).
  EXPECT_EQ(ResourceBytes(h_, u"#300", u"#260"), picture);
}

// The error tells which level of the lookup failed, and the type is searched before the name.
// PPAGEUP exists under METAFILE, so asking for it under NOTYPE is a missing type, while asking for
// it under RT_DIALOG is a missing name. "#70000" does not fit a 16-bit id, "#" has no digits, and
// a null pointer equals id 0; these are missing names or types too, not crashes.
TEST_P(ResourceLookup, MissingResourcesNameWhatIsMissing) {
  const struct {
    LPCWSTR name, type;
    DWORD error;
  } kCases[] = {
      {MAKEINTRESOURCEW(999), RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(1), RT_BITMAP, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {u"NOPE", u"METAFILE", ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"PPAGEUP", u"NOTYPE", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {u"PPAGEUP", RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"#70000", RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"#", RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
      {nullptr, RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(IDD_MAIN), nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    // Cleared so that the error of the row before cannot satisfy the check for this one.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(h_, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// The order of the search is the exact language, then the neutral one, with no step through other
// variants of the same primary language. German is MAKELANGID(0x07, 1) = 0x0407 and Swiss German
// is 0x0807, so resource 17 has no answer for the latter although it has a German picture.
TEST_P(ResourceLookup, LanguagesMatchExactlyOrFallBackToNeutral) {
  const std::string english = ReadFileBytes(kInputs + "picture.wmf");
  const std::string german = ReadFileBytes(kInputs + "picture_de.wmf");
  // The rows point at the two strings above, so those must outlive the table.
  const struct {
    LPCWSTR name;
    WORD lang;
    const std::string* bytes;  // nullptr: ERROR_RESOURCE_LANG_NOT_FOUND
  } kCases[] = {
      {MAKEINTRESOURCEW(17), 0, &english},  // language ignored: US English before the others
      {MAKEINTRESOURCEW(17), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), &english},
      {MAKEINTRESOURCEW(17), MAKELANGID(0x07, SUBLANG_DEFAULT), &german},
      {MAKEINTRESOURCEW(17), MAKELANGID(0x07, 0x02), nullptr},  // Swiss German: none, and no neutral one
      {u"NEUTRALPIC", MAKELANGID(0x07, SUBLANG_DEFAULT), &english},
      {u"NEUTRALPIC", 0, &english},
      {u"GERMANONLY", 0, &german},
      {u"GERMANONLY", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lang);
    SetLastError(0);
    // A request with language 0 still finds GERMANONLY: when no language is asked for, one that is
    // neither neutral nor English will do.
    HRSRC r = FindResourceExW(h_, u"METAFILE", c.name, c.lang);
    // The type and the name exist in these rows, so the error must name the language and not one
    // of the upper levels.
    if (!c.bytes) {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
      continue;
    }
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Bytes(LoadResource(h_, r), SizeofResource(h_, r)), *c.bytes);
  }
  WCHAR buf[32];
  // The size counts characters with the terminator, the result counts them without it.
  EXPECT_EQ(LoadStringW(h_, IDS_MAIN, buf, 32), 4);
  EXPECT_EQ(std::u16string(buf), u"Main") << "strings ignore the language and prefer US English";
}

// Strings are stored in blocks of 16: id / 16 + 1 is the block and id % 16 the slot. Id 15 is slot
// 15 of block 1 and id 16 is slot 0 of block 2. IDS_MAIN, 7002, is slot 10 of block 438, and 7005
// is slot 13 of that same block, which exists but holds an empty string there.
TEST_P(ResourceLookup, LoadStringCopiesTruncatesAndLendsReadOnlyPointers) {
  WCHAR buf[64];
  const struct {
    UINT id;
    int size;
    int result;
    std::u16string text;
  } kCases[] = {
      {IDS_MAIN, 64, 4, u"Main"},
      {IDS_COPIES, 64, 8, u"&Copies:"},
      {IDS_LONG, 11, 10, u"0123456789"},  // exactly fits with its terminator
      {IDS_LONG, 10, 9, u"012345678"},    // cut and terminated
      {IDS_LONG, 1, 0, u""},
      {702, 64, 8, u"%s on %s"},
      {15, 64, 15, u"last of block 1"},    // the last slot of block 1
      {16, 64, 16, u"first of block 2"},   // the first slot of block 2
      {7005, 64, 0, u""},                  // an empty slot of an existing block
      {9999, 64, 0, u""},                  // no such block
      {0x10000 + IDS_MAIN, 64, 0, u""},    // beyond the string ids
  };
  // The row 0x10000 + IDS_MAIN guards against cutting the id to 16 bits: its low half is 7002, so
  // a cut id would return "Main" where an empty string is due.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    // With the buffer full of '#', the terminator can only come from the call. The rows with
    // result 0 thereby prove that an empty string is written even when nothing is found.
    std::fill(std::begin(buf), std::end(buf), u'#');
    // The terminator counts against the size: the ten characters of IDS_LONG need size 11, size 10
    // leaves nine, and size 1 leaves room for the terminator alone.
    EXPECT_EQ(LoadStringW(h_, c.id, buf, c.size), c.result);
    EXPECT_EQ(std::u16string(buf), c.text);
  }
  SetLastError(0);
  EXPECT_EQ(LoadStringW(h_, 9999, buf, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);

  // Buffer size 0: a pointer to the string inside its block, which is not terminated there.
  const WCHAR* p = nullptr;
  // With size 0 the third argument is the address of a pointer, not a character buffer, hence the
  // cast. The result is the length, which the caller needs because the text has no terminator.
  ASSERT_EQ(LoadStringW(h_, IDS_MAIN, reinterpret_cast<LPWSTR>(&p), 0), 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::u16string(p, 4), u"Main");
  // p[-1] stays inside the block, since a stored string is a count word followed by that many
  // characters. After "Main" comes slot 11, "&Copies:", whose count is 8.
  EXPECT_EQ(p[-1], 4) << "the count precedes the characters";
  EXPECT_EQ(p[4], 8) << "followed by the count of the next string (7003), not by a terminator";
  // Starts from a pointer that is not null, so the check below shows that the call itself cleared
  // it for an empty slot.
  p = u"untouched";
  EXPECT_EQ(LoadStringW(h_, 7005, reinterpret_cast<LPWSTR>(&p), 0), 0);
  EXPECT_EQ(p, nullptr);
  // A null buffer is refused when the size is not 0, and this failure has an error code of its
  // own.
  EXPECT_EQ(LoadStringW(h_, IDS_MAIN, nullptr, 10), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_P(ResourceLookup, LoadStringAConvertsToCodePage1252) {
  char buf[32];
  // The text is seven characters and seven bytes in code page 1252, where the euro sign is the
  // single byte 0x80.
  EXPECT_EQ(LoadStringA(h_, IDS_LATIN, buf, sizeof buf), 7);
  // The literal is split after \xDF because a hex escape takes in all hex digits that follow, and
  // the letter e is one.
  EXPECT_EQ(std::string(buf), "Gr\xF6\xDF" "e \x80");
  // Four bytes hold three characters and the terminator, the same rule as in the wide form.
  EXPECT_EQ(LoadStringA(h_, IDS_LATIN, buf, 4), 3);
  EXPECT_EQ(std::string(buf), "Gr\xF6");
  // Refilled so that the zero in buf[0] must come from the failing call.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(LoadStringA(h_, 9999, buf, sizeof buf), 0);
  EXPECT_EQ(buf[0], 0);
  // The narrow form lends no pointer for size 0, unlike LoadStringW; it returns 0.
  EXPECT_EQ(LoadStringA(h_, IDS_MAIN, buf, 0), 0);
}

// EngFindResource takes plain integers for name and type and returns the data at once, with its
// size through the last argument. Null and size 0 go together on failure, so callers can test
// either.
TEST_P(ResourceLookup, EngFindResourceTreatsSizeZeroAsAbsent) {
  const std::string ps = ReadFileBytes(kInputs + "errhandler_sample.ps");
  ASSERT_FALSE(ps.empty());
  ULONG size = 1234;
  auto* data = static_cast<const uint8_t*>(EngFindResource(h_, 6, 259, &size));
  ASSERT_NE(data, nullptr);
  // The framing adds three bytes: two for the length word in front and one for the closing NUL.
  ASSERT_EQ(size, ps.size() + 3) << "PSResource: WORD n, n bytes, NUL";
  // The length word has its low byte first. It can describe at most 65535 bytes, so the sample
  // file must stay below that.
  EXPECT_EQ(data[0] | (data[1] << 8), static_cast<int>(ps.size()));
  EXPECT_EQ(Bytes(data + 2, ps.size()), ps);
  EXPECT_EQ(data[size - 1], 0);
  // An empty .ps file still has its framing; an empty raw resource is absent.
  EXPECT_NE(EngFindResource(h_, 21, 259, &size), nullptr);
  // With no file bytes what remains is a zero length word and the NUL, 2 + 1 = 3, so the resource
  // is not empty and counts as present.
  EXPECT_EQ(size, 3u);
  const struct {
    int name, type;
  } kAbsent[] = {{22, 258}, {7, 259}, {6, 258}, {0, 259}, {6, 0}, {0x10000, 259}, {6, -1}};
  // The rows cover the empty raw resource, pairs that do not exist, and ids outside 1 to 65535.
  // The last kind must be refused, not cut to 16 bits.
  for (const auto& c : kAbsent) {
    SCOPED_TRACE(c.name);
    // Set again before each call, because the call before left 0 there and would hide a size that
    // is not written.
    size = 1234;
    EXPECT_EQ(EngFindResource(h_, c.name, c.type, &size), nullptr);
    EXPECT_EQ(size, 0u);
  }
}

// The expected fields of a control, as the script states them with the kind's defaults.
struct ExpectedItem {
  // Extended templates store 32-bit ids and standard ones 16-bit ids, which the reader widens
  // without sign. An id of -1 in a standard dialog is therefore expected as 0xFFFF.
  uint32_t id;
  uint32_t style;
  uint16_t atom;            // 0: a class name
  std::u16string className;
  std::u16string text;      // when textOrdinal is 0
  uint16_t textOrdinal;
  int16_t x, y, cx, cy;
};

// Compares the controls in template order. The ASSERT on the count leaves this function before the
// loop could index past the shorter list, but it does not end the calling test.
void ExpectItems(const Dialog& d, const std::vector<ExpectedItem>& want) {
  ASSERT_EQ(d.items.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const auto& it = d.items[i];
    const auto& w = want[i];
    SCOPED_TRACE("control " + std::to_string(w.id));
    // DialogReader rounds its position up to a multiple of 4 before an item, for example from 22
    // to 24. A template padded in another way would show up as wrong values in the fields below.
    EXPECT_EQ(it.offset % 4, 0u) << "every item starts on a DWORD boundary";
    EXPECT_EQ(it.id, w.id);
    // The failure message prints the style read in hex, so it can be set against the flag values
    // in the tables.
    EXPECT_EQ(it.style, w.style) << std::hex << it.style;
    // A class is stored either as a number or as a name; w.atom decides which of the two forms is
    // demanded, so the right class in the wrong form fails.
    if (w.atom) {
      EXPECT_TRUE(it.cls.IsOrdinal(w.atom));
    } else {
      EXPECT_TRUE(it.cls.IsText(w.className));
    }
    // The ordinal takes precedence. An empty text without an ordinal means that the field must be
    // absent, not a present but empty string.
    if (w.textOrdinal) {
      EXPECT_TRUE(it.text.IsOrdinal(w.textOrdinal));
    } else if (w.text.empty()) {
      EXPECT_FALSE(it.text.present);
    } else {
      EXPECT_TRUE(it.text.IsText(w.text));
    }
    EXPECT_EQ(it.x, w.x);
    EXPECT_EQ(it.y, w.y);
    EXPECT_EQ(it.cx, w.cx);
    EXPECT_EQ(it.cy, w.cy);
    // No control here carries creation data, so the count after the text must be 0.
    EXPECT_EQ(it.extra, 0);
  }
}

TEST_P(ResourceLookup, StandardDialogTemplateReadsBackFieldByField) {
  // The bytes are a copy, and the reader works on that copy with its exact size, so a field
  // running past the end yields nullopt.
  auto bytes = ResourceBytes(h_, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
  ASSERT_TRUE(bytes.has_value());
  auto d = DialogReader(bytes->data(), bytes->size()).Read();
  ASSERT_TRUE(d.has_value());
  EXPECT_FALSE(d->extended);
  EXPECT_EQ(d->style, 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u);  // CHILD DISABLED CAPTION SETFONT
  EXPECT_EQ(d->exStyle, 0u);
  EXPECT_EQ(d->x, 0);
  EXPECT_EQ(d->cx, 341);
  EXPECT_EQ(d->cy, 220);
  EXPECT_FALSE(d->menu.present);
  EXPECT_FALSE(d->cls.present);
  // The header is two DWORDs and five WORDs, 8 + 10 = 18 bytes. The absent menu and class take one
  // zero word each, which gives 22.
  EXPECT_EQ(d->titleOffset, 22u) << "the caption follows the 18-byte header and the menu and class fields";
  // The caption stays the text "#7002"; reading the template does not replace it by string 7002.
  EXPECT_EQ(d->title, u"#7002");
  // The font fields are in the template only because the style contains 0x40; the reader takes the
  // same bit as its signal to read them.
  EXPECT_TRUE(d->hasFont);
  EXPECT_EQ(d->pointSize, 8);
  EXPECT_EQ(d->face, u"MS Shell Dlg");
  // The reader stops after the last control, so this also rules out padding at the end.
  EXPECT_EQ(d->end, bytes->size()) << "SizeofResource is the exact size";
  constexpr uint32_t C = 0x50000000;  // WS_CHILD | WS_VISIBLE
  // The atoms are the predefined window classes: 0x80 button, 0x81 edit, 0x82 static, 0x83 list
  // box, 0x84 scroll bar and 0x85 combo box. In the styles 0x10000 is WS_TABSTOP and 0x20000 is
  // WS_GROUP, so control 1006 with C | 0x10009 is a tab stop with button type 9. Control 1022 has
  // x = -29, stored as 0xFFE3, which checks that coordinates are read as signed.
  ExpectItems(*d, {
                      {1001, C | 0x22, 0, u"Velq2t3_IMAGE", u"", 0, 1, 5, 265, 14},
                      {1002, C | 0x20000, 0x82, u"", u"#7003", 0, 110, 27, 100, 10},     // SS_LEFT WS_GROUP
                      {1003, C | 0x810000, 0x81, u"", u"", 0, 110, 37, 28, 12},          // WS_BORDER WS_TABSTOP
                      {1004, C | 0x1, 0, u"Velq2t3_SPINNER", u"1,999,1,0,0,1003", 0, 138, 37, 12, 12},
                      {1005, C | 0x7, 0x80, u"", u"#7004", 0, 105, 57, 109, 78},         // BS_GROUPBOX
                      {1006, C | 0x10009, 0x80, u"", u"&1-Sided", 0, 110, 69, 100, 10},  // BS_AUTORADIOBUTTON
                      {1007, C | 0x10004, 0x80, u"", u"Radio", 0, 110, 79, 100, 10},
                      {1018, C | 0x10003, 0x80, u"", u"B&order", 0, 235, 116, 100, 10},
                      {1019, C | 0x10002, 0x80, u"", u"Check", 0, 235, 126, 100, 10},
                      {1010, C | 0x10003, 0x85, u"", u"", 0, 110, 115, 100, 60},         // CBS_DROPDOWNLIST
                      {1020, C | 0x800001, 0x83, u"", u"", 0, 0, 0, 50, 40},             // LBS_NOTIFY WS_BORDER
                      {1021, C, 0x84, u"", u"10,400,10,2534,0,0,0,0,37", 0, 0, 0, 50, 8},
                      {1022, C | 0x20002, 0x82, u"", u"?", 0, -29, 3, 30, 10},           // SS_RIGHT
                      {1023, C | 0x20001, 0x82, u"", u"centred", 0, 0, 0, 30, 10},       // SS_CENTER
                      {1, C | 0x10001, 0x80, u"", u"OK", 0, 0, 0, 30, 10},               // BS_DEFPUSHBUTTON
                      {300, 0x58000000, 0x80, u"", u"&Defaults", 0, 270, 5, 68, 14},     // NOT WS_TABSTOP, DISABLED
                      {1024, C | 0x3, 0x82, u"", u"", 101, 5, 5, 0, 0},                  // ICON: SS_ICON
                      {0xFFFF, C | 0x20000, 0x82, u"", u"", 0, 0, 0, 1, 1},
                      {0xFFFF, C | 0x20000, 0x82, u"", u"", 0, 0, 1, 1, 1},
                  });
}

TEST_P(ResourceLookup, ExtendedDialogTemplateReadsBackFieldByField) {
  auto bytes = ResourceBytes(h_, MAKEINTRESOURCEW(IDD_GROUP), RT_DIALOG);
  ASSERT_TRUE(bytes.has_value());
  auto d = DialogReader(bytes->data(), bytes->size()).Read();
  ASSERT_TRUE(d.has_value());
  // The reader recognises this form by its first two words, 1 and 0xFFFF. The help id and the
  // extended style then come before the style, whereas the standard form begins with the style.
  EXPECT_TRUE(d->extended);
  EXPECT_EQ(d->helpId, 77u);
  EXPECT_EQ(d->exStyle, 0x400u);  // WS_EX_CONTEXTHELP
  // WS_POPUP WS_VISIBLE WS_CAPTION WS_SYSMENU DS_CONTEXTHELP DS_MODALFRAME DS_SETFONT DS_3DLOOK
  EXPECT_EQ(d->style, 0x80000000u | 0x10000000u | 0x00C00000u | 0x00080000u | 0x2000u | 0x80u | 0x40u | 0x4u);
  EXPECT_EQ(d->x, 10);
  EXPECT_EQ(d->y, 20);
  EXPECT_EQ(d->cx, 138);
  EXPECT_EQ(d->cy, 111);
  EXPECT_FALSE(d->menu.present);
  EXPECT_TRUE(d->cls.IsText(u"VelqGroupClass"));
  EXPECT_EQ(d->title, u"Different Paper");
  EXPECT_EQ(d->pointSize, 9);
  // Weight, italic and character set exist only in the extended form; in a standard template the
  // face name follows the point size directly.
  EXPECT_EQ(d->weight, 700);
  EXPECT_EQ(d->italic, 1);
  EXPECT_EQ(d->charset, 0);
  EXPECT_EQ(d->face, u"MS Shell Dlg");
  EXPECT_EQ(d->end, bytes->size());
  constexpr uint32_t C = 0x50000000;
  // The id 0x12345678 does not fit 16 bits and would lose its upper half if it were stored as in
  // the standard form.
  ExpectItems(*d, {
                      {1, C | 0x30001, 0x80, u"", u"OK", 0, 10, 90, 50, 14},  // with WS_GROUP
                      {2, C | 0x10000, 0x80, u"", u"Cancel", 0, 70, 90, 50, 14},
                      {0x12345678, C | 0x10003, 0x80, u"", u"Wide id", 0, 10, 10, 100, 10},
                      {2501, C | 0x3, 0x82, u"", u"", 7, 1, 2, 3, 4},
                  });
  // ExpectedItem has no extended style or help id, so these are checked here on the items
  // themselves.
  EXPECT_EQ(d->items[0].exStyle, 0x20000u);  // WS_EX_STATICEDGE
  EXPECT_EQ(d->items[0].helpId, 555u);
  EXPECT_EQ(d->items[1].helpId, 0u);
}

TEST_P(ResourceLookup, DialogWithoutStyleOrFontTakesTheDefaults) {
  auto bytes = ResourceBytes(h_, MAKEINTRESOURCEW(IDD_PLAIN), RT_DIALOG);
  ASSERT_TRUE(bytes.has_value());
  auto d = DialogReader(bytes->data(), bytes->size()).Read();
  ASSERT_TRUE(d.has_value());
  // The defaults add up to 0x80880000. Bit 0x40 is not among them, so the template must hold no
  // font fields.
  EXPECT_EQ(d->style, 0x80000000u | 0x00800000u | 0x00080000u);  // WS_POPUP WS_BORDER WS_SYSMENU
  EXPECT_FALSE(d->hasFont);
  EXPECT_EQ(d->count, 0);
  EXPECT_EQ(d->x, 1);
  EXPECT_EQ(d->y, 2);
  // 24 bytes in total: any default font or trailing padding would make it longer.
  EXPECT_EQ(bytes->size(), 18u + 2 + 2 + 2) << "header, no menu, no class, an empty title";
}

TEST(ResourceHandles, WrongHandlesAndTheProgramWithoutResources) {
  SetLastError(0);
  // 0x1234 is not the handle of a loaded module. It must be turned down by comparing the handle,
  // since reading memory there would crash the test.
  EXPECT_EQ(FindResourceW(reinterpret_cast<HMODULE>(uintptr_t{0x1234}), MAKEINTRESOURCEW(1), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Starts with an x, so the check for 0 shows that the buffer is emptied even when the module
  // handle is bad.
  WCHAR buf[8] = {u'x'};
  EXPECT_EQ(LoadStringW(reinterpret_cast<HMODULE>(uintptr_t{0x1234}), 1, buf, 8), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The test program has no resource section.
  SetLastError(0);
  // A null module means the running program. The handle is valid then, so the error concerns the
  // missing resource data.
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);

  std::u16string path = FromUtf8(kModulePath);
  HMODULE h = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(h, nullptr);
  HRSRC r = FindResourceW(h, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
  ASSERT_NE(r, nullptr);
  int local = 0;
  // A resource handle is an address, so a wrong one cannot be told from its type. The rows try
  // null, an address outside the module, and one byte past the start of a real entry, which a mere
  // range check would let through.
  const struct {
    HRSRC res;
    const char* what;
  } kBad[] = {{nullptr, "null"}, {reinterpret_cast<HRSRC>(&local), "a pointer of the caller"},
              {reinterpret_cast<HRSRC>(reinterpret_cast<char*>(r) + 1), "inside an entry"}};
  for (const auto& b : kBad) {
    SCOPED_TRACE(b.what);
    SetLastError(0);
    EXPECT_EQ(SizeofResource(h, b.res), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(LoadResource(h, b.res), nullptr);
  }
  // The handle is genuine but belongs to h, while null stands for the program: the module and the
  // resource have to match.
  EXPECT_EQ(SizeofResource(nullptr, r), 0u) << "a resource of the module is not one of the program";
  FreeLibrary(h);
}

// Reads the whole version block of the module before each test, in the two steps the functions
// need: ask for the size, then fetch into a buffer of that size. VerQueryValueW returns pointers
// into block_, so they are valid as long as the fixture and block_ is not resized.
class VersionInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    // Filled with 77 to show that the call really sets the handle to 0.
    DWORD handle = 77;
    size_ = GetFileVersionInfoSizeW(path_.c_str(), &handle);
    // The root header takes 40 bytes with its key and padding, and VS_FIXEDFILEINFO another 52,
    // together 92. A larger size means that something follows the fixed part.
    ASSERT_GT(size_, 92u);
    EXPECT_EQ(handle, 0u);
    block_.resize(size_);
    ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size_, block_.data()));
  }
  std::u16string path_ = FromUtf8(kModulePath);
  DWORD size_ = 0;
  std::vector<uint8_t> block_;
};

TEST_F(VersionInfo, FixedPartTranslationAndStrings) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  // The path "\\" is a single backslash, the root, whose value is the fixed part.
  ASSERT_TRUE(VerQueryValueW(block_.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed->dwStrucVersion, VS_FFI_STRUCVERSION);
  // A version is packed as four 16-bit parts in two DWORDs, the first part in the upper half: 0.3
  // gives 0x00000003, while 3.0 gives 0x00030000 and 1.4 gives 0x00010004.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000003u);  // 0.3.0.0
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00030000u);  // 3.0.1.4
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00010004u);
  EXPECT_EQ(fixed->dwFileFlagsMask, VS_FFI_FILEFLAGSMASK);
  EXPECT_EQ(fixed->dwFileFlags, VS_FF_PRIVATEBUILD);
  EXPECT_EQ(fixed->dwFileOS, VOS_NT_WINDOWS32);
  EXPECT_EQ(fixed->dwFileType, VFT_DRV);
  EXPECT_EQ(fixed->dwFileSubtype, VFT2_DRV_PRINTER);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block_.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &len));
  // For this binary value the length counts bytes: one word for the language and one for the code
  // page. 0x0409 and 0x04B0 together spell the table name 040904B0 used in the paths below.
  ASSERT_EQ(len, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 0x04B0);

  const struct {
    LPCWSTR path;
    std::u16string value;
  } kStrings[] = {
      {u"\\StringFileInfo\\040904B0\\CompanyName", u"Tovar"},
      {u"\\StringFileInfo\\040904B0\\FileDescription", u"Tovar : Language Resource"},
      {u"\\StringFileInfo\\040904b0\\ProductVersion", u"3.0.1.4"},  // as "%02x%02x%02x%02x" makes it
      {u"\\stringfileinfo\\040904B0\\productname", u"TOVAR QN-410 PS"},
      {u"StringFileInfo\\040904B0\\OriginalFilename", u"Velq2t1.DLL"},
      {u"\\StringFileInfo\\040904B0\\Comments", u""},
  };
  // The rows show that paths ignore case, in the hex digits as well as in the names, and that the
  // leading backslash may be left out. Comments is present but empty, which counts as found, with
  // length 1 for its terminator.
  for (const auto& s : kStrings) {
    SCOPED_TRACE(velq::plat::ToUtf8(s.path));
    WCHAR* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(block_.data(), s.path, reinterpret_cast<LPVOID*>(&text), &len));
    EXPECT_EQ(std::u16string(text), s.value);
    EXPECT_EQ(len, s.value.size() + 1) << "characters with the terminator";
  }
  // In turn a missing string, a missing language table, a path that goes on below a value, and an
  // unknown top entry. A missing string fails, unlike the empty one above.
  for (LPCWSTR missing : {u"\\StringFileInfo\\040904B0\\SpecialBuild", u"\\StringFileInfo\\04070000\\CompanyName",
                          u"\\VarFileInfo\\Translation\\More", u"\\Nothing"}) {
    SCOPED_TRACE(velq::plat::ToUtf8(missing));
    LPVOID p = nullptr;
    EXPECT_FALSE(VerQueryValueW(block_.data(), missing, &p, &len));
  }
}

TEST_F(VersionInfo, ShortBufferIsCutConsistently) {
  // 120 bytes hold the fixed part but end inside StringFileInfo's first table.
  std::vector<uint8_t> cut(120);
  ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, static_cast<DWORD>(cut.size()), cut.data()));
  // The first word of the block is its length. It must be rewritten to 120, or a query would walk
  // past the end of the buffer.
  EXPECT_EQ(cut[0] | (cut[1] << 8), 120) << "the block claims no more than the buffer holds";
  // Apart from that length word the cut block equals the start of the full one, so the comparison
  // begins at offset 2.
  EXPECT_EQ(std::memcmp(cut.data() + 2, block_.data() + 2, cut.size() - 2), 0);
  LPVOID p = nullptr;
  UINT len = 0;
  // The fixed part ends at byte 92 and is still whole within the 120 bytes; the strings and the
  // translation are not, and the queries for them have to fail.
  EXPECT_TRUE(VerQueryValueW(cut.data(), u"\\", &p, &len));
  EXPECT_FALSE(VerQueryValueW(cut.data(), u"\\StringFileInfo\\040904B0\\CompanyName", &p, &len));
  EXPECT_FALSE(VerQueryValueW(cut.data(), u"\\VarFileInfo\\Translation", &p, &len));
  // Five bytes cannot hold even the three words that open a block. The call must fail and leave
  // the 0xAB filling as it was.
  std::vector<uint8_t> tiny(5, 0xAB);
  SetLastError(0);
  EXPECT_FALSE(GetFileVersionInfoW(path_.c_str(), 0, static_cast<DWORD>(tiny.size()), tiny.data()));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(tiny, std::vector<uint8_t>(5, 0xAB));
}

TEST(VersionInfoFiles, FilesWithoutVersionInformation) {
  const velq::test::ScratchDir scratch("versioninfo");
  const struct {
    std::string path;
    DWORD error;
  } kCases[] = {
      {scratch / "absent/VelqResTest.DLL", ERROR_FILE_NOT_FOUND},
      {kInputs + "res_test.rc", ERROR_RESOURCE_DATA_NOT_FOUND},  // not a module
      {"/proc/self/exe", ERROR_RESOURCE_DATA_NOT_FOUND},         // a module without resources
      {kInputs + "empty.bin", ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  // A path that does not exist gives a file error; a file that exists but offers no version data
  // gives the resource error, whether or not it is a module.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    std::u16string path = FromUtf8(c.path);
    // The handle is set to 0 on failure too, so it starts from another value.
    DWORD handle = 5;
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(path.c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(handle, 0u);
    uint8_t buf[64];
    // Fetching without asking for the size first must fail as well.
    EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, sizeof buf, buf));
  }
}

}  // namespace
