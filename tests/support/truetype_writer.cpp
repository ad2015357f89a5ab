/*
 * Takes a TrueType font apart into tables, cuts it down to a few characters under a new family
 * name, and writes it back as a single font or a collection. Parse, Set and Write work on a list
 * of tagged tables, while Subset builds a new list with renumbered glyphs. CraftedFaults then
 * damages copies of a good file one field at a time, using FindTable to locate the bytes. All of
 * it rests on the big-endian accessors, which read zero past the end and grow the string on
 * writing.
 */
#include "tests/support/truetype_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace velq::test {

uint16_t GetU16(const std::string& s, size_t at) {
  if (at + 2 > s.size()) return 0;
  // The casts to uint8_t stop bytes from 0x80 up being sign-extended into the high half.
  return static_cast<uint16_t>((uint8_t(s[at]) << 8) | uint8_t(s[at + 1]));
}

uint32_t GetU32(const std::string& s, size_t at) { return (uint32_t(GetU16(s, at)) << 16) | GetU16(s, at + 2); }

void PutU16(std::string& s, size_t at, uint16_t v) {
  // Growing here is what lets the Append helpers write at s.size().
  if (at + 2 > s.size()) s.resize(at + 2);
  s[at] = char(v >> 8);
  s[at + 1] = char(v & 0xFF);
}

void PutU32(std::string& s, size_t at, uint32_t v) {
  PutU16(s, at, uint16_t(v >> 16));
  PutU16(s, at + 2, uint16_t(v & 0xFFFF));
}

namespace {

void AppendU16(std::string& s, uint16_t v) { PutU16(s, s.size(), v); }
void AppendU32(std::string& s, uint32_t v) { PutU32(s, s.size(), v); }

uint32_t Checksum(const std::string& data) {
  uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); i += 4) {
    uint32_t w = 0;
    // Bytes missing from the last word count as zero, so the sum equals that of the padded table.
    // The bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
    for (size_t k = 0; k < 4; ++k) w = (w << 8) | (i + k < data.size() ? uint8_t(data[i + k]) : 0u);
    sum += w;
  }
  return sum;
}

void Pad4(std::string& s) {
  while (s.size() % 4) s.push_back('\0');
}

// The offset table and directory for tables placed from dataStart on, in order.
std::string Directory(const std::vector<SfntTable>& tables, uint32_t version, size_t dataStart,
                      std::vector<size_t>& offsets) {
  std::string out;
  const uint16_t n = static_cast<uint16_t>(tables.size());
  // The search fields come from the largest power of two not above n. Ten tables give power 8 and
  // log 3, so the fields are 128, 3 and 160 - 128 = 32.
  uint16_t power = 1, log = 0;
  while (power * 2 <= n) power *= 2, ++log;
  AppendU32(out, version);
  AppendU16(out, n);
  AppendU16(out, uint16_t(power * 16));
  AppendU16(out, log);
  AppendU16(out, uint16_t(n * 16 - power * 16));
  size_t at = dataStart;
  offsets.clear();
  for (const SfntTable& t : tables) {
    AppendU32(out, t.tag);
    AppendU32(out, Checksum(t.data));
    AppendU32(out, uint32_t(at));
    // The directory holds the true length, without the padding.
    AppendU32(out, uint32_t(t.data.size()));
    offsets.push_back(at);
    // Rounds up exactly as Pad4 does when the data is written, so a table of 5 bytes moves the
    // next one by 8. If the two differed, later offsets would be wrong.
    at += (t.data.size() + 3) & ~size_t(3);
  }
  return out;
}

std::string Utf16Be(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) AppendU16(out, uint16_t(c));
  return out;
}

// A name table of (3, 1, 0x409) records.
std::string NameTable(const std::map<uint16_t, std::u16string>& names) {
  std::string records, storage;
  // The map walks in ascending id, the order name records must have.
  for (const auto& [id, text] : names) {
    const std::string bytes = Utf16Be(text);
    AppendU16(records, 3);
    AppendU16(records, 1);
    AppendU16(records, 0x409);
    AppendU16(records, id);
    AppendU16(records, uint16_t(bytes.size()));
    // String offsets count from the start of the storage area, not of the table.
    AppendU16(records, uint16_t(storage.size()));
    storage += bytes;
  }
  std::string out;
  AppendU16(out, 0);
  AppendU16(out, uint16_t(names.size()));
  // The storage begins after the 6-byte header and the 12-byte records.
  AppendU16(out, uint16_t(6 + records.size()));
  return out + records + storage;
}

