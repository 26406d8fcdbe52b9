#include "tools/icohost/commands.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/common/bytes.h"
#include "tools/host_side/chooser_state.h"
#include "tools/icohost/bmp.h"
#include "tools/icohost/errors.h"
#include "tools/icohost/host_files.h"
#include "tools/icohost/host_record.h"
#include "tools/icohost/png.h"
#include "tools/icohost/row_transfer.h"
#include "tools/icohost/true_colour_source.h"
#include "tools/host_side/host_record_layout.h"
#include "module/resources/resource_ids.h"

namespace hostrec = vuzazo::hostrec;

namespace icohost {
namespace {

// FormatDescriptor: 112 bytes, the short name at 28 (4 bytes), the long name at 32
// (48 bytes).
constexpr size_t kDescriptorSize = 112;
constexpr size_t kShortNameOffset = 28;
constexpr size_t kShortNameSize = 4;
constexpr size_t kLongNameOffset = 32;
constexpr size_t kLongNameSize = 48;

// Pictures larger than this are not taken from a module.
constexpr uint64_t kMaxPixels = 64u << 20;

std::string boundedText(const uint8_t* p, size_t size) {
  size_t n = 0;
  while (n < size && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// qvIcoGetFileData on an open file: the module's new record, owned by the caller.
HGLOBAL inspect(const FormatModule& module, const HostFile& file, const std::string& path) {
  HGLOBAL record = module.qvIcoGetFileData(file.get(), 0, 0, 0);
  if (record == reinterpret_cast<HGLOBAL>(static_cast<LONG_PTR>(-1)))
    throw ModuleFailure(module.name + " could not inspect " + path + " (qvIcoGetFileData returned -1)");
  if (!record) throw ModuleFailure(module.name + " could not inspect " + path + " (qvIcoGetFileData returned 0)");
  return record;
}

std::vector<Rgb> paletteFor(const RecordView& view, unsigned bitCount, unsigned highestIndex) {
  std::vector<Rgb> colours = paletteColours(view.palette);
  if (colours.empty() && view.dataType == hostrec::kBlackWhite) colours = {{0, 0, 0}, {255, 255, 255}};
  const size_t limit = size_t{1} << bitCount;
  if (colours.size() > limit) colours.resize(limit);
  // Every index in the picture needs an entry; missing ones are black.
  if (colours.size() <= highestIndex) colours.resize(highestIndex + 1);
  return colours;
}

void printResult(LONG result) {
  std::printf("result: %ld\n", static_cast<long>(result));
  std::fflush(stdout);
}

}  // namespace

int commandInfo(const FormatModule& module, const std::string& icon) {
  const std::string path = fullPath(icon);
  HostFile file = HostFile::openRead(path);

  const LONG formats = module.qvDLLGetFileFmtNum();
  if (formats < 1)
    throw ModuleFailure(module.name + " carries no file format (qvDLLGetFileFmtNum returned " +
                        std::to_string(formats) + ")");
  HGLOBAL descriptor = module.qvIcoGetFormatInfo();
  if (!descriptor) throw ModuleFailure(module.name + " gave no format descriptor (qvIcoGetFormatInfo returned 0)");
  std::string shortName;
  std::string longName;
  const SIZE_T descriptorSize = GlobalSize(descriptor);
  const uint8_t* d = static_cast<const uint8_t*>(GlobalLock(descriptor));
  if (d && descriptorSize >= kDescriptorSize) {
    shortName = boundedText(d + kShortNameOffset, kShortNameSize);
    longName = boundedText(d + kLongNameOffset, kLongNameSize);
  }
  if (d) GlobalUnlock(descriptor);
  GlobalFree(descriptor);
  if (!d || descriptorSize < kDescriptorSize)
    throw HostError(module.name + " gave a format descriptor of " + std::to_string(descriptorSize) +
                    " bytes that cannot be read");

  OwnedRecord record(inspect(module, file, path));
  const RecordView v = readRecord(record.get());
  std::printf("shortName: %s\n", shortName.c_str());
  std::printf("longName: %s\n", longName.c_str());
  std::printf("width: %lu\n", static_cast<unsigned long>(v.width));
  std::printf("height: %lu\n", static_cast<unsigned long>(v.height));
  std::printf("dataType: %ld\n", static_cast<long>(v.dataType));
  std::printf("bitsPerPixel: %ld\n", static_cast<long>(v.bitsPerPixel));
  std::printf("colorCount: %lu\n", static_cast<unsigned long>(v.colorCount));
  std::printf("paletteOffset: %lu\n", static_cast<unsigned long>(v.paletteOffset));
  std::printf("pixelOffset: %lu\n", static_cast<unsigned long>(v.pixelOffset));
  std::printf("whiteIndex: %lu\n", static_cast<unsigned long>(v.whiteIndex));
  std::printf("xResolution: %ld\n", static_cast<long>(v.xResolution));
  std::printf("yResolution: %ld\n", static_cast<long>(v.yResolution));
  const std::vector<Rgb> colours = paletteColours(v.palette);
  for (size_t i = 0; i < colours.size(); ++i)
    std::printf("palette[%u]: %u %u %u\n", static_cast<unsigned>(i), colours[i].red, colours[i].green,
                colours[i].blue);
  // The module marks an image it made from true colour by the palette and the
  // pixels sharing the block's offset, which no indexed image can have.
  if (v.dataType == hostrec::kIndexed256 && v.paletteOffset == v.pixelOffset) {
    const std::string source = trueColourSourceLine(readWholeFile(path), v.pixelOffset);
    if (!source.empty()) std::printf("%s\n", source.c_str());
  }
  std::fflush(stdout);
  return kExitSuccess;
}

int commandOpen(const FormatModule& module, const std::string& icon, const std::string& out) {
  const std::string path = fullPath(icon);
  const std::string outPath = fullPath(out);
  requireOutputFolder(outPath);
  HostFile file = HostFile::openRead(path);
  OwnedRecord record(inspect(module, file, path));
  const RecordView v = readRecord(record.get());
  if (static_cast<uint64_t>(v.width) * v.height > kMaxPixels || v.width > 65536 || v.height > 65536)
    throw HostError(module.name + " describes " + path + " as " + std::to_string(v.width) + " x " +
                    std::to_string(v.height) + " pixels, more than the host takes");

  IndexedImage image;
  image.width = v.width;
  image.height = v.height;
  image.indexes.assign(static_cast<size_t>(v.width) * v.height, 0);
  image.xPelsPerMeter = static_cast<int32_t>((static_cast<int64_t>(v.xResolution) + 127) / 254);
  image.yPelsPerMeter = static_cast<int32_t>((static_cast<int64_t>(v.yResolution) + 127) / 254);
  // The editor asks for a preview and an offset table before it decodes. A format
  // without them answers -1 and 0, and the host then goes on to decode; anything
  // else would be the module's own kind of handle, which this host does not read.
  module.qvIcoGetPreviewImage(0, 0);
  module.qvIcoGetOffsetTable(0, 0);

  RowTarget target;
  target.image = &image;
  target.dataType = v.dataType;
  target.delivered.assign(v.height, 0);

  const LONG result = module.qvIcoFileRead(file.get(), 0, record.get(), reinterpret_cast<LONG>(&target), putRow, 0);
  if (!target.problem.empty()) throw HostError(target.problem + " (decoding " + path + ")");
  if (result <= 0)
    throw ModuleFailure(module.name + " could not decode " + path + " (qvIcoFileRead returned " +
                        std::to_string(result) + ")");
  const std::string missing = missingRows(target);
  if (!missing.empty())
    throw HostError(module.name + " reported success but never handed over row " + missing + " of " + path);

  const unsigned bitCount = v.dataType == hostrec::kBlackWhite ? 1 : 8;
  unsigned highest = 0;
  for (uint8_t index : image.indexes)
    if (index > highest) highest = index;
  image.palette = paletteFor(readRecord(record.get()), bitCount, highest);

  if (endsWithNoCase(outPath, ".png")) {
    writePng(outPath, image);
  } else {
    writeWholeFile(outPath, encodeBmp(image, bitCount));
  }
  return kExitSuccess;
}

int commandSave(const FormatModule& module, const std::string& bmp, const std::string& icon) {
  const std::string path = fullPath(bmp);
  const std::string outPath = fullPath(icon);
  requireOutputFolder(outPath);
  BmpPicture picture;
  try {
    picture = decodeBmp(readWholeFile(path));
  } catch (const BmpError& e) {
    throw HostError(path + ": " + e.what());
  }
  const IndexedImage& image = picture.image;
  int32_t dataType = hostrec::kBlackWhite;
  size_t colours = 2;
  if (picture.bitCount != 1) {
    for (uint32_t y = 0; y < image.height; ++y)
      for (uint32_t x = 0; x < image.width; ++x)
        if (image.at(x, y) > 15)
          throw HostError(path + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour index " +
                          std::to_string(image.at(x, y)) + (picture.bitCount == 8 ? "; an 8-bit" : "; a 4-bit") +
                          " BMP is saved as 16 colours, so its pixels must use indexes 0 to 15");
    dataType = hostrec::kIndexed16;
    colours = 16;
  }

  // The editor offers the format's save options first; 0 means they were
  // declined and nothing is saved.
  const LONG options = module.qvIcoShowDlgSaveOption(0, 0, 0, 0, 0);
  if (options == 0)
    throw ModuleFailure(module.name + " declined to save " + outPath + " (qvIcoShowDlgSaveOption returned 0)");

  OwnedRecord record(makeSaveRecord(image, dataType, colours, outPath));
  RowSource source;
  source.image = &image;
  source.dataType = dataType;
  HostFile out = HostFile::create(outPath);
  const LONG result = module.qvIcoFileWrite(out.get(), record.get(), reinterpret_cast<LONG>(&source), getRow);
  out.close();
  if (result != 1) DeleteFileA(outPath.c_str());
  if (!source.problem.empty()) throw HostError(source.problem + " (saving " + outPath + ")");
  if (result != 1)
    throw ModuleFailure(module.name + " could not save " + outPath + " (qvIcoFileWrite returned " +
                        std::to_string(result) + "; the partial file was removed)");
  return kExitSuccess;
}

int commandAbout(const FormatModule& module, const DialogScript& script) {
  const LONG result = runDialog(script, [&] { return module.qvIcoShowDlgFormatInfo(0, nullptr, 0); });
  printResult(result);
  if (result == 0) throw ModuleFailure(module.name + " could not show its format information (result 0)");
  return kExitSuccess;
}

int commandProps(const FormatModule& module, const std::string& icon, bool prev, bool next,
                 const DialogScript& script) {
  const std::string path = fullPath(icon);
  HostFile file = HostFile::openRead(path);
  OwnedRecord record(inspect(module, file, path));
  setFileFields(record.get(), path, fileSizeOf(path));
  const LONG result = runDialog(script, [&] {
    return module.qvIcoShowDlgFileData(0, nullptr, record.get(), 0, prev ? 1 : 0, next ? 1 : 0);
  });
  printResult(result);
  if (result == 0) throw ModuleFailure(module.name + " could not show the properties of " + path + " (result 0)");
  return kExitSuccess;
}

int commandChoose(const FormatModule& module, const std::string& icon, int index, const std::string& profile,
                  const DialogScript& script) {
  const std::string path = fullPath(icon);
  // A bare name is the Windows way for a host's private profile: it lives in the
  // Windows folder. Anything with a folder in it is taken as a path.
  const std::string profilePath =
      profile.find_first_of("\\/:") == std::string::npos ? profile : fullPath(profile);
  HostFile file = HostFile::openRead(path);

  // The host reads the directory itself: the dialog needs the count and each
  // icon's size before it can lay out its row.
  uint8_t header[6];
  _llseek(file.get(), 0, FILE_BEGIN);
  if (_lread(file.get(), header, sizeof header) != sizeof header || vuzazo::loadU16(header) != 0 ||
      vuzazo::loadU16(header + 2) != 1)
    throw HostError(path + " is not an icon file (its first six bytes are not an icon header)");
  const unsigned count = vuzazo::loadU16(header + 4);
  if (count == 0) throw HostError(path + " holds no icons");
  if (index < 0 || static_cast<unsigned>(index) >= count)
    throw UsageError("--index " + std::to_string(index) + " is out of range: " + path + " holds " +
                     std::to_string(count) + (count == 1 ? " icon (index 0)" : " icons (indexes 0 to " +
                                                                                  std::to_string(count - 1) + ")"));
  std::vector<RECT> rects(count);
  for (unsigned i = 0; i < count; ++i) {
    uint8_t entry[16];
    if (_lread(file.get(), entry, sizeof entry) != sizeof entry)
      throw HostError(path + " is cut short inside its directory (entry " + std::to_string(i) + ")");
    rects[i] = RECT{0, 0, entry[0], entry[1]};
  }

  IconChooserState state = {};
  state.file = file.get();
  state.iconCount = static_cast<int32_t>(count);
  state.selectedIndex = index;
  state.iconRects = rects.data();
  state.fileName = path.c_str();
  state.profileName = profilePath.c_str();
  DWORD error = 0;
  const LONG result = runDialog(script, [&] {
    const INT_PTR r = DialogBoxParamA(module.handle, MAKEINTRESOURCEA(IDD_ICON_CHOOSER), nullptr, module.ViewIconProc,
                                      reinterpret_cast<LPARAM>(&state));
    error = GetLastError();
    return static_cast<LONG>(r);
  });
  if (result == -1)
    throw HostError("cannot create the icon chooser from dialog template 210 of " + module.path + ": " +
                    lastErrorText(error));
  printResult(result);
  std::printf("index: %ld\n", static_cast<long>(state.selectedIndex));
  std::fflush(stdout);
  return kExitSuccess;
}

}  // namespace icohost
