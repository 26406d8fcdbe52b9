// Runs the module's inspection and decoding walks over an arbitrary byte string
// held in memory as if it were an icon file, with the platform's share faked in
// memory: the header test, the walk of the directory and the choice of image, the
// bitmap header checks, the record, the colour table, then the decoding of the
// record inspection made, every row checked as it is handed over. The first
// twelve bytes also serve as a host record's width, height and data type for the
// decoder's size checks.
//
// An input that ends in a failure trailer (a point, a count, then "FAIL") is the
// icon before the trailer with one thing failing: the nth call of one kind of
// the platform's (the record, its lock, the display's resolution, the host's
// palette, the colour table, a palette, working memory, the palette block; the
// row block or its lock in every decoding), the nth seek or read of the file,
// or the host's row sink stopping at the nth row with 0 or -1. Then, whatever
// the walks return: one report exactly when the result is a failure's, of the
// kind the failed call makes, nothing left held, no row after a stop. The
// custom mutator keeps the trailer apart from the icon, so the structure-aware
// mutations see an icon, and sometimes adds, moves or drops the failure point.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/image/colour_reduction.h"
#include "core/interface/failures.h"
#include "core/interface/image_file_info.h"
#include "core/interface/row_flags.h"
#include "core/ico/decoding_walk.h"
#include "core/ico/file_front.h"
#include "core/ico/ico_layout.h"
#include "core/ico/icon_directory.h"
#include "core/ico/inspection_plan.h"
#include "core/ico/inspection_walk.h"
#include "core/ico/row_convert.h"
#include "core/ico/true_colour_candidates.h"
#include "core/ico/true_colour_inspection.h"
#include "core/ico/white_entry.h"
#include "tests/kit/byte_edits.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/recording_decoding.h"
#include "tests/kit/recording_inspection.h"
#include "tests/kit/recording_source.h"
#include "tests/kit/true_colour_icons.h"
#include "tests/kit/true_colour_reference.h"
#include "tests/fuzz/damaged_icons.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/image_seeds.h"
#include "tests/fuzz/top_up_picture.h"

using namespace vuzazo;
using fuzz::check;
using fuzz::writeSeed;

