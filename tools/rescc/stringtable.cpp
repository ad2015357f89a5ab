// STRINGTABLE: strings by id, built into blocks of 16 counted UTF-16 strings. Block n holds the
// ids 16 (n - 1) to 16 n - 1; each string is a WORD count and that many code units, no NUL; an
// absent id has the count 0.
#include <array>
#include <map>

#include "platform/resource/blob_format.h"
#include "tools/rescc/byte_writer.h"
#include "tools/rescc/parser.h"

namespace rescc {

namespace {
constexpr size_t kMaxStringLength = 65535;  // the count is a WORD
}

// Reads one table into the model's strings. No resource is built here, because a block can draw
// its strings from several tables and BuildStringBlocks groups them afterwards. A LANGUAGE clause
// changes only the local lang, so it applies to this table alone.
void ParseStringTable(Parser& p) {
  p.SkipMemoryFlags();
  uint16_t lang = p.language();
  if (p.AcceptKeyword("LANGUAGE")) {
    Location loc = p.Loc();
    int64_t primary = p.Expr();
    p.ExpectComma("between the primary language and the sublanguage");
    int64_t sub = p.Expr();
    if (primary < 0 || primary > 0x3FF || sub < 0 || sub > 0x3F) Fail(loc, "language out of range");
    // The sublanguage takes the six bits above the ten of the primary language: primary 0x09 with
    // sublanguage 0x01 gives 0x0409.
    lang = static_cast<uint16_t>((sub << 10) | primary);
  }
  p.ExpectBegin("to open the string table");
  while (!p.AcceptEnd()) {
    if (p.AtEndOfInput()) p.Unexpected("END of the string table");
    Location loc = p.Loc();
    auto id = static_cast<uint16_t>(p.Id("string id", 0, 65535));
    p.AcceptPunct(",");
    std::u16string text = p.String("the text of string " + std::to_string(id));
    if (text.size() > kMaxStringLength) {
      Fail(loc, "string " + std::to_string(id) + " has " + std::to_string(text.size()) +
                    " UTF-16 units; a counted string holds at most 65535");
    }
    // The language is part of the key, so an id may occur once per language; a repeat is refused
    // even when it stands in another table.
    auto key = std::make_pair(lang, id);
    auto it = p.model().strings.find(key);
    if (it != p.model().strings.end()) {
      Fail(loc, "duplicate string id " + std::to_string(id) + " (first defined at " + Where(it->second.loc) + ")");
    }
    p.model().strings.emplace(key, StringEntry{std::move(text), loc});
  }
}

void BuildStringBlocks(Model& m) {
  // (language, block) -> the 16 slots
  std::map<std::pair<uint16_t, uint16_t>, std::pair<std::array<const StringEntry*, 16>, Location>> blocks;
  for (const auto& [key, entry] : m.strings) {
    // Id 37 goes to block (37 >> 4) + 1 = 3, slot 37 & 15 = 5. The highest id, 65535, gives block
    // 4096, so the cast loses nothing.
    auto block = static_cast<uint16_t>((key.second >> 4) + 1);
    auto [it, fresh] = blocks.try_emplace({key.first, block});
    if (fresh) {
      it->second.first.fill(nullptr);
      it->second.second = entry.loc;
    }
    // The slot points into m.strings, which must stay unchanged until the blocks are written
    // below.
    it->second.first[key.second & 15] = &entry;
  }
  for (const auto& [key, slots] : blocks) {
    ByteWriter w;
    for (const StringEntry* e : slots.first) {
      w.U16(e ? static_cast<uint16_t>(e->text.size()) : 0);
      if (e) w.Str(e->text, false);
    }
    Resource r;
    r.type = Key::Id(velq::rsrc::kTypeString);
    r.name = Key::Id(key.second);
    r.lang = key.first;
    r.data = std::move(w.Data());
    r.loc = slots.second;
    r.kind = "string table block";
    m.resources.push_back(std::move(r));
  }
}

}  // namespace rescc
