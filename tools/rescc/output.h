// What the compiler writes: the blob, the generated source that places it in the ".rsrc"
// section, the ids header and the dependency file; and the checks that need the whole script.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tools/rescc/model.h"

namespace rescc {

// Every "#<id>" text names a string of the script or of the allow-list; every resource that
// another names exists.
void CheckReferences(const Model& m, const std::set<uint32_t>& allowed);
// The blob in the layout of platform/resource/blob_format.h.
std::vector<uint8_t> BuildBlob(const Model& m, const Location& where);
std::string GeneratedSource(const std::vector<uint8_t>& blob, const std::string& script);
std::string IdsHeader(const Model& m, const std::string& script);
std::string DepFile(const std::string& target, const std::vector<std::string>& deps);

}  // namespace rescc
