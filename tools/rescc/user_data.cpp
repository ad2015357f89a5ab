// Resources whose bytes come from a file: numbered user types (258 device fonts, 259 PostScript
// texts, 260 glyph sets, ...) and named types such as METAFILE. A type-259 resource carries the
// PSResource framing: WORD n, the n bytes of the file, one NUL; n is at most 65,535.
#include <fstream>
#include <iterator>

#include "platform/resource/blob_format.h"
#include "tools/rescc/byte_writer.h"
#include "tools/rescc/parser.h"

namespace rescc {

void ParseFileResource(Parser& p, const Key& type, const Key& name, const Location& loc) {
  p.SkipMemoryFlags();
  if (!p.AtString()) {
    if (p.IsKeyword(p.Peek(), "BEGIN") || p.Peek().IsPunct("{")) {
      Fail(p.Loc(), "inline data is not supported for resources of type " + type.Describe() + "; name a file");
    }
    if (type.isName) Fail(loc, "unknown resource kind '" + type.Describe() + "' (a named type needs a file name)");
    p.Unexpected("the file name of the type-" + type.Describe() + " resource");
  }
  Location fileLoc = p.Loc();
  std::u16string fileName = p.String("the file name");
  std::string path = p.DataFile(fileName, fileLoc);
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) Fail(fileLoc, "cannot read file '" + path + "'");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Fail(fileLoc, "cannot read file '" + path + "'");
  if (bytes.size() > 0xFFFFFFF0u) Fail(fileLoc, "file '" + path + "' is too large for a resource");

  Resource r;
  r.type = type;
  r.name = name;
  r.lang = p.language();
  r.loc = loc;
  if (!type.isName && type.id == velq::rsrc::kTypePostScript) {
    if (bytes.size() > velq::rsrc::kPostScriptMaxText) {
      Fail(fileLoc, "PostScript resource '" + path + "' is " + std::to_string(bytes.size()) +
                        " bytes; its length is a WORD, at most 65,535");
    }
    ByteWriter w;
    w.U16(static_cast<uint16_t>(bytes.size()));
    w.Bytes(bytes);
    w.U8(0);
    r.data = std::move(w.Data());
    r.kind = "PostScript resource";
  } else {
    r.data = std::move(bytes);
    r.kind = "resource of type " + type.Describe();
  }
  p.AddResource(std::move(r));
}

}  // namespace rescc