// The source's Microsoft Unicode name of an id (US English), empty when absent.
std::u16string SourceName(const std::string& name, uint16_t id) {
  const uint16_t count = GetU16(name, 2), storage = GetU16(name, 4);
  for (uint16_t i = 0; i < count; ++i) {
    const size_t r = 6 + 12 * size_t(i);
    if (GetU16(name, r) != 3 || GetU16(name, r + 2) != 1 || GetU16(name, r + 4) != 0x409 || GetU16(name, r + 6) != id)
      continue;
    const size_t len = GetU16(name, r + 8), off = size_t(storage) + GetU16(name, r + 10);
    std::u16string out;
    for (size_t k = 0; k + 1 < len; k += 2) out.push_back(char16_t(GetU16(name, off + k)));
    return out;
  }
  return {};
}

// The glyph of a character through the source's (3, 1) format 4 subtable.
uint16_t SourceGlyph(const std::string& cmap, char16_t c) {
  const uint16_t n = GetU16(cmap, 2);
  for (uint16_t i = 0; i < n; ++i) {
    const size_t r = 4 + 8 * size_t(i);
    if (GetU16(cmap, r) != 3 || GetU16(cmap, r + 2) != 1) continue;
    const size_t s = GetU32(cmap, r + 4);
    if (GetU16(cmap, s) != 4) continue;
    const uint16_t segX2 = GetU16(cmap, s + 6);
    // Four parallel arrays, with two reserved bytes after the end codes. For four segments segX2
    // is 8, so they start at s + 14, s + 24, s + 32 and s + 40.
    const size_t ends = s + 14, starts = ends + segX2 + 2, deltas = starts + segX2, ranges = deltas + segX2;
    for (uint16_t k = 0; k < segX2 / 2; ++k) {
      const uint16_t end = GetU16(cmap, ends + 2 * k), start = GetU16(cmap, starts + 2 * k);
      if (c > end || c < start) continue;
      const uint16_t delta = GetU16(cmap, deltas + 2 * k), ro = GetU16(cmap, ranges + 2 * k);
      // The sum is meant to wrap at 16 bits, which is how a delta can lead to a lower number.
      if (ro == 0) return uint16_t(c + delta);
      // A range offset counts from the position of its own entry, hence the address of that entry
      // in the sum. A stored 0 means no glyph and must not have the delta added.
      const uint16_t g = GetU16(cmap, ranges + 2 * k + ro + 2 * size_t(c - start));
      return g ? uint16_t(g + delta) : 0;
    }
  }
  return 0;
}

}  // namespace

// For a face in a collection, faceOffset only locates its directory; the table offsets in it count
// from the start of the file. A table that does not fit is reported as a test failure and left
// out, and the rest are still read.
TrueTypeFont TrueTypeFont::Parse(const std::string& file, uint32_t faceOffset) {
  TrueTypeFont font;
  font.version = GetU32(file, faceOffset);
  const uint16_t n = GetU16(file, faceOffset + 4);
  for (uint16_t i = 0; i < n; ++i) {
    const size_t r = faceOffset + 12 + 16 * size_t(i);
    const uint32_t off = GetU32(file, r + 8), len = GetU32(file, r + 12);
    if (size_t(off) + len > file.size()) {
      ADD_FAILURE() << "source table past the end of the file";
      continue;
    }
    font.tables_.push_back(SfntTable{GetU32(file, r), file.substr(off, len)});
  }
  return font;
}

// The pointer goes stale when Set adds a table or Remove erases one, because the tables live in a
// vector.
const std::string* TrueTypeFont::Find(uint32_t tag) const {
  for (const SfntTable& t : tables_)
    if (t.tag == tag) return &t.data;
  return nullptr;
}

