// The version block of Velq2t1.DLL, read from the file (no code runs): the fixed part, the one
// string table "040904B0" with its seven keys, and the translation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/resource/resource.h"
#include "tests/langres/velq2t1_library.h"

namespace velq::langres::test {
namespace {

// Reads the library's version block into memory and checks it in two ways: through VerQueryValueW,
// as a caller would, and by walking the raw node tree. The queries confirm values at known paths
// but cannot show that nothing else is present; the walk lists the keys at each level and closes
// that gap. Both work on the byte vector returned here, which must outlive the pointers a query
// yields and the offsets kept in each Node. An empty vector means that a read failed, and each
// test stops on it before querying.
std::vector<uint8_t> VersionBlock() {
  std::u16string path = Wide(LibraryPath());
  // The nonzero start value makes the check below prove that the call sets the handle to zero.
  DWORD handle = 77;
  DWORD size = GetFileVersionInfoSizeW(W(path), &handle);
  EXPECT_EQ(handle, 0u);
  if (size == 0) return {};
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoW(W(path), 0, size, block.data())) return {};
  return block;
}

std::string Query(const std::vector<uint8_t>& block, const std::u16string& key) {
  LPVOID p = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(block.data(), W(key), &p, &len) || !p) return "<none>";
  std::string out;
  const auto* s = static_cast<const char16_t*>(p);
  // Stops at the NUL or at len, whichever comes first, so a terminator counted in len stays out of
  // the result. The cast keeps only ASCII intact.
  for (UINT i = 0; i < len && s[i]; ++i) out += static_cast<char>(s[i]);
  return out;
}

// The keys of the children of a node, walked by hand: {WORD length, WORD value length, WORD
// type, key, padding to 4, value, children each on a 4-byte boundary}.
struct Node {
  // Offsets from the start of the block, with end one past the node. The 4-byte alignment is
  // counted from the same start.
  size_t at = 0, end = 0, children = 0;
  std::u16string key;
};

bool ReadNode(const std::vector<uint8_t>& b, size_t at, size_t limit, Node& n) {
  auto word = [&](size_t i) { return static_cast<uint16_t>(b[i] | (b[i + 1] << 8)); };
  if (at + 6 > limit) return false;
  size_t length = word(at), valueLength = word(at + 2), type = word(at + 4);
  // A length of at least 6 also guarantees that the loop in Children moves forward.
  if (length < 6 || at + length > limit) return false;
  n.at = at;
  n.end = at + length;
  n.key.clear();
  size_t i = at + 6;
  for (; i + 1 < n.end && word(i) != 0; i += 2) n.key += static_cast<char16_t>(word(i));
  // Skips the key's terminator and rounds up to 4. For the root, the 15 characters of
  // "VS_VERSION_INFO" end at 6 + 30 = 36, so the value starts at 40; its 52 bytes put the first
  // child at 92.
  i = (i + 2 + 3) & ~size_t{3};
  // Text nodes (type 1) count their value in 16-bit units, binary ones in bytes.
  i += type == 1 ? valueLength * 2 : valueLength;
  n.children = (i + 3) & ~size_t{3};  // a leaf's children start at or past its end
  return true;
}

std::vector<Node> Children(const std::vector<uint8_t>& b, const Node& parent) {
  std::vector<Node> out;
  // A node's length leaves out the padding after it, so the next sibling starts at the rounded
  // end: 94 becomes 96. A malformed node ends the list early, which the key comparisons then show.
  for (size_t at = parent.children; at < parent.end; at = (at + 3) & ~size_t{3}) {
    Node n;
    if (!ReadNode(b, at, parent.end, n)) break;
    out.push_back(n);
    at = n.end;
  }
  return out;
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(Velq2t1Version, FixedPart) {
  std::vector<uint8_t> block = VersionBlock();
  ASSERT_FALSE(block.empty()) << GetLastError();
  LPVOID p = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), W(u"\\"), &p, &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO f;
  std::memcpy(&f, p, sizeof f);
  EXPECT_EQ(f.dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(f.dwStrucVersion, VS_FFI_STRUCVERSION);
  EXPECT_EQ(f.dwFileVersionMS, 0x00000003u) << "0.3";
  EXPECT_EQ(f.dwFileVersionLS, 0x00000000u) << "0.0";
  EXPECT_EQ(f.dwProductVersionMS, 0x00030000u) << "3.0";
  EXPECT_EQ(f.dwProductVersionLS, 0x00010004u) << "1.4";
  EXPECT_EQ(f.dwFileFlags, VS_FF_PRIVATEBUILD);
  // The mask marks which flag bits are valid, so this fails if the private-build bit is set but
  // not covered.
  EXPECT_EQ(f.dwFileFlags & f.dwFileFlagsMask, VS_FF_PRIVATEBUILD);
  EXPECT_EQ(f.dwFileOS, VOS_NT_WINDOWS32);
  EXPECT_EQ(f.dwFileType, VFT_DRV);
  EXPECT_EQ(f.dwFileSubtype, VFT2_DRV_PRINTER);
}

TEST(Velq2t1Version, StringTableAndTranslation) {
  std::vector<uint8_t> block = VersionBlock();
  ASSERT_FALSE(block.empty()) << GetLastError();
  struct Value {
    const char16_t* key;
    const char* text;
  } values[] = {
      {u"CompanyName", "Tovar"},
      {u"FileDescription", "Tovar : Language Resource"},
      {u"FileVersion", "3.0.1.4"},
      {u"InternalName", "Velq2t1.DLL"},
      {u"OriginalFilename", "Velq2t1.DLL"},
      {u"ProductName", "TOVAR QN-410 PS"},
      {u"ProductVersion", "3.0.1.4"},
  };
  std::vector<std::string> expectedKeys;
  for (const Value& v : values) {
    EXPECT_EQ(Query(block, std::u16string(u"\\StringFileInfo\\040904B0\\") + v.key), v.text) << Narrow(v.key);
    // The keys are gathered in table order and later compared as a vector, so the order of values
    // must match the order in the file.
    expectedKeys.push_back(Narrow(v.key));
  }

  // The string part holds the one table, and the table these seven keys and no other.
  Node root;
  ASSERT_TRUE(ReadNode(block, 0, block.size(), root));
  EXPECT_EQ(Narrow(root.key), "VS_VERSION_INFO");
  std::vector<std::string> top, tables, keys;
  for (const Node& n : Children(block, root)) {
    top.push_back(Narrow(n.key));
    if (n.key != u"StringFileInfo") continue;
    for (const Node& t : Children(block, n)) {
      tables.push_back(Narrow(t.key));
      for (const Node& k : Children(block, t)) keys.push_back(Narrow(k.key));
    }
  }
  EXPECT_EQ(top, (std::vector<std::string>{"StringFileInfo", "VarFileInfo"}));
  EXPECT_EQ(tables, std::vector<std::string>{"040904B0"});
  EXPECT_EQ(keys, expectedKeys);

  LPVOID p = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), W(u"\\VarFileInfo\\Translation"), &p, &len));
  // Four bytes are exactly one pair, language then code page, the same two numbers that form the
  // table name "040904B0".
  ASSERT_EQ(len, 4u);
  const auto* pair = static_cast<const uint8_t*>(p);
  EXPECT_EQ(pair[0] | (pair[1] << 8), 0x0409);
  EXPECT_EQ(pair[2] | (pair[3] << 8), 0x04B0);
}

}  // namespace
}  // namespace velq::langres::test
