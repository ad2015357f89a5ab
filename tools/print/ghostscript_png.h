// PNG pages of a PostScript stream, rendered by Ghostscript (gs on PATH, run without a shell,
// -dSAFER): PREFIX-1.png, PREFIX-2.png, ...
#pragma once

#include <string>
#include <vector>

namespace velq::print {

// Removes the PREFIX-n.png files of an earlier run first. False with *error when gs cannot be
// started or fails; *files lists the pages written.
bool RenderPngPages(const std::string& stream, const std::string& prefix, int dpi, std::vector<std::string>* files,
                    std::string* error);

}  // namespace velq::print
