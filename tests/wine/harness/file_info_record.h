// ImageFileInfo records made the way a host fills them for the Properties dialog:
// a 762-byte movable block with the fields the dialog shows. Freed on scope exit.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

struct FileInfoFields {
  std::string filePath = "C:\\Images\\Icons\\Older\\Sample.ico";
  int32_t fileSize = 766;
  uint32_t readable = 1;
  int32_t bitsPerPixel = 8;
  uint32_t width = 32;
  uint32_t height = 32;
  int32_t xResolution = 96 * 10000;
  int32_t dataType = 8;
};

class FileInfoRecord {
 public:
  explicit FileInfoRecord(const FileInfoFields& fields = {}, size_t size = 762);
  ~FileInfoRecord();
  FileInfoRecord(const FileInfoRecord&) = delete;
  FileInfoRecord& operator=(const FileInfoRecord&) = delete;
  HGLOBAL handle() const { return handle_; }
  // The record's bytes as they are now.
  std::string bytes() const;
  // Overwrites filePath's 260 bytes (no NUL is added).
  void setRawPath(const std::string& bytes260);

 private:
  HGLOBAL handle_;
};