namespace {

// The one failure an input asks for, from its trailer; most inputs have none.
enum class Point : uint8_t {
  None,
  Record,
  RecordLock,
  Resolution,
  HostPalette,
  ColourTable,
  Palette,
  Work,
  PaletteBlock,
  RowBlock,
  RowBlockLock,
  Seek,
  Read,
  Stop,
  Cancel,
};
constexpr uint8_t kPoints = 15;
constexpr char kTrailerTag[4] = {'F', 'A', 'I', 'L'};
constexpr size_t kTrailerSize = 3 + sizeof kTrailerTag;

struct Fault {
  Point point = Point::None;
  uint16_t nth = 1;  // which one of its kind, from 1
};

bool hasTrailer(const uint8_t* data, size_t size) {
  return size >= kTrailerSize && std::memcmp(data + size - sizeof kTrailerTag, kTrailerTag, sizeof kTrailerTag) == 0;
}

// The failure the trailer names, and the icon's size without it.
Fault faultOf(const uint8_t* data, size_t* size) {
  Fault f;
  if (!hasTrailer(data, *size)) return f;
  const uint8_t* t = data + *size - kTrailerSize;
  f.point = static_cast<Point>(1 + t[0] % (kPoints - 1));
  f.nth = static_cast<uint16_t>(1 + loadU16(t + 1) % 1024);
  *size -= kTrailerSize;
  return f;
}

std::vector<uint8_t> withFault(std::vector<uint8_t> icon, Point point, uint16_t nth = 1) {
  icon.push_back(static_cast<uint8_t>(static_cast<uint8_t>(point) - 1));
  icon.push_back(static_cast<uint8_t>((nth - 1) & 0xFF));
  icon.push_back(static_cast<uint8_t>((nth - 1) >> 8));
  icon.insert(icon.end(), kTrailerTag, kTrailerTag + sizeof kTrailerTag);
  return icon;
}

// The inspection fake's name for the call that fails, "" for none of its.
std::string inspectionRefusal(const Fault& f) {
  static const char* const names[] = {"record", "lock", "resolution", "hostPalette", "table", "palette", "work",
                                      "paletteBlock"};
  const uint8_t p = static_cast<uint8_t>(f.point);
  if (p < static_cast<uint8_t>(Point::Record) || p > static_cast<uint8_t>(Point::PaletteBlock)) return "";
  return std::string(names[p - 1]) + "#" + std::to_string(f.nth);
}

// The decoding fake's, in every decoding of the run.
std::string decodingRefusal(const Fault& f) {
  return f.point == Point::RowBlock ? "block" : f.point == Point::RowBlockLock ? "lock" : "";
}

bool oneOf(vuzazo::Failure f, std::initializer_list<vuzazo::Failure> kinds) {
  for (vuzazo::Failure k : kinds)
    if (f == k) return true;
  return false;
}

void writeSeeds(const std::string& dir) {
  using fixtures::buildIcon;
  using fixtures::makeImage;
  fixtures::IconImage a = makeImage(32, 32, 16);
  for (unsigned i = 0; i < a.mask.size(); i += 7) a.mask[i] = 1;
  a.palette[5] = {255, 255, 255, 0};
  writeSeed(dir, "sixteen-32.ico", buildIcon({a}));
  fixtures::IconImage b = makeImage(30, 5, 0);
  for (unsigned i = 0; i < b.mask.size(); i += 3) b.mask[i] = 1;
  writeSeed(dir, "indexed256-30x5.ico", buildIcon({b}));
  fixtures::IconImage c = makeImage(17, 3, 2);
  c.mask[1] = 1;
  writeSeed(dir, "blackwhite-17x3.ico", buildIcon({c}));
  writeSeed(dir, "eight-colours.ico", buildIcon({makeImage(16, 16, 8)}));
  writeSeed(dir, "three-images.ico", buildIcon({makeImage(16, 16, 0), makeImage(32, 32, 16), makeImage(48, 48, 2)}));
  fixtures::IconImage t = makeImage(8, 8, 0);
  t.entryBitCount = 32;
  t.biBitCount = 32;
  writeSeed(dir, "true-colour-then-16.ico", buildIcon({t, makeImage(4, 4, 16)}));
  writeSeed(dir, "true-colour-only.ico", buildIcon({t}));
  fixtures::IconImage m = makeImage(5, 2, 0);
  m.biBitCount = 4;  // the header's own bit count decides
  writeSeed(dir, "count-disagrees.ico", buildIcon({m}));
  writeSeed(dir, "one-pixel.ico", buildIcon({makeImage(1, 1, 16)}));
  // No white in the table and transparent pixels stored as index 0: an unused
  // index becomes white. A table of 5 entries, as biClrUsed says.
  fixtures::IconImage noWhite = makeImage(24, 24, 0);
  for (unsigned i = 0; i < noWhite.mask.size(); ++i)
    if (i % 24 < 4) noWhite.mask[i] = 1, noWhite.pixels[i] = 0;
  writeSeed(dir, "no-white-256.ico", buildIcon({noWhite}));
  fixtures::IconImage every16 = makeImage(16, 16, 16);
  every16.mask[0] = every16.mask[17] = 1;
  writeSeed(dir, "no-white-every-index.ico", buildIcon({every16}));
  fixtures::IconImage shortTable = fixtures::shortTable(makeImage(12, 12, 0), 5);
  for (unsigned i = 0; i < shortTable.pixels.size(); ++i) shortTable.pixels[i] = uint8_t(i % 6);
  shortTable.mask[3] = 1;
  writeSeed(dir, "short-table-5.ico", buildIcon({shortTable}));
  // Transparent stretches of every shape a 256-colour row can hold: a whole
  // word, a mixed word, and runs of 8 and of 3 in the last word.
  fixtures::IconImage runs = makeImage(40, 4, 0);
  for (unsigned x = 0; x < 40; ++x) {
    runs.mask[x] = 1;
    runs.mask[40 + x] = x < 10 || (x >= 20 && x < 29);
    runs.mask[80 + x] = x >= 35 && x < 38;
  }
  writeSeed(dir, "transparent-runs-40x4.ico", buildIcon({runs}));
  // Past a word with a transparent pixel: a clear word, and a mixed one whose
  // other bytes are clear.
  fixtures::IconImage words = makeImage(96, 2, 0);
  words.mask[0] = words.mask[95] = words.mask[96 + 40] = 1;
  writeSeed(dir, "transparent-words-96x2.ico", buildIcon({words}));
  // A host record of 32 x 2^30 - 1 black and white pixels: the bitmap and the
  // mask each fit in 32 bits, the block holding both does not.
  std::vector<uint8_t> record(12, 0);
  record = fixtures::poke(record, 0, 32, 4);
  record = fixtures::poke(record, 4, 0x3FFFFFFF, 4);
  record = fixtures::poke(record, 8, 64, 4);
  writeSeed(dir, "record-block-past-32-bits.bin", record);
  // True colour: opened where no indexed image can be used.
  using fixtures::buildIconFile;
  writeSeed(dir, "rgb32-soft-alpha.ico", buildIconFile({fixtures::softAlphaEntry(16)}));
  writeSeed(dir, "rgb24-masked.ico", buildIconFile({fixtures::maskedRgb24Entry(13)}));
  writeSeed(dir, "png-24.ico", buildIconFile({fixtures::pngIconEntry(24)}));
  writeSeed(dir, "multi-size.ico",
            buildIconFile({fixtures::softAlphaEntry(8), fixtures::softAlphaEntry(16), fixtures::pngIconEntry(20)}));
  writeSeed(dir, "sixteen-and-png.ico",
            buildIconFile({fixtures::entryFor(makeImage(8, 8, 16)), fixtures::pngIconEntry(16)}));
  // More colours than the reduction keeps in fewer five-bit cells than entries:
  // the only seed whose open reaches the top-up of the palette.
  writeSeed(dir, "png-top-up-72.ico", fuzz::topUpIcon());
  for (const auto& seed : fuzz::imageSeeds()) writeSeed(dir, seed.first, seed.second);
  for (const auto& seed : fuzz::damagedIconSeeds()) writeSeed(dir, seed.first, seed.second);

  // Each call of the platform's failing where it makes a difference: on an
  // indexed icon, a black and white one, a table without white, true colour.
  const std::vector<uint8_t> sixteen = buildIcon({a}), blackWhite = buildIcon({c}), noWhiteIcon = buildIcon({noWhite});
  const std::vector<uint8_t> rgb32 = buildIconFile({fixtures::softAlphaEntry(16)});
  const std::vector<uint8_t> twoTrueColour =
      buildIconFile({fixtures::softAlphaEntry(8), fixtures::pngIconEntry(12)});
  const struct {
    const char* name;
    const std::vector<uint8_t>& icon;
    Point point;
    uint16_t nth;
  } failing[] = {
      {"record", sixteen, Point::Record, 1},
      {"record-lock", sixteen, Point::RecordLock, 1},
      {"resolution", sixteen, Point::Resolution, 1},
      {"colour-table", sixteen, Point::ColourTable, 1},
      {"palette", sixteen, Point::Palette, 1},
      {"host-palette", blackWhite, Point::HostPalette, 1},
      {"work-no-white", noWhiteIcon, Point::Work, 1},
      {"row-block", sixteen, Point::RowBlock, 1},
      {"row-block-lock", blackWhite, Point::RowBlockLock, 1},
      {"stop-at-row-3", sixteen, Point::Stop, 3},
      {"cancel-at-last-row", blackWhite, Point::Cancel, 3},
      {"true-colour-record", rgb32, Point::Record, 1},
      {"true-colour-work", rgb32, Point::Work, 1},
      {"true-colour-work-of-second", twoTrueColour, Point::Work, 1},
      {"true-colour-palette-block", rgb32, Point::PaletteBlock, 1},
      {"true-colour-palette", rgb32, Point::Palette, 1},
      {"true-colour-row-block", rgb32, Point::RowBlock, 1},
      {"true-colour-row-block-lock", rgb32, Point::RowBlockLock, 1},
      {"true-colour-stop-at-row-2", rgb32, Point::Stop, 2},
  };
  for (const auto& f : failing) writeSeed(dir, std::string("fails-") + f.name + ".ico", withFault(f.icon, f.point, f.nth));

  // Every seek of the walks over a few icons failing in turn, and on the
  // indexed ones every read of inspection's and the first of decoding's: each
  // stops a different read. The mutations of the trailer take it further.
  const struct {
    const char* name;
    std::vector<uint8_t> icon;
    bool reads;
  } read[] = {
      {"sixteen", sixteen, true},
      {"no-white", noWhiteIcon, true},
      {"png-file", fixtures::softAlphaPng(24, 24), false},
  };
  for (const auto& r : read) {
    fixtures::RecordingSource source(r.icon);
    fixtures::RecordingInspection inspection;
    if (!inspectFile(source, inspection).ok) continue;
    const uint32_t inspectionReads = source.reads;
    fixtures::RecordingDecoding decoding;
    decodeRows(source, inspection.record.data(), decoding);
    for (uint16_t n = 1; n <= source.seeks; ++n)
      writeSeed(dir, std::string("fails-seek-") + std::to_string(n) + "-" + r.name + ".ico",
                withFault(r.icon, Point::Seek, n));
    for (uint16_t n = 1; r.reads && n <= inspectionReads + 1 && n <= source.reads; ++n)
      writeSeed(dir, std::string("fails-read-") + std::to_string(n) + "-" + r.name + ".ico",
                withFault(r.icon, Point::Read, n));
  }
}

// The blocks the fakes of the platform and the checks take again on every run.
struct Blocks {
  fixtures::ExactBlock work, rows, referenceWork, indices;
};
Blocks& blocks() {
  static Blocks kept;
  return kept;
}

// The decoder's size checks on record values that no inspection would produce.
void fuzzLayout(const uint8_t* data, size_t size) {
  if (size < 12) return;
  const uint32_t w = loadU32(data), h = loadU32(data + 4);
  const int32_t dataType = loadI32(data + 8);
  DecodeLayout l;
  if (!planDecode(dataType, w, h, &l)) return;
  check(uint64_t(l.unpackArea) + l.colourRow + uint64_t(h) * l.maskRow == l.blockSize, "block size");
  check(uint64_t(h) * l.colourRow == l.bitmapBytes, "bitmap size");
  check(l.colourRow >= l.maskRow, "S >= M");
  const uint64_t tested = l.kind == RowKind::Indexed16 ? 2ull * l.colourRow : l.colourRow;
  check(l.kind == RowKind::BlackWhite || tested <= 8ull * l.maskRow, "tested pixels inside the mask row");
}

// Every row handed over comes bottom row first with its flags.
void checkOrder(const fixtures::DeliveredRow& r, uint32_t height) {
  check(r.number == height - 1 - r.index, "rows not bottom row first");
  uint32_t want = kRowFlagAlways;
  if (r.index == 0) want |= kRowFlagFirst;
  if (r.index == height - 1) want |= kRowFlagLast;
  check(r.flags == want, "row flags");
}

// The platform's share of one decoding, with the run's failure in it.
fixtures::RecordingDecoding decodingWith(const Fault& f) {
  fixtures::RecordingDecoding d(decodingRefusal(f));
  d.reusedBlock = &blocks().rows;
  if (f.point == Point::Stop || f.point == Point::Cancel) {
    d.stopAtRow = f.nth;
    d.stopValue = f.point == Point::Stop ? 0 : -1;
  }
  return d;
}

// The platform's share of decoding an indexed record: every row handed over is
// checked against the block's mask as it comes.
fixtures::RecordingDecoding indexedDecoding(const DecodeLayout& layout, uint32_t height, uint8_t white,
                                            const Fault& f) {
  fixtures::RecordingDecoding d = decodingWith(f);
  d.onRow = [layout, height, white](const fixtures::DeliveredRow& r) {
    checkOrder(r, height);
    check(r.row == r.block, "a row not at the block's start");
    const uint8_t* maskRow = r.block + layout.rowArea + size_t(r.index) * layout.maskRow;
    if (layout.kind == RowKind::Indexed16)
      for (uint32_t x = 0; x < 2 * layout.colourRow; ++x)
        check(r.row[x] < 16 || r.row[x] == white, "a 16-colour pixel outside 0..15");
    if (layout.kind == RowKind::BlackWhite)
      for (uint32_t j = 0; j < layout.colourRow; ++j) check((r.row[j] & maskRow[j]) == maskRow[j], "a mask bit lost");
  };
  return d;
}

// A true-colour record: each row is checked against the indices expected here.
fixtures::RecordingDecoding trueColourDecoding(const uint8_t* indices, uint32_t width, uint32_t height,
                                               uint32_t paletteSize, const Fault& f) {
  fixtures::RecordingDecoding d = decodingWith(f);
  d.onRow = [indices, width, height, paletteSize](const fixtures::DeliveredRow& r) {
    checkOrder(r, height);
    const uint32_t s = rowSize8(r.width);
    check(r.row >= r.block && r.row + s <= r.block + r.blockSize, "a row outside its block");
    check(r.width == width, "a row of another width");
    for (uint32_t x = 0; x < r.width; ++x) {
      check(r.row[x] < paletteSize, "an index outside the palette");
      check(r.row[x] == indices[size_t(r.number) * r.width + x], "an index not the reduction's");
    }
    for (uint32_t x = r.width; x < s; ++x) check(r.row[x] == 0, "row padding not 0");
  };
  return d;
}

void checkReported(const std::vector<Failure>& reports, bool ok, int32_t result, int operation) {
  if (ok) {
    check(reports.empty(), "a report on success");
    return;
  }
  check(reports.size() == 1, "a failure not reported exactly once");
  const FailureRow& row = failureRow(reports[0]);
  check(row.operation == operation, "a failure reported under another operation");
  check(row.result == result, "the result is not the failure's");
}

// Inspection with the run's failure: a failed call of memory or of a palette
// fails it with that call's own report; working memory refused may leave a
// table without its white or send the search to another candidate, and a
// failed seek or read fails it as the file's bytes would, never as memory.
void checkInspectionFault(const fixtures::RecordingInspection& inspection, bool sourceFailed,
                          const InspectionResult& inspected, const Fault& f) {
  if (inspection.refused) {
    const Failure got = inspected.ok ? Failure::StringNotLoaded : inspection.reports[0];
    switch (f.point) {
      case Point::Record:
      case Point::RecordLock:
        check(!inspected.ok && oneOf(got, {Failure::RecordNotAllocated, Failure::TrueColourNoMemory}),
              "a record not had, not reported as memory");
        break;
      case Point::HostPalette:
        check(!inspected.ok && got == Failure::HostPaletteNotMade, "the host's palette not had, not reported");
        break;
      case Point::ColourTable:
        check(!inspected.ok && got == Failure::PaletteNotMade, "a colour table not had, not reported");
        break;
      case Point::Palette:
        check(!inspected.ok && oneOf(got, {Failure::PaletteNotMade, Failure::TrueColourPaletteNotMade}),
              "a palette not made, not reported");
        break;
      case Point::PaletteBlock:
        check(!inspected.ok && got == Failure::TrueColourPaletteNotMade, "a palette block not had, not reported");
        break;
      case Point::Work:
        check(inspected.ok || oneOf(got, {Failure::TrueColourCutShort, Failure::TrueColourUnreadable,
                                          Failure::TrueColourNoMemory}),
              "working memory refused, and a failure not of the true-colour search");
        break;
      default:
        break;
    }
  }
  if (sourceFailed && !inspected.ok)
    check(!oneOf(inspection.reports[0], {Failure::RecordNotAllocated, Failure::HostPaletteNotMade,
                                         Failure::TrueColourNoMemory, Failure::TrueColourPaletteNotMade}),
          "a failed seek or read reported as memory or the host's palette");
}

// A decoding with the run's failure in it: a stop ends it with the host's own
// value, unreported, and no row after the stop; a refused row block or lock
// fails it with the report of that, and so does a seek or read failing inside
// it, but for one a true-colour image can do without (another block's, in the
// walk that finds the image again): then every row is checked as it comes, and
// must all come. True when something failed in this decoding; the caller
// checks the rest.
bool checkDecodingFault(const fixtures::RecordingDecoding& d, bool sourceFailed, int32_t decoded, const Fault& f,
                        bool trueColour, uint32_t height) {
  if (d.stopped) {
    check(d.reports.empty(), "a stop by the host reported");
    check(decoded == d.stopValue, "a stop not ending with the host's value");
    check(d.numbers.size() == size_t(d.stopAtRow), "a row delivered after a stop");
    return true;
  }
  checkReported(d.reports, decoded == 1, decoded, OP_FILE_READ);
  if (d.refused) {
    check(decoded != 1, "a row block refused and a success");
    if (f.point == Point::RowBlock)
      check(oneOf(d.reports[0], {Failure::RowBlockNotAllocated, Failure::TrueColourBlockNotAllocated}),
            "a row block not had, not reported as such");
    else
      check(oneOf(d.reports[0], {Failure::RowBlockNotLocked, Failure::TrueColourBlockNotLocked}),
            "a row block not locked, not reported as such");
    return true;
  }
  if (sourceFailed) {
    if (trueColour && decoded == 1) {
      check(d.numbers.size() == height, "success without every row");
      return true;
    }
    check(decoded != 1, "a seek or read failed and the decoding succeeded");
    check(oneOf(d.reports[0], {Failure::MaskShort, Failure::RowShort, Failure::TrueColourNotReread}),
          "a failed seek or read not reported as a short read");
    return true;
  }
  return false;
}

// The directory entry inspection took: one of the file's, of the record's size,
// whose image starts where the record says, and not a true-colour one.
bool chosenEntryListed(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint32_t imageOffset) {
  const uint16_t count = loadU16(data + kIconDirCount);
  for (uint32_t i = 0; i < count && dirEntryOffset(i) + kDirEntrySize <= size; ++i) {
    uint8_t raw[kDirEntrySize];
    std::memcpy(raw, data + dirEntryOffset(i), kDirEntrySize);
    const DirectoryEntry e = directoryEntry(i, parseDirEntry(raw));
    if (e.storedWidth == width && e.storedHeight == height && e.offset == imageOffset && !e.statesTrueColour())
      return true;
  }
  return false;
}
// True-colour pictures larger than this are left alone: the reduction's paths
// are all reached at 256 x 256 (the top-up, the cells, the exact split), and a
// mutated header of 1024 x 1024 would only make the run a hundred times slower.
constexpr uint64_t kMaxTrueColourArea = 256 * 256;

bool trueColourTooLarge(BufferSource& file) {
  TrueColourCandidates candidates;
  if (!trueColourCandidatesOf(file, &candidates)) return false;
  for (uint32_t i = 0; i < candidates.count; ++i)
    if (uint64_t(candidates.items[i].width) * candidates.items[i].height > kMaxTrueColourArea) return true;
  return false;
}

// The reduction made again here costs as much as inspection's own; it is made
// for small pictures and for one input in eight (by the input's bytes, so an
// input always takes the same way). Every other input maps the picture, laid
// over white here, to the record's palette, which is what the reduction's own
// indices are (the colour reduction fuzzer holds the two equal).
constexpr uint32_t kAlwaysReducedArea = 16 * 16;

bool reduceAgain(const uint8_t* data, size_t size, uint32_t area) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; i += 1 + size / 64) h = (h ^ data[i]) * 16777619u;
  return area <= kAlwaysReducedArea || h % 8 == 0;
}

