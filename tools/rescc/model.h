// What a resource script compiles to: resources in their binary layouts, the strings of the
// string tables (built into blocks at the end), and the references that must resolve.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/rescc/diagnostics.h"

namespace rescc {

// A resource type or name: a numeric id, or a name folded to upper case.
struct Key {
  bool isName = false;
  uint16_t id = 0;
  std::u16string name;

  static Key Id(uint16_t v) { return Key{false, v, {}}; }
  static Key Name(std::u16string n) { return Key{true, 0, std::move(n)}; }
  bool operator==(const Key& o) const { return isName == o.isName && id == o.id && name == o.name; }
  bool operator<(const Key& o) const;
  std::string Describe() const;  // "123" or "NAME"
};

struct Resource {
  Key type;
  Key name;
  uint16_t lang = 0;
  std::vector<uint8_t> data;
  Location loc;
  std::string kind;  // for messages: "dialog", "string table block", ...
};

struct StringEntry {
  std::u16string text;
  Location loc;
};

// A "#<id>" window text: a string id of this library, checked once every string is known.
struct StringRef {
  uint16_t lang;
  uint32_t id;
  Location loc;
  std::string what;
};

// A resource that another one names (a dialog's menu; later a group's icons).
struct ResourceRef {
  Key type;
  Key name;
  Location loc;
  std::string what;
};

struct Model {
  std::vector<Resource> resources;
  std::map<std::pair<uint16_t, uint16_t>, StringEntry> strings;  // (language, id)
  std::vector<StringRef> stringRefs;
  std::vector<ResourceRef> resourceRefs;
  std::map<std::string, int64_t> symbols;  // symbolic ids seen, for the ids header
};

}  // namespace rescc
