// A file in the Wine temporary folder for one test, opened the way the host opens
// files (HFILE, read with _lread), removed when the object goes.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes = {}, const char* suffix = ".ico");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  // Replaces the file's contents, keeping its name: a run over many files needs
  // only one.
  void rewrite(const std::vector<uint8_t>& bytes) const;
  // Opened for reading (or created empty for writing); closed with _lclose by the
  // caller or by HostFile below.
  HFILE openRead() const;
  HFILE createForWrite() const;
  std::vector<uint8_t> contents() const;

 private:
  std::string path_;
};

// An open HFILE closed on scope exit.
class HostFile {
 public:
  explicit HostFile(HFILE file) : file_(file) {}
  ~HostFile() {
    if (file_ != HFILE_ERROR) _lclose(file_);
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  HFILE get() const { return file_; }
  void close() {
    if (file_ != HFILE_ERROR) _lclose(file_);
    file_ = HFILE_ERROR;
  }

 private:
  HFILE file_;
};
