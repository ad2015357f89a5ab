// The font registry of the GDI client: the TrueType files and collections under the fonts root,
// scanned once per process when first needed, and the fonts the process adds at run time.
//
// The fonts root is the folder that VELQ_FONTS_DIR names (default /usr/share/fonts); its files
// ending in .ttf or .ttc, in every folder below it, are read (their directories and the tables the
// registry keys by; a face's whole file is read when the face is first used) and each face that
// passes the reader is registered (a file with one failing face is left out whole).
//
// Fonts added at run time are the process's own: never stored, never seen by another process.
// AddFontResourceW/A take a TrueType file, a collection or a font resource file made by
// CreateScalableFontResourceW/A, and answer the number of faces added (0 on failure, with nothing
// registered). Each add is counted under the name it was given; RemoveFontResourceW/A undo one add
// and the faces go with the last. A face that a font object still holds stays usable until the
// object goes. A face added through a hidden resource file is never enumerated; it is found by its
// name only.
//
// CreateScalableFontResourceW/A write the layer's own small font resource file naming the font
// file (made absolute: a relative name is taken in lpszCurrentPath when given, else in the current
// folder). The font file must pass the reader. The resource file is made exclusively (mode 0600,
// no symbolic link followed): the call fails with ERROR_FILE_EXISTS when the file exists.
#pragma once

#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/engine/font_engine.h"

PLATFORM_API int AddFontResourceW(LPCWSTR lpFileName);
PLATFORM_API int AddFontResourceA(LPCSTR lpFileName);
PLATFORM_API BOOL RemoveFontResourceW(LPCWSTR lpFileName);
PLATFORM_API BOOL RemoveFontResourceA(LPCSTR lpFileName);
PLATFORM_API BOOL CreateScalableFontResourceW(DWORD fdwHidden, LPCWSTR lpszFontRes, LPCWSTR lpszFontFile,
                                              LPCWSTR lpszCurrentPath);
PLATFORM_API BOOL CreateScalableFontResourceA(DWORD fdwHidden, LPCSTR lpszFontRes, LPCSTR lpszFontFile,
                                              LPCSTR lpszCurrentPath);

namespace velq::plat {

struct RegisteredFont {
  FontFaceKeys keys;
  std::string path;    // the font file
  bool added = false;  // added at run time
};

// The fonts root of this process.
PLATFORM_CPP_API std::string FontsRoot();
// The faces of the TrueType files under root (what the registry's scan finds).
PLATFORM_CPP_API std::vector<RegisteredFont> ScanFontFolder(const std::string& root);
// The faces that enumeration shows: the scanned ones and those added without the hidden flag.
PLATFORM_CPP_API std::vector<RegisteredFont> EnumerateFonts();
// The face of a name (case-insensitive): among the faces of that family the one nearest to the
// weight (0: 400) and italic, else a face whose full name is the name. Added faces come first. NULL
// with ERROR_FILE_NOT_FOUND when none has the name; with the open's error when the file no longer
// reads as it did.
PLATFORM_CPP_API TrueTypeFaceRef FindFontFace(LPCWSTR name, LONG weight = 0, bool italic = false);

}  // namespace velq::plat
