// How icohost ends: every failure is one of four kinds, each with its exit status.
// Exceptions stay inside the host; none is thrown through a module frame, so the
// callbacks and hooks that the module or user32 calls catch everything.
#pragma once
#include <stdexcept>
#include <string>

namespace vuzazo::icohost {

constexpr int kExitSuccess = 0;
constexpr int kExitModuleRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitHostFault = 3;

// The command line is wrong: exit 2, with a pointer to --help.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A file the command names cannot be used as asked: missing, a folder, a place
// that cannot be written, a BMP icohost does not save, a module that is not a
// DLL, a button the dialog does not offer. Exit 2 as well: the user's to fix.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The module refused the file and reported why: exit 1. The text already holds
// the report explained, and the cause icohost sees in the file; kind is how a
// run over many files counts it ("cursor", "cut short", causes.h).
struct ModuleFailure : std::runtime_error {
  explicit ModuleFailure(const std::string& what, const std::string& refusal = "other")
      : std::runtime_error(what), kind(refusal) {}
  std::string kind;
};

// Something that is neither the user's nor the file's doing: a codec or GDI call
// that fails, a module that misbehaves without a report. Exit 3.
struct HostFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text of GetLastError() for a message, e.g. "The system cannot find the file
// specified." (without the trailing line break), in UTF-8.
std::string lastErrorText();
std::string lastErrorText(unsigned long code);

}  // namespace vuzazo::icohost
