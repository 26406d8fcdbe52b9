#include "tools/icohost/causes.h"

#include <windows.h>

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/ico/file_front.h"
#include "core/ico/row_convert.h"
#include "core/ico/true_colour_candidates.h"
#include "core/image/png_reader.h"
#include "core/image/true_colour.h"
#include "core/interface/failures.h"
#include "core/interface/image_file_info.h"
#include "tools/icohost/directory_listing.h"
#include "tools/icohost/errors.h"
#include "tools/icohost/text.h"

namespace vuzazo::icohost {
namespace {

std::string n(uint64_t value) { return std::to_string(value); }

std::string endsAt(const std::vector<uint8_t>& file) { return "the file ends at byte " + n(file.size()); }

// The kind a report falls in when the file says nothing more.
std::string kindOfReport(const Report& r) {
  if (r.operation == vuzazo::OP_FILE_DATA && r.stage == 1) {
    switch (r.step) {
      case 1:
      case 2:
        return "not an icon";
      case 3:
      case 4:
        return "cut short";
      case 5:
      case 7:
        return "unsupported";
      case 6:
        return "no memory";
    }
  }
  if (r.operation == vuzazo::OP_FILE_READ && r.stage == 2) {
    if (r.step == 3 || r.step == 4) return "cut short";
    return "no memory";
  }
  return "other";
}

// The entry whose block starts at offset, -1 for none.
int entryAt(const std::vector<uint8_t>& file, uint32_t offset) {
  vuzazo::BufferSource source(file.data(), file.size());
  vuzazo::IconDirectory directory(source);
  if (directory.readHeader() != vuzazo::DirectoryStatus::Ok) return -1;
  for (uint32_t i = 0; i < directory.count(); ++i) {
    vuzazo::DirectoryEntry e;
    if (!directory.readNext(&e)) return -1;
    if (e.offset == offset) return static_cast<int>(i);
  }
  return -1;
}

std::string entryName(const std::vector<uint8_t>& file, uint32_t offset) {
  const int entry = entryAt(file, offset);
  return entry < 0 ? "the block at byte " + n(offset) : "entry " + n(static_cast<uint32_t>(entry));
}

// The first true-colour candidate, which the module reports when none opens.
bool firstCandidate(const std::vector<uint8_t>& file, vuzazo::TrueColourCandidate* first, std::string* failure) {
  vuzazo::BufferSource source(file.data(), file.size());
  vuzazo::TrueColourCandidates candidates;
  if (!vuzazo::trueColourCandidatesOf(source, &candidates) || candidates.count == 0) return false;
  *first = candidates.items[0];
  vuzazo::TrueColourPlan plan;
  vuzazo::ImageStatus status = vuzazo::probeTrueColour(source, first->imageOffset, &plan, vuzazo::DibDepths::WithIndexed);
  const std::string name = first->wholeFile ? "the PNG" : "entry " + n(first->entry);
  const std::string what = first->kind == vuzazo::TrueColourKind::Png ? "a PNG" : "a bitmap";
  if (status == vuzazo::ImageStatus::Ok) {
    // The probe passed: the failure is in its pixels, which the source search tells.
    const TrueColourSource s = findTrueColourSource(file, 0xffffffffu, false);
    for (const FailedCandidate& f : s.triedFirst)
      if (f.entry == first->entry) {
        *failure = "the first true-colour image tried, " + name + " (" + what + " " + n(plan.width) + " x " +
                   n(plan.height) + "), is " + f.failure;
        return true;
      }
    *failure = "the first true-colour image tried, " + name + ", decodes here";
    return true;
  }
  const char* how = status == vuzazo::ImageStatus::Truncated ? "cut short" : status == vuzazo::ImageStatus::Corrupt ? "corrupt" : "of a kind not read";
  *failure = "the first true-colour image tried, " + name + " (" + what + "), is " + how;
  return true;
}

Cause inspectionCause(const std::vector<uint8_t>& file, const Report& r) {
  Cause cause{"", kindOfReport(r)};
  vuzazo::BufferSource source(file.data(), file.size());
  // A header read short has that one cause, which the report says already.
  if (r.step == 1) return cause;
  if (r.step == 2) {
    if (file.size() < 6) return cause;
    const uint16_t reserved = vuzazo::loadU16(file.data());
    const uint16_t type = vuzazo::loadU16(file.data() + 2);
    if (vuzazo::beginsLikePng(file.data(), file.size())) {
      cause.text = "the file begins as a PNG, but no PNG header the module opens follows (up to 1024 x 1024)";
    } else if (reserved == 0 && type == 2) {
      cause.text = "a cursor file (type 2): the module opens icons";
      cause.kind = "cursor";
    } else if (reserved == 0) {
      cause.text = "its header says type " + n(type) + ", where an icon says 1";
    }
    return cause;
  }
  vuzazo::FileFront front;
  vuzazo::Failure failure = vuzazo::Failure::HeaderShort;
  const bool walked = vuzazo::walkToChosenImage(source, &front, &failure);
  if (r.step == 3) {
    const uint64_t entries = file.size() < 6 ? 0 : (file.size() - 6) / 16;
    cause.text = endsAt(file) + ", inside directory entry " + n(entries) + " of the " + n(front.entryCount) +
                 " the header announces";
    return cause;
  }
  const bool trueColour = walked && vuzazo::turnsToTrueColour(front.choice, front.image);
  const uint32_t chosenOffset = front.choice.chosen().imageOffset;
  if (r.step == 4 || r.step == 7) {
    // No entry at all reaches this step too: the walk reads a header at offset 0.
    if (file.size() >= 6 && vuzazo::loadU16(file.data() + 4) == 0) {
      cause.text = "the directory holds no entries";
      return cause;
    }
    if (!walked && failure == vuzazo::Failure::BitmapHeaderShort) {
      cause.text = endsAt(file) + ", inside the bitmap header of " + entryName(file, chosenOffset) +
                   " (bytes " + n(chosenOffset) + " to " + n(uint64_t{chosenOffset} + 40) + ")";
      return cause;
    }
    vuzazo::TrueColourCandidate first;
    std::string text;
    if (trueColour && firstCandidate(file, &first, &text)) {
      cause.text = text;
      if (text.find("cut short") != std::string::npos) cause.kind = "cut short";
      else if (text.find("corrupt") != std::string::npos) cause.kind = "corrupt";
      return cause;
    }
    if (r.step == 7 && walked) {
      const vuzazo::BlockStart& b = front.image.block;
      cause.text = entryName(file, chosenOffset) + " has colour count " + n(front.choice.raw().colorCount) +
                   " and a " + n(b.header.bitCount) + "-bit header, a depth the module does not read";
    }
    return cause;
  }
  if (r.step == 5 && walked) {
    if (!front.choice.anyChosen()) {
      cause.text = front.entryCount == 0 ? "the directory holds no entries"
                                         : "no entry was chosen: every one has a width or height of 0 and none "
                                           "is a true-colour image the module reads";
    } else {
      cause.text = entryName(file, chosenOffset) + " begins with a header of " + n(front.image.block.header.size) +
                   " bytes, not the 40 of a bitmap header";
    }
    return cause;
  }
  if (r.step == 10 && walked && !trueColour && front.image.verdict == vuzazo::ChosenVerdict::Readable) {
    const vuzazo::InspectionPlan& plan = front.image.plan;
    const uint64_t tableEnd = uint64_t{plan.paletteOffset} + 4ull * plan.tableEntries;
    if (file.size() < tableEnd) {
      cause.text = endsAt(file) + ", inside the colour table of " + entryName(file, chosenOffset) + " (bytes " +
                   n(plan.paletteOffset) + " to " + n(tableEnd) + ")";
      cause.kind = "cut short";
    } else {
      cause.text = "the colour table of " + entryName(file, chosenOffset) +
                   " is whole in the file; the palette itself could not be made";
    }
  }
  return cause;
}

Cause decodingCause(const std::vector<uint8_t>& file, const Report& r) {
  Cause cause{"", kindOfReport(r)};
  if (r.step != 3 && r.step != 4) return cause;
  vuzazo::BufferSource source(file.data(), file.size());
  vuzazo::FileFront front;
  vuzazo::Failure failure = vuzazo::Failure::HeaderShort;
  if (!vuzazo::walkToChosenImage(source, &front, &failure) ||
      front.image.verdict != vuzazo::ChosenVerdict::Readable)
    return cause;
  const vuzazo::InspectionPlan& plan = front.image.plan;
  const vuzazo::ChosenImage chosen = front.choice.chosen();
  // Where decoding reads: the colour rows from pixelOffset, then the mask.
  vuzazo::DecodeLayout layout;
  if (!vuzazo::planDecode(plan.dataType, chosen.width, chosen.height, &layout)) return cause;
  const uint64_t maskStart = uint64_t{plan.pixelOffset} + layout.bitmapBytes;
  const uint64_t maskEnd = maskStart + layout.maskBytes;
  const std::string entry = entryName(file, chosen.imageOffset);
  if (file.size() >= maskStart) {
    cause.text = endsAt(file) + ", inside the mask of " + entry + " (bytes " + n(maskStart) + " to " + n(maskEnd) + ")";
  } else if (file.size() >= plan.pixelOffset) {
    cause.text = endsAt(file) + ", inside the pixel rows of " + entry + " (bytes " + n(plan.pixelOffset) + " to " +
                 n(maskStart) + "), before its mask";
  } else {
    cause.text = endsAt(file) + ", before the pixel rows of " + entry + " (from byte " + n(plan.pixelOffset) + ")";
  }
  return cause;
}

}  // namespace

Cause causeOf(const std::vector<uint8_t>& file, const std::vector<Report>& reports) {
  if (reports.empty()) return Cause{"", "other"};
  const Report& r = reports.front();
  if (r.operation == vuzazo::OP_FILE_DATA && r.stage == 1) return inspectionCause(file, r);
  if (r.operation == vuzazo::OP_FILE_READ && r.stage == 2) return decodingCause(file, r);
  return Cause{"", kindOfReport(r)};
}

std::string kindCounted(const std::string& kind, unsigned count) {
  std::string text = kind;
  if (count != 1) {
    if (kind == "cursor") text = "cursors";
    if (kind == "not an icon") text = "not icons";
    if (kind == "folder") text = "folders";
    if (kind == "other") text = "others";
    if (kind == "fault") text = "faults";
  }
  return n(count) + " " + text;
}

void requireDisplay(const std::string& command) {
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
  if (probe) {
    DestroyWindow(probe);
    return;
  }
  wchar_t display[256] = L"";
  const DWORD length = GetEnvironmentVariableW(L"DISPLAY", display, 256);
  if (length > 0 && length < 256)
    throw InputError(command + " cannot show its dialog: the display " + narrow(display) +
                     " (DISPLAY) cannot be opened");
  throw InputError(command + " cannot show its dialog: no window can be made on this desktop (" + lastErrorText() +
                   ")");
}

}  // namespace vuzazo::icohost