// The record's palette as its 256 entries.
void recordPalette(const fixtures::RecordingInspection& inspection, uint8_t (*rgb)[3]) {
  for (uint32_t j = 0; j < 256; ++j)
    std::memcpy(rgb[j], inspection.palette.data() + kLogPaletteEntries + kPaletteEntrySize * j, 3);
}

// Decoding, as the host asks for it: with the record's palette readable (so
// the picture is mapped to it), and, when asked, once more without it (so the
// image is reduced again), both against the expected indices.
void decodeTrueColour(fixtures::RecordingSource& file, const uint8_t* r,
                      const fixtures::RecordingInspection& inspection, const uint8_t* indices, uint32_t paletteSize,
                      bool alsoReduced, const Fault& fault) {
  const uint32_t width = loadU32(r + info::kWidth), height = loadU32(r + info::kHeight);
  for (int pass = 0; pass < (alsoReduced ? 2 : 1); ++pass) {
    fixtures::RecordingDecoding decoding = trueColourDecoding(indices, width, height, paletteSize, fault);
    if (pass == 0) {
      decoding.paletteHandle = fixtures::RecordingInspection::kPalette;
      decoding.logicalPalette = inspection.palette;
    }
    const bool failedBefore = file.failed;
    const int32_t decoded = decodeRows(file, r, decoding);
    if (checkDecodingFault(decoding, file.failed && !failedBefore, decoded, fault, true, height)) continue;
    check(decoded == 1 && decoding.numbers.size() == height, "a true-colour image that opened did not decode again");
    check(decoding.handles.size() == 1 && decoding.handles[0] == loadU32(r + info::kPalette),
          "decoding did not ask for the record's palette once");
  }
}

