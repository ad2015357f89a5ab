// VERSIONINFO: the version block in the platform's VS_VERSIONINFO layout.
//
// Every node is {WORD wLength, WORD wValueLength, WORD wType, the key as a NUL-terminated UTF-16
// string, padding to a DWORD boundary, the value, then the children, each starting on a DWORD
// boundary}; wLength covers the node from its first byte to the end of its last child (or value),
// without trailing padding. The root's key is "VS_VERSION_INFO" and its value the 52-byte
// VS_FIXEDFILEINFO. A text value's wValueLength counts UTF-16 units with the NUL (wType 1); a
// binary value's counts bytes (wType 0). BLOCK nodes (StringFileInfo, a string table such as
// "040904B0", VarFileInfo) have no value and wType 1.
#include "platform/resource/blob_format.h"
#include "tools/rescc/byte_writer.h"
#include "tools/rescc/parser.h"
#include "tools/rescc/text.h"

namespace rescc {

namespace {

constexpr int kMaxDepth = 16;
constexpr uint32_t kFixedSignature = 0xFEEF04BDu;
constexpr uint32_t kFixedStrucVersion = 0x00010000u;

struct Node {
  std::u16string key;
  bool text = true;
  uint16_t valueLength = 0;
  std::vector<uint8_t> value;
  std::vector<Node> children;
  Location loc;
};

void WriteNode(ByteWriter& w, const Node& n) {
  size_t start = w.Size();
  w.U16(0);
  w.U16(n.valueLength);
  w.U16(n.text ? 1 : 0);
  w.Str(n.key);
  w.Align(4);
  w.Bytes(n.value);
  for (const Node& c : n.children) {
    w.Align(4);
    WriteNode(w, c);
  }
  size_t len = w.Size() - start;
  if (len > 0xFFFF) Fail(n.loc, "version block node is " + std::to_string(len) + " bytes; a node holds at most 65535");
  w.PatchU16(start, static_cast<uint16_t>(len));
}

class VersionParser {
 public:
  explicit VersionParser(Parser& p) : p_(p) {}

  void Fixed(uint32_t fixed[13]) {
    bool seen[7] = {};
    static const char* const kNames[7] = {"FILEVERSION", "PRODUCTVERSION", "FILEFLAGSMASK", "FILEFLAGS",
                                          "FILEOS",      "FILETYPE",       "FILESUBTYPE"};
    for (;;) {
      const Token& t = p_.Peek();
      if (p_.IsKeyword(t, "BEGIN") || t.IsPunct("{")) return;
      int which = -1;
      for (int i = 0; i < 7; ++i) {
        if (p_.IsKeyword(t, kNames[i])) which = i;
      }
      if (which < 0) {
        p_.Unexpected("BEGIN or a fixed version field (FILEVERSION, PRODUCTVERSION, FILEFLAGSMASK, FILEFLAGS, "
                      "FILEOS, FILETYPE, FILESUBTYPE)");
      }
      Location loc = t.loc;
      p_.Next();
      if (seen[which]) Fail(loc, std::string(kNames[which]) + " given twice");
      seen[which] = true;
      if (which < 2) {
        uint16_t part[4] = {};
        part[0] = p_.Word("version number part");
        for (int i = 1; i < 4 && p_.AcceptPunct(","); ++i) part[i] = p_.Word("version number part");
        fixed[2 + 2 * which] = (static_cast<uint32_t>(part[0]) << 16) | part[1];
        fixed[3 + 2 * which] = (static_cast<uint32_t>(part[2]) << 16) | part[3];
      } else {
        fixed[4 + which] = p_.Dword(kNames[which]);
      }
    }
  }

  void Children(Node& parent, int depth) {
    p_.ExpectBegin("to open the version block");
    while (!p_.AcceptEnd()) {
      const Token& t = p_.Peek();
      if (t.kind == Tok::End) p_.Unexpected("END of the version block");
      Node n;
      n.loc = t.loc;
      if (p_.AcceptKeyword("BLOCK")) {
        if (depth >= kMaxDepth) Fail(n.loc, "version blocks nested too deeply");
        n.key = p_.String("the block's name");
        Children(n, depth + 1);
      } else if (p_.AcceptKeyword("VALUE")) {
        n.key = p_.String("the value's name");
        Value(n);
      } else {
        if (t.kind == Tok::Ident) Fail(t.loc, "unknown version statement '" + t.text + "'");
        p_.Unexpected("BLOCK, VALUE or END");
      }
      if (n.key.empty()) Fail(n.loc, "empty version key");
      parent.children.push_back(std::move(n));
    }
  }

 private:
  void Value(Node& n) {
    if (!p_.AcceptPunct(",")) p_.Unexpected("',' and the value of \"" + ToUtf8(n.key) + "\"");
    bool strings = false, numbers = false;
    std::u16string text;
    ByteWriter bin;
    do {
      Location loc = p_.Loc();
      if (p_.AtString()) {
        strings = true;
        text += p_.String("a value");
      } else {
        numbers = true;
        bool isLong = p_.Peek().kind == Tok::Number && p_.Peek().isLong;
        if (isLong) {
          bin.U32(p_.Dword("version value"));
        } else {
          bin.U16(p_.Word("version value"));
        }
      }
      if (strings && numbers) Fail(loc, "a VALUE holds strings or numbers, not both");
    } while (p_.AcceptPunct(","));
    if (strings) {
      n.text = true;
      ByteWriter w;
      w.Str(text);
      n.value = std::move(w.Data());
      if (text.size() + 1 > 0xFFFF) Fail(n.loc, "version string too long");
      n.valueLength = static_cast<uint16_t>(text.size() + 1);
    } else {
      n.text = false;
      n.value = std::move(bin.Data());
      if (n.value.size() > 0xFFFF) Fail(n.loc, "version value too long");
      n.valueLength = static_cast<uint16_t>(n.value.size());
    }
  }

  Parser& p_;
};

}  // namespace

void ParseVersionInfo(Parser& p, const Key& name, const Location& loc) {
  p.SkipMemoryFlags();
  uint32_t fixed[13] = {kFixedSignature, kFixedStrucVersion};
  VersionParser vp(p);
  vp.Fixed(fixed);
  Node root;
  root.key = u"VS_VERSION_INFO";
  root.text = false;
  root.loc = loc;
  ByteWriter fw;
  for (uint32_t v : fixed) fw.U32(v);
  root.value = std::move(fw.Data());
  root.valueLength = static_cast<uint16_t>(root.value.size());
  vp.Children(root, 1);
  ByteWriter w;
  WriteNode(w, root);
  Resource r;
  r.type = Key::Id(velq::rsrc::kTypeVersion);
  r.name = name;
  r.lang = p.language();
  r.data = std::move(w.Data());
  r.loc = loc;
  r.kind = "version block";
  p.AddResource(std::move(r));
}

}  // namespace rescc
