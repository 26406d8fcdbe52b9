// Checks of an output beyond whether it can be written (host_files.h): that it is
// not the file the command reads, and standard output as a place for a picture.
#pragma once
#include <string>

#include "tools/icohost/host_files.h"

namespace vuzazo::icohost {

// Throws InputError, in the words of any output that cannot be written, when
// `output` is the same file as `input` by the file's identity: a name that
// differs only in case or another spelling of the path is refused as well, before
// anything is written. `input` is what the command does with it ("the picture
// being saved").
void refuseOutputThatIsInput(const FileArg& input, const FileArg& output, const std::string& what);

// "-" as an output: standard output, which has no path.
bool namesStandardOutput(const std::string& argument);
FileArg standardOutput();
bool isStandardOutput(const FileArg& file);

// Throws InputError when standard output is a console: a picture's bytes are not
// for a screen. A file or a pipe takes them.
void requireStandardOutputTakesBytes();

}  // namespace vuzazo::icohost