std::string* TrueTypeFont::Find(uint32_t tag) {
  for (SfntTable& t : tables_)
    if (t.tag == tag) return &t.data;
  return nullptr;
}

void TrueTypeFont::Set(uint32_t tag, std::string data) {
  if (std::string* t = Find(tag)) {
    *t = std::move(data);
    return;
  }
  tables_.push_back(SfntTable{tag, std::move(data)});
  // Directory entries must ascend by tag, since readers may search them by halves. Replacing a
  // table's data above leaves the order as it was.
  std::sort(tables_.begin(), tables_.end(), [](const SfntTable& a, const SfntTable& b) { return a.tag < b.tag; });
}

void TrueTypeFont::Remove(uint32_t tag) {
  tables_.erase(std::remove_if(tables_.begin(), tables_.end(), [&](const SfntTable& t) { return t.tag == tag; }),
                tables_.end());
}

std::string TrueTypeFont::Write() const {
  std::vector<size_t> offsets;
  // The data starts right behind the 12-byte header and one 16-byte entry per table.
  std::string out = Directory(tables_, version, 12 + 16 * tables_.size(), offsets);
  for (const SfntTable& t : tables_) {
    out += t.data;
    Pad4(out);
  }
  return out;
}

std::string WriteCollection(const std::vector<TrueTypeFont>& faces) {
  std::string out = "ttcf";
  AppendU32(out, 0x00010000u);
  AppendU32(out, uint32_t(faces.size()));
  // All the directories come before any table data, so their places must be known first. Two faces
  // of ten tables each have directories at 12 + 8 = 20 and 20 + 172 = 192, with the data from 364
  // on.
  size_t headers = 12 + 4 * faces.size();
  std::vector<size_t> faceAt;
  for (const TrueTypeFont& f : faces) {
    faceAt.push_back(headers);
    headers += 12 + 16 * f.tables().size();
  }
  for (size_t at : faceAt) AppendU32(out, uint32_t(at));
  size_t data = headers;
  std::string body;
  for (const TrueTypeFont& f : faces) {
    std::vector<size_t> offsets;
    out += Directory(f.tables(), f.version, data, offsets);
    for (const SfntTable& t : f.tables()) {
      body += t.data;
      Pad4(body);
    }
    // The next face's tables follow all those written so far; equal tables are not shared between
    // faces.
    data = headers + body.size();
  }
  return out + body;
}

// Returns the place of the directory entry as well as of the data, so that a caller can patch
// either. The offset and length come straight from the file, unchecked, and a missing tag gives a
// default span.
TableSpan FindTable(const std::string& file, uint32_t tag, size_t faceOffset) {
  const uint16_t n = GetU16(file, faceOffset + 4);
  for (uint16_t i = 0; i < n; ++i) {
    const size_t r = faceOffset + 12 + 16 * size_t(i);
    if (GetU32(file, r) == tag) return TableSpan{r, GetU32(file, r + 8), GetU32(file, r + 12), true};
  }
  return TableSpan{};
}

