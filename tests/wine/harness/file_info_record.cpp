#include "tests/wine/harness/file_info_record.h"

#include <algorithm>
#include <cstring>

#include "core/common/bytes.h"
#include "plugin/image_file_info.h"

FileInfoRecord::FileInfoRecord(const FileInfoFields& f, size_t size)
    : handle_(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size)) {
  auto* p = static_cast<uint8_t*>(GlobalLock(handle_));
  auto put = [&](size_t offset, uint32_t v) {
    if (offset + 4 <= size) vuzazo::storeU32(p + offset, v);
  };
  if (info::kFilePath + info::kFilePathSize <= size)
    std::memcpy(p + info::kFilePath, f.filePath.c_str(), std::min(f.filePath.size() + 1, info::kFilePathSize));
  put(info::kFileSize, static_cast<uint32_t>(f.fileSize));
  put(info::kReadable, f.readable);
  put(info::kBitsPerPixel, static_cast<uint32_t>(f.bitsPerPixel));
  put(info::kWidth, f.width);
  put(info::kHeight, f.height);
  put(info::kXResolution, static_cast<uint32_t>(f.xResolution));
  put(info::kYResolution, static_cast<uint32_t>(f.xResolution));
  put(info::kDataType, static_cast<uint32_t>(f.dataType));
  put(info::kTagOffset, info::kTag);
  GlobalUnlock(handle_);
}

FileInfoRecord::~FileInfoRecord() { GlobalFree(handle_); }

std::string FileInfoRecord::bytes() const {
  const SIZE_T size = GlobalSize(handle_);
  const char* p = static_cast<const char*>(GlobalLock(handle_));
  std::string out(p, size);
  GlobalUnlock(handle_);
  return out;
}

void FileInfoRecord::setRawPath(const std::string& bytes260) {
  auto* p = static_cast<char*>(GlobalLock(handle_));
  std::memcpy(p + info::kFilePath, bytes260.data(), std::min(bytes260.size(), info::kFilePathSize));
  GlobalUnlock(handle_);
}
