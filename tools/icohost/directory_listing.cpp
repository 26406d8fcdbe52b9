#include "tools/icohost/directory_listing.h"

#include "core/common/byte_source.h"
#include "core/ico/file_front.h"
#include "core/ico/ico_layout.h"
#include "core/image/png_reader.h"
#include "tools/host_side/host_record_layout.h"

namespace vuzazo::icohost {
namespace {

constexpr const char* kDirectoryRule =
    "2-, 16- and 256-colour images first: each entry in turn takes the place of the one chosen when it is wider and "
    "higher and has at least as many colours (256 counts fewest, 8 replaces only 256), and entries that say 16, 24 or "
    "32 bits are passed over";
constexpr const char* kTrueColourRule =
    "the larger image first, at equal size true colour before 2, 16 and 256 colours, then the earlier entry; the "
    "first that decodes completely is opened";

std::string size(uint32_t w, uint32_t h) { return std::to_string(w) + " x " + std::to_string(h); }

ListedEntry listed(const std::vector<uint8_t>& file, const vuzazo::DirectoryEntry& e) {
  ListedEntry l;
  l.entry = e;
  if (e.offset >= file.size()) {
    l.block = "past the end of the file";
    return l;
  }
  const size_t available = file.size() - e.offset;
  uint8_t bytes[vuzazo::kBitmapHeaderSize] = {};
  for (size_t i = 0; i < sizeof bytes && i < available; ++i) bytes[i] = file[e.offset + i];
  const vuzazo::BlockStart start = vuzazo::blockStart(bytes, e.colorCount);
  if (start.kind == vuzazo::BlockKind::Png) {
    l.png = true;
    l.block = "PNG";
  } else if (available < sizeof bytes) {
    l.block = "cut short (" + std::to_string(available) + " of its 40 header bytes)";
  } else if (start.kind == vuzazo::BlockKind::Bitmap) {
    l.bitCount = start.header.bitCount;
    l.block = std::to_string(start.header.bitCount) + "-bit bitmap";
  } else {
    l.block = "no bitmap header (its first word is " + std::to_string(start.header.size) + ")";
  }
  return l;
}

// The index of the entry the directory's rule chooses, -1 for none.
int directoryChoice(const std::vector<ListedEntry>& entries) {
  vuzazo::ImageChoice choice;
  int chosen = -1;
  for (const ListedEntry& l : entries)
    if (choice.offer(l.entry)) chosen = static_cast<int>(l.entry.index);
  return chosen;
}

}  // namespace

std::string trueColourReason(const std::vector<uint8_t>& file) {
  vuzazo::BufferSource source(file.data(), file.size());
  vuzazo::FileFront front;
  vuzazo::Failure failure = vuzazo::Failure::HeaderShort;
  if (!vuzazo::walkToChosenImage(source, &front, &failure)) return "";
  if (!vuzazo::turnsToTrueColour(front.choice, front.image)) return "";
  if (front.entryCount == 0) return "the directory holds no entries";
  if (!front.choice.anyChosen()) {
    if (front.choice.passedOverTrueColour())
      return "every entry the directory's rule would take says 16, 24 or 32 bits";
    return "the directory's rule takes no entry (a width or height of 0, read as 256, is never taken)";
  }
  std::vector<ListedEntry> entries;
  vuzazo::IconDirectory directory(source);
  directory.readHeader();
  for (uint32_t i = 0; i < directory.count(); ++i) {
    vuzazo::DirectoryEntry e;
    if (!directory.readNext(&e)) break;
    entries.push_back(listed(file, e));
  }
  const int chosen = directoryChoice(entries);
  const std::string which = "the entry it chose, entry " + std::to_string(chosen) + ", is ";
  if (front.image.block.kind == vuzazo::BlockKind::Png) return which + "a PNG";
  return which + "a " + std::to_string(front.image.block.header.bitCount) + "-bit bitmap";
}

ChoiceStory tellChoice(const std::vector<uint8_t>& file, uint32_t paletteOffset, uint32_t pixelOffset,
                       int32_t dataType, const TrueColourSource* source) {
  ChoiceStory story;
  vuzazo::BufferSource bytes(file.data(), file.size());
  vuzazo::IconDirectory directory(bytes);
  const vuzazo::DirectoryStatus status = directory.readHeader();
  const bool trueColour = hostrec::madeFromTrueColour(dataType, paletteOffset, pixelOffset);
  TrueColourSource searched;
  if (trueColour && !source) {
    searched = findTrueColourSource(file, pixelOffset, false);
    source = &searched;
  }
  if (status != vuzazo::DirectoryStatus::Ok) {
    if (trueColour && source->found && source->wholeFile) {
      story.pngFile = true;
      story.way = "PNG file";
      story.why = "the file is one PNG (a PNG named .ico, with no icon directory), opened as an icon of that image";
    }
    return story;
  }
  story.iconHeader = true;
  story.declared = directory.count();
  for (uint32_t i = 0; i < directory.count(); ++i) {
    vuzazo::DirectoryEntry e;
    if (!directory.readNext(&e)) break;
    story.entries.push_back(listed(file, e));
  }

  if (trueColour) {
    if (!source->found) return story;
    story.opened = static_cast<int>(source->entry);
    story.way = "true colour";
    story.triedFirst = source->triedFirst;
    const std::string reason = trueColourReason(file);
    story.why = "the true-colour way" + (reason.empty() ? std::string() : ", since " + reason) + ": " +
                kTrueColourRule;
  } else {
    const int chosen = directoryChoice(story.entries);
    // The record must agree: its colour table lies 40 bytes into the chosen block.
    if (chosen < 0 || story.entries[chosen].entry.offset + 40u != paletteOffset) return story;
    story.opened = chosen;
    story.way = "directory";
    story.why = std::string("by the directory: ") + kDirectoryRule;
  }
  if (story.opened >= 0 && static_cast<size_t>(story.opened) < story.entries.size())
    story.entries[story.opened].opened = true;
  return story;
}

std::string choiceLine(const ChoiceStory& story) {
  if (story.way.empty()) return "choice: not known from the file (the record's offsets name no entry icohost finds)";
  if (story.pngFile) return "choice: " + story.why;
  return "choice: entry " + std::to_string(story.opened) + ", " + story.why + triedFirstText(story.triedFirst);
}

std::vector<std::string> listingLines(const ChoiceStory& story) {
  std::vector<std::string> lines;
  if (story.iconHeader) {
    std::string count = "entries: " + std::to_string(story.declared);
    if (story.entries.size() != story.declared)
      count += " (" + std::to_string(story.entries.size()) + " in the file)";
    lines.push_back(count);
  }
  for (const ListedEntry& l : story.entries) {
    const vuzazo::DirectoryEntry& e = l.entry;
    lines.push_back("entry[" + std::to_string(e.index) + "]: " + size(e.width, e.height) + " (stored " +
                    size(e.storedWidth, e.storedHeight) + "), colour count " + std::to_string(e.colorCount) +
                    ", bit count " + std::to_string(e.bitCount) + ", " + l.block + ", " + std::to_string(e.size) +
                    " bytes at " + std::to_string(e.offset) + (l.opened ? ", opened" : ""));
  }
  lines.push_back(choiceLine(story));
  return lines;
}

}  // namespace vuzazo::icohost
