// rescc: the project's resource compiler.
//
//   rescc SCRIPT -o OUT.cpp [--ids HEADER] [--allow FILE] [--depfile FILE] [--blob FILE]
//         [-I DIR]... [-D NAME[=VALUE]]...
//
// Reads a resource script (UTF-8) and writes a C++ source that places the module's resource blob
// in the ".rsrc" section. --ids writes "#define NAME value" for every symbolic id the script used;
// --allow names string ids that "#<id>" texts may name although no string table defines them
// (numbers or macros of the script, separated by blanks, commas or new lines; '#' and ';' start
// comments); --blob writes the blob's bytes as they are; --depfile lists the files read. Every
// refusal is printed as "file:line: message" and the status is 1; nothing is written then.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/rescc/output.h"
#include "tools/rescc/parser.h"
#include "tools/rescc/preprocessor.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string script, output, ids, allow, depfile, blob;
  std::vector<std::string> includeDirs, defines;
};

int Usage(const std::string& why) {
  std::cerr << "rescc: " << why << "\n"
            << "usage: rescc SCRIPT -o OUT.cpp [--ids HEADER] [--allow FILE] [--depfile FILE] [--blob FILE]\n"
            << "             [-I DIR]... [-D NAME[=VALUE]]...\n";
  return 2;
}

bool ParseArgs(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    std::string v;
    if (a == "-o") {
      if (!value(o.output)) return false;
    } else if (a == "--ids") {
      if (!value(o.ids)) return false;
    } else if (a == "--allow") {
      if (!value(o.allow)) return false;
    } else if (a == "--depfile") {
      if (!value(o.depfile)) return false;
    } else if (a == "--blob") {
      if (!value(o.blob)) return false;
    } else if (a == "-I") {
      if (!value(v)) return false;
      o.includeDirs.push_back(v);
    } else if (a.rfind("-I", 0) == 0) {
      o.includeDirs.push_back(a.substr(2));
    } else if (a == "-D") {
      if (!value(v)) return false;
      o.defines.push_back(v);
    } else if (a.rfind("-D", 0) == 0) {
      o.defines.push_back(a.substr(2));
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (o.script.empty()) {
      o.script = a;
    } else {
      error = "more than one script";
      return false;
    }
  }
  if (o.script.empty()) error = "no script given";
  else if (o.output.empty()) error = "no output given (-o)";
  return error.empty();
}

std::set<uint32_t> ReadAllowList(const std::string& path, const rescc::Preprocessor& pp) {
  std::ifstream in(path);
  if (!in) rescc::Fail(rescc::Location{path, 0}, "cannot open the allow-list");
  std::set<uint32_t> ids;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    size_t cut = line.find_first_of("#;");
    if (cut != std::string::npos) line.resize(cut);
    for (char& c : line) {
      if (c == ',' || c == '\t' || c == '\r') c = ' ';
    }
    std::istringstream words(line);
    for (std::string w; words >> w;) {
      rescc::Location loc{path, n};
      int64_t v = -1;
      try {
        size_t used = 0;
        bool hex = w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X');
        v = std::stoll(w, &used, hex ? 16 : 10);
        if (used != w.size()) v = -1;
      } catch (const std::exception&) {
        auto m = pp.NumberMacro(w);
        if (!m) rescc::Fail(loc, "'" + w + "' is neither a number nor a macro of the script");
        v = *m;
      }
      if (v < 1 || v > 65535) rescc::Fail(loc, "'" + w + "' is not a string id (1 to 65535)");
      ids.insert(static_cast<uint32_t>(v));
    }
  }
  return ids;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + tmp);
  }
  fs::rename(tmp, path);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!ParseArgs(argc, argv, o, error)) return Usage(error);
  std::vector<std::string> outputs = {o.output, o.ids, o.depfile, o.blob};
  try {
    if (!fs::is_regular_file(o.script)) {
      std::cerr << "rescc: cannot open the script '" << o.script << "'\n";
      return 1;
    }
    rescc::Preprocessor pp(o.includeDirs);
    for (const auto& d : o.defines) pp.Predefine(d);
    pp.OpenMain(o.script);
    rescc::Model model;
    rescc::Parser parser(pp, model);
    parser.ParseAll();
    std::set<uint32_t> allowed;
    if (!o.allow.empty()) {
      allowed = ReadAllowList(o.allow, pp);
      pp.NoteFile(o.allow);
    }
    rescc::CheckReferences(model, allowed);
    std::vector<uint8_t> blob = rescc::BuildBlob(model, rescc::Location{o.script, 0});

    WriteFile(o.output, rescc::GeneratedSource(blob, fs::path(o.script).filename().string()));
    if (!o.blob.empty()) WriteFile(o.blob, std::string(blob.begin(), blob.end()));
    if (!o.ids.empty()) WriteFile(o.ids, rescc::IdsHeader(model, fs::path(o.script).filename().string()));
    if (!o.depfile.empty()) WriteFile(o.depfile, rescc::DepFile(o.output, pp.Files()));
    return 0;
  } catch (const rescc::CompileError& e) {
    std::cerr << e.what() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "rescc: " << e.what() << "\n";
  }
  std::error_code ec;
  for (const auto& out : outputs) {
    if (!out.empty()) fs::remove(out, ec);
  }
  return 1;
}