// A record of a true-colour image: 256 colours from the reduction of one of the
// file's candidates, of that candidate's own size, and rows that are the
// reduction's indices.
int trueColourRecord(const uint8_t* data, size_t size, BufferSource& clean, fixtures::RecordingSource& file,
                     const fixtures::RecordingInspection& inspection, const uint8_t* r, const Fault& fault) {
  const uint32_t width = loadU32(r + info::kWidth), height = loadU32(r + info::kHeight);
  const uint32_t offset = loadU32(r + info::kPixelOffset);
  check(loadI32(r + info::kDataType) == info::DT_INDEXED256 && loadI32(r + info::kBitsPerPixel) == 8 &&
            loadU32(r + info::kColorCount) == 256 && inspection.paletteSize() == 256,
        "a true-colour record not of 256 colours");
  check(inspection.workReleased >= 1, "a true-colour record without an attempt");
  TrueColourCandidates candidates;
  check(trueColourCandidatesOf(clean, &candidates), "a true-colour record of a file the rule does not turn on");
  bool listed = false;
  for (uint32_t i = 0; i < candidates.count; ++i)
    listed |= candidates.items[i].imageOffset == offset && candidates.items[i].width == width &&
              candidates.items[i].height == height;
  check(listed, "the record's image is no candidate of the file");
  const std::vector<uint8_t> bytes(data, data + size);
  const uint8_t white = r[info::kWhiteIndex];
  if (reduceAgain(data, size, width * height)) {
    const fixtures::ReducedImage reduced = fixtures::reduceAsTheModuleDoes(bytes, offset);
    check(reduced.ok && reduced.width == width && reduced.height == height, "the record's image does not decode");
    check(white == reduced.result.whiteIndex, "white index not the reduction's");
    for (uint32_t j = 0; j < 256; ++j) {
      const uint8_t* e = inspection.palette.data() + kLogPaletteEntries + kPaletteEntrySize * j;
      const bool used = j < reduced.palette.size;
      check(e[0] == (used ? reduced.palette.rgb[j][0] : 0) && e[1] == (used ? reduced.palette.rgb[j][1] : 0) &&
                e[2] == (used ? reduced.palette.rgb[j][2] : 0) && e[3] == 0,
            "a palette entry not the reduction's");
    }
    decodeTrueColour(file, r, inspection, reduced.indices.data(), reduced.palette.size, true, fault);
    return 0;
  }
  const fixtures::OverWhiteImage image = fixtures::overWhiteAsTheModuleDoes(bytes, offset);
  check(image.ok && image.width == width && image.height == height, "the record's image does not decode");
  const uint32_t pixels = width * height;
  uint8_t rgb[256][3];
  recordPalette(inspection, rgb);
  const uint32_t workBytes = reductionWorkBytes(pixels);
  uint8_t* work = blocks().referenceWork.take(workBytes);
  uint8_t* indices = blocks().indices.take(pixels);
  check(mapToPalette(image.rgba.data(), pixels, rgb, 256, work, workBytes, indices),
        "the picture not mapped to the record's palette");
  // A picture with white holds its white entry, and only there.
  bool anyWhite = false;
  for (uint32_t p = 0; p < pixels; ++p) {
    const uint8_t* px = &image.rgba[size_t(p) * 4];
    const bool isWhite = px[0] == 255 && px[1] == 255 && px[2] == 255;
    anyWhite |= isWhite;
    check(!isWhite || indices[p] == white, "a white pixel not at the white index");
  }
  check(anyWhite || white == 0, "a white index without white");
  decodeTrueColour(file, r, inspection, indices, 256, false, fault);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VUZAZO_WRITE_SEEDS")) writeSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Fault fault = faultOf(data, &size);
  fuzzLayout(data, size);

  // Inspection, as the module walks the file; the checks read it again from a
  // source that fails nothing.
  BufferSource clean(data, size);
  if (trueColourTooLarge(clean)) return 0;
  fixtures::RecordingSource file(data, size);
  file.keepLog = false;
  if (fault.point == Point::Seek) file.failSeek = fault.nth;
  if (fault.point == Point::Read) file.emptyRead = fault.nth;
  // The display has 96 pixels per inch both ways; working memory comes zeroed.
  fixtures::RecordingInspection inspection(inspectionRefusal(fault));
  inspection.dpiY = 96;
  inspection.workFill = 0;
  inspection.reusedWork = &blocks().work;
  const InspectionResult inspected = inspectFile(file, inspection);
  checkReported(inspection.reports, inspected.ok, inspected.result, OP_FILE_DATA);
  check(inspection.misuse.empty(), inspection.misuse.c_str());
  check(!inspection.tableHeld, "a colour table left open");
  check(!inspection.workHeld, "working memory left taken");
  check(!inspection.paletteBlockHeld, "a palette block left open");
  checkInspectionFault(inspection, file.failed, inspected, fault);
  if (!inspected.ok) {
    check(inspection.palettesMade == 0 || inspection.reports[0] == Failure::PaletteNotMade ||
              inspection.reports[0] == Failure::HostPaletteNotMade ||
              inspection.reports[0] == Failure::TrueColourPaletteNotMade,
          "a palette made and the inspection failed");
    return 0;
  }
  const uint8_t* r = inspection.record.data();
  check(inspection.record.size() == info::kSize, "record size");
  check(loadU32(r + info::kTagOffset) == info::kTag, "record not tagged");
  const uint32_t width = loadU32(r + info::kWidth), height = loadU32(r + info::kHeight);
  const int32_t dataType = loadI32(r + info::kDataType);
  const uint32_t paletteOffset = loadU32(r + info::kPaletteOffset), pixelOffset = loadU32(r + info::kPixelOffset);
  const uint32_t colorCount = loadU32(r + info::kColorCount);
  const uint8_t white = r[info::kWhiteIndex];
  if (paletteOffset == pixelOffset) return trueColourRecord(data, size, clean, file, inspection, r, fault);
  check(width && height, "an entry without a size chosen");
  check(chosenEntryListed(data, size, width, height, paletteOffset - kBitmapHeaderSize),
        "the record's image is no readable entry of the directory");
  check(loadU32(data + paletteOffset - kBitmapHeaderSize + kBiSize) == kBitmapHeaderSize,
        "a bitmap header of another size accepted");
  uint32_t tableEntries = 0;
  switch (dataType) {
    case info::DT_INDEXED256:
      tableEntries = 256;
      check(colorCount == 256 && inspection.paletteSize() == 256, "256 colours");
      break;
    case info::DT_INDEXED16:
      tableEntries = 16;
      check(colorCount == 16 && inspection.paletteSize() == 16, "16 colours (8 read as 16)");
      break;
    case info::DT_BLACKWHITE:
      tableEntries = 2;
      check(colorCount == 0 && white == 0 && loadU32(r + info::kPalette) == fixtures::RecordingInspection::kHostPalette,
            "black and white takes the host's palette");
      break;
    default:
      check(false, "a data type the module does not give");
  }
  // A 16- or 256-colour table is as long as biClrUsed says; the palette has black
  // after it, but for the one entry that may become the white of transparent pixels.
  const uint32_t clrUsed = loadU32(data + paletteOffset - kBitmapHeaderSize + kBiClrUsed);
  const uint32_t stored = dataType == info::DT_BLACKWHITE
                              ? 2
                              : storedTableEntries(tableEntries == 256 ? IcoDepth::Bits8 : IcoDepth::Bits4, clrUsed);
  check(pixelOffset - paletteOffset == kRgbQuadSize * stored, "offsets");
  check(dataType == info::DT_BLACKWHITE || white < tableEntries, "white index outside the table");
  if (dataType != info::DT_BLACKWHITE) {
    const uint8_t* e = inspection.palette.data() + kLogPaletteEntries;
    // The stored entries as the file has them, but where a table without white
    // gave one of them up for white.
    bool tableWhite = false;
    for (uint32_t j = 0; j < stored; ++j) {
      const uint8_t* q = data + paletteOffset + kRgbQuadSize * j;
      tableWhite |= unsigned(q[0]) + q[1] + q[2] == 765;
    }
    for (uint32_t j = 0; j < stored; ++j) {
      const uint8_t* q = data + paletteOffset + kRgbQuadSize * j;
      const uint8_t* p = e + kPaletteEntrySize * j;
      const bool asStored = p[0] == q[2] && p[1] == q[1] && p[2] == q[0] && p[3] == q[3];
      const bool madeWhite = !tableWhite && j == white && loadU32(p) == 0x00FFFFFFu;
      check(asStored || madeWhite, "a stored entry changed");
    }
    for (uint32_t j = stored; j < tableEntries; ++j) {
      const uint32_t rgb = loadU32(e + kPaletteEntrySize * j);
      check(rgb == 0 || (j == white && rgb == 0x00FFFFFFu), "an entry past the table neither black nor the white");
    }
    check(inspection.workReleased <= 1, "the rows scanned more than once");
  }
  const uint32_t resolution = inspection.refused && fault.point == Point::Resolution ? 0 : 960000;
  check(loadU32(r + info::kXResolution) == resolution && loadU32(r + info::kYResolution) == resolution,
        "resolution");

  // Decoding from the record inspection made, as the module decodes it.
  DecodeLayout layout;
  check(planDecode(dataType, width, height, &layout), "an icon's own size refused");
  fixtures::RecordingDecoding decoding = indexedDecoding(layout, height, white, fault);
  const bool failedBefore = file.failed;
  const int32_t decoded = decodeRows(file, r, decoding);
  const bool faulted = checkDecodingFault(decoding, file.failed && !failedBefore, decoded, fault, false, height);
  check(decoding.blockSizes.size() <= 1 && (decoding.blockSizes.empty() || decoding.blockSizes[0] == layout.blockSize),
        "row block not of the layout's size");
  check(decoded != 1 || decoding.numbers.size() == height, "success without every row");
  check(faulted || decoded == 1 || decoding.reports[0] == Failure::MaskShort || decoding.reports[0] == Failure::RowShort,
        "an icon's decoding failed but not for a short read");
  return 0;
}

