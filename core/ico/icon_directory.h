// The icon file's directory, read into entries that say what they mean: the
// file header, then each 16-byte entry with its width and height as stored and
// as meant (a 0 byte means 256), its stored colour count, its bit-count word,
// and where its block lies; and, once a block's first 40 bytes are read, what
// the block is. Inspection's choice of image, the true-colour candidates,
// decoding's second look at the file and the chooser all take their entries
// from here rather than from raw bytes.
//
// Nothing read is kept from one walk to the next, and no walk reads ahead: each
// reads the header and the entries at the points it always has (inspection every
// entry in one pass right after the header, the candidates each entry again at
// its own place between probes of the blocks, the chooser one entry). The host
// sees those reads on its file handle, and a file cut short has to fail at the
// same read, with the same report, whichever walk meets it.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/ico/ico_layout.h"

namespace vuzazo {

// A bit count (the entry's wBitCount or a bitmap header's biBitCount) of 16, 24
// or 32: an image the indexed readers cannot take.
inline bool bitCountIsTrueColour(uint16_t bitCount) { return bitCount == 16 || bitCount == 24 || bitCount == 32; }

struct DirectoryEntry {
  uint32_t index = 0;
  uint8_t storedWidth = 0;   // bWidth as stored: the choice ranks by it, and the chooser
  uint8_t storedHeight = 0;  // gives an entry of size 0 no place
  uint32_t width = 0;        // as meant: a stored 0 means 256
  uint32_t height = 0;
  uint8_t colorCount = 0;  // bColorCount as stored: 0 stands for 256 colours, 8 is read as 16
  uint8_t reserved = 0;
  uint16_t planes = 0;
  uint16_t bitCount = 0;  // wBitCount as stored
  uint32_t size = 0;      // dwBytesInRes
  uint32_t offset = 0;    // dwImageOffset

  // The entry says true colour, so the choice never takes it.
  bool statesTrueColour() const { return bitCountIsTrueColour(bitCount); }
};

// An entry as the directory holds it, with its index.
DirectoryEntry directoryEntry(uint32_t index, const IconDirEntry& stored);

// Where entry `index` starts (6 + 16 index); false when that does not fit in 32 bits.
bool entryPlace(uint32_t index, uint32_t* offset);

// Entry `index` at its own place: a seek, then one read of 16 bytes. False when
// the place does not fit in 32 bits (nothing is read then), cannot be reached,
// or the bytes do not all come.
bool readEntryAt(ByteSource& file, uint32_t index, DirectoryEntry* entry);

enum class DirectoryStatus {
  Ok,
  HeaderShort,  // the 6 bytes did not come
  NotIcon,      // reserved is not 0 or type is not 1
};

// One walk through the directory in file order: the header at 0, then each
// entry straight after the one before, with no seek between them.
class IconDirectory {
 public:
  explicit IconDirectory(ByteSource& file) : file_(file) {}

  // Reads the 6-byte header at offset 0.
  DirectoryStatus readHeader();
  // The header's bytes are the PNG signature's first six (a PNG file named .ico).
  bool pngStart() const { return pngStart_; }
  // idCount, once the header passed.
  uint16_t count() const { return count_; }

  // The next entry in file order, from where the source stands; false when its
  // 16 bytes do not all come.
  bool readNext(DirectoryEntry* entry);

 private:
  ByteSource& file_;
  bool pngStart_ = false;
  uint16_t count_ = 0;
  uint32_t next_ = 0;
};

// What an image block is, by its first 40 bytes: a PNG (its signature), a
// bitmap (a header of 40 bytes) of some depth, or neither, which nothing reads.
enum class BlockKind { Bitmap, Png, Unreadable };

struct BlockStart {
  BlockKind kind = BlockKind::Unreadable;
  BitmapHeader header{};  // the 40 bytes as a bitmap header, whatever the kind
  // The depth the indexed readers take the block at when it is a bitmap:
  // imageDepth over its biBitCount and the entry's colour count. Worked out from
  // the bytes whatever the kind; only a bitmap is ever read at it.
  IcoDepth depth = IcoDepth::Unsupported;
  // A bitmap of 16, 24 or 32 bits.
  bool trueColourBitmap() const { return kind == BlockKind::Bitmap && bitCountIsTrueColour(header.bitCount); }
};

// Judges a block's first 40 bytes (zeros past a short read) under an entry's
// colour count byte.
BlockStart blockStart(const uint8_t (&bytes)[kBitmapHeaderSize], uint8_t colorCount);

}  // namespace vuzazo
