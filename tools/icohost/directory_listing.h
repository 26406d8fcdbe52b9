// The file's directory as icohost reads it, every entry with what its block is,
// and which entry the module opened and by which of its rules: the directory's
// rule for 2-, 16- and 256-colour images, or the true-colour way when that rule
// gives nothing the module reads. icohost reads the file itself with the core's
// own walk, and checks what it finds against the record the module returned.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/ico/icon_directory.h"
#include "tools/icohost/true_colour_source.h"

namespace vuzazo::icohost {

struct ListedEntry {
  vuzazo::DirectoryEntry entry;
  // What the block is, by its first bytes: "PNG", "4-bit bitmap", "past the end
  // of the file", "cut short (12 of its 40 header bytes)", "no bitmap header".
  std::string block;
  bool png = false;
  int bitCount = -1;  // a bitmap's biBitCount, -1 for anything else
  bool opened = false;
};

struct ChoiceStory {
  bool iconHeader = false;  // the first six bytes read as an icon's header
  bool pngFile = false;     // the file is one PNG, opened as an icon of it
  uint32_t declared = 0;    // idCount
  std::vector<ListedEntry> entries;  // those whose 16 bytes are in the file
  int opened = -1;                   // the entry opened; -1 when none (or a PNG file)
  std::string way;                   // "directory", "true colour", "PNG file", or "" when unknown
  std::string why;                   // the rule followed, in the module's terms
  std::vector<FailedCandidate> triedFirst;
};

// The record's offsets and data type say which image the module opened: an
// indexed one at paletteOffset - 40, or (both offsets equal, 256 colours) the
// true-colour image there, whose search `source` holds when the caller has
// made it already (otherwise it is made here, without measuring the image).
ChoiceStory tellChoice(const std::vector<uint8_t>& file, uint32_t paletteOffset, uint32_t pixelOffset,
                       int32_t dataType, const TrueColourSource* source = nullptr);

// `info`'s lines: "entries: N", "entry[i]: ..." for each, then "choice: ...".
std::vector<std::string> listingLines(const ChoiceStory& story);

// The "choice: ..." line alone.
std::string choiceLine(const ChoiceStory& story);

// The module's reason for the true-colour way in this file, as the walk sees it
// ("the directory holds no entries", "the entry it chose, entry 0, is a PNG"),
// or "" when the directory's rule gives an image the module reads.
std::string trueColourReason(const std::vector<uint8_t>& file);

}  // namespace vuzazo::icohost
