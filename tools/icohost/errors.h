// How icohost ends: every failure is one of three kinds, each with its exit status.
// Exceptions stay inside the host; none is thrown through a module frame, so the
// callbacks and hooks that the module or user32 calls catch everything.
#pragma once
#include <stdexcept>
#include <string>

namespace icohost {

constexpr int kExitSuccess = 0;
constexpr int kExitModuleFailure = 1;
constexpr int kExitHostProblem = 2;

// The command line is wrong: exit 2, with a pointer to --help.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Something on the host's side: a missing file, an unreadable BMP, a module that
// cannot be loaded or misbehaves without saying so. Exit 2.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The module returned its failure result; it has reported why through the host
// library (on standard error). Exit 1.
struct ModuleFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text of GetLastError() for a message, e.g. "The system cannot find the file
// specified." (without the trailing line break).
std::string lastErrorText();
std::string lastErrorText(unsigned long code);

}  // namespace icohost