// Structure-aware mutation: PNG chunks keep their CRCs and the image data stays a
// zlib stream, so the fuzzer reaches what lies past them (tests/fuzz/structure_hook.h).
// A failure trailer is kept apart: the icon before it is mutated as an icon and
// the trailer put back after it, so a failure point stays with the icons grown
// from it. One mutation in eight is of the point alone: a trailer added to an
// input without one, or its kind or count changed, or (one in four of those)
// dropped, so that most inputs still fail nothing.
#include "tests/fuzz/structure_hook.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  uint8_t trailer[kTrailerSize];
  const bool had = hasTrailer(data, size) && size > kTrailerSize;
  if (had) {
    size -= kTrailerSize;
    std::memcpy(trailer, data + size, kTrailerSize);
  }
  if (seed % 8 == 7) {
    const unsigned r = seed / 8;
    if (had && r % 4 == 0) return size;
    if (!had) {
      trailer[0] = static_cast<uint8_t>(r / 4);
      storeU16(trailer + 1, 0);
      std::memcpy(trailer + 3, kTrailerTag, sizeof kTrailerTag);
    } else if (r % 2) {
      trailer[0] = static_cast<uint8_t>(r / 4);
    } else {
      // Mostly one of the first few of its kind; a read or a seek deep in a
      // decoding now and then.
      storeU16(trailer + 1, static_cast<uint16_t>((r / 8) % ((r / 4) % 4 ? 4 : 512)));
    }
    if (size + kTrailerSize > maxSize) return size;
    std::memcpy(data + size, trailer, kTrailerSize);
    return size + kTrailerSize;
  }
  if (!had) return fuzz::structureAwareMutate(data, size, maxSize, seed);
  if (maxSize <= kTrailerSize) return size;
  const size_t n = fuzz::structureAwareMutate(data, size, maxSize - kTrailerSize, seed);
  std::memcpy(data + n, trailer, kTrailerSize);
  return n + kTrailerSize;
}
