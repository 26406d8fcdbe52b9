// Thousands of hostile icon files through the shipped module, each met as the
// host meets a file: inspected; when inspection takes it, decoded into the host's
// rows; and drawn by the icon chooser from the open file. After each file: the
// module is still running, every failure result came with exactly one report of
// its family, with a matching step, id and text, no global block, lock, palette or
// pen of the module's is left, and the host's record is unlocked. The module's
// working blocks end at a guard page, so a read or write past one faults.
//
// The files are variants of valid ones made by the icon builder (see
// tests/kit/icon_mutator.h), each a function of the seed and its index:
//   VUZAZO_MUTATIONS=N       how many files (3000 by default)
//   VUZAZO_MUTATION_SEED=S   the run's seed (fixed by default, so CTest runs the same files)
//   VUZAZO_MUTATION_ONLY=I   only file I of the run, to replay a failure
//   VUZAZO_MUTATION_KIND=structure
//                            the structure-aware mutations of tests/kit/icon_structure.h
//                            (a fifth of them still the plain ones), from the bases
//                            below and the kit's other shapes besides (every PNG colour
//                            type and depth, interlaced, 256 x 256, many images); unset,
//                            the plain mutations of the bases below alone
// A file that fails a check is kept beside the test program as
// mutation-SEED-INDEX.ico.
//
// The rows a decoding delivers are checked too, not only counted: every index
// within the record's colours and its palette as GetPaletteEntries reads it back,
// every pixel the file's mask makes transparent at the record's white index, and
// the whole delivery (record, palette, rows, result) against the core's own walks
// over the same bytes in memory, the native model of the module.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/interface/failures.h"
#include "core/ico/decoding_walk.h"
#include "core/ico/inspection_walk.h"
#include "tools/host_side/host_record_layout.h"
#include "module/resources/resource_ids.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/true_colour_icons.h"
#include "tests/kit/icon_mutator.h"
#include "tests/kit/icon_structure.h"
#include "tests/kit/recording_decoding.h"
#include "tests/kit/recording_inspection.h"
#include "tests/wine/harness/chooser_host.h"
#include "tests/wine/harness/host_record.h"
#include "tests/wine/harness/message_texts.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"
#include "tests/wine/harness/row_sink.h"
#include "tests/wine/harness/temp_file.h"

using fixtures::buildIcon;
using fixtures::IconImage;
using fixtures::makeImage;

namespace {

using namespace vuzazo::hostrec;

// The chooser shows at most this many icons of a file; more only repeats the work.
constexpr int kChooserIcons = 8;

uint64_t envNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 0) : fallback;
}

// Valid files of every depth and shape the module reads, to start from.
std::vector<std::vector<uint8_t>> baseFiles() {
  IconImage trueColour = makeImage(8, 8, 0);
  trueColour.entryBitCount = 32;
  trueColour.biBitCount = 32;
  IconImage disagree = makeImage(12, 9, 16);
  disagree.biBitCount = 8;
  // An 8-bit table of five entries (biClrUsed), no white among them.
  return {
      buildIcon({masked(makeImage(32, 32, 16), 7, 5)}),
      buildIcon({masked(makeImage(30, 5, 0), 3, 200)}),
      buildIcon({masked(makeImage(17, 3, 2), 2)}),
      buildIcon({masked(makeImage(16, 16, 8), 4)}),
      buildIcon({makeImage(16, 16, 0), masked(makeImage(32, 32, 16), 5), makeImage(48, 48, 2)}),
      buildIcon({trueColour, masked(makeImage(5, 4, 16), 3, 15)}),
      buildIcon({makeImage(1, 1, 16)}),
      buildIcon({disagree}),
      buildIcon({foldIndices(shortTable(masked(makeImage(20, 14, 0), 6), 5), 5)}),
      // True colour alone: opened as 256 colours.
      fixtures::buildIconFile({fixtures::softAlphaEntry(12), fixtures::maskedRgb24Entry(9)}),
      fixtures::buildIconFile({fixtures::pngIconEntry(14)}),
      // A 256 x 256 bitmap in 256 colours (directory width 0), and a PNG file
      // named as an icon: opened the true-colour way.
      buildIcon({masked(makeImage(256, 256, 0), 5)}),
      fixtures::softAlphaPng(20, 18),
  };
}

