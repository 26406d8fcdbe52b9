#include "tools/icohost/commands.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/common/bytes.h"
#include "tools/host_side/chooser_state.h"
#include "tools/host_side/format_descriptor_layout.h"
#include "tools/icohost/bmp.h"
#include "tools/icohost/causes.h"
#include "tools/icohost/directory_listing.h"
#include "tools/icohost/errors.h"
#include "tools/icohost/host_files.h"
#include "tools/icohost/host_record.h"
#include "tools/icohost/json.h"
#include "tools/icohost/output_checks.h"
#include "tools/icohost/png.h"
#include "tools/icohost/reports.h"
#include "tools/icohost/row_transfer.h"
#include "tools/icohost/save_decisions.h"
#include "tools/icohost/short_names.h"
#include "tools/icohost/text.h"
#include "tools/icohost/true_colour_source.h"
#include "tools/host_side/host_record_layout.h"
#include "module/resources/resource_ids.h"

namespace vuzazo::icohost {
namespace {

// Pictures larger than this are not taken from a module.
constexpr uint64_t kMaxPixels = 64u << 20;

// Reads a fixed-width field that may be filled to its end with no terminating zero, so the scan
// stops at size as well as at a zero byte. The text then goes through UTF-16, because narrow takes
// wide text.
std::string boundedText(const uint8_t* p, size_t size) {
  size_t n = 0;
  while (n < size && p[n]) ++n;
  // The module's texts are ANSI, as every host text is.
  const std::string ansi(reinterpret_cast<const char*>(p), n);
  // The first call has no buffer and only measures. The length is passed explicitly, so no
  // terminator is counted; an empty field measures 0, skips the second call and yields an empty
  // string.
  const int wide = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring text(wide > 0 ? static_cast<size_t>(wide) : 0, L'\0');
  if (wide > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &text[0], wide);
  return narrow(text);
}

// The module's reports since the last look, explained, with the cause icohost
// sees in the file where it sees one ("; the file ends at byte 80, inside the
// colour table of entry 0"), and the kind of refusal it is.
struct Refusal {
  std::string text;  // "" when the module reported nothing
  Cause cause;
};

Refusal takeRefusal(const FileArg* icon) {
  const std::vector<Report> reports = takeReports();
  Refusal refusal;
  for (const Report& r : reports) refusal.text += (refusal.text.empty() ? "" : "; ") + explainReport(r);
  std::vector<uint8_t> bytes;
  if (icon && !reports.empty()) {
    try {
      bytes = readWholeFile(*icon);
    } catch (const InputError&) {
      icon = nullptr;  // gone since: the report is all there is
    }
  }
  refusal.cause = icon && !reports.empty() ? causeOf(bytes, reports) : Cause{"", "other"};
  if (!refusal.cause.text.empty()) refusal.text += "; " + refusal.cause.text;
  return refusal;
}

// The module returned its failure: what it reported, explained, is the message.
// A module that fails without a report when the host library would have passed
// one on is at fault itself.
[[noreturn]] void moduleRefused(const FormatModule& module, const std::string& what, const std::string& call,
                                const FileArg* icon = nullptr) {
  const Refusal refusal = takeRefusal(icon);
  if (!refusal.text.empty()) throw ModuleFailure(module.name + " " + what + ": " + refusal.text, refusal.cause.kind);
  if (module.reportsCollected) throw HostFault(module.name + " " + what + " (" + call + ") and reported nothing");
  throw ModuleFailure(module.name + " " + what + " (" + call + ")");
}

// qvIcoGetFileData on an open file: the module's new record, owned by the caller.
HGLOBAL inspect(const FormatModule& module, const HostFile& file, const FileArg& icon) {
  HGLOBAL record = module.qvIcoGetFileData(file.get(), 0, 0, 0);
  if (record == reinterpret_cast<HGLOBAL>(static_cast<LONG_PTR>(-1)))
    moduleRefused(module, "could not inspect " + icon.shown, "qvIcoGetFileData returned -1", &icon);
  if (!record) moduleRefused(module, "could not inspect " + icon.shown, "qvIcoGetFileData returned 0", &icon);
  return record;
}

// Must run before anything is sized from the record: decode allocates a mark per row and
// commandOpen a byte per pixel. The product is taken in 64 bits so that it cannot wrap. The limit
// is 67,108,864 pixels: 8192 x 8192 just passes, and so does 65536 x 1024, while 65536 x 1025 is
// refused.
void requireHostSize(const FormatModule& module, const FileArg& icon, const RecordView& v) {
  if (static_cast<uint64_t>(v.width) * v.height > kMaxPixels || v.width > 65536 || v.height > 65536)
    throw HostFault(module.name + " describes " + icon.shown + " as " + std::to_string(v.width) + " x " +
                    std::to_string(v.height) + " pixels, more than the host takes");
}

// How a decoding ended: the module's result, and the rows it handed over.
struct Decoding {
  // Both callers take a result above 0 as success, and 0 or less as a failed decode.
  LONG result = 0;
  RowTarget target;
};

// The editor asks for a preview and an offset table before it decodes. A format
// without them answers -1 and 0, and the host then goes on to decode; anything
// else would be the module's own kind of handle, which this host does not read.
// A target without an image's pixels takes each row and lets it go.
Decoding decode(const FormatModule& module, const HostFile& file, HGLOBAL record, const RecordView& v,
                IndexedImage* image) {
  module.qvIcoGetPreviewImage(0, 0);
  module.qvIcoGetOffsetTable(0, 0);
  Decoding d;
  d.target.image = image;
  d.target.dataType = v.dataType;
  // One mark per row, all clear before the module starts, so that a row it never hands over can be
  // told apart afterwards.
  d.target.delivered.assign(v.height, 0);
  // The target's address travels as a LONG, which is 32 bits on Windows, so this call relies on
  // 32-bit pointers. The target is a local of this function and stays in place until the module
  // returns.
  d.result = module.qvIcoFileRead(file.get(), 0, record, reinterpret_cast<LONG>(&d.target), putRow, 0);
  return d;
}

// Builds the colour table in a fixed order: the record's colours, a default when there are none, a
// cut to 2^bitCount, then growth to cover the picture. With bitCount 8, 16 colours and a highest
// index of 20, the table grows to 21 entries, the last five black. As growth follows the cut,
// highestIndex must be below 2^bitCount or the table would exceed its limit again.
std::vector<Rgb> paletteFor(const RecordView& view, unsigned bitCount, unsigned highestIndex) {
  std::vector<Rgb> colours = paletteColours(view.palette);
  // Index 0 becomes black and index 1 white. A black-and-white record that brings colours of its
  // own keeps them.
  if (colours.empty() && view.dataType == hostrec::kBlackWhite) colours = {{0, 0, 0}, {255, 255, 255}};
  const size_t limit = size_t{1} << bitCount;
  if (colours.size() > limit) colours.resize(limit);
  // Every index in the picture needs an entry; missing ones are black.
  if (colours.size() <= highestIndex) colours.resize(highestIndex + 1);
  return colours;
}

void printResult(LONG result) { writeText(stdout, "result: " + std::to_string(result) + "\n"); }

// The directory and the choice as JSON: each entry's fields, then the rule.
Json directoryJson(const ChoiceStory& story) {
  Json entries = Json::array();
  for (const ListedEntry& l : story.entries) {
    const vuzazo::DirectoryEntry& e = l.entry;
    Json entry = Json::object();
    entry.add("index", static_cast<long long>(e.index)).add("width", static_cast<long long>(e.width));
    entry.add("height", static_cast<long long>(e.height)).add("storedWidth", static_cast<long long>(e.storedWidth));
    entry.add("storedHeight", static_cast<long long>(e.storedHeight));
    entry.add("colorCount", static_cast<long long>(e.colorCount)).add("planes", static_cast<long long>(e.planes));
    entry.add("bitCount", static_cast<long long>(e.bitCount)).add("bytes", static_cast<long long>(e.size));
    entry.add("offset", static_cast<long long>(e.offset)).add("block", l.block).add("png", l.png);
    if (l.bitCount >= 0) {
      entry.add("depth", static_cast<long long>(l.bitCount));
    } else {
      entry.addNull("depth");
    }
    entry.add("opened", l.opened);
    entries.push(entry);
  }
  Json tried = Json::array();
  for (const FailedCandidate& t : story.triedFirst)
    tried.push(Json::object().add("entry", static_cast<long long>(t.entry)).add("failure", t.failure));
  Json choice = Json::object();
  if (story.opened >= 0) {
    choice.add("entry", static_cast<long long>(story.opened));
  } else {
    choice.addNull("entry");
  }
  choice.add("way", story.way).add("why", story.why).add("triedFirst", tried).add("line", choiceLine(story));
  Json directory = Json::object();
  if (story.iconHeader) {
    directory.add("count", static_cast<long long>(story.declared));
  } else {
    directory.addNull("count");
  }
  return directory.add("pngFile", story.pngFile).add("entries", entries).add("choice", choice);
}

// The format's names from its descriptor, as the host reads them.
void formatNames(const FormatModule& module, std::string* shortName, std::string* longName) {
  const LONG formats = module.qvDLLGetFileFmtNum();
  if (formats < 1)
    throw HostFault(module.name + " carries no file format (qvDLLGetFileFmtNum returned " + std::to_string(formats) +
                    ")");
  HGLOBAL descriptor = module.qvIcoGetFormatInfo();
  if (!descriptor) moduleRefused(module, "gave no format descriptor", "qvIcoGetFormatInfo returned 0");
  const SIZE_T descriptorSize = GlobalSize(descriptor);
  const uint8_t* d = static_cast<const uint8_t*>(GlobalLock(descriptor));
  if (d && descriptorSize >= hostdesc::kSize) {
    *shortName = boundedText(d + hostdesc::kShortName, hostdesc::kShortNameSize);
    *longName = boundedText(d + hostdesc::kLongName, hostdesc::kLongNameSize);
  }
  if (d) GlobalUnlock(descriptor);
  GlobalFree(descriptor);
  if (!d || descriptorSize < hostdesc::kSize)
    throw HostFault(module.name + " gave a format descriptor of " + std::to_string(descriptorSize) +
                    " bytes that cannot be read");
}

Json sourceJson(const TrueColourSource& source) {
  Json s = Json::object();
  if (source.wholeFile) {
    s.add("pngFile", true);
  } else {
    s.add("entry", static_cast<long long>(source.entry));
  }
  s.add("image", source.image).add("width", static_cast<long long>(source.width));
  s.add("height", static_cast<long long>(source.height));
  s.add("colours", static_cast<long long>(source.distinctColours)).add("exact", source.exact);
  return s.add("paletteSize", static_cast<long long>(source.paletteSize)).add("line", sourceLine(source));
}

}  // namespace

int commandInfo(const FormatModule& module, const FileArg& icon, bool json, std::string* refusalKind) {
  HostFile file = HostFile::openRead(icon);

  std::string shortName;
  std::string longName;
  formatNames(module, &shortName, &longName);

  OwnedRecord record(inspect(module, file, icon));
  const RecordView v = readRecord(record.get());
  std::string out;
  Json recordJson = Json::object();
  auto line = [&](const std::string& name, long long value) {
    out += name + ": " + std::to_string(value) + "\n";
    recordJson.add(name, value);
  };
  out += "shortName: " + shortName + "\n";
  out += "longName: " + longName + "\n";
  line("width", v.width);
  line("height", v.height);
  line("dataType", v.dataType);
  line("bitsPerPixel", v.bitsPerPixel);
  line("colorCount", v.colorCount);
  line("paletteOffset", v.paletteOffset);
  line("pixelOffset", v.pixelOffset);
  line("whiteIndex", v.whiteIndex);
  line("xResolution", v.xResolution);
  line("yResolution", v.yResolution);
  const std::vector<Rgb> colours = paletteColours(v.palette);
  Json palette = Json::array();
  for (size_t i = 0; i < colours.size(); ++i) {
    out += "palette[" + std::to_string(i) + "]: " + std::to_string(colours[i].red) + " " +
           std::to_string(colours[i].green) + " " + std::to_string(colours[i].blue) + "\n";
    palette.push(Json::array().push(colours[i].red).push(colours[i].green).push(colours[i].blue));
  }
  recordJson.add("palette", palette);
  const std::vector<uint8_t> bytes = readWholeFile(icon);
  TrueColourSource source;
  const bool trueColour = hostrec::madeFromTrueColour(v.dataType, v.paletteOffset, v.pixelOffset);
  if (trueColour) {
    source = findTrueColourSource(bytes, v.pixelOffset, true);
    const std::string text = sourceLine(source);
    if (!text.empty()) out += text + "\n";
  }
  const ChoiceStory story = tellChoice(bytes, v.paletteOffset, v.pixelOffset, v.dataType, trueColour ? &source : nullptr);
  for (const std::string& l : listingLines(story)) out += l + "\n";
  if (!json) writeText(stdout, out);

  // The record alone does not say the pixels are there: an icon cut short inside
  // them inspects well and fails only when decoded. So the rows are decoded too,
  // into nothing.
  requireHostSize(module, icon, v);
  IndexedImage nothing;
  nothing.width = v.width;
  nothing.height = v.height;
  const Decoding decoding = decode(module, file, record.get(), v, &nothing);
  if (!decoding.target.problem.empty()) throw HostFault(decoding.target.problem + " (decoding " + icon.shown + ")");
  int status = kExitSuccess;
  std::string rows = "rows: complete";
  Json rowsJson = Json::object();
  if (decoding.result <= 0) {
    Refusal refusal = takeRefusal(&icon);
    if (refusal.text.empty()) refusal.text = "qvIcoFileRead returned " + std::to_string(decoding.result);
    rows = "rows: cut short at row " + std::to_string(decoding.target.rowsTaken) + " (" + refusal.text + ")";
    rowsJson.add("complete", false).add("cutShortAt", static_cast<long long>(decoding.target.rowsTaken));
    rowsJson.add("report", refusal.text);
    if (refusalKind) *refusalKind = refusal.cause.kind;
    status = kExitModuleRefused;
  } else {
    const std::string missing = missingRows(decoding.target);
    if (!missing.empty())
      throw HostFault(module.name + " reported success but never handed over row " + missing + " of " + icon.shown);
    rowsJson.add("complete", true);
  }
  if (!json) {
    writeText(stdout, rows + "\n");
    return status;
  }

  Json object = Json::object();
  object.add("file", icon.shown).add("status", static_cast<long long>(status));
  object.add("format", Json::object().add("shortName", shortName).add("longName", longName));
  object.add("record", recordJson);
  if (trueColour && source.found) {
    object.add("source", sourceJson(source));
  } else {
    object.addNull("source");
  }
  object.add("directory", directoryJson(story));
  object.add("rows", rowsJson);
  writeJsonLine(object);
  return status;
}

int commandOpen(const FormatModule& module, const FileArg& icon, const FileArg& out) {
  HostFile file = HostFile::openRead(icon);
  OwnedRecord record(inspect(module, file, icon));
  const RecordView v = readRecord(record.get());
  requireHostSize(module, icon, v);

  IndexedImage image;
  image.width = v.width;
  image.height = v.height;
  image.indexes.assign(static_cast<size_t>(v.width) * v.height, 0);
  image.xPelsPerMeter = static_cast<int32_t>((static_cast<int64_t>(v.xResolution) + 127) / 254);
  image.yPelsPerMeter = static_cast<int32_t>((static_cast<int64_t>(v.yResolution) + 127) / 254);
  const Decoding decoding = decode(module, file, record.get(), v, &image);
  if (!decoding.target.problem.empty()) throw HostFault(decoding.target.problem + " (decoding " + icon.shown + ")");
  if (decoding.result <= 0)
    moduleRefused(module, "could not decode " + icon.shown,
                  "qvIcoFileRead returned " + std::to_string(decoding.result), &icon);
  const std::string missing = missingRows(decoding.target);
  if (!missing.empty())
    throw HostFault(module.name + " reported success but never handed over row " + missing + " of " + icon.shown);

  const unsigned bitCount = v.dataType == hostrec::kBlackWhite ? 1 : 8;
  unsigned highest = 0;
  for (uint8_t index : image.indexes)
    if (index > highest) highest = index;
  image.palette = paletteFor(readRecord(record.get()), bitCount, highest);

  if (isStandardOutput(out) || endsWithNoCase(out.shown, ".png")) {
    writePng(out, image);
  } else {
    writeWholeFile(out, encodeBmp(image, bitCount));
  }
  // When the module opened another image than the first it tried (a true-colour
  // candidate before it failed), the user is told which and why, as info would.
  if (hostrec::madeFromTrueColour(v.dataType, v.paletteOffset, v.pixelOffset)) {
    const ChoiceStory story = tellChoice(readWholeFile(icon), v.paletteOffset, v.pixelOffset, v.dataType);
    if (!story.triedFirst.empty()) writeText(stderr, "icohost: " + icon.shown + ": " + choiceLine(story) + "\n");
  }
  return kExitSuccess;
}

int commandSave(const FormatModule& module, const FileArg& bmp, const FileArg& icon) {
  BmpPicture picture;
  try {
    picture = decodeBmp(readWholeFile(bmp));
  } catch (const BmpError& e) {
    throw InputError(bmp.shown + ": " + e.what());
  }
  const IndexedImage& image = picture.image;
  const SaveDepth depth = chooseSaveDepth(picture, bmp.shown);
  const int32_t dataType = depth.dataType;
  std::string decisions = "icohost: " + depth.line + "\n";
  for (const std::string& line : fittingLines(bmp.shown, image.width, image.height))
    decisions += "icohost: " + line + "\n";
  writeText(stderr, decisions);

  // The editor offers the format's save options first; 0 means they were
  // declined and nothing is saved.
  const LONG options = module.qvIcoShowDlgSaveOption(0, 0, 0, 0, 0);
  if (options == 0) moduleRefused(module, "declined to save " + icon.shown, "qvIcoShowDlgSaveOption returned 0");

  // The record names the file in the host's ANSI form. A new file has a short
  // name only once it is made: its name is taken then, and the file removed
  // again when even that does not spell.
  const bool existed = GetFileAttributesW(icon.path.c_str()) != INVALID_FILE_ATTRIBUTES;
  OwnedRecord record(makeSaveRecord(image, dataType, depth.colours, existed ? moduleSpelling(icon) : std::string()));
  RowSource source;
  source.image = &image;
  source.dataType = dataType;
  HostFile out = HostFile::create(icon);
  if (!existed) {
    try {
      setFileFields(record.get(), moduleSpelling(icon), 0);
    } catch (...) {
      out.close();
      deleteFile(icon);
      throw;
    }
  }
  const LONG result = module.qvIcoFileWrite(out.get(), record.get(), reinterpret_cast<LONG>(&source), getRow);
  out.close();
  if (result != 1) deleteFile(icon);
  if (!source.problem.empty()) throw HostFault(source.problem + " (saving " + icon.shown + ")");
  if (result != 1)
    moduleRefused(module, "could not save " + icon.shown + " (the partial file was removed)",
                  "qvIcoFileWrite returned " + std::to_string(result));
  return kExitSuccess;
}

// The result is printed before it is judged, so a refusal still leaves "result: 0" on standard
// output. If the script fails, runDialog throws and no result is printed.
int commandAbout(const FormatModule& module, const DialogScript& script) {
  const LONG result = runDialog(script, [&] { return module.qvIcoShowDlgFormatInfo(0, nullptr, 0); });
  printResult(result);
  if (result == 0) moduleRefused(module, "could not show its format information", "result 0");
  return kExitSuccess;
}

int commandProps(const FormatModule& module, const FileArg& icon, bool prev, bool next, const DialogScript& script) {
  HostFile file = HostFile::openRead(icon);
  const std::string hostName = moduleSpelling(icon);
  OwnedRecord record(inspect(module, file, icon));
  setFileFields(record.get(), hostName, fileSizeOf(icon));
  const LONG result = runDialog(
      script, [&] { return module.qvIcoShowDlgFileData(0, nullptr, record.get(), 0, prev ? 1 : 0, next ? 1 : 0); });
  printResult(result);
  if (result == 0) moduleRefused(module, "could not show the properties of " + icon.shown, "result 0", &icon);
  return kExitSuccess;
}

int commandChoose(const FormatModule& module, const FileArg& icon, int index, const std::string& profile,
                  const DialogScript& script) {
  const std::string& path = icon.shown;
  HostFile file = HostFile::openRead(icon);
  // The dialog is the host's: it takes the ANSI forms.
  const std::string fileName = moduleSpelling(icon);
  // A file the chooser cannot show is one the module would not open either, as a
  // rule: its report then says why, in the words and with the exit status that
  // info, open and props give the same file. Only a file the module does open
  // is refused in icohost's own words.
  auto unusable = [&](const std::string& why) {
    OwnedRecord opened(inspect(module, file, icon));
    throw InputError(path + " " + why);
  };

  // The host reads the directory itself: the dialog needs the count and each
  // icon's size before it can lay out its row.
  uint8_t header[6];
  _llseek(file.get(), 0, FILE_BEGIN);
  if (_lread(file.get(), header, sizeof header) != sizeof header || vuzazo::loadU16(header) != 0 ||
      vuzazo::loadU16(header + 2) != 1)
    unusable("is not an icon file (its first six bytes are not an icon header)");
  const unsigned count = vuzazo::loadU16(header + 4);
  if (count == 0) unusable("holds no icons");
  if (index < 0 || static_cast<unsigned>(index) >= count)
    throw UsageError("--index " + std::to_string(index) + " is out of range: " + path + " holds " +
                     std::to_string(count) +
                     (count == 1 ? " icon (index 0)" : " icons (indexes 0 to " + std::to_string(count - 1) + ")"));
  std::vector<RECT> rects(count);
  for (unsigned i = 0; i < count; ++i) {
    uint8_t entry[16];
    if (_lread(file.get(), entry, sizeof entry) != sizeof entry)
      unusable("is cut short inside its directory (entry " + std::to_string(i) + ")");
    rects[i] = RECT{0, 0, entry[0], entry[1]};
  }

  IconChooserState state = {};
  state.file = file.get();
  state.iconCount = static_cast<int32_t>(count);
  state.selectedIndex = index;
  state.iconRects = rects.data();
  state.fileName = fileName.c_str();
  state.profileName = profile.c_str();
  DWORD error = 0;
  const LONG result = runDialog(script, [&] {
    const INT_PTR r = DialogBoxParamA(module.handle, MAKEINTRESOURCEA(IDD_ICON_CHOOSER), nullptr, module.ViewIconProc,
                                      reinterpret_cast<LPARAM>(&state));
    error = GetLastError();
    return static_cast<LONG>(r);
  });
  if (result == -1)
    throw HostFault("cannot create the icon chooser from dialog template 210 of " + module.shown + ": " +
                    lastErrorText(error));
  printResult(result);
  writeText(stdout, "index: " + std::to_string(state.selectedIndex) + "\n");
  return kExitSuccess;
}

}  // namespace vuzazo::icohost
