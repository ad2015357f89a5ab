// The version block of Velq5t1.DLL, read from the file: family A's fixed part and string table
// with family B's file and product names; and both language libraries loaded as code in one
// process, each keeping its own strings, version block and templates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/resource/resource.h"
#include "tests/langres/template_rows.h"
#include "tests/langres/velq2t1_library.h"
#include "tests/langres/velq5t1_library.h"

namespace velq::langres::test {
namespace {

std::vector<uint8_t> FileVersionBlock(const std::string& file) {
  std::u16string path = Wide(file);
  DWORD handle = 77;
  DWORD size = GetFileVersionInfoSizeW(W(path), &handle);
  if (size == 0) return {};
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoW(W(path), 0, size, block.data())) return {};
  return block;
}

// The version resource of a loaded module, copied out of the module.
std::vector<uint8_t> ModuleVersionBlock(HMODULE module) {
  HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION);
  if (!r) return {};
  DWORD size = SizeofResource(module, r);
  const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(module, r)));
  if (!p || size == 0) return {};
  return std::vector<uint8_t>(p, p + size);
}

std::string Query(const std::vector<uint8_t>& block, const std::u16string& key) {
  LPVOID p = nullptr;
  UINT len = 0;
  if (block.empty() || !VerQueryValueW(block.data(), W(key), &p, &len) || !p) return "<none>";
  std::string out;
  const auto* s = static_cast<const char16_t*>(p);
  for (UINT i = 0; i < len && s[i]; ++i) out += static_cast<char>(s[i]);
  return out;
}

std::string Value(const std::vector<uint8_t>& block, const char16_t* name) {
  return Query(block, std::u16string(u"\\StringFileInfo\\040904B0\\") + name);
}

std::string String(HMODULE module, UINT id) {
  WCHAR buffer[64] = {};
  int n = LoadStringW(module, id, buffer, 64);
  return std::string(buffer, buffer + (n > 0 ? n : 0));  // the texts are ASCII
}

// The text of a control of a template, or "<none>".
std::string ControlText(HMODULE module, int templateId, uint16_t controlId) {
  auto d = ReadTemplate(module, templateId);
  const DialogItem* it = d ? ItemById(*d, controlId) : nullptr;
  return it ? Narrow(TextOf(*it)) : "<none>";
}

TEST(Velq5t1Version, FamilyAsBlockWithFamilyBsNames) {
  std::vector<uint8_t> a = FileVersionBlock(LibraryPath()), b = FileVersionBlock(FamilyBLibraryPath());
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty()) << GetLastError();

  LPVOID pa = nullptr, pb = nullptr;
  UINT la = 0, lb = 0;
  ASSERT_TRUE(VerQueryValueW(a.data(), W(u"\\"), &pa, &la));
  ASSERT_TRUE(VerQueryValueW(b.data(), W(u"\\"), &pb, &lb));
  ASSERT_EQ(lb, sizeof(VS_FIXEDFILEINFO));
  ASSERT_EQ(la, lb);
  VS_FIXEDFILEINFO f;
  std::memcpy(&f, pb, sizeof f);
  EXPECT_EQ(std::memcmp(pa, pb, sizeof f), 0) << "the fixed part is family A's";
  EXPECT_EQ(f.dwFileVersionMS, 0x00000003u);
  EXPECT_EQ(f.dwProductVersionLS, 0x00010004u);
  EXPECT_EQ(f.dwFileSubtype, VFT2_DRV_PRINTER);

  struct Case {
    const char16_t* key;
    const char* text;
  } cases[] = {
      {u"CompanyName", "Tovar"},
      {u"FileDescription", "Tovar : Language Resource"},
      {u"FileVersion", "3.0.1.4"},
      {u"InternalName", "Velq5t1.DLL"},
      {u"OriginalFilename", "Velq5t1.DLL"},
      {u"ProductName", "TOVAR QN-530 PS"},
      {u"ProductVersion", "3.0.1.4"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(b, c.key), c.text) << std::string(c.key, c.key + 16);
  LPVOID t = nullptr;
  UINT tl = 0;
  ASSERT_TRUE(VerQueryValueW(b.data(), W(u"\\VarFileInfo\\Translation"), &t, &tl));
  ASSERT_EQ(tl, 4u);
  const auto* pair = static_cast<const uint8_t*>(t);
  EXPECT_EQ(pair[0] | (pair[1] << 8), 0x0409);
  EXPECT_EQ(pair[2] | (pair[3] << 8), 0x04B0);
}

// Both libraries loaded as code at once: two modules, each entry run, each answering with its own
// strings, version block and templates, also after the other is freed.
TEST(Velq5t1Version, BothLibrariesInOneProcessKeepTheirOwn) {
  std::u16string pathA = Wide(LibraryPath()), pathB = Wide(FamilyBLibraryPath());
  HMODULE a = LoadLibraryW(W(pathA));
  ASSERT_NE(a, nullptr) << GetLastError();
  HMODULE b = LoadLibraryW(W(pathB));
  ASSERT_NE(b, nullptr) << GetLastError();
  EXPECT_NE(a, b);
  EXPECT_NE(GetProcAddress(a, "DllInitialize"), GetProcAddress(b, "DllInitialize"));

  auto expectOwn = [](HMODULE m, const char* help, const char* base, const char* file, const char* product,
                      const char* control3014) {
    EXPECT_EQ(String(m, 700), help);
    EXPECT_EQ(String(m, 28700), base);
    EXPECT_EQ(String(m, 7002), "Main");
    std::vector<uint8_t> block = ModuleVersionBlock(m);
    EXPECT_EQ(Value(block, u"OriginalFilename"), file);
    EXPECT_EQ(Value(block, u"ProductName"), product);
    EXPECT_EQ(ControlText(m, 3000, 3014), control3014);
  };
  expectOwn(a, "velq2t.HLP", "Velq2t", "Velq2t1.DLL", "TOVAR QN-410 PS", "#7192");
  expectOwn(b, "Velq5t.HLP", "Velq5t", "Velq5t1.DLL", "TOVAR QN-530 PS", "#7236");

  EXPECT_TRUE(FreeLibrary(a));
  expectOwn(b, "Velq5t.HLP", "Velq5t", "Velq5t1.DLL", "TOVAR QN-530 PS", "#7236");
  EXPECT_TRUE(FreeLibrary(b));
}

}  // namespace
}  // namespace velq::langres::test