// Bytes of each row the module hands over, as far as the host may copy them.
size_t rowBytes(int32_t dataType, uint32_t width) {
  if (dataType == 4) return fixtures::storedRowSize(width, 8);
  if (dataType == 8) return 2 * size_t(fixtures::storedRowSize(width, 4));
  return fixtures::storedRowSize(width, 1);
}

bool inspectionStepHasNoMemoryResult(int step) { return step == 6 || step == 9 || step == 10; }

int inspectionMessage(int step) { return step == 6 ? 7015 : step == 7 ? 7023 : step >= 9 ? 7025 : 7020; }

struct Tally {
  uint64_t files = 0;
  uint64_t opened = 0;
  uint64_t decoded = 0;
  uint64_t rows = 0;
  uint64_t drawn = 0;  // icons the chooser drew with SetDIBitsToDevice
  std::map<int, uint64_t> inspectSteps;
  std::map<int, uint64_t> decodeSteps;
};

// Where a crash happened, for the unhandled-exception note.
uint64_t crashSeed = 0, crashIndex = 0;
const char* crashRecipe = "";

// Access violations seen, first chance: the platform may catch one raised inside
// a window procedure and carry on, so that a fault in the chooser's painting
// would otherwise show only as what it left behind.
volatile LONG accessViolations = 0;
void* lastFaultAddress = nullptr;

