#include "tools/icohost/output_checks.h"

#include <windows.h>

#include "tools/icohost/errors.h"
#include "tools/icohost/file_identity.h"

namespace vuzazo::icohost {

void refuseOutputThatIsInput(const FileArg& input, const FileArg& output, const std::string& what) {
  if (sameFile(input.path, output.path)) cannotWrite(output, "it is the same file as " + input.shown + ", " + what);
}

bool namesStandardOutput(const std::string& argument) { return argument == "-"; }

FileArg standardOutput() {
  FileArg file;
  file.shown = "-";
  return file;
}

bool isStandardOutput(const FileArg& file) { return file.path.empty() && file.shown == "-"; }

void requireStandardOutputTakesBytes() {
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
    throw InputError("cannot write - (standard output): it is a console; send it to a file or a pipe");
}

}  // namespace vuzazo::icohost