TrueTypeFont TrueTypeFont::Subset(const std::u16string& chars, const std::u16string& family) const {
  TrueTypeFont out;
  const std::string* head = Find(SfntTag("head"));
  const std::string* glyf = Find(SfntTag("glyf"));
  const std::string* loca = Find(SfntTag("loca"));
  const std::string* hmtx = Find(SfntTag("hmtx"));
  const std::string* hhea = Find(SfntTag("hhea"));
  const std::string* cmap = Find(SfntTag("cmap"));
  const std::string* maxp = Find(SfntTag("maxp"));
  const std::string* name = Find(SfntTag("name"));
  const std::string* post = Find(SfntTag("post"));
  const std::string* os2 = Find(SfntTag("OS/2"));
  if (!head || !glyf || !loca || !hmtx || !hhea || !cmap || !maxp || !name || !post || !os2) {
    // Records a failure without ending the test, so the caller goes on with a font of no tables.
    ADD_FAILURE() << "the source font lacks a table the subset needs";
    return out;
  }
  const bool longLoca = GetU16(*head, 50) == 1;
  const uint16_t numGlyphs = GetU16(*maxp, 4), numHMetrics = GetU16(*hhea, 34);
  auto glyphData = [&](uint16_t g) {
    // A short loca stores half the byte offset, a long one the offset itself.
    const size_t a = longLoca ? GetU32(*loca, 4 * size_t(g)) : 2 * size_t(GetU16(*loca, 2 * size_t(g)));
    const size_t b = longLoca ? GetU32(*loca, 4 * size_t(g) + 4) : 2 * size_t(GetU16(*loca, 2 * size_t(g) + 2));
    // A glyph without an outline, such as a space, has equal offsets and comes back empty, as does
    // one whose range is unusable.
    return (b > a && b <= glyf->size()) ? glyf->substr(a, b - a) : std::string();
  };

  // The glyphs: .notdef, the characters' glyphs, then the components they use, in order found.
  std::vector<uint16_t> order{0};
  // Maps a source glyph to its new number, the inverse of order, which lists source glyphs by new
  // number.
  std::map<uint16_t, uint16_t> newIndex{{0, 0}};
  auto want = [&](uint16_t g) {
    if (g >= numGlyphs || newIndex.count(g)) return;
    newIndex[g] = uint16_t(order.size());
    order.push_back(g);
  };
  std::vector<std::pair<char16_t, uint16_t>> mapping;
  for (char16_t c : chars) {
    const uint16_t g = SourceGlyph(*cmap, c);
    want(g);
    // A character the source lacks stays out of the cmap, so readers fall back to glyph 0.
    if (g) mapping.emplace_back(c, g);
  }
  // Goes by index because want may reallocate order, and reads the size anew so that components of
  // components are followed too.
  for (size_t i = 0; i < order.size(); ++i) {  // grows while components are found
    const std::string d = glyphData(order[i]);
    // A negative contour count marks a composite glyph; its component records follow the 10-byte
    // header.
    if (d.size() < 10 || int16_t(GetU16(d, 0)) >= 0) continue;
    size_t at = 10;
    for (;;) {
      const uint16_t flags = GetU16(d, at);
      want(GetU16(d, at + 2));
      // Steps over one component: flags and glyph, arguments as words or bytes, then a scale of 2,
      // 4 or 8 bytes if there is one. Flags 0x0023 advance 4 + 4 + 0 = 8, and bit 0x20 says
      // another component follows.
      at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
      if (!(flags & 0x20) || at >= d.size()) break;
    }
  }

  std::string newGlyf, newLoca, newHmtx;
  for (uint16_t g : order) {
    AppendU32(newLoca, uint32_t(newGlyf.size()));
    std::string d = glyphData(g);
    if (d.size() >= 10 && int16_t(GetU16(d, 0)) < 0) {  // renumber the components
      size_t at = 10;
      for (;;) {
        const uint16_t flags = GetU16(d, at);
        // The search above has numbered each component below numGlyphs. One beyond it is not in
        // the map, so the lookup adds it as 0 and the composite uses .notdef there.
        PutU16(d, at + 2, newIndex[GetU16(d, at + 2)]);
        at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
        if (!(flags & 0x20) || at >= d.size()) break;
      }
    }
    newGlyf += d;
    Pad4(newGlyf);
    // Glyphs from numHMetrics on share the last advance and have their bearings in a separate
    // array. With 3 full metrics, glyph 5 takes its advance from entry 2 and its bearing from byte
    // 12 + 4 = 16.
    const uint16_t m = g < numHMetrics ? g : uint16_t(numHMetrics - 1);
    AppendU16(newHmtx, GetU16(*hmtx, 4 * size_t(m)));
    const size_t lsbAt = g < numHMetrics ? 4 * size_t(g) + 2 : 4 * size_t(numHMetrics) + 2 * size_t(g - numHMetrics);
    AppendU16(newHmtx, GetU16(*hmtx, lsbAt));
  }
  // One entry more than there are glyphs, so that the last glyph's length can be worked out.
  AppendU32(newLoca, uint32_t(newGlyf.size()));

  // cmap: one (3, 1) format 4 subtable, a segment per character and the closing one.
  std::sort(mapping.begin(), mapping.end());
  mapping.erase(std::unique(mapping.begin(), mapping.end()), mapping.end());
  const uint16_t segs = uint16_t(mapping.size() + 1);
  std::string sub;
  AppendU16(sub, 4);
  // A 14-byte header, 2 reserved bytes and four 2-byte values per segment. Three characters make 4
  // segments and 48 bytes, with search fields 8, 2 and 0.
  AppendU16(sub, uint16_t(16 + 8 * segs));
  AppendU16(sub, 0);
  uint16_t power = 1, log = 0;
  while (power * 2 <= segs) power *= 2, ++log;
  AppendU16(sub, uint16_t(2 * segs));
  AppendU16(sub, uint16_t(2 * power));
  AppendU16(sub, log);
  AppendU16(sub, uint16_t(2 * segs - 2 * power));
  for (auto& [c, g] : mapping) AppendU16(sub, uint16_t(c));
  AppendU16(sub, 0xFFFF);
  AppendU16(sub, 0);
  for (auto& [c, g] : mapping) AppendU16(sub, uint16_t(c));
  AppendU16(sub, 0xFFFF);
  // The delta wraps at 16 bits: 'A' (65) to new glyph 1 is stored as 0xFFC0, and 65 + 0xFFC0 wraps
  // back to 1.
  for (auto& [c, g] : mapping) AppendU16(sub, uint16_t(newIndex[g] - c));
  // Takes the closing 0xFFFF to glyph 0, since 0xFFFF + 1 wraps to 0.
  AppendU16(sub, 1);
  for (size_t i = 0; i < segs; ++i) AppendU16(sub, 0);
  std::string newCmap;
  AppendU16(newCmap, 0);
  AppendU16(newCmap, 1);
  AppendU16(newCmap, 3);
  AppendU16(newCmap, 1);
  AppendU32(newCmap, 12);
  newCmap += sub;

  const std::u16string style = SourceName(*name, 2), srcFamily = SourceName(*name, 1);
  std::u16string full = SourceName(*name, 4);
  // Swaps only the family part, so a full name of family plus " Bold" keeps its " Bold". When the
  // full name starts otherwise, it is put together from the new family and the style.
  full = full.compare(0, srcFamily.size(), srcFamily) == 0 ? family + full.substr(srcFamily.size())
                                                           : family + u" " + style;
  std::u16string ps;
  // A PostScript name may not contain spaces.
  for (char16_t c : full)
    if (c != u' ') ps.push_back(c);
  std::map<uint16_t, std::u16string> names{{1, family}, {2, style}, {3, u"Velq test: " + full}, {4, full}, {6, ps}};
  for (uint16_t keep : {0, 13, 14})
    if (std::u16string t = SourceName(*name, keep); !t.empty()) names[keep] = t;

  std::string newHead = *head, newHhea = *hhea, newMaxp = *maxp;
  // The new loca has 32-bit offsets whatever the source used, and head has to say so.
  PutU16(newHead, 50, 1);
  // The head table's checksum is defined with its adjustment field as zero.
  PutU32(newHead, 8, 0);
  // The new hmtx has a full advance and bearing for every glyph, so the count equals the glyph
  // count.
  PutU16(newHhea, 34, uint16_t(order.size()));
  PutU16(newMaxp, 4, uint16_t(order.size()));
  std::string newPost = post->substr(0, 32);
  // Version 3 carries no glyph names; the source's list would no longer match the new numbering.
  PutU32(newPost, 0, 0x00030000u);

  // The kept outlines still carry their instructions, which depend on these tables. Tables not
  // copied here, such as kerning, could refer to glyphs by their old numbers.
  for (uint32_t keep : {SfntTag("cvt "), SfntTag("fpgm"), SfntTag("prep"), SfntTag("gasp")})
    if (const std::string* t = Find(keep)) out.Set(keep, *t);
  out.Set(SfntTag("OS/2"), *os2);
  out.Set(SfntTag("cmap"), newCmap);
  out.Set(SfntTag("glyf"), newGlyf);
  out.Set(SfntTag("head"), newHead);
  out.Set(SfntTag("hhea"), newHhea);
  out.Set(SfntTag("hmtx"), newHmtx);
  out.Set(SfntTag("loca"), newLoca);
  out.Set(SfntTag("maxp"), newMaxp);
  out.Set(SfntTag("name"), NameTable(names));
  out.Set(SfntTag("post"), newPost);
  return out;
}

