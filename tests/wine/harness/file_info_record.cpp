/*
 * Builds a movable global block laid out by the hostrec offsets and fills it from FileInfoFields.
 * The object owns the block, and each access locks it just for the length of the copy.
 */
#include "tests/wine/harness/file_info_record.h"

#include <algorithm>
#include <cstring>

#include "core/common/bytes.h"
#include "tools/host_side/host_record_layout.h"

namespace hostrec = vuzazo::hostrec;

FileInfoRecord::FileInfoRecord(const FileInfoFields& f, size_t size)
    : handle_(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size)) {
  auto* p = static_cast<uint8_t*>(GlobalLock(handle_));
  // Leaves out a field that would not fit whole, so a test can ask for a short record. With 762
  // bytes, 758 is the last offset accepted.
  auto put = [&](size_t offset, uint32_t v) {
    if (offset + 4 <= size) vuzazo::storeU32(p + offset, v);
  };
  // Copies the closing NUL too if there is room; a path as long as the field or longer fills it
  // without one.
  if (hostrec::kFilePath + hostrec::kFilePathSize <= size)
    std::memcpy(p + hostrec::kFilePath, f.filePath.c_str(), std::min(f.filePath.size() + 1, hostrec::kFilePathSize));
  put(hostrec::kFileSize, static_cast<uint32_t>(f.fileSize));
  put(hostrec::kReadable, f.readable);
  put(hostrec::kBitsPerPixel, static_cast<uint32_t>(f.bitsPerPixel));
  put(hostrec::kWidth, f.width);
  put(hostrec::kHeight, f.height);
  put(hostrec::kXResolution, static_cast<uint32_t>(f.xResolution));
  // FileInfoFields has a single resolution, which serves both axes.
  put(hostrec::kYResolution, static_cast<uint32_t>(f.xResolution));
  put(hostrec::kDataType, static_cast<uint32_t>(f.dataType));
  put(hostrec::kTag, hostrec::kTagValue);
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
  // Shorter input leaves the rest of the field as it was.
  std::memcpy(p + hostrec::kFilePath, bytes260.data(), std::min(bytes260.size(), hostrec::kFilePathSize));
  GlobalUnlock(handle_);
}
