// Ghostscript as the independent judge of PostScript output: render to a small raster, count
// pages, probe pixels, extract text, read bounding boxes.
//
// gs runs without a shell, always with -dSAFER -dBATCH -dNOPAUSE -q, reading only the files the
// call names (the job itself and any data files given with --permit-file-read), under a timeout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velq::test {

struct GsRun {
  int exitCode = -1;  // the exit status; -1 when gs could not start or was killed
  bool timedOut = false;
  std::string out;  // standard output
  std::string err;  // standard error
  bool ok() const { return exitCode == 0 && !timedOut; }
  // Standard output and error together, for failure messages.
  std::string Transcript() const;
};

struct GsOptions {
  int timeoutMs = 60000;
  std::vector<std::string> readable;  // further files gs may read (--permit-file-read)
  std::vector<std::string> args;      // further arguments before the job file
};

// Whether a gs program can be found on PATH.
bool GhostscriptAvailable();

// Runs gs with the fixed safety switches, the given arguments and then the job file (which may be
// empty: no job file). Standard input is empty.
GsRun RunGhostscript(const std::vector<std::string>& args, const std::string& jobFile, const GsOptions& options = {});

// One rendered page: 8-bit grey (1 channel) or 8-bit RGB (3 channels), rows top to bottom.
struct Raster {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<uint8_t> pixels;

  // The grey value (channel mean for RGB) at a pixel; 255 (white) outside the raster.
  int Grey(int x, int y) const;
  // Channel c (0 red, 1 green, 2 blue; any for grey) at a pixel.
  int Channel(int x, int y, int c) const;
  // Pixels darker than the threshold in the rectangle [x0, x1) x [y0, y1), clipped to the raster.
  long CountDark(int x0, int y0, int x1, int y1, int threshold = 128) const;
  long CountDark(int threshold = 128) const { return CountDark(0, 0, width, height, threshold); }
  bool operator==(const Raster& o) const {
    return width == o.width && height == o.height && channels == o.channels && pixels == o.pixels;
  }
};

// Parses a binary PGM (P5) or PPM (P6) image with a maximum value of 255; false when malformed.
bool ParsePnm(const std::string& bytes, Raster* raster);

struct RenderResult {
  GsRun run;
  std::vector<Raster> pages;
};

// Renders a PostScript job (the bytes themselves) at the resolution, in grey ("pgmraw") or
// colour ("ppmraw"), one raster per page.
RenderResult RenderPostScript(const std::string& job, int dpi = 36, bool colour = false,
                              const GsOptions& options = {});

struct BoundingBox {
  double llx = 0, lly = 0, urx = 0, ury = 0;  // points; all 0 for a blank page
};
struct BBoxResult {
  GsRun run;
  std::vector<BoundingBox> pages;  // one per page, from the bbox device's HiResBoundingBox lines
};
BBoxResult BoundingBoxes(const std::string& job, const GsOptions& options = {});

// The text of every page as the txtwrite device extracts it.
GsRun ExtractText(const std::string& job, const GsOptions& options = {});

}  // namespace velq::test
