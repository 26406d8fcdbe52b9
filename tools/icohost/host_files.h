// Files as the host handles them: HFILEs for the module's exports, and whole-file
// reads and writes for the host's own formats. Every file is opened by its wide
// path, so a name in any script opens; every message names it as it was typed.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vuzazo::icohost {

// A file named on the command line.
struct FileArg {
  std::wstring path;  // the full path the platform opens
  std::string shown;  // the name as the user typed it (UTF-8), for messages
};

// The full path of an argument (UTF-8, as given to icohost) and the name shown
// for it; throws InputError when the platform cannot make a path of it.
FileArg fileArg(const std::string& argument, const std::string& shown);

// An HFILE closed when it goes out of scope. It is the file's handle, as the
// platform's _lopen returns it, opened by wide name.
class HostFile {
 public:
  // Opens an existing file for reading; throws InputError naming the file and
  // the reason when it cannot.
  static HostFile openRead(const FileArg& file);
  // Creates (or truncates) a file for writing; throws InputError likewise.
  static HostFile create(const FileArg& file);

  HostFile(HostFile&& other) noexcept : file_(other.file_) { other.file_ = HFILE_ERROR; }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile() { close(); }

  HFILE get() const { return file_; }
  void close() {
    if (file_ != HFILE_ERROR) _lclose(file_);
    file_ = HFILE_ERROR;
  }

 private:
  explicit HostFile(HFILE file) : file_(file) {}
  HFILE file_;
};

// The one wording of an output that cannot be written, whatever the format:
// "cannot write NAME: " and why.
[[noreturn]] void cannotWrite(const FileArg& file, const std::string& why);
// Why a platform error stops a write, in words ("it is read-only", ...).
std::string writeRefusal(unsigned long error);

// Throws InputError (by cannotWrite) unless this output can be written: not a
// folder, not read-only, in a folder that exists and takes a new file. Nothing is
// left behind by the check, so a command fails before the module does any work
// for nothing.
void requireWritable(const FileArg& file);

// Throws InputError unless the output's name ends in one of these extensions
// (".png"), naming the ones that are; returns the index of the one it ends in.
size_t requireExtension(const FileArg& file, const std::vector<std::string>& extensions);

// Size in bytes of an existing file; throws InputError when it cannot be read.
uint32_t fileSizeOf(const FileArg& file);

// Whole-file reads and writes; both throw InputError naming the file.
std::vector<uint8_t> readWholeFile(const FileArg& file);
void writeWholeFile(const FileArg& file, const std::vector<uint8_t>& bytes);

void deleteFile(const FileArg& file);

// True when name ends with suffix, ignoring case (".png").
bool endsWithNoCase(const std::string& name, const std::string& suffix);

}  // namespace vuzazo::icohost
