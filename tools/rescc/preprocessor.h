// The preprocessor of resource scripts: #include, #define (object-like macros), #undef,
// conditional inclusion (#if, #ifdef, #ifndef, #elif, #else, #endif), #pragma (ignored) and
// #error. Included C headers (.h, .hh, .hpp, .c) contribute their directives only, as resource
// compilers treat them. Tokens come out with macros expanded.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/rescc/lexer.h"

namespace rescc {

class Preprocessor {
 public:
  explicit Preprocessor(std::vector<std::string> includeDirs);

  // NAME=VALUE or NAME (defined as 1), as from the command line.
  void Predefine(const std::string& definition);
  void OpenMain(const std::string& path);
  Token Next();

  // Every file read (the script and what it includes), for the build's dependency list.
  const std::vector<std::string>& Files() const { return files_; }
  // A file named by a script: beside the file that names it, then in the include folders.
  std::string Resolve(const std::string& name, const std::string& fromFile, bool quoted) const;
  // Records a data file that a resource reads, for the dependency list.
  void NoteFile(const std::string& path) { files_.push_back(path); }
  // The value of an object-like macro whose body is an integer expression of numbers.
  std::optional<int64_t> NumberMacro(const std::string& name) const;

 private:
  struct Macro {
    std::vector<Token> body;
    bool functionLike = false;
    Location loc;
  };
  struct Conditional {
    bool active;      // this branch is being read
    bool taken;       // some branch of this group was taken
    bool seenElse;
    bool parentActive;
    Location loc;
  };
  struct Source {
    std::unique_ptr<Lexer> lexer;
    bool headerOnly;  // a C header: directives only
    size_t condDepth; // conditional depth when the file was entered
  };

  Token Raw();  // next token of the sources, directives handled, inactive text dropped
  void Directive(const Token& hash);
  void Include(const std::string& rest, const Location& loc);
  void Define(const std::string& rest, const Location& loc);
  bool EvalCondition(const std::string& rest, const Location& loc);
  bool Active() const { return conds_.empty() || conds_.back().active; }
  bool Expand(const Token& t);  // pushes the expansion of a macro use; false when t is no macro
  void OpenFile(const std::string& path, const Location& from);

  std::vector<std::string> includeDirs_;
  std::vector<Source> sources_;
  std::vector<Conditional> conds_;
  std::map<std::string, Macro> macros_;
  std::vector<Token> pending_;  // expanded tokens, last one first out
  std::vector<std::string> files_;
  std::set<std::string> onceFiles_;
  uint32_t nextExpansion_ = 1;
};

}  // namespace rescc
