// info and open over many files in one start: the files named and the .ico files
// of each folder named (in name order), one output per input in --out-dir, a
// passing progress line on a terminal, and at the end a summary of the outcomes
// with the refusals counted by cause. The exit status is the worst of any file.
// One file named alone runs exactly as it always has: no progress, no summary.
#pragma once
#include <string>
#include <vector>

#include "tools/icohost/format_module.h"
#include "tools/icohost/host_files.h"

namespace vuzazo::icohost {

struct FileRequest {
  std::string command;          // "info" or "open"
  std::vector<FileArg> inputs;  // files and folders, as named
  bool json = false;            // info --json
  bool outGiven = false;        // open FILE OUT
  FileArg out;
  bool outDirGiven = false;  // open ... --out-dir DIR
  FileArg outDir;
  std::string extension = ".png";  // of each output in outDir: ".png" or ".bmp"
};

struct FilePlan {
  std::vector<FileArg> files;
  std::vector<FileArg> outputs;  // open: one per file
  bool several = false;          // more than one file, or a folder: progress and summary
};

// The files a request names, and their outputs, every output checked before any
// work starts. Throws UsageError or InputError when the run cannot start: a
// folder without .ico files, an output that cannot be written, two inputs whose
// outputs would be the same file.
FilePlan planFiles(const FileRequest& request);

// Runs the command on each file in turn; returns the worst exit status.
int runFiles(const FormatModule& module, const FileRequest& request, const FilePlan& plan);

// The summary line of a run: "180 files: 177 opened, 3 refused (3 cursors)".
// Each outcome is an exit status with the kind it is counted as.
struct FileOutcome {
  int status = 0;
  std::string kind;
};
std::string summaryLine(const std::string& command, const std::vector<FileOutcome>& outcomes);

}  // namespace vuzazo::icohost
