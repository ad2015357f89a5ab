// Loaded TrueType faces: the file read into memory (a mapping of a file that another user may
// truncate would fault), checked by the reader, then opened by FreeType over the same bytes; a
// face that FreeType describes otherwise than the reader is refused.
#include "platform/engine/internal/font_face.h"

#include <fcntl.h>
#include <freetype/ftfntfmt.h>
#include <freetype/tttables.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/engine/internal/engine_state.h"

namespace velq::plat {

namespace engine {
namespace {

constexpr uint64_t kMaxFontFile = 256ull << 20;

// One lock serves the process: the faces share one FT_Library, and FreeType requires that opening
// and closing faces on a library be serialised.
std::mutex& FreeTypeLock() {
  static std::mutex m;
  return m;
}

// The process's FreeType library, made on first use and kept for the life of the process.
FT_Library Library() {
  // The initialiser runs once, so a failed FT_Init_FreeType is remembered as null and not tried
  // again.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return lib;
}

std::atomic<ULONG> g_nextFaceUniq{1};

DWORD ErrorOf(tt::Fault f) { return f == tt::Fault::NotTrueType ? ERROR_BAD_FORMAT : ERROR_INVALID_DATA; }

// FreeType's view of the face agrees with the reader's.
bool Agrees(FT_Face ft, const tt::Face& t) {
  if (!FT_IS_SFNT(ft) || !FT_IS_SCALABLE(ft)) return false;
  // An sfnt file may carry CFF outlines and still be scalable, so the outline format is tested as
  // well.
  const char* format = FT_Get_Font_Format(ft);
  if (!format || std::strcmp(format, "TrueType") != 0) return false;
  if (ft->num_faces != static_cast<FT_Long>(t.faceCount)) return false;
  if (ft->num_glyphs != static_cast<FT_Long>(t.numGlyphs)) return false;
  if (ft->units_per_EM != t.headTable.unitsPerEm) return false;
  if (ft->bbox.xMin != t.headTable.xMin || ft->bbox.yMin != t.headTable.yMin || ft->bbox.xMax != t.headTable.xMax ||
      ft->bbox.yMax != t.headTable.yMax)
    return false;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
  // FreeType gives null for a table it did not load; that counts as disagreement, since there is
  // nothing to compare.
  if (!os2 || !post) return false;
  return os2->usWeightClass == t.os2Table.usWeightClass && post->isFixedPitch == t.postTable.isFixedPitch;
}

}  // namespace

// The result tells whether f ran, not whether its FreeType calls succeeded; callers capture that
// themselves. The mutex is not recursive, so f must neither call WithFreeType nor drop the last
// reference to a face.
bool WithFreeType(const std::function<void(FT_Library)>& f) {
  std::lock_guard<std::mutex> hold(FreeTypeLock());
  FT_Library lib = Library();
  if (!lib) return false;
  f(lib);
  return true;
}

}  // namespace engine

using namespace engine;

// The body runs before the members are destroyed, so the file bytes, which FreeType reads in
// place, still exist while FT_Done_Face runs. A face whose opening failed has a null ft and skips
// this.
TrueTypeFace::~TrueTypeFace() {
  if (ft) WithFreeType([&](FT_Library) { FT_Done_Face(ft); });
}

namespace {

// Opens a regular file of at most kMaxFontFile bytes; -1 with the last error set.
int OpenFontFile(const std::string& path, uint64_t& size) {
  // Non-blocking, so that a FIFO in place of a font cannot stall the open; fstat refuses it.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(-1, errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
  struct stat st {};
  // The checks use the open descriptor, not the path, so they describe the very file that will be
  // read. On success the caller owns the descriptor and must close it.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || uint64_t(st.st_size) > kMaxFontFile) {
    close(fd);
    return Fail(-1, ERROR_INVALID_DATA);
  }
  size = uint64_t(st.st_size);
  return fd;
}

// Reads length bytes at offset into the buffer, as far as the file holds them.
bool ReadAt(int fd, std::vector<BYTE>& buf, uint64_t offset, uint64_t length) {
  // Buffer and file offsets are the same, so the buffer must already have the file's full size.
  if (!tt::InRange(buf.size(), offset, length)) return false;
  uint64_t got = 0;
  while (got < length) {
    const ssize_t n = pread(fd, buf.data() + offset + got, length - got, off_t(offset + got));
    if (n < 0 && errno == EINTR) continue;
    // pread may deliver less than asked, hence the loop; 0 means the file ended early, for
    // instance because it shrank after fstat.
    if (n <= 0) return false;
    got += uint64_t(n);
  }
  return true;
}

// Big-endian value at a byte offset, or 0 when its four bytes do not all fit: in a 10-byte buffer,
// offset 6 is read and offset 7 gives 0.
uint32_t Be32(const std::vector<BYTE>& b, uint64_t at) {
  return at + 4 <= b.size()
             ? (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3]
             : 0;
}

}  // namespace

