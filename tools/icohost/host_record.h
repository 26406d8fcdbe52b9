// The host's side of ImageFileInfo: reading the record a module returns, making
// the record the host hands over for a save, and the palettes that travel in it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/icohost/bmp.h"

namespace vuzazo::icohost {

// The fields of a record that icohost shows or uses.
struct RecordView {
  uint32_t tag = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t dataType = 0;
  int32_t bitsPerPixel = 0;
  uint32_t colorCount = 0;  // low 16 bits of the field
  uint32_t paletteOffset = 0;
  uint32_t pixelOffset = 0;
  uint32_t whiteIndex = 0;
  int32_t xResolution = 0;
  int32_t yResolution = 0;
  uint32_t readable = 0;
  HPALETTE palette = nullptr;
};

// Reads the record (locking it only while reading). Throws HostError when the
// handle does not lock or the block is smaller than a record.
RecordView readRecord(HGLOBAL record);

// An ImageFileInfo block the host owns, with the palette in it: both are freed
// when the holder goes, as the host frees what a module hands it.
class OwnedRecord {
 public:
  explicit OwnedRecord(HGLOBAL record = nullptr) : record_(record) {}
  OwnedRecord(const OwnedRecord&) = delete;
  OwnedRecord& operator=(const OwnedRecord&) = delete;
  ~OwnedRecord();
  HGLOBAL get() const { return record_; }

 private:
  HGLOBAL record_;
};

// Sets the host's fields that the Properties dialog shows: the file's full path
// in the ANSI form the host gives (cut to fit the field) and its size.
void setFileFields(HGLOBAL record, const std::string& path, uint32_t fileSize);

// A new 762-byte record, tagged, describing a picture to save: width, height, data
// type, bits per pixel of the rows the host hands over, resolution, and a palette
// made from the picture's colours (at most `colours` of them). The record owns
// the palette.
HGLOBAL makeSaveRecord(const IndexedImage& image, int32_t dataType, size_t colours, const std::string& path);

// The colours of a GDI palette, all its entries.
std::vector<Rgb> paletteColours(HPALETTE palette);

// A GDI palette of these colours; throws HostError when GDI refuses.
HPALETTE makePalette(const std::vector<Rgb>& colours);

}  // namespace vuzazo::icohost