// Expects a single font laid out as Subset writes it, with a long loca and the only cmap subtable
// at byte 12, because several patches use those fixed places. Checksums are not renewed after a
// patch.
std::vector<CraftedFont> CraftedFaults(const std::string& good) {
  auto span = [&](const char(&tag)[5]) { return FindTable(good, SfntTag(tag)); };
  std::vector<CraftedFont> cases;
  auto patched = [&](const char* what, auto&& patch) {
    // Each case starts from a fresh copy, so it holds just one kind of damage.
    std::string b = good;
    patch(b);
    cases.push_back({what, b});
  };
  patched("truncated file", [&](std::string& b) { b.resize(b.size() / 2); });
  patched("directory past the end", [&](std::string& b) { PutU16(b, 4, 0xFFFF); });
  // In a directory entry the table's offset is at byte 8 and its length at byte 12.
  patched("table offset past the end", [&](std::string& b) { PutU32(b, span("glyf").record + 8, uint32_t(b.size())); });
  patched("table length past the end", [&](std::string& b) { PutU32(b, span("hmtx").record + 12, 0xFFFFFFF0u); });
  patched("glyph count that overflows loca", [&](std::string& b) { PutU16(b, span("maxp").offset + 4, 0xFFFF); });
  patched("metrics count past hmtx", [&](std::string& b) {
    // Claims a full metric for every glyph while the next line cuts hmtx to 4 bytes, room for one.
    PutU16(b, span("hhea").offset + 34, GetU16(b, span("maxp").offset + 4));
    PutU32(b, span("hmtx").record + 12, 4);
  });
  patched("loca beyond glyf", [&](std::string& b) {
    const TableSpan loca = span("loca");
    // The last loca entry is the end of the last glyph, here moved 4 bytes past the table.
    PutU32(b, loca.offset + loca.length - 4, uint32_t(span("glyf").length + 4));
  });
  patched("loca out of order", [&](std::string& b) {
    const TableSpan loca = span("loca");
    // Puts the third entry one below the second, so glyph 1 would end before it starts.
    PutU32(b, loca.offset + 8, GetU32(b, loca.offset + 4) - 1);
  });
  patched("name records that loop", [&](std::string& b) { PutU16(b, span("name").offset + 2, 0xFFFF); });
  // Byte 10 of the first record, after the 6-byte header, is its string's offset in the storage.
  patched("name string past its storage", [&](std::string& b) { PutU16(b, span("name").offset + 6 + 10, 0xFFF0); });
  patched("cmap subtable past its table", [&](std::string& b) { PutU32(b, span("cmap").offset + 8, 0x00FFFFFF); });
  patched("cmap segments past their table", [&](std::string& b) { PutU16(b, span("cmap").offset + 12 + 6, 0xFFFE); });
  // Gives the first segment the highest end code, so the ones after it no longer ascend.
  patched("a looping cmap (segments out of order)",
          [&](std::string& b) { PutU16(b, span("cmap").offset + 12 + 14, 0xFFFF); });
  patched("CFF outlines (OTTO)", [&](std::string& b) { PutU32(b, 0, SfntTag("OTTO")); });
  patched("bad head magic", [&](std::string& b) { PutU32(b, span("head").offset + 12, 0); });
  std::string ttc = WriteCollection({TrueTypeFont::Parse(good), TrueTypeFont::Parse(good)});
  PutU32(ttc, 8, 0x7FFFFFFF);
  cases.push_back({"collection count past the file", ttc});
  ttc = WriteCollection({TrueTypeFont::Parse(good), TrueTypeFont::Parse(good)});
  // The face offsets start at byte 12, so byte 16 is the second face's; the first stays readable.
  PutU32(ttc, 16, uint32_t(ttc.size()));
  cases.push_back({"collection offset past the file", ttc});
  return cases;
}

}  // namespace velq::test