// The buffer has the file's full size and starts zeroed, so offsets inside the font hold unchanged
// and the reader can work on it as on a whole file. Only a failed read of the header or of the
// collection's offset list fails the call; a face or table that cannot be read is passed over.
FontFileBytes ReadFontFileTables(const std::string& path) {
  return Guarded<FontFileBytes>(nullptr, [&]() -> FontFileBytes {
    uint64_t size = 0;
    const int fd = OpenFontFile(path, size);
    if (fd < 0) return nullptr;
    auto bytes = std::make_shared<std::vector<BYTE>>(static_cast<size_t>(size));
    std::vector<BYTE>& b = *bytes;
    bool ok = ReadAt(fd, b, 0, std::min<uint64_t>(size, 12));
    // A plain font is treated as a collection of one face at offset 0.
    std::vector<uint64_t> faces{0};
    if (ok && Be32(b, 0) == tt::Tag('t', 't', 'c', 'f')) {
      // The cap keeps the offset list within 4096 bytes, whatever count the header claims.
      const uint64_t count = std::min<uint64_t>(Be32(b, 8), 1024);
      ok = ReadAt(fd, b, 12, std::min<uint64_t>(count * 4, size > 12 ? size - 12 : 0));
      faces.clear();
      // Entry i ends at byte 16 + 4i and is taken only when whole. With a size of 20 and a count
      // of 3, eight bytes are read and entries 0 and 1 are used; entry 2 would end at 24.
      for (uint64_t i = 0; ok && i < count && 16 + 4 * i <= size; ++i) faces.push_back(Be32(b, 12 + 4 * i));
    }
    for (uint64_t face : faces) {
      if (!ok || !ReadAt(fd, b, face, std::min<uint64_t>(12, size - std::min(size, face)))) continue;
      const uint64_t tables = face + 6 <= size ? (uint64_t(b[face + 4]) << 8) | b[face + 5] : 0;
      // The inner min keeps the unsigned subtraction from wrapping when the face lies near or past
      // the end. For a 100-byte file, face 0 and 10 tables, 160 bytes are wanted but 88 remain, so
      // the loop below visits 88 / 16 = 5 whole records.
      const uint64_t dir = std::min<uint64_t>(tables * 16, size - std::min(size, face + 12));
      if (!ReadAt(fd, b, face + 12, dir)) continue;
      for (uint64_t t = 0; t < dir / 16; ++t) {
        const uint64_t r = face + 12 + 16 * t;
        const uint32_t tag = Be32(b, r), at = Be32(b, r + 8), length = Be32(b, r + 12);
        // Table offsets count from the start of the file, also within a collection, so the face
        // offset is not added.
        if (tag == tt::Tag('g', 'l', 'y', 'f') || !tt::InRange(size, at, length)) continue;
        ReadAt(fd, b, at, length);  // a short read leaves zeros, which the reader judges
      }
    }
    close(fd);
    if (!ok) return Fail<FontFileBytes>(nullptr, ERROR_READ_FAULT);
    return bytes;
  });
}

FontFileBytes ReadFontFile(const std::string& path) {
  return Guarded<FontFileBytes>(nullptr, [&]() -> FontFileBytes {
    uint64_t size = 0;
    const int fd = OpenFontFile(path, size);
    if (fd < 0) return nullptr;
    auto bytes = std::make_shared<std::vector<BYTE>>(static_cast<size_t>(size));
    // Here a short read fails the call, unlike in ReadFontFileTables, because FreeType will need
    // the outlines too.
    const bool ok = ReadAt(fd, *bytes, 0, size);
    close(fd);
    if (!ok) return Fail<FontFileBytes>(nullptr, ERROR_READ_FAULT);
    return bytes;
  });
}

ULONG CheckFontFile(const FontFileBytes& file) {
  if (!file) return Fail<ULONG>(0, ERROR_INVALID_PARAMETER);
  return Guarded<ULONG>(0, [&]() -> ULONG {
    const tt::Bytes bytes{file->data(), file->size()};
    std::vector<uint32_t> offsets;
    if (tt::Fault f = tt::ReadFaceOffsets(bytes, offsets); f != tt::Fault::None) return Fail<ULONG>(0, ErrorOf(f));
    // The offsets only supply the number of faces; ReadFace finds each one by its index.
    for (uint32_t i = 0; i < offsets.size(); ++i) {
      tt::Face face;
      if (tt::Fault f = tt::ReadFace(bytes, i, face); f != tt::Fault::None) return Fail<ULONG>(0, ErrorOf(f));
    }
    return static_cast<ULONG>(offsets.size());
  });
}

