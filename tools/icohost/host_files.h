// Files as the host handles them: HFILEs opened with _lopen / _lcreat for the
// module's exports, and whole-file reads and writes for the host's own formats.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace icohost {

// The full Windows path of a name (backslashes, no "." or ".." parts).
std::string fullPath(const std::string& name);

// An HFILE closed when it goes out of scope.
class HostFile {
 public:
  // Opens an existing file for reading; throws HostError naming the file and the
  // reason when it cannot.
  static HostFile openRead(const std::string& path);
  // Creates (or truncates) a file for writing; throws HostError likewise.
  static HostFile create(const std::string& path);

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

// Throws HostError unless the folder that would hold this output file exists, so
// that a command fails before the module does any work for nothing.
void requireOutputFolder(const std::string& path);

// Size in bytes of an existing file; throws HostError when it cannot be read.
uint32_t fileSizeOf(const std::string& path);

// Whole-file reads and writes; both throw HostError naming the file.
std::vector<uint8_t> readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// True when name ends with suffix, ignoring case (".png").
bool endsWithNoCase(const std::string& name, const std::string& suffix);

}  // namespace icohost