LONG WINAPI countAccessViolation(EXCEPTION_POINTERS* e) {
  if (e->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
    InterlockedIncrement(&accessViolations);
    lastFaultAddress = e->ExceptionRecord->ExceptionAddress;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI noteCrash(EXCEPTION_POINTERS* e) {
  std::fprintf(stderr,
               "hostile_files: exception %08lx in mutation %llu of seed %llu (%s); replay with "
               "VUZAZO_MUTATION_SEED=%llu VUZAZO_MUTATION_ONLY=%llu\n",
               e->ExceptionRecord->ExceptionCode, (unsigned long long)crashIndex, (unsigned long long)crashSeed,
               crashRecipe, (unsigned long long)crashSeed, (unsigned long long)crashIndex);
  std::fflush(stderr);
  return EXCEPTION_CONTINUE_SEARCH;
}

// What decoding's rows are checked against, taken from the record before the
// decoding: a failed one deletes the palette.
struct RecordView {
  int32_t dataType = 0;
  uint32_t width = 0, height = 0, colorCount = 0, paletteOffset = 0, pixelOffset = 0;
  uint32_t bitsPerPixel = 0;
  uint8_t white = 0;
  std::vector<PALETTEENTRY> palette;  // as GetPaletteEntries reads it back
  // A true-colour image opened as 256 colours: its record points both offsets at
  // the block, and its transparency is its own (alpha laid over white).
  bool trueColour() const { return paletteOffset == pixelOffset; }
};

RecordView viewOf(const HostRecord& record) {
  RecordView v;
  v.dataType = int32_t(record.u32(kDataType));
  v.width = record.u32(kWidth);
  v.height = record.u32(kHeight);
  v.bitsPerPixel = record.u32(kBitsPerPixel);
  v.colorCount = record.u32(kColorCount) & 0xFFFF;
  v.paletteOffset = record.u32(kPaletteOffset);
  v.pixelOffset = record.u32(kPixelOffset);
  v.white = uint8_t(record.u32(kWhiteIndex));
  const HPALETTE palette = record.palette();
  const UINT n = palette ? GetPaletteEntries(palette, 0, 0, nullptr) : 0;
  v.palette.resize(n);
  if (n && GetPaletteEntries(palette, 0, n, v.palette.data()) != n) v.palette.clear();
  return v;
}

// Bits of one stored colour row's pixel, by the record's data type.
uint32_t storedBits(int32_t dataType) { return dataType == 4 ? 8 : dataType == 8 ? 4 : 1; }

// Bytes of a delivered row that stand for pixels: one a pixel for 256 and 16
// colours, the packed bits for black and white.
size_t pixelBytes(int32_t dataType, uint32_t width) {
  return dataType == 4 || dataType == 8 ? width : (size_t(width) + 7) / 8;
}

std::string rowText(const RowCall& call) { return "row " + std::to_string(call.row); }

// Every index within the record's colours and the palette it holds; every pixel
// the file's AND mask makes transparent at the white index (white, bit 1, in black
// and white). The mask is read from the file as decoding must have read it: just
// after the colour rows, its rows bottom first.
std::string checkDeliveredRows(const std::vector<uint8_t>& bytes, const RecordView& v,
                               const std::vector<RowCall>& calls) {
  const bool indexed = v.dataType == 4 || v.dataType == 8;
  if (indexed) {
    const size_t colours = v.colorCount < v.palette.size() ? v.colorCount : v.palette.size();
    if (v.palette.size() < (v.dataType == 4 ? 256u : 16u))
      return "a record of data type " + std::to_string(v.dataType) + " holds a palette of " +
             std::to_string(v.palette.size());
    if (v.white >= colours) return "white index " + std::to_string(v.white) + " past " + std::to_string(colours);
    for (const RowCall& call : calls)
      for (uint32_t x = 0; x < v.width && x < call.bytes.size(); ++x)
        if (call.bytes[x] >= colours)
          return rowText(call) + " pixel " + std::to_string(x) + " index " + std::to_string(call.bytes[x]) +
                 " past the record's " + std::to_string(colours) + " colours";
  }
  if (v.trueColour()) return "";
  const uint32_t colourRow = fixtures::storedRowSize(v.width, storedBits(v.dataType));
  const uint32_t maskRow = fixtures::storedRowSize(v.width, 1);
  const uint64_t maskStart = uint64_t(v.pixelOffset) + uint64_t(v.height) * colourRow;
  for (const RowCall& call : calls) {
    const uint32_t number = uint32_t(call.row);
    if (number >= v.height) return rowText(call) + " of " + std::to_string(v.height);
    const uint64_t at = maskStart + uint64_t(v.height - 1 - number) * maskRow;
    if (at + maskRow > bytes.size()) return rowText(call) + " delivered with its mask past the file";
    const uint8_t* mask = &bytes[size_t(at)];
    for (uint32_t x = 0; x < v.width; ++x) {
      if (!((mask[x / 8] >> (7 - x % 8)) & 1)) continue;
      const bool white = indexed ? x < call.bytes.size() && call.bytes[x] == v.white
                                 : x / 8 < call.bytes.size() && ((call.bytes[x / 8] >> (7 - x % 8)) & 1);
      if (!white) return rowText(call) + " pixel " + std::to_string(x) + " is transparent in the mask but not white";
    }
  }
  return "";
}

// The same file through the core's inspection and decoding walks in memory, with
// the platform faked: what the shipped module delivered must be what the core
// gives. Run only for a file the module opened, whose blocks are bounded.
std::string checkAgainstCore(const std::vector<uint8_t>& bytes, const RecordView& v, LONG result,
                             const std::vector<RowCall>& calls, const std::vector<Report>& reports) {
  vuzazo::BufferSource file(bytes.data(), bytes.size());
  fixtures::RecordingInspection inspection;
  if (!vuzazo::inspectFile(file, inspection).ok) return "the core refused a file the module opened";
  // The core's record is laid out as the host's (the same offsets).
  const uint8_t* r = inspection.record.data();
  if (vuzazo::loadI32(r + kDataType) != v.dataType || vuzazo::loadU32(r + kWidth) != v.width ||
      vuzazo::loadU32(r + kHeight) != v.height || vuzazo::loadU32(r + kBitsPerPixel) != v.bitsPerPixel ||
      (vuzazo::loadU32(r + kColorCount) & 0xFFFF) != v.colorCount || r[kWhiteIndex] != v.white ||
      vuzazo::loadU32(r + kPaletteOffset) != v.paletteOffset || vuzazo::loadU32(r + kPixelOffset) != v.pixelOffset)
    return "the record differs from the core's";
  const uint32_t handle = vuzazo::loadU32(r + kPalette);
  if (handle == fixtures::RecordingInspection::kPalette) {
    const std::vector<uint8_t>& logical = inspection.palette;
    if (inspection.paletteSize() != v.palette.size()) return "the palette's size differs from the core's";
    for (size_t i = 0; i < v.palette.size(); ++i) {
      const uint8_t* e = &logical[4 + 4 * i];
      const PALETTEENTRY& p = v.palette[i];
      if (p.peRed != e[0] || p.peGreen != e[1] || p.peBlue != e[2])
        return "palette entry " + std::to_string(i) + " differs from the core's";
    }
  }

  fixtures::RecordingDecoding decoding;
  decoding.paletteHandle = handle == fixtures::RecordingInspection::kPalette ? handle : 0;
  decoding.logicalPalette = inspection.palette;
  const size_t kept = pixelBytes(v.dataType, v.width);
  decoding.keepRow = [kept](uint32_t) { return uint32_t(kept); };
  const int32_t coreResult = vuzazo::decodeRows(file, inspection.record.data(), decoding);
  if ((coreResult == 1) != (result == 1))
    return "decoding returned " + std::to_string(result) + ", the core " + std::to_string(coreResult);
  if (result != 1 && (decoding.reports.size() != 1 || reports.size() != 1 ||
                      vuzazo::failureRow(decoding.reports[0]).step != reports[0].step))
    return "decoding failed at another step than the core's";
  if (decoding.rows.size() != calls.size())
    return std::to_string(calls.size()) + " rows delivered, the core " + std::to_string(decoding.rows.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    if (uint32_t(calls[i].row) != decoding.numbers[i])
      return "delivery " + std::to_string(i) + " was " + rowText(calls[i]) + ", the core's row " +
             std::to_string(decoding.numbers[i]);
    if (calls[i].bytes.size() < kept || decoding.rows[i].size() != kept ||
        !std::equal(decoding.rows[i].begin(), decoding.rows[i].end(), calls[i].bytes.begin()))
      return rowText(calls[i]) + " differs from the core's";
  }
  return "";
}

class HostileFiles : public ::testing::Test {
 protected:
  const VuzazoModule& module = VuzazoModule::shipped();
  PlatformSpy spy{module.handle};
  HostChooserRecord chooser;
  RECT rects[kChooserIcons] = {};
  HWND dialog = nullptr;
  Tally tally;

  void SetUp() override {
    spy.guardWorkingBlocks();
    chooser.state.iconCount = 1;
    chooser.state.iconRects = rects;
    chooser.state.fileName = "hostile.ico";
    chooser.state.profileName = "";
    // The chooser of the host, made once from the module's template and
    // procedure and kept for the whole run: each file is drawn by a paint.
    dialog =
        CreateDialogParamA(module.handle, MAKEINTRESOURCEA(IDD_ICON_CHOOSER), nullptr,
                           reinterpret_cast<DLGPROC>(module.ViewIconProc), reinterpret_cast<LPARAM>(&chooser.state));
    ASSERT_NE(dialog, nullptr);
    spy.clearLog();
  }
  void TearDown() override {
    if (dialog) DestroyWindow(dialog);
  }

  // Everything of the module's is released. Empty when so; else what is left.
  std::string left() const { return spy.leftovers(); }

  // One file, start to end. Returns an empty string when every check held.
  std::string runFile(const std::vector<uint8_t>& bytes, const TempFile& temp) {
    temp.rewrite(bytes);
    HostFile file(temp.openRead());
    if (file.get() == HFILE_ERROR) return "the file did not open";
    spy.clearLog();
    spy.clearReports();
    ++tally.files;

    // Inspection.
    HGLOBAL handle = module.qvIcoGetFileData(file.get(), 0, 0, 0);
    if (handle == nullptr || handle == kMinusOne) {
      if (spy.reports().size() != 1)
        return "inspection failed with " + std::to_string(spy.reports().size()) + " reports";
      const Report& r = spy.reports()[0];
      if (r.operation != 731 || r.stage != 1)
        return "inspection reported " + std::to_string(r.operation) + "/" + std::to_string(r.stage);
      if ((handle == kMinusOne) != inspectionStepHasNoMemoryResult(r.step))
        return "inspection result does not fit step " + std::to_string(r.step);
      if (r.messageId != inspectionMessage(r.step) || r.text != messageText(r.messageId))
        return "inspection step " + std::to_string(r.step) + " with message " + std::to_string(r.messageId) + " \"" +
               r.text + "\"";
      ++tally.inspectSteps[r.step];
      if (!left().empty()) return "failed inspection left " + left();
    } else {
      if (!spy.reports().empty()) return "an opened file was reported";
      if (GlobalFlags(handle) & GMEM_LOCKCOUNT) return "inspection left the record locked";
      HostRecord record(handle, &spy);
      if (!left().empty()) return "inspection left " + left();
      ++tally.opened;
      const std::string decoded = decode(file.get(), record, bytes);
      if (!decoded.empty()) return decoded;
    }

    return draw(file.get(), bytes);
  }

  std::string decode(HFILE file, HostRecord& record, const std::vector<uint8_t>& bytes) {
    const RecordView view = viewOf(record);
    spy.clearLog();
    const uint32_t height = record.u32(kHeight);
    const HPALETTE palette = record.palette();
    RowSink sink(rowBytes(int32_t(record.u32(kDataType)), record.u32(kWidth)));
    const LONG result = module.qvIcoFileRead(file, 0, record.handle(), sink.context(), RowSink::proc(), 0);
    if (record.lockCount() != 0) return "decoding left the record locked";
    if (!left().empty()) return "decoding left " + left();
    tally.rows += sink.calls().size();
    if (std::string rows = checkDeliveredRows(bytes, view, sink.calls()); !rows.empty()) return rows;
    if (std::string core = checkAgainstCore(bytes, view, result, sink.calls(), spy.reports()); !core.empty())
      return core;
    if (result == 1) {
      if (!spy.reports().empty()) return "a decoded file was reported";
      if (sink.calls().size() != height) return "decoding delivered " + std::to_string(sink.calls().size()) + " rows";
      ++tally.decoded;
      return "";
    }
    if (result != 0) return "decoding returned " + std::to_string(result);
    if (spy.reports().size() != 1) return "decoding failed with " + std::to_string(spy.reports().size()) + " reports";
    const Report& r = spy.reports()[0];
    if (r.operation != 732 || r.stage != 2 || (r.step != 3 && r.step != 4) || r.messageId != 7021 ||
        r.text != messageText(7021))
      return "decoding reported " + std::to_string(r.operation) + "/" + std::to_string(r.stage) + "/" +
             std::to_string(r.step) + "/" + std::to_string(r.messageId);
    if (r.step == 3 && !sink.calls().empty()) return "rows delivered before the mask was read";
    if (record.u32(kPalette) != 0 || GetObjectType(palette) != 0) return "a failed decoding kept its palette";
    ++tally.decodeSteps[r.step];
    return "";
  }

  // The chooser draws the file's first icons, as many as the directory claims
  // (at most kChooserIcons), each rectangle the size its entry gives.
  std::string draw(HFILE file, const std::vector<uint8_t>& bytes) {
    spy.clearLog();
    spy.clearReports();
    const int claimed = bytes.size() >= 6 ? bytes[4] | bytes[5] << 8 : 0;
    const int n = claimed < 1 ? 1 : claimed > kChooserIcons ? kChooserIcons : claimed;
    for (int i = 0; i < n; ++i) {
      const size_t at = 6 + 16 * size_t(i);
      rects[i] = {0, 0, at < bytes.size() ? bytes[at] : 0, at + 1 < bytes.size() ? bytes[at + 1] : 0};
    }
    IconChooserState& s = chooser.state;
    s.file = file;
    s.iconCount = n;
    s.selectedIndex = s.firstVisible = s.currentIndex = 0;
    const RECT box = iconsBoxRect(dialog);
    InvalidateRect(dialog, &box, FALSE);
    UpdateWindow(dialog);
    tally.drawn += spy.calls(Fn::SetDIBitsToDevice) - drawnBefore;
    drawnBefore = spy.calls(Fn::SetDIBitsToDevice);
    if (!spy.reports().empty()) return "the chooser reported";
    if (!left().empty()) return "drawing left " + left();
    return "";
  }

  int drawnBefore = 0;
};

TEST_F(HostileFiles, NoFileCrashesLeaksOrFailsWithoutItsOneReport) {
  const uint64_t seed = envNumber("VUZAZO_MUTATION_SEED", 0x1C0F11E5);
  const uint64_t count = envNumber("VUZAZO_MUTATIONS", 3000);
  const char* only = std::getenv("VUZAZO_MUTATION_ONLY");
  const uint64_t first = only ? std::strtoull(only, nullptr, 0) : 0;
  const uint64_t end = only ? first + 1 : count;
  const char* kind = std::getenv("VUZAZO_MUTATION_KIND");
  const bool structured = kind && std::string(kind) == "structure";
  ASSERT_TRUE(!kind || !*kind || structured) << "VUZAZO_MUTATION_KIND is structure or unset, not " << kind;
  std::vector<std::vector<uint8_t>> bases = baseFiles();
  if (structured)
    for (std::vector<uint8_t>& b : fixtures::structureBaseFiles()) bases.push_back(std::move(b));
  TempFile temp;
  crashSeed = seed;
  LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(noteCrash);
  void* counter = AddVectoredExceptionHandler(1, countAccessViolation);
  const DWORD start = GetTickCount();
  int failures = 0;
  for (uint64_t i = first; i < end && failures < 10; ++i) {
    const std::vector<uint8_t>& base = bases[i % bases.size()];
    const fixtures::MutatedIcon m =
        structured ? fixtures::mutateIconStructured(base, seed, i) : fixtures::mutateIcon(base, seed, i);
    crashIndex = i;
    crashRecipe = m.recipe.c_str();
    const LONG faultsBefore = accessViolations;
    std::string problem = runFile(m.bytes, temp);
    if (accessViolations != faultsBefore) {
      char where[64];
      std::snprintf(where, sizeof where, "an access violation at %p", lastFaultAddress);
      problem = where + (problem.empty() ? "" : "; then " + problem);
    }
    if (problem.empty()) continue;
    ++failures;
    const std::string kept = programFolder() + "mutation-" + std::to_string(seed) + "-" + std::to_string(i) + ".ico";
    std::ofstream(kept, std::ios::binary).write(reinterpret_cast<const char*>(m.bytes.data()), m.bytes.size());
    ADD_FAILURE() << "mutation " << i << " of base " << i % bases.size() << " (" << m.recipe << "): " << problem
                  << "; kept as " << kept;
  }
  RemoveVectoredExceptionHandler(counter);
  SetUnhandledExceptionFilter(previous);
  crashRecipe = "";

  std::string steps;
  for (const auto& s : tally.inspectSteps) steps += " " + std::to_string(s.first) + ":" + std::to_string(s.second);
  std::string decodeSteps;
  for (const auto& s : tally.decodeSteps) decodeSteps += " " + std::to_string(s.first) + ":" + std::to_string(s.second);
  std::printf(
      "hostile_files:%s seed %llu, %llu files in %lu ms: %llu opened, %llu decoded whole (%llu rows), "
      "%llu icons drawn; inspection failures by step:%s; decoding failures by step:%s\n",
      structured ? " structure-aware," : "", (unsigned long long)seed, (unsigned long long)tally.files,
      GetTickCount() - start, (unsigned long long)tally.opened, (unsigned long long)tally.decoded,
      (unsigned long long)tally.rows, (unsigned long long)tally.drawn, steps.c_str(), decodeSteps.c_str());
  EXPECT_EQ(tally.files, end - first);
  // A run that never opens, decodes or draws anything proves little: the
  // mutations must leave enough files whole for every stage to be reached.
  if (!only) {
    EXPECT_GT(tally.opened, 0u);
    EXPECT_GT(tally.decoded, 0u);
    EXPECT_GT(tally.drawn, 0u);
    EXPECT_GT(tally.decodeSteps.size(), 0u);
  }
}

}  // namespace