bool DescribeFontFile(const FontFileBytes& file, std::vector<FontFaceKeys>& faces) {
  faces.clear();
  if (!file) return Fail<bool>(false, ERROR_INVALID_PARAMETER);
  return Guarded<bool>(false, [&]() -> bool {
    const tt::Bytes bytes{file->data(), file->size()};
    std::vector<uint32_t> offsets;
    if (tt::Fault f = tt::ReadFaceOffsets(bytes, offsets); f != tt::Fault::None) return Fail<bool>(false, ErrorOf(f));
    for (uint32_t i = 0; i < offsets.size(); ++i) {
      tt::Face face;
      if (tt::Fault f = tt::ReadFace(bytes, i, face); f != tt::Fault::None) {
        // Keys already gathered are dropped: if the third of four faces is faulty, the list comes
        // back empty.
        faces.clear();
        return Fail<bool>(false, ErrorOf(f));
      }
      FontFaceKeys k;
      k.faceIndex = i;
      k.family = face.Name(1);
      k.fullName = tt::FullNameOf(face);
      k.style = face.Name(2);
      // The weight comes from the same metrics that OpenTrueTypeFace builds, not straight from the
      // OS/2 table, so both report one value.
      k.weight = tt::BuildIfiMetrics(face).get()->usWinWeight;
      k.italic = (face.os2Table.fsSelection & FM_SEL_ITALIC) != 0;
      k.pitchAndFamily = tt::PitchAndFamilyOf(face);
      k.charsets = tt::CharSetsOf(face);
      faces.push_back(std::move(k));
    }
    return true;
  });
}

// The reader goes first, so FreeType is given only a face the reader accepted. The face keeps a
// reference to the file because FT_New_Memory_Face does not copy the bytes.
TrueTypeFaceRef OpenTrueTypeFace(const FontFileBytes& file, ULONG faceIndex) {
  if (!file) return Fail<TrueTypeFaceRef>(nullptr, ERROR_INVALID_PARAMETER);
  return Guarded<TrueTypeFaceRef>(nullptr, [&]() -> TrueTypeFaceRef {
    auto face = std::make_shared<TrueTypeFace>();
    face->file = file;
    if (tt::Fault f = tt::ReadFace(tt::Bytes{file->data(), file->size()}, faceIndex, face->tables);
        f != tt::Fault::None)
      return Fail<TrueTypeFaceRef>(nullptr, ErrorOf(f));
    face->ifi = tt::BuildIfiMetrics(face->tables);
    FT_Error err = 0;
    // Two failures are kept apart: false means there is no FreeType library, while err holds
    // FreeType's own verdict on the bytes.
    if (!WithFreeType([&](FT_Library lib) {
          err = FT_New_Memory_Face(lib, file->data(), static_cast<FT_Long>(file->size()),
                                   static_cast<FT_Long>(faceIndex), &face->ft);
        }))
      return Fail<TrueTypeFaceRef>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    if (err != 0) {
      face->ft = nullptr;
      return Fail<TrueTypeFaceRef>(nullptr, ERROR_INVALID_DATA);
    }
    bool agrees = false;
    WithFreeType([&](FT_Library) { agrees = Agrees(face->ft, face->tables); });
    // Returning drops the only reference, and the destructor closes the FreeType face. That takes
    // the lock again, so it has to happen outside the callback above.
    if (!agrees) return Fail<TrueTypeFaceRef>(nullptr, ERROR_INVALID_DATA);
    // The number is taken after all checks, so refused faces use none up. Opening the same file
    // twice gives two faces with different numbers.
    face->iTTUniq = g_nextFaceUniq.fetch_add(1);
    return face;
  });
}

const IFIMETRICS* TrueTypeFaceMetrics(const TrueTypeFaceRef& face) {
  if (!face) return Fail<const IFIMETRICS*>(nullptr, ERROR_INVALID_PARAMETER);
  return face->ifi.get();
}

ULONG TrueTypeFaceGlyphCount(const TrueTypeFaceRef& face) { return face ? face->tables.numGlyphs : 0; }

HGLYPH TrueTypeFaceGlyphOf(const TrueTypeFaceRef& face, ULONG codepoint) {
  return face ? face->tables.GlyphOf(codepoint) : 0;
}

}  // namespace velq::plat

namespace velq::plat {

ULONG TrueTypeFaceAdvance(const TrueTypeFaceRef& face, HGLYPH glyph) {
  // The range test must come before the narrowing cast: glyph 65537 would otherwise become 1 and
  // answer with another glyph's width.
  if (!face || glyph >= face->tables.numGlyphs) return 0;
  return face->tables.AdvanceOf(static_cast<uint16_t>(glyph));
}

}  // namespace velq::plat
