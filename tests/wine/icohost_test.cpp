// icohost end to end: the built icohost.exe runs as its own process beside the
// shipped VUZAZO.fio and DADUVUV.dll, on icons made by the builder. Each case
// checks what the command prints, its exit status, and the files it writes, read
// back with readers of the platform (LoadImage for BMP, the imaging codecs for
// PNG) or of this test, never with icohost's own.
#include <gtest/gtest.h>
#include <wincodec.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "module/resources/version.h"
#include "tools/icohost/short_names.h"
#include "tools/icohost/true_colour_source.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/true_colour_builder.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/temp_file.h"

namespace {

using fixtures::IconImage;
using fixtures::Rgbq;

// ---------------------------------------------------------------------------
// Running icohost.

struct Outcome {
  // The exit code of the process, or one of two marks set by icohost() below: 999 when the process
  // could not be started and 998 when it was stopped after the time limit. Both come with a
  // recorded test failure.
  DWORD status = 0;
  std::string out;
  std::string err;
};

// Reads in binary mode, so the text holds exactly the bytes that were written, carriage returns
// included. A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

std::string slurp(const std::wstring& path) {
  std::string text;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  CloseHandle(f);
  return text;
}

// Passing -1 as the length makes the conversion count the terminating null too, so "ab" gives n =
// 3 and the last resize cuts the text back to 2 characters. When the conversion fails, n is 0 and
// the one placeholder character is cut off, which leaves an empty string.
std::wstring wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring text(n > 0 ? n : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &text[0], n);
  text.resize(text.size() - 1);
  return text;
}

// The quotes keep a path with spaces together as one argument. Nothing inside is escaped, so an
// argument must not hold a quote of its own or end in a backslash, which would swallow the closing
// quote.
std::wstring quote(const std::string& arg) { return L"\"" + wide(arg) + L"\""; }

// Where and how icohost runs: its working folder ("" for this test's) and
// variables added to its environment ("NAME=value").
struct Setting {
  std::wstring folder;
  std::vector<std::wstring> environment;
};

// Runs icohost.exe with these arguments (UTF-8) and waits for it (a dialog that is
// never pressed would hang the test, so it is given a minute and then stopped).
Outcome icohost(const std::vector<std::string>& args, const Setting& setting = {}) {
  TempFile out({}, ".out");
  TempFile err({}, ".err");
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE outHandle =
      CreateFileA(out.path().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE errHandle =
      CreateFileA(err.path().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  std::wstring line = quote(programFolder() + "icohost.exe");
  for (const std::string& a : args) line += L" " + quote(a);
  std::wstring environment;
  // A variable the setting gives replaces the one inherited.
  auto overridden = [&](const std::wstring& v) {
    for (const std::wstring& o : setting.environment)
      if (_wcsnicmp(v.c_str(), o.c_str(), o.find(L'=') + 1) == 0) return true;
    return false;
  };
  for (const wchar_t* v = GetEnvironmentStringsW(); *v; v += wcslen(v) + 1)
    if (!overridden(v)) environment += std::wstring(v) + L'\0';
  for (const std::wstring& v : setting.environment) environment += v + L'\0';
  environment += L'\0';
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outHandle;
  startup.hStdError = errHandle;
  PROCESS_INFORMATION process = {};
  std::vector<wchar_t> mutableLine(line.begin(), line.end());
  mutableLine.push_back(L'\0');
  Outcome run;
  if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, &environment[0],
                      setting.folder.empty() ? nullptr : setting.folder.c_str(), &startup, &process)) {
    ADD_FAILURE() << "cannot start icohost.exe: error " << GetLastError();
    run.status = 999;
  } else {
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 998);
      WaitForSingleObject(process.hProcess, 5000);
      ADD_FAILURE() << "icohost did not finish";
    }
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(outHandle);
  CloseHandle(errHandle);
  run.out = slurp(out.path());
  run.err = slurp(err.path());
  return run;
}

// Splits at line feeds only. A last line without one still counts, an empty text gives no lines at
// all, and a carriage return would stay at the end of its line and make an exact comparison fail.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) result.push_back(line);
  return result;
}

// "name: value" lines as a map (the palette lines included, by their names).
std::map<std::string, std::string> fields(const std::string& text) {
  // Each line is cut at its first ": ", so "palette[3]: 1 2 3" is stored under "palette[3]" and a
  // value may hold further colons. Lines without the separator are dropped, and a repeated name
  // keeps its last value. Callers look names up with [], so a name that was not printed reads as
  // an empty string and fails its comparison.
  std::map<std::string, std::string> result;
  for (const std::string& line : lines(text)) {
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) result[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return result;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---------------------------------------------------------------------------
// Fixtures.

Rgbq rgb(uint8_t r, uint8_t g, uint8_t b) { return {b, g, r, 0}; }

// An image with a transparent top-left corner, so that decoding's white shows.
IconImage cornered(unsigned w, unsigned h, uint8_t colorCount) {
  IconImage image = fixtures::makeImage(w, h, colorCount);
  // The corner is 3 x 3 pixels, clipped to the image: 9 pixels of a 7 x 5 image, and the only
  // pixel of a 1 x 1 one. The mask has one element a pixel, row by row, where 1 means transparent.
  for (unsigned y = 0; y < h && y < 3; ++y)
    for (unsigned x = 0; x < w && x < 3; ++x) image.mask[y * w + x] = 1;
  return image;
}

// The index decoding promises for pixel (x, y): transparent pixels take the white
// index (1 for black and white).
uint8_t decodedIndex(const IconImage& image, unsigned x, unsigned y, uint8_t whiteIndex) {
  // An opaque pixel keeps its index. For two-colour images whiteIndex is ignored, so a caller may
  // pass anything for it.
  if (!image.transparent(x, y)) return image.pixel(x, y);
  return image.colorCount == 2 ? 1 : whiteIndex;
}

struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  unsigned bits = 0;
  // One byte a pixel whatever the depth of the file, with no row padding: pixel (x, y) is at y *
  // width + x.
  std::vector<uint8_t> indexes;  // top row first
  std::vector<RGBQUAD> table;
};

// The platform's reader: LoadImage keeps a DIB section at the file's own depth.
Picture loadBmp(const std::string& path) {
  Picture p;
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (!bitmap) {
    ADD_FAILURE() << "LoadImage cannot read " << path;
    return p;
  }
  DIBSECTION dib = {};
  GetObjectA(bitmap, sizeof dib, &dib);
  p.width = static_cast<unsigned>(dib.dsBm.bmWidth);
  p.height = static_cast<unsigned>(dib.dsBm.bmHeight);
  p.bits = dib.dsBm.bmBitsPixel;
  const auto* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
  const unsigned stride = static_cast<unsigned>(dib.dsBm.bmWidthBytes);
  for (unsigned y = 0; y < p.height; ++y) {
    const uint8_t* row = bits + (p.height - 1 - y) * stride;  // bottom-up
    for (unsigned x = 0; x < p.width; ++x)
      p.indexes.push_back(p.bits == 1   ? (row[x / 8] >> (7 - x % 8)) & 1
                          : p.bits == 4 ? (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4)
                                        : row[x]);
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  RGBQUAD table[256];
  const UINT n = GetDIBColorTable(dc, 0, 256, table);
  p.table.assign(table, table + n);
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return p;
}

// biClrUsed of a BMP file's header.
unsigned bmpColoursUsed(const std::vector<uint8_t>& file) {
  // 54 bytes are the 14-byte file header and the 40-byte info header. biClrUsed lies 32 bytes into
  // the second, hence 14 + 32 = 46, low byte first. The highest byte is made unsigned before its
  // shift by 24, since a value of 128 or more would otherwise run into the sign bit. A shorter
  // file counts as 0.
  if (file.size() < 54) return 0;
  return file[46] | (file[47] << 8) | (file[48] << 16) | (static_cast<unsigned>(file[49]) << 24);
}

// The platform's PNG decoder, converted to 24-bit blue-green-red rows.
struct Rgb24 {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<uint8_t> bgr;  // 3 bytes a pixel, no padding
  // There is no bounds check: x and y must lie inside the picture, so a caller compares the size
  // with what it expects first. The three bytes at the result are blue, green and red, in that
  // order.
  const uint8_t* at(unsigned x, unsigned y) const { return &bgr[(y * width + x) * 3]; }
};

Rgb24 loadPng(const std::string& path) {
  Rgb24 picture;
  // The imaging factory is a COM object, so COM has to be set up on this thread before it can be
  // created.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  // Widened one character at a time and not decoded, so the path has to be plain ASCII.
  std::wstring wide(path.begin(), path.end());
  GUID container = {};
  // The steps form one chain that stops at the first failure, which leaves the later pointers
  // null. The container check refuses a file of another format that the codecs can read as well,
  // such as a BMP written under a .png name. The converter then brings any PNG pixel format to 24
  // bits, so that callers compare colours and need not know how the file stores them.
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                   &decoder)) &&
      SUCCEEDED(decoder->GetContainerFormat(&container)) && IsEqualGUID(container, GUID_ContainerFormatPng) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                                      WICBitmapPaletteTypeCustom))) {
    // The stride asked for is exactly w * 3, without padding, because at() works out its addresses
    // that way. When the copy fails, the picture goes back to size 0 and the caller's size check
    // reports it.
    UINT w = 0, h = 0;
    converter->GetSize(&w, &h);
    picture.width = w;
    picture.height = h;
    picture.bgr.resize(static_cast<size_t>(w) * h * 3);
    if (FAILED(converter->CopyPixels(nullptr, w * 3, static_cast<UINT>(picture.bgr.size()), picture.bgr.data())))
      picture = Rgb24{};
  } else {
    ADD_FAILURE() << "the imaging codecs cannot read " << path << " as PNG";
  }
  // Reached by every path, with as many objects as the chain managed to create. They are released
  // in the reverse order of their creation.
  if (converter) converter->Release();
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  if (factory) factory->Release();
  return picture;
}

// A BMP written by this test: the given depth, a colour table of `colours`
// entries (indexed depths only), pixels top row first.
std::vector<uint8_t> testBmp(unsigned w, unsigned h, unsigned bits, unsigned colours,
                             const std::vector<uint8_t>& pixels) {
  const unsigned stride = ((w * bits + 31) / 32) * 4;
  const unsigned offBits = 14 + 40 + 4 * colours;
  std::vector<uint8_t> out(offBits + stride * h, 0);
  auto put16 = [&](size_t at, uint16_t v) {
    out[at] = v & 0xff;
    out[at + 1] = v >> 8;
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = (v >> (8 * i)) & 0xff;
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  put32(10, offBits);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  put16(26, 1);
  put16(28, static_cast<uint16_t>(bits));
  put32(46, colours);
  for (unsigned i = 0; i < colours; ++i) {
    out[54 + 4 * i] = static_cast<uint8_t>(i * 16);  // blue
    out[54 + 4 * i + 1] = static_cast<uint8_t>(255 - i);
    out[54 + 4 * i + 2] = static_cast<uint8_t>(i);
  }
  for (unsigned y = 0; y < h; ++y) {
    uint8_t* row = &out[offBits + (h - 1 - y) * stride];
    for (unsigned x = 0; x < w; ++x) {
      const uint8_t v = pixels[y * w + x];
      if (bits == 1) row[x / 8] |= (v & 1) << (7 - x % 8);
      if (bits == 4) row[x / 2] |= x % 2 ? v : v << 4;
      if (bits == 8) row[x] = v;
      if (bits == 24) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// info

int displayPixelsPerInch(int axis) {
  // An information context is enough to ask for a device's figures, as nothing is drawn. The axis
  // is LOGPIXELSX or LOGPIXELSY.
  HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  const int dpi = GetDeviceCaps(ic, axis);
  DeleteDC(ic);
  return dpi;
}

TEST(IcohostInfo, PrintsTheDescriptorNamesThenTheRecordOfTheChosenImage) {
  IconImage small = fixtures::makeImage(16, 16, 16);
  IconImage chosen = fixtures::makeImage(32, 32, 16);
  chosen.palette[7] = rgb(255, 255, 255);
  chosen.palette[15] = rgb(255, 255, 255);
  std::vector<IconImage> images = {small, chosen};
  TempFile icon(fixtures::buildIcon(images));
  const Outcome run = icohost({"info", icon.path()});
  ASSERT_EQ(run.status, 0u) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> out = lines(run.out);
  ASSERT_GE(out.size(), 12u + 16u) << run.out;
  const std::string dpiX = std::to_string(displayPixelsPerInch(LOGPIXELSX) * 10000);
  const std::string dpiY = std::to_string(displayPixelsPerInch(LOGPIXELSY) * 10000);
  const std::vector<std::string> expected = {"shortName: ICO",
                                             "longName: Windows Icon",
                                             "width: 32",
                                             "height: 32",
                                             "dataType: 8",
                                             "bitsPerPixel: 8",
                                             "colorCount: 16",
                                             "paletteOffset: " + std::to_string(images[1].imageOffset + 40),
                                             "pixelOffset: " + std::to_string(images[1].imageOffset + 40 + 64),
                                             "whiteIndex: 15",
                                             "xResolution: " + dpiX,
                                             "yResolution: " + dpiY};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(out[i], expected[i]) << "line " << i;
  // Then the directory, each entry as stored and as meant, the chosen one
  // marked, and the rule; then the rows, decoded into nothing.
  ASSERT_EQ(out.size(), expected.size() + 16 + 4 + 1) << run.out;
  const size_t d = expected.size() + 16;
  EXPECT_EQ(out[d], "entries: 2");
  EXPECT_EQ(out[d + 1], "entry[0]: 16 x 16 (stored 16 x 16), colour count 16, bit count 0, 4-bit bitmap, " +
                            std::to_string(40 + 64 + 16 * 8 + 16 * 4) + " bytes at " +
                            std::to_string(images[0].imageOffset));
  EXPECT_EQ(out[d + 2], "entry[1]: 32 x 32 (stored 32 x 32), colour count 16, bit count 0, 4-bit bitmap, " +
                            std::to_string(40 + 64 + 32 * 16 + 32 * 4) + " bytes at " +
                            std::to_string(images[1].imageOffset) + ", opened");
  EXPECT_EQ(out[d + 3].rfind("choice: entry 1, by the directory: 2-, 16- and 256-colour images first", 0), 0u)
      << out[d + 3];
  EXPECT_EQ(out.back(), "rows: complete");
  for (unsigned i = 0; i < 16 && 12 + i < out.size(); ++i) {
    const Rgbq& q = chosen.palette[i];
    EXPECT_EQ(out[12 + i], "palette[" + std::to_string(i) + "]: " + std::to_string(q[2]) + " " + std::to_string(q[1]) +
                               " " + std::to_string(q[0]));
  }
}

TEST(IcohostInfo, ShowsEachDepthWithItsDataTypeAndPalette) {
  struct Case {
    unsigned w, h;
    uint8_t colorCount;
    const char* dataType;
    const char* bitsPerPixel;
    const char* recordColorCount;
    unsigned tableBytes;
    unsigned paletteLines;
  };
  // A directory colour count of 0 stands for 256. The table takes 4 bytes an entry: 8 bytes for 2
  // colours, 64 for 16 and 1024 for 256. The sizes are chosen to cover a square, an oblong, the
  // largest side that fits a directory byte, and an odd width whose rows need padding.
  const Case cases[] = {
      {48, 48, 2, "64", "1", "0", 8, 2},
      {30, 20, 0, "4", "8", "256", 1024, 256},
      {255, 255, 16, "8", "8", "16", 64, 16},
      {7, 5, 8, "8", "8", "16", 64, 16},  // 8 colours are read as 16
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " colour count " + std::to_string(c.colorCount));
    std::vector<IconImage> images = {fixtures::makeImage(c.w, c.h, c.colorCount)};
    TempFile icon(fixtures::buildIcon(images));
    const Outcome run = icohost({"info", icon.path()});
    ASSERT_EQ(run.status, 0u) << run.err;
    auto f = fields(run.out);
    EXPECT_EQ(f["width"], std::to_string(c.w));
    EXPECT_EQ(f["height"], std::to_string(c.h));
    EXPECT_EQ(f["dataType"], c.dataType);
    EXPECT_EQ(f["bitsPerPixel"], c.bitsPerPixel);
    EXPECT_EQ(f["colorCount"], c.recordColorCount);
    EXPECT_EQ(f["pixelOffset"], std::to_string(images[0].imageOffset + 40 + c.tableBytes));
    unsigned paletteLines = 0;
    // rfind with position 0 can match only at the start of the line, so this counts the lines that
    // begin with "palette[". The comparison adds 1 or 0.
    for (const auto& line : lines(run.out)) paletteLines += line.rfind("palette[", 0) == 0;
    EXPECT_EQ(paletteLines, c.paletteLines);
    EXPECT_EQ(f["rows"], "complete");
    if (c.colorCount == 2) {
      // The host library's black and white, not the file's table.
      EXPECT_EQ(f["palette[0]"], "0 0 0");
      EXPECT_EQ(f["palette[1]"], "255 255 255");
    }
  }
}

// ---------------------------------------------------------------------------
// info on true colour: the record says 256 colours; icohost's own line says where
// they came from.

// Each pixel as it looks on white, by the rounding the module promises, as
// 0xRRGGBB.
std::vector<uint32_t> overWhite(const std::vector<fixtures::Rgba>& pixels) {
  std::vector<uint32_t> out;
  for (const fixtures::Rgba& p : pixels) {
    // Each channel becomes (c * a + 255 * (255 - a) + 127) / 255, where the 127 turns the cut of
    // the division into rounding to the nearest. Black at alpha 128 gives (0 + 32385 + 127) / 255
    // = 127, a clear pixel gives 255 whatever its colour, and an opaque one keeps c exactly.
    const unsigned a = p[3], white = 255 * (255 - a) + 127;
    uint32_t v = 0;
    for (int c = 0; c < 3; ++c) v = v << 8 | (p[c] * a + white) / 255;
    out.push_back(v);
  }
  return out;
}

// An indexed image as it looks on white: its table's colours, a transparent pixel white.
std::vector<uint32_t> overWhite(const IconImage& image) {
  // The result has the same 0xRRGGBB form as the function above, so distinct() can count either.
  // All transparent pixels fall together into the one colour white, whatever index lies under
  // them.
  std::vector<uint32_t> out;
  for (unsigned y = 0; y < image.pixelHeight(); ++y)
    for (unsigned x = 0; x < image.pixelWidth(); ++x) {
      const Rgbq& q = image.palette[image.pixel(x, y)];
      out.push_back(image.transparent(x, y) ? 0xffffffu : uint32_t(q[2]) << 16 | q[1] << 8 | q[0]);
    }
  return out;
}

size_t distinct(const std::vector<uint32_t>& colours) {
  return std::set<uint32_t>(colours.begin(), colours.end()).size();
}

// The tail of the line for a picture of n colours.
std::string reduction(size_t n) {
  // Gives "1 colour, exact", "240 colours, exact" or "300 colours reduced to 256". A picture of
  // exactly 256 colours still counts as exact, because every colour can have an entry of its own.
  return std::to_string(n) + (n == 1 ? " colour" : " colours") + (n <= 256 ? ", exact" : " reduced to 256");
}

// Where buildIconFile puts entry i's block.
uint32_t blockOffset(const std::vector<fixtures::IconEntry>& entries, size_t i) {
  // The blocks follow the 6-byte header and 16 bytes a directory entry, in entry order and without
  // gaps. The first block is therefore at 22 in a file of one entry and at 38 in a file of two; a
  // later one adds the sizes of the blocks before it.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
  for (size_t k = 0; k < i; ++k) offset += static_cast<uint32_t>(entries[k].block.size());
  return offset;
}

// An RGBA PNG of a w x h gradient, opaque unless alpha says otherwise, and its pixels.
struct PngPicture {
  std::vector<uint8_t> file;
  std::vector<fixtures::Rgba> pixels;
};

PngPicture gradientPng(unsigned w, unsigned h, bool withAlpha) {
  PngPicture png;
  fixtures::PngRecipe recipe = fixtures::pngRecipe(w, h, fixtures::kPngRgbaType, 8);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      // Red runs from 0 to 255 across and green from 0 to 255 down, so w and h must be at least 2
      // for the divisions. Blue and alpha are cut to 8 bits and wrap around: with alpha on, the
      // columns go from 0 up to 240 in steps of 16, and column 16 is clear again.
      const fixtures::Rgba p = {static_cast<uint8_t>(x * 255 / (w - 1)), static_cast<uint8_t>(y * 255 / (h - 1)),
                                static_cast<uint8_t>((x + y) * 7), static_cast<uint8_t>(withAlpha ? (x * 16) : 255)};
      png.pixels.push_back(p);
      for (int c = 0; c < 4; ++c) recipe.samples[(y * w + x) * 4 + c] = p[c];
    }
  png.file = fixtures::writePng(recipe);
  return png;
}

TEST(IcohostInfo, NamesTheTrueColourImageOpenedAndWhatItsReductionKept) {
  // 20 x 12 at 32 bits with alpha from opaque to clear: 240 pixels, so exact.
  const fixtures::DibImage alpha = fixtures::makeDib(20, 12, fixtures::DibKind::Rgb32Alpha);
  // A 256 x 256 PNG of thousands of colours behind a smaller 32-bit image: the
  // larger is tried first, and its directory size reads 0.
  const PngPicture large = gradientPng(256, 256, false);
  const fixtures::DibImage small = fixtures::makeDib(32, 32, fixtures::DibKind::Rgb32Alpha);
  // A 64 x 64 PNG whose image data fails its CRC, ahead of a 16 x 16 24-bit image
  // with an AND mask: the PNG is tried first, fails, and the bitmap is opened.
  PngPicture broken = gradientPng(64, 64, true);
  broken.file[broken.file.size() - 13] ^= 0x5a;  // the last byte of IDAT's CRC
  fixtures::DibImage masked = fixtures::makeDib(16, 16, fixtures::DibKind::Rgb24);
  masked.mask = fixtures::checkerMask(16, 16);

  struct Case {
    const char* what;
    std::vector<fixtures::IconEntry> entries;
    size_t opened;  // the entry the module opens
    unsigned width, height;
    std::vector<uint32_t> colours;  // the opened image laid over white
    std::string source;             // the line up to its colour count
    std::string triedFirst;         // the line's end: candidates that did not decode
  };
  const std::vector<Case> cases = {
      {"32-bit with alpha",
       {fixtures::entryFor(alpha)},
       0,
       20,
       12,
       overWhite(fixtures::expectedRgba(alpha)),
       "source: entry 0, 32-bit bitmap 20 x 12, ",
       ""},
      {"256 x 256 PNG after a 32-bit image",
       {fixtures::entryFor(small), fixtures::pngEntry(large.file, 256, 256)},
       1,
       256,
       256,
       overWhite(large.pixels),
       "source: entry 1, PNG 256 x 256, ",
       ""},
      {"corrupt PNG before a 24-bit image",
       {fixtures::pngEntry(broken.file, 64, 64), fixtures::entryFor(masked)},
       1,
       16,
       16,
       overWhite(fixtures::expectedRgba(masked)),
       "source: entry 1, 24-bit bitmap 16 x 16, ",
       "; tried first: entry 0 (corrupt)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFile icon(fixtures::buildIconFile(c.entries));
    const Outcome run = icohost({"info", icon.path()});
    ASSERT_EQ(run.status, 0u) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> out = lines(run.out);
    // The source line, then the directory (its count, each entry, the choice), then the rows.
    const size_t listing = 1 + c.entries.size() + 1;
    ASSERT_EQ(out.size(), 12u + 256u + 1u + listing + 1u) << run.out;
    auto f = fields(run.out);
    const std::string offset = std::to_string(blockOffset(c.entries, c.opened));
    const std::string opened = "entry[" + std::to_string(c.opened) + "]";
    EXPECT_TRUE(contains(f[opened], ", opened")) << f[opened];
    for (size_t i = 0; i < c.entries.size(); ++i)
      if (i != c.opened) {
        EXPECT_FALSE(contains(f["entry[" + std::to_string(i) + "]"], "opened")) << i;
      }
    EXPECT_EQ(f["choice"].rfind("entry " + std::to_string(c.opened) + ", the true-colour way, since ", 0), 0u)
        << f["choice"];
    EXPECT_TRUE(contains(f["choice"], "the larger image first")) << f["choice"];
    EXPECT_EQ(f["choice"].size() - f["choice"].rfind(c.triedFirst), c.triedFirst.size()) << f["choice"];
    EXPECT_EQ(f["width"], std::to_string(c.width));
    EXPECT_EQ(f["height"], std::to_string(c.height));
    EXPECT_EQ(f["dataType"], "4");
    EXPECT_EQ(f["bitsPerPixel"], "8");
    EXPECT_EQ(f["colorCount"], "256");
    EXPECT_EQ(f["paletteOffset"], offset);
    EXPECT_EQ(f["pixelOffset"], offset);
    EXPECT_EQ(out[out.size() - 2 - listing], c.source + reduction(distinct(c.colours)) + c.triedFirst);
    EXPECT_EQ(out.back(), "rows: complete");
    // Exact means every colour of the picture has its entry.
    if (distinct(c.colours) <= 256) {
      std::set<std::string> palette;
      for (unsigned i = 0; i < 256; ++i) palette.insert(f["palette[" + std::to_string(i) + "]"]);
      for (uint32_t colour : std::set<uint32_t>(c.colours.begin(), c.colours.end())) {
        const std::string text =
            std::to_string(colour >> 16) + " " + std::to_string(colour >> 8 & 255) + " " + std::to_string(colour & 255);
        EXPECT_TRUE(palette.count(text)) << "no palette entry " << text;
      }
    }
  }
}

TEST(IcohostInfo, NamesAPngFileAndA256By256BitmapByWhatTheyAre) {
  const PngPicture png = gradientPng(256, 256, true);
  IconImage sixteen = fixtures::makeImage(256, 256, 16);
  for (size_t i = 0; i < sixteen.mask.size(); i += 7) sixteen.mask[i] = 1;
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    std::string offset;
    std::string source;
    std::vector<std::string> listing;  // how each line after the source line begins
  } cases[] = {
      {"a PNG file",
       png.file,
       "0",
       "source: PNG file, 256 x 256, " + reduction(distinct(overWhite(png.pixels))),
       {"choice: the file is one PNG"}},
      {"a 16-colour bitmap of directory width 0",
       fixtures::buildIcon(std::vector<IconImage>{sixteen}),
       "22",
       "source: entry 0, 4-bit bitmap 256 x 256, " + reduction(distinct(overWhite(sixteen))),
       {"entries: 1", "entry[0]: 256 x 256 (stored 0 x 0), colour count 16, bit count 0, 4-bit bitmap, ",
        "choice: entry 0, the true-colour way, since the directory's rule takes no entry (a width or height of 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFile icon(c.file);
    const Outcome run = icohost({"info", icon.path()});
    ASSERT_EQ(run.status, 0u) << run.err;
    const std::vector<std::string> out = lines(run.out);
    ASSERT_EQ(out.size(), 12u + 256u + 1u + c.listing.size() + 1u) << run.out;
    auto f = fields(run.out);
    EXPECT_EQ(f["width"], "256");
    EXPECT_EQ(f["height"], "256");
    EXPECT_EQ(f["dataType"], "4");
    EXPECT_EQ(f["paletteOffset"], c.offset);
    EXPECT_EQ(f["pixelOffset"], c.offset);
    EXPECT_EQ(out[out.size() - 2 - c.listing.size()], c.source);
    for (size_t i = 0; i < c.listing.size(); ++i)
      EXPECT_EQ(out[out.size() - 1 - c.listing.size() + i].rfind(c.listing[i], 0), 0u)
          << out[out.size() - 1 - c.listing.size() + i];
    EXPECT_EQ(out.back(), "rows: complete");
  }
}

// icohost's own reading of the file, called directly: which candidate it names
// for a record's offset, whatever the module does with the file.
TEST(IcohostSourceLine, NamesTheFirstCandidateThatDecodesAtTheRecordsOffset) {
  const fixtures::DibImage alpha = fixtures::makeDib(20, 12, fixtures::DibKind::Rgb32Alpha);
  const fixtures::DibImage small = fixtures::makeDib(32, 32, fixtures::DibKind::Rgb32Alpha);
  const fixtures::DibImage fields = fixtures::makeDib(8, 8, fixtures::DibKind::Fields565);
  const PngPicture large = gradientPng(256, 256, false);
  PngPicture broken = gradientPng(64, 64, true);
  broken.file[broken.file.size() - 13] ^= 0x5a;
  fixtures::DibImage masked = fixtures::makeDib(16, 16, fixtures::DibKind::Rgb24);
  masked.mask = fixtures::checkerMask(16, 16);
  const size_t maskedColours = distinct(overWhite(fixtures::expectedRgba(masked)));
  std::vector<uint8_t> cutShort = fixtures::buildIconFile({fixtures::entryFor(alpha)});
  // Cutting the end off leaves the directory as it was, so the entry still promises 50 bytes more
  // than the file holds.
  cutShort.resize(cutShort.size() - 50);
  IconImage sixteen = fixtures::makeImage(256, 256, 16), full = fixtures::makeImage(256, 256, 0);
  // Both images are 256 x 256 and have masks of equal length, so one loop bound serves the two.
  // Every fifth pixel becomes transparent in each.
  for (size_t i = 0; i < sixteen.mask.size(); i += 5) sixteen.mask[i] = full.mask[i] = 1;

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t offset;  // the record's
    std::string line;
  };
  // An offset of 22 is the first block after one directory entry, and 38 the first after two. The
  // last six cases expect an empty line: the offset belongs to no candidate or to one that does
  // not decode, or the file holds no true-colour image or no whole directory. A corrupt candidate
  // is named only as tried before the one that was opened, not as the source.
  const std::vector<Case> cases = {
      {"32-bit with alpha", fixtures::buildIconFile({fixtures::entryFor(alpha)}), 22,
       "source: entry 0, 32-bit bitmap 20 x 12, " + reduction(distinct(overWhite(fixtures::expectedRgba(alpha))))},
      {"16-bit bitfields", fixtures::buildIconFile({fixtures::entryFor(fields)}), 22,
       "source: entry 0, 16-bit bitmap 8 x 8, " + reduction(distinct(overWhite(fixtures::expectedRgba(fields))))},
      {"256 x 256 PNG, the larger, named at its offset",
       fixtures::buildIconFile({fixtures::entryFor(small), fixtures::pngEntry(large.file, 256, 256)}),
       static_cast<uint32_t>(38 + fixtures::buildDibBlock(small).size()),
       "source: entry 1, PNG 256 x 256, " + reduction(distinct(overWhite(large.pixels)))},
      {"corrupt PNG tried before the bitmap",
       fixtures::buildIconFile({fixtures::pngEntry(broken.file, 64, 64), fixtures::entryFor(masked)}),
       static_cast<uint32_t>(38 + broken.file.size()),
       "source: entry 1, 24-bit bitmap 16 x 16, " + reduction(maskedColours) + "; tried first: entry 0 (corrupt)"},
      {"a 256 x 256 bitmap in 16 colours", fixtures::buildIcon(std::vector<IconImage>{sixteen}), 22,
       "source: entry 0, 4-bit bitmap 256 x 256, " + reduction(distinct(overWhite(sixteen)))},
      {"a 256 x 256 bitmap in 256 colours and white", fixtures::buildIcon(std::vector<IconImage>{full}), 22,
       "source: entry 0, 8-bit bitmap 256 x 256, " + reduction(distinct(overWhite(full)))},
      {"a PNG file", large.file, 0, "source: PNG file, 256 x 256, " + reduction(distinct(overWhite(large.pixels)))},
      {"a PNG file at another offset", large.file, 22, ""},
      {"the corrupt PNG's own offset",
       fixtures::buildIconFile({fixtures::pngEntry(broken.file, 64, 64), fixtures::entryFor(masked)}), 38, ""},
      {"an offset no entry has", fixtures::buildIconFile({fixtures::entryFor(alpha)}), 23, ""},
      {"a bitmap cut short", cutShort, 22, ""},
      {"indexed images only", fixtures::buildIcon(std::vector<IconImage>{fixtures::makeImage(16, 16, 0)}), 22, ""},
      {"no directory", {0, 0, 1, 0}, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(vuzazo::icohost::trueColourSourceLine(c.file, c.offset), c.line) << c.what;
}

TEST(IcohostInfo, SaysNothingMoreWhenTheFileOpensAsAnIndexedImage) {
  // An indexed image beside a larger 32-bit one opens as it always has, and its
  // output is the record alone.
  const fixtures::DibImage big = fixtures::makeDib(48, 48, fixtures::DibKind::Rgb32Alpha);
  std::vector<fixtures::IconEntry> entries = {fixtures::entryFor(big),
                                              fixtures::entryFor(fixtures::makeImage(32, 32, 0))};
  TempFile icon(fixtures::buildIconFile(entries));
  const Outcome run = icohost({"info", icon.path()});
  ASSERT_EQ(run.status, 0u) << run.err;
  auto f = fields(run.out);
  EXPECT_EQ(f["width"], "32");
  EXPECT_EQ(f["dataType"], "4");
  EXPECT_NE(f["paletteOffset"], f["pixelOffset"]);
  EXPECT_EQ(lines(run.out).size(), 12u + 256u + 4u + 1u) << run.out;
  EXPECT_EQ(lines(run.out).back(), "rows: complete");
  EXPECT_FALSE(contains(run.out, "source:")) << run.out;
  EXPECT_TRUE(contains(f["entry[0]"], "bit count 32, 32-bit bitmap")) << f["entry[0]"];
  EXPECT_FALSE(contains(f["entry[0]"], "opened")) << f["entry[0]"];
  EXPECT_TRUE(contains(f["entry[1]"], "8-bit bitmap")) << f["entry[1]"];
  EXPECT_TRUE(contains(f["entry[1]"], ", opened")) << f["entry[1]"];
  EXPECT_EQ(f["choice"].rfind("entry 1, by the directory", 0), 0u) << f["choice"];
}

// ---------------------------------------------------------------------------
// open

TEST(IcohostOpen, WritesAnIndexedBmpThatThePlatformReadsBackPixelForPixel) {
  struct Case {
    unsigned w, h;
    uint8_t colorCount;
    unsigned bits;
    unsigned tableEntries;
  };
  // Two colours become a 1-bit BMP and the others an 8-bit one, whose table holds only the icon's
  // entries: 16 for a 16-colour icon. The widths 33, 17, 7 and 1 are not multiples of the packing
  // units, so rows with padding and partly used bytes are read back as well.
  const Case cases[] = {
      {32, 32, 16, 8, 16}, {255, 255, 0, 8, 256}, {33, 17, 2, 1, 2}, {7, 5, 16, 8, 16}, {1, 1, 0, 8, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " colour count " + std::to_string(c.colorCount));
    IconImage image = cornered(c.w, c.h, c.colorCount);
    // Gives the 16-colour images a white entry of their own, so that the transparent corner has an
    // exact white to take. The other cases go without one.
    if (c.colorCount == 16) image.palette[12] = rgb(255, 255, 255);
    // Without a white entry, the corner takes a white of its own: at 1 x 1 the one
    // pixel is transparent and entry 0 turns white; at 255 x 255 every index is
    // used and the entry nearest to white stands in.
    const fixtures::OpenedPalette opened = fixtures::openedPalette(image);
    // decodedIndex() does not look at this value for two-colour images, so 0 is only a filler
    // there.
    const uint8_t white = c.colorCount == 2 ? 0 : opened.white;
    // These two checks are on the expected palette and not on icohost. They make sure that the two
    // cases still show what they were chosen for: a white that was made by changing an entry, and
    // one that could not be.
    if (c.w == 1) {
      EXPECT_EQ(opened.entries[0], rgb(255, 255, 255));
    }
    if (c.w == 255) {
      EXPECT_NE(opened.entries[white], rgb(255, 255, 255));
    }
    std::vector<IconImage> images = {image};
    TempFile icon(fixtures::buildIcon(images));
    TempFile bmp({}, ".bmp");
    const Outcome run = icohost({"open", icon.path(), bmp.path()});
    ASSERT_EQ(run.status, 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    const Picture p = loadBmp(bmp.path());
    ASSERT_EQ(p.width, c.w);
    ASSERT_EQ(p.height, c.h);
    EXPECT_EQ(p.bits, c.bits);
    // The platform gives every 8-bit DIB a table of 256; the file says how many
    // of them it holds.
    EXPECT_EQ(bmpColoursUsed(bmp.contents()), c.tableEntries);
    EXPECT_GE(p.table.size(), c.tableEntries);
    // wrong counts all mismatches but only the first three are reported, so a wholly wrong picture
    // does not flood the log. The count is raised only after the comparison before it has found a
    // difference. The later tests count in the same way.
    unsigned wrong = 0;
    for (unsigned y = 0; y < c.h; ++y)
      for (unsigned x = 0; x < c.w; ++x)
        if (p.indexes[y * c.w + x] != decodedIndex(image, x, y, white) && wrong++ < 3)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(p.indexes[y * c.w + x]);
    EXPECT_EQ(wrong, 0u);
    // A two-colour image is left out because its table does not come from the icon file. For the
    // others the loop stops at the shorter of the two tables, as the platform may return more
    // entries than the file holds. Entries are blue, green, red, hence the subscripts 2, 1, 0.
    if (c.colorCount != 2) {
      for (unsigned i = 0; i < p.table.size() && i < opened.entries.size(); ++i) {
        EXPECT_EQ(p.table[i].rgbRed, opened.entries[i][2]) << "entry " << i;
        EXPECT_EQ(p.table[i].rgbGreen, opened.entries[i][1]) << "entry " << i;
        EXPECT_EQ(p.table[i].rgbBlue, opened.entries[i][0]) << "entry " << i;
      }
    }
  }
}

TEST(IcohostOpen, WritesAPngInThePaletteColoursWhenTheNameSaysPng) {
  IconImage image = cornered(40, 24, 0);
  std::vector<IconImage> images = {image};
  TempFile icon(fixtures::buildIcon(images));
  // The capital letters are deliberate: the extension has to select the PNG writer whatever its
  // case.
  TempFile png({}, ".PNG");
  const Outcome run = icohost({"open", icon.path(), png.path()});
  ASSERT_EQ(run.status, 0u) << run.err;
  const std::vector<uint8_t> bytes = png.contents();
  ASSERT_GE(bytes.size(), 8u);
  // The eight bytes are the PNG signature. Checking them directly shows which format was written
  // before a decoder gets to interpret the file.
  EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  const Rgb24 picture = loadPng(png.path());
  ASSERT_EQ(picture.width, 40u);
  ASSERT_EQ(picture.height, 24u);
  // No entry of the builder's table is white, and the pattern of 40 x 24 leaves
  // indices unused: the lowest of them becomes white, so the corner is white.
  const fixtures::OpenedPalette opened = fixtures::openedPalette(image);
  EXPECT_EQ(opened.entries[opened.white], rgb(255, 255, 255));
  unsigned wrong = 0;
  for (unsigned y = 0; y < 24; ++y)
    for (unsigned x = 0; x < 40; ++x) {
      // The fixture's entry and the decoded pixel both have blue first, so the channels are
      // compared position by position.
      const Rgbq& q = opened.entries[decodedIndex(image, x, y, opened.white)];
      const uint8_t* p = picture.at(x, y);
      if ((p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) && wrong++ < 3)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
    }
  EXPECT_EQ(wrong, 0u);
}

TEST(IcohostOpen, WritesATrueColourImageOfFewColoursExactlyAsItLooksOnWhite) {
  const fixtures::DibImage image = fixtures::makeDib(20, 12, fixtures::DibKind::Rgb32Alpha);
  // 20 x 12 is 240 pixels, so there cannot be more than 240 colours and a palette of 256 can hold
  // each of them. The comparison may therefore ask for equality without a tolerance.
  const std::vector<uint32_t> colours = overWhite(fixtures::expectedRgba(image));
  TempFile icon(fixtures::buildIconFile({fixtures::entryFor(image)}));
  TempFile png({}, ".png");
  const Outcome run = icohost({"open", icon.path(), png.path()});
  ASSERT_EQ(run.status, 0u) << run.err;
  const Rgb24 picture = loadPng(png.path());
  ASSERT_EQ(picture.width, 20u);
  ASSERT_EQ(picture.height, 12u);
  unsigned wrong = 0;
  for (unsigned y = 0; y < 12; ++y)
    for (unsigned x = 0; x < 20; ++x) {
      const uint32_t want = colours[y * 20 + x];
      // The pixel is stored blue first while want is 0xRRGGBB, so p[2] is compared with the
      // highest byte and p[0] with the lowest.
      const uint8_t* p = picture.at(x, y);
      if ((p[2] != (want >> 16) || p[1] != (want >> 8 & 255) || p[0] != (want & 255)) && wrong++ < 3)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
    }
  EXPECT_EQ(wrong, 0u);
}

TEST(IcohostOpen, SaysWhichImageItOpenedWhenTheOneTriedFirstFailed) {
  // A 64 x 64 PNG, the larger and so tried first, cut short in its last block;
  // the 16 x 16 24-bit image before it is opened in its place.
  const fixtures::DibImage small = fixtures::makeDib(16, 16, fixtures::DibKind::Rgb24);
  const PngPicture large = gradientPng(64, 64, true);
  const std::vector<uint8_t> whole =
      fixtures::buildIconFile({fixtures::entryFor(small), fixtures::pngEntry(large.file, 64, 64)});
  std::vector<uint8_t> cut = whole;
  cut.resize(cut.size() - 100);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    unsigned width;
    std::string triedFirst;  // "" when the first tried is opened, and nothing is said
  };
  const Case cases[] = {
      {"the first tried cut short", cut, 16, "; tried first: entry 1 (cut short)"},
      {"the first tried whole", whole, 64, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFile icon(c.file);
    TempFile png({}, ".png");
    const Outcome run = icohost({"open", icon.path(), png.path()});
    ASSERT_EQ(run.status, 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(loadPng(png.path()).width, c.width);
    // info says the same in its choice line.
    const std::string choice = fields(icohost({"info", icon.path()}).out)["choice"];
    const std::string opened = c.width == 16 ? "entry 0" : "entry 1";
    EXPECT_EQ(choice.rfind(opened + ", the true-colour way, since ", 0), 0u) << choice;
    if (c.triedFirst.empty()) {
      EXPECT_EQ(run.err, "");
      EXPECT_FALSE(contains(choice, "tried first")) << choice;
    } else {
      EXPECT_EQ(run.err, "icohost: " + icon.path() + ": choice: " + choice + "\n");
      EXPECT_EQ(choice.size() - choice.rfind(c.triedFirst), c.triedFirst.size()) << choice;
    }
  }
}

// ---------------------------------------------------------------------------
// save

TEST(IcohostSave, ABmpFromOpenComesBackThroughSaveAndOpenUnchanged) {
  struct Case {
    uint8_t colorCount;
    size_t fileSize;
    uint8_t entryColours;
  };
  for (const Case& c : {Case{16, 766, 16}, Case{2, 326, 2}}) {
    SCOPED_TRACE("colour count " + std::to_string(c.colorCount));
    std::vector<IconImage> images = {cornered(32, 32, c.colorCount)};
    TempFile icon(fixtures::buildIcon(images));
    TempFile first({}, ".bmp");
    TempFile saved({}, ".ico");
    TempFile second({}, ".bmp");
    ASSERT_EQ(icohost({"open", icon.path(), first.path()}).status, 0u);
    const Outcome save = icohost({"save", first.path(), saved.path()});
    ASSERT_EQ(save.status, 0u) << save.err;
    EXPECT_EQ(save.out, "");
    // A 32 x 32 picture needs no fitting: the depth is the one decision.
    const Picture opened = loadBmp(first.path());
    unsigned highest = 0;
    for (uint8_t index : opened.indexes) highest = index > highest ? index : highest;
    EXPECT_EQ(save.err, "icohost: " + first.path() +
                            (c.colorCount == 2 ? " is saved in black and white: it has 1 bit per pixel\n"
                                               : " is saved in 16 colours: it has 8 bits per pixel, and its pixels use "
                                                 "indexes 0 to " +
                                                     std::to_string(highest) + " only\n"));
    const std::vector<uint8_t> file = saved.contents();
    ASSERT_EQ(file.size(), c.fileSize);
    EXPECT_EQ(file[2], 1);  // idType
    EXPECT_EQ(file[4], 1);  // one image
    EXPECT_EQ(file[6], 32);
    EXPECT_EQ(file[7], 32);
    EXPECT_EQ(file[8], c.entryColours);
    ASSERT_EQ(icohost({"open", saved.path(), second.path()}).status, 0u);
    const Picture a = loadBmp(first.path());
    const Picture b = loadBmp(second.path());
    EXPECT_EQ(a.indexes, b.indexes);
    ASSERT_EQ(a.table.size(), b.table.size());
    for (size_t i = 0; i < a.table.size(); ++i) {
      EXPECT_EQ(a.table[i].rgbRed, b.table[i].rgbRed) << "entry " << i;
      EXPECT_EQ(a.table[i].rgbGreen, b.table[i].rgbGreen) << "entry " << i;
      EXPECT_EQ(a.table[i].rgbBlue, b.table[i].rgbBlue) << "entry " << i;
    }
  }
}

TEST(IcohostSave, HandsTheEncoderTheRowsItAsksForFromTheTop) {
  // 64 x 16, 4 bits per pixel: columns are sampled every other one, and the 16
  // rows sit at the top of the icon above 16 blank rows of index 0.
  const unsigned w = 64, h = 16;
  std::vector<uint8_t> pixels(w * h);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) pixels[y * w + x] = static_cast<uint8_t>((x / 2 + y) % 16);
  TempFile bmp(testBmp(w, h, 4, 16, pixels), ".bmp");
  TempFile saved({}, ".ico");
  TempFile reopened({}, ".bmp");
  const Outcome save = icohost({"save", bmp.path(), saved.path()});
  ASSERT_EQ(save.status, 0u) << save.err;
  // What standard error says of the fitting is what the pixels below show.
  EXPECT_EQ(save.err, "icohost: " + bmp.path() + " is saved in 16 colours: it has 4 bits per pixel\n" +
                          "icohost: " + bmp.path() +
                          " is 64 pixels wide: the icon's 32 columns are sampled from it evenly, from the left "
                          "(columns 0, 2, 4, ..., 62)\n" +
                          "icohost: " + bmp.path() +
                          " is 16 pixels high: it fills the icon's rows 0 to 15 from the top, and rows 16 to 31 are "
                          "padded with colour index 0\n");
  ASSERT_EQ(icohost({"open", saved.path(), reopened.path()}).status, 0u);
  const Picture p = loadBmp(reopened.path());
  ASSERT_EQ(p.width, 32u);
  ASSERT_EQ(p.height, 32u);
  unsigned wrong = 0;
  for (unsigned y = 0; y < 32; ++y)
    for (unsigned x = 0; x < 32; ++x) {
      const uint8_t want = y < h ? pixels[y * w + 2 * x] : 0;
      if (p.indexes[y * 32 + x] != want && wrong++ < 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
    }
  EXPECT_EQ(wrong, 0u);
  // The BMP's own colours are the icon's palette.
  EXPECT_EQ(bmpColoursUsed(reopened.contents()), 16u);
  ASSERT_GE(p.table.size(), 16u);
  EXPECT_EQ(p.table[5].rgbRed, 5);
  EXPECT_EQ(p.table[5].rgbGreen, 250);
  EXPECT_EQ(p.table[5].rgbBlue, 80);
}

TEST(IcohostSave, SaysEachDecisionInALineOfItsOwn) {
  struct Case {
    unsigned w, h, bits;
    uint8_t highest;  // the largest index in the picture
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {40, 20, 8, 9,
       {" is saved in 16 colours: it has 8 bits per pixel, and its pixels use indexes 0 to 9 only",
        " is 40 pixels wide: the icon's 32 columns are sampled from it evenly, from the left (columns 0, 1, 2, ..., "
        "38)",
        " is 20 pixels high: it fills the icon's rows 0 to 19 from the top, and rows 20 to 31 are padded with colour "
        "index 0"}},
      {31, 100, 1, 1,
       {" is saved in black and white: it has 1 bit per pixel",
        " is 31 pixels wide: it fills the icon's columns 0 to 30, and column 31 is padded with colour index 0",
        " is 100 pixels high: the icon's 32 rows are sampled from it evenly, from the bottom (rows 3, 6, 9, ..., 99, "
        "counted from the top)"}},
      {1, 1, 4, 0,
       {" is saved in 16 colours: it has 4 bits per pixel",
        " is 1 pixel wide: it fills the icon's column 0, and columns 1 to 31 are padded with colour index 0",
        " is 1 pixel high: it fills the icon's row 0 from the top, and rows 1 to 31 are padded with colour index 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.bits) + " bits");
    std::vector<uint8_t> pixels(c.w * c.h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % (c.highest + 1u));
    TempFile bmp(testBmp(c.w, c.h, c.bits, 1u << c.bits, pixels), ".bmp");
    TempFile saved({}, ".ico");
    const Outcome save = icohost({"save", bmp.path(), saved.path()});
    ASSERT_EQ(save.status, 0u) << save.err;
    std::string expected;
    for (const std::string& line : c.lines) expected += "icohost: " + bmp.path() + line + "\n";
    EXPECT_EQ(save.err, expected);
    EXPECT_EQ(saved.contents().size(), c.bits == 1 ? 326u : 766u);
  }
}

// ---------------------------------------------------------------------------
// Failures: what is said, on which stream, with which status.

TEST(IcohostErrors, EachFailureSaysWhatAndWhereWithItsExitStatus) {
  TempFile notAnIcon(std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, ".ico");
  std::vector<uint8_t> grey(8 * 4, 9);
  TempFile bmp24(testBmp(8, 4, 24, 0, grey), ".bmp");
  std::vector<uint8_t> wide(8 * 4, 3);
  wide[2 * 8 + 5] = 200;
  TempFile bmp8(testBmp(8, 4, 8, 256, wide), ".bmp");
  std::vector<IconImage> images = {fixtures::makeImage(16, 16, 16)};
  TempFile icon(fixtures::buildIcon(images));
  std::vector<uint8_t> cutBytes = fixtures::buildIcon(images);
  cutBytes.resize(cutBytes.size() - 20);  // inside the mask
  TempFile cut(cutBytes);
  // Never created by any case: refused commands leave no file behind.
  const std::string target = programFolder() + "icohost-test-never-written.ico";
  DeleteFileA(target.c_str());
  const std::string missing = programFolder() + "no-such-file.ico";

  struct Case {
    const char* what;
    std::vector<std::string> args;
    DWORD status;
    std::vector<std::string> inErr;
  };
  const std::vector<Case> cases = {
      {"missing file", {"info", missing}, 2, {"cannot open " + missing + ": no such file"}},
      {"missing file to open", {"open", missing, target + ".bmp"}, 2, {"cannot open " + missing}},
      {"not an icon",
       {"open", notAnIcon.path(), target + ".bmp"},
       1,
       {"VUZAZO.fio could not inspect " + notAnIcon.path() +
        ": inspection, step 2 (the file is not an icon): 731/1/2, message 7020 \"Unknown file format.\""}},
      {"not an icon for info",
       {"info", notAnIcon.path()},
       1,
       {"inspection, step 2 (the file is not an icon): 731/1/2, message 7020 \"Unknown file format.\""}},
      {"icon cut short in its mask",
       {"open", cut.path(), target + ".bmp"},
       1,
       {"VUZAZO.fio could not decode " + cut.path() + ": decoding, step 3 (",
        "): 732/2/3, message 7021 \"File reading error.\""}},
      {"24-bit BMP to save", {"save", bmp24.path(), target}, 2, {bmp24.path(), "24 bits per pixel"}},
      {"8-bit BMP beyond 16 colours",
       {"save", bmp8.path(), target},
       2,
       {bmp8.path(), "pixel (5, 2) has colour index 200", "indexes 0 to 15"}},
      {"icon given to save", {"save", icon.path(), target}, 2, {icon.path(), "not a BMP"}},
      {"output folder missing",
       {"open", icon.path(), programFolder() + "no-such-folder\\out.bmp"},
       2,
       {"cannot write " + programFolder() + "no-such-folder\\out.bmp: there is no folder " + programFolder() +
        "no-such-folder"}},
      {"module missing",
       {"--module", programFolder() + "NOPE.fio", "info", icon.path()},
       2,
       {"cannot load module " + programFolder() + "NOPE.fio: no such file"}},
      {"not a format module",
       {"--module", programFolder() + "DADUVUV.dll", "info", icon.path()},
       2,
       {"DADUVUV.dll has no export qvDLLGetFileFmtNum"}},
      {"no command", {}, 2, {"no command given", "--help"}},
      {"unknown command", {"show", icon.path()}, 2, {"unknown command 'show'"}},
      {"missing argument", {"open", icon.path()}, 2, {"usage: icohost open FILE.ico OUT.bmp"}},
      {"option of another command", {"info", icon.path(), "--press", "ok"}, 2, {"--press does not apply to info"}},
      {"unknown press", {"about", "--press", "maybe"}, 2, {"--press takes ok, cancel, prev or next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = icohost(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    for (const std::string& part : c.inErr)
      EXPECT_TRUE(contains(run.err, part)) << "no '" << part << "' in: " << run.err;
  }
  EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((target + ".bmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// True when the ANSI code page spells this UTF-8 text, with no character left
// out or replaced by a look-alike.
bool ansiSpells(const std::string& utf8) {
  const std::wstring text = wide(utf8);
  BOOL usedDefault = FALSE;
  char ansi[1024];
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, ansi, sizeof ansi, nullptr,
                                    &usedDefault);
  return n > 0 && !usedDefault;
}

std::wstring shortName(const std::wstring& path) {
  wchar_t text[MAX_PATH] = L"";
  const DWORD n = GetShortPathNameW(path.c_str(), text, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(text, n) : std::wstring();
}

std::wstring longName(const std::wstring& path) {
  wchar_t text[MAX_PATH] = L"";
  const DWORD n = GetLongPathNameW(path.c_str(), text, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(text, n) : std::wstring();
}

// A folder of its own for one test, in which icohost runs, so that every file can
// be named as a user would type it: relative, with no drive. Removed with all it
// holds when the test ends.
class Scratch {
 public:
  Scratch() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test programs that run at the same time apart. Two objects alive in one
    // process would share the folder, and the first to go would remove it for both, so a test
    // holds only one.
    folder_ = std::wstring(temp) + L"icohost-mistakes-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
  }
  ~Scratch() { removeAll(folder_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::wstring& folder() const { return folder_; }
  std::wstring at(const std::string& name) const { return folder_ + L"\\" + wide(name); }
  void put(const std::string& name, const std::vector<uint8_t>& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL) const {
    HANDLE f = CreateFileW(at(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << name;
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    SetFileAttributesW(at(name).c_str(), attributes);
  }
  void makeFolder(const std::string& name) const { CreateDirectoryW(at(name).c_str(), nullptr); }
  bool exists(const std::string& name) const { return GetFileAttributesW(at(name).c_str()) != INVALID_FILE_ATTRIBUTES; }
  std::vector<uint8_t> contents(const std::string& name) const {
    std::vector<uint8_t> bytes;
    HANDLE f = CreateFileW(at(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(f, nullptr));
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(f);
    bytes.resize(got);
    return bytes;
  }
  // A key of section ICON of a profile here, read by its wide name.
  std::string profileKey(const std::string& profile, const wchar_t* key) const {
    wchar_t text[MAX_PATH] = L"";
    GetPrivateProfileStringW(L"ICON", key, L"", text, MAX_PATH, at(profile).c_str());
    return narrowed(text);
  }
  static std::string narrowed(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 1, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
  }

 private:
  static void removeAll(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      // Works from the inside out, because RemoveDirectoryW takes only an empty folder. The
      // continue goes on to FindNextFileW in the loop's condition, so "." and ".." are passed
      // over; following them would lead back into this folder or up out of it.
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        // DeleteFileW refuses a read-only file, and the tests put some here on purpose, so the
        // attribute is cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          removeAll(path);
        } else {
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(search, &found));
      // The search has to be closed before the folder is removed, since an open search handle
      // holds on to it.
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }
  std::wstring folder_;
};

// True when a text names a file by a drive path ("Z:\..."), which no name typed
// in these cases has.
bool namesADrivePath(const std::string& text) {
  // Looks for a letter, a colon and a backslash in a row. Starting at 1 and ending one before the
  // last character keeps both neighbours inside the text, and a text shorter than 3 characters
  // gives false. A message's own "icohost: " does not match, because a space follows the colon.
  for (size_t i = 1; i + 1 < text.size(); ++i)
    if (text[i] == ':' && text[i + 1] == '\\' && std::isalpha(static_cast<unsigned char>(text[i - 1]))) return true;
  return false;
}

TEST(IcohostMistakes, EachIsToldInTheUsersOwnNamesWithItsExitStatus) {
  Scratch scratch;
  std::vector<IconImage> images = {fixtures::makeImage(16, 16, 16)};
  const std::vector<uint8_t> iconBytes = fixtures::buildIcon(images);
  std::vector<uint8_t> cutBytes = iconBytes;
  cutBytes.resize(cutBytes.size() - 20);  // inside the mask, after the pixels
  scratch.put("icon.ico", iconBytes);
  scratch.put("empty.ico", {});
  // A PNG's signature alone, named .ico: no reading of it, as an icon or as a
  // PNG, gets further than its first bytes.
  scratch.put("signature.ico", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
  scratch.put("cut.ico", cutBytes);
  std::vector<uint8_t> cursor = iconBytes;
  cursor[2] = 2;
  scratch.put("cursor.ico", cursor);
  scratch.put("table.ico", std::vector<uint8_t>(iconBytes.begin(), iconBytes.begin() + 80));
  scratch.put("header.ico", std::vector<uint8_t>(iconBytes.begin(), iconBytes.begin() + 42));
  std::vector<uint8_t> png = fixtures::buildIconFile({fixtures::pngEntry(gradientPng(64, 64, true).file, 64, 64)});
  png.resize(png.size() / 2);
  scratch.put("png.ico", png);
  scratch.makeFolder("folder2");
  scratch.makeFolder("outdir");
  scratch.put("folder2\\icon.ico", iconBytes);
  scratch.put("locked.png", {}, FILE_ATTRIBUTE_READONLY);
  scratch.put("locked.bmp", {}, FILE_ATTRIBUTE_READONLY);
  scratch.put("locked.ico", {}, FILE_ATTRIBUTE_READONLY);
  scratch.makeFolder("folder");
  scratch.makeFolder("folder.png");
  scratch.makeFolder("folder.bmp");
  // A name in three scripts with spaces: Cyrillic, Greek and CJK.
  const std::string named =
      "my icons \xd0\x96\xd1\x91\xd0\xbb\xd1\x82\xd1\x8b\xd0\xb9 "
      "\xce\xb3\xce\xac\xce\xbc\xce\xbc\xce\xb1 \xe5\x9b\xbe\xe6\xa0\x87.ico";
  const std::string namedPng = "out \xce\xb3\xce\xac\xce\xbc\xce\xbc\xce\xb1 \xe5\x9b\xbe\xe6\xa0\x87.png";
  const std::string namedMissing = "no \xd0\x96\xd1\x91 \xce\xb3 \xe5\x9b\xbe.ico";
  scratch.put(named, iconBytes);
  const std::string notIcon =
      "inspection, step 2 (the file is not an icon): 731/1/2, message 7020 \"Unknown file format.\"";
  const std::string unwritable = "cannot write ";
  // A 32 x 32 BMP named as an icon, so that a save can be pointed at its input;
  // a PNG file, which the module opens, so that open can.
  std::vector<uint8_t> indexes(32 * 32);
  for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = static_cast<uint8_t>(i % 13);
  const std::vector<uint8_t> picture = testBmp(32, 32, 4, 16, indexes);
  scratch.put("pic.ico", picture);
  scratch.put("picture.png", gradientPng(8, 8, false).file);
  scratch.put("notes.ico", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
  scratch.put("-dash.ico", iconBytes);
  // Names the ANSI code page cannot spell: a Cyrillic folder and profile, a CJK
  // icon. The module is given their short 8.3 forms, or nothing at all.
  const std::string cyrillicFolder = "\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0";
  const std::string cyrillicProfile = "choice \xd1\x87.ini";
  const std::string cjkIcon = "\xe5\x9b\xbe\xe6\xa0\x87.ico";
  const std::string cjkSaved = "\xe5\x9b\xbe\xe6\xa0\x87 saved.ico";
  scratch.makeFolder(cyrillicFolder);
  scratch.put(cyrillicFolder + "/" + cyrillicProfile, {});
  scratch.put(cjkIcon, fixtures::buildIcon(
                           std::vector<IconImage>{fixtures::makeImage(16, 16, 16), fixtures::makeImage(32, 32, 2)}));
  for (const std::string& name : {cyrillicFolder, cyrillicProfile, cjkIcon})
    ASSERT_FALSE(ansiSpells(name)) << "code page " << GetACP() << " spells " << name << ": the cases prove nothing";
  ASSERT_TRUE(ansiSpells(Scratch::narrowed(shortName(scratch.at(cjkIcon)))))
      << "this file system gives no short names, which these cases need";
  const std::string codePage = "the ANSI code page (" + std::to_string(GetACP()) + ")";
  const std::string savedSixteen = "icohost: pic.ico is saved in 16 colours: it has 4 bits per pixel\n";

  struct Case {
    const char* what;
    std::vector<std::string> args;
    DWORD status;
    std::vector<std::string> inErr;  // in this order
    std::string lastOut;             // the last line of standard output, "" for none
    std::vector<std::wstring> environment;
  };
  const std::vector<std::wstring> utf8 = {L"ICOHOST_UTF8=1"};
  const std::vector<Case> cases = {
      {"missing file", {"info", "missing.ico"}, 2, {"icohost: cannot open missing.ico: no such file\n"}, "", {}},
      {"a folder without icons", {"info", "folder"}, 2, {"icohost: folder holds no .ico files\n"}, "", {}},
      {"a folder to open into one file",
       {"open", "folder", "out.png"},
       2,
       {"icohost: cannot open folder: it is a folder\n"},
       "",
       {}},
      {"a cursor",
       {"info", "cursor.ico"},
       1,
       {"icohost: VUZAZO.fio could not inspect cursor.ico: inspection, step 2 (the file is not an icon): 731/1/2, "
        "message 7020 \"Unknown file format.\"; a cursor file (type 2): the module opens icons\n"},
       "",
       {}},
      {"cut short inside the colour table",
       {"open", "table.ico", "out.png"},
       1,
       {"icohost: VUZAZO.fio could not inspect table.ico: inspection, step 10 (", "731/1/10, message 7025",
        "; the file ends at byte 80, inside the colour table of entry 0 (bytes 62 to 126)\n"},
       "",
       {}},
      {"cut short inside the bitmap header",
       {"info", "header.ico"},
       1,
       {"icohost: VUZAZO.fio could not inspect header.ico: inspection, step 4 (", "731/1/4, message 7020",
        "; the file ends at byte 42, inside the bitmap header of entry 0 (bytes 22 to 62)\n"},
       "",
       {}},
      {"a true-colour image cut short",
       {"info", "png.ico"},
       1,
       {"icohost: VUZAZO.fio could not inspect png.ico: inspection, step 4 (", "731/1/4, message 7020",
        "; the first true-colour image tried, entry 0 (a PNG 64 x 64), is cut short\n"},
       "",
       {}},
      {"cut short inside the mask: the cause on the rows line",
       {"info", "cut.ico"},
       1,
       {},
       "rows: cut short at row 0 (decoding, step 3 (the image is cut short before the end of its mask): 732/2/3, "
       "message 7021 \"File reading error.\"; the file ends at byte " + std::to_string(cutBytes.size()) +
           ", inside the mask of entry 0 (bytes 254 to 318))",
       {}},
      {"several files into one output", {"open", "icon.ico", "cut.ico", "out.png"}, 2, {"usage: icohost open"}, "", {}},
      {"two inputs, one output",
       {"open", "icon.ico", "folder2/icon.ico", "--out-dir", "outdir"},
       2,
       {"icohost: cannot write outdir/icon.png: both icon.ico and folder2/icon.ico would be written to it\n"},
       "",
       {}},
      {"--out-dir that is not there",
       {"open", "icon.ico", "--out-dir", "nodir"},
       2,
       {"icohost: cannot write into nodir: there is no folder nodir\n"},
       "",
       {}},
      {"--format without --out-dir", {"open", "icon.ico", "out.png", "--format", "bmp"}, 2, {"--format applies"}, "", {}},
      {"empty file",
       {"info", "empty.ico"},
       1,
       {"icohost: VUZAZO.fio could not inspect empty.ico: inspection, step 1 (the file is too short for an icon "
        "header): 731/1/1, message 7020 \"Unknown file format.\"\n"},
       "",
       {}},
      {"a PNG's signature named .ico",
       {"info", "signature.ico"},
       1,
       {"icohost: VUZAZO.fio could not inspect signature.ico: inspection, step ", ", message 70"},
       "",
       {}},
      {"cut short: open",
       {"open", "cut.ico", "out.png"},
       1,
       {"icohost: VUZAZO.fio could not decode cut.ico: decoding, step 3 (", "): 732/2/3, message 7021"},
       "",
       {}},
      {"read-only PNG",
       {"open", "icon.ico", "locked.png"},
       2,
       {"icohost: cannot write locked.png: it is read-only\n"},
       "",
       {}},
      {"read-only BMP",
       {"open", "icon.ico", "locked.bmp"},
       2,
       {"icohost: cannot write locked.bmp: it is read-only\n"},
       "",
       {}},
      {"read-only icon",
       {"save", "x.bmp", "locked.ico"},
       2,
       {"icohost: cannot write locked.ico: it is read-only\n"},
       "",
       {}},
      {"output PNG is a folder",
       {"open", "icon.ico", "folder.png"},
       2,
       {"icohost: cannot write folder.png: it is a folder\n"},
       "",
       {}},
      {"output BMP is a folder",
       {"open", "icon.ico", "folder.bmp"},
       2,
       {"icohost: cannot write folder.bmp: it is a folder\n"},
       "",
       {}},
      {"missing output folder, PNG",
       {"open", "icon.ico", "nodir/out.png"},
       2,
       {"icohost: cannot write nodir/out.png: there is no folder nodir\n"},
       "",
       {}},
      {"missing output folder, BMP",
       {"open", "icon.ico", "nodir\\out.bmp"},
       2,
       {"icohost: cannot write nodir\\out.bmp: there is no folder nodir\n"},
       "",
       {}},
      {"missing capture folder",
       {"about", "--capture", "nodir/about.png", "--press", "ok"},
       2,
       {"icohost: cannot write nodir/about.png: there is no folder nodir\n"},
       "",
       {}},
      {"unknown extension",
       {"open", "icon.ico", "out.gif"},
       2,
       {"icohost: cannot write out.gif: its extension names no format icohost writes here (.bmp or .png)\n"},
       "",
       {}},
      {"capture not PNG",
       {"about", "--capture", "about.bmp", "--press", "ok"},
       2,
       {"icohost: cannot write about.bmp: its extension names no format icohost writes here (.png)\n"},
       "",
       {}},
      {"dialog with no display",
       {"about"},
       2,
       {"icohost: about would wait", "--press ok", "--capture OUT.png"},
       "",
       {L"ICOHOST_VIRTUAL_DISPLAY=1"}},
      {"dialog with no display, captured only",
       {"props", "icon.ico", "--capture", "p.png"},
       2,
       {"icohost: props would wait", "--press"},
       "",
       {L"ICOHOST_VIRTUAL_DISPLAY=1"}},
      {"missing profile folder",
       {"choose", "icon.ico", "--profile", "nodir/c.ini", "--press", "ok"},
       2,
       {"icohost: cannot write nodir/c.ini: there is no folder nodir\n"},
       "",
       {}},
      {"module that is not a DLL",
       {"--module", "icon.ico", "info", "icon.ico"},
       2,
       {"icohost: cannot load module icon.ico: it is not a DLL\n"},
       "",
       {}},
      {"module that is a folder",
       {"--module", "folder", "info", "icon.ico"},
       2,
       {"icohost: cannot load module folder: it is a folder\n"},
       "",
       {}},
      {"a name in three scripts", {"info", named}, 0, {}, "rows: complete", utf8},
      {"a name in three scripts, written", {"open", named, namedPng}, 0, {}, "", utf8},
      {"a name in three scripts, missing",
       {"info", namedMissing},
       2,
       {"icohost: cannot open " + namedMissing + ": no such file\n"},
       "",
       utf8},
      {"as a wrapper names it",
       {"--as", "/home/me/" + namedMissing, "info", namedMissing},
       2,
       {"icohost: cannot open /home/me/" + namedMissing + ": no such file\n"},
       "",
       utf8},
      {"save over its input",
       {"save", "pic.ico", "pic.ico"},
       2,
       {"icohost: cannot write pic.ico: it is the same file as pic.ico, the picture being saved\n"},
       "",
       {}},
      {"save over its input named in another case",
       {"save", "pic.ico", "PIC.ICO"},
       2,
       {"icohost: cannot write PIC.ICO: it is the same file as pic.ico, the picture being saved\n"},
       "",
       {}},
      {"save over its input by another path",
       {"save", "pic.ico", "folder\\..\\pic.ico"},
       2,
       {"icohost: cannot write folder\\..\\pic.ico: it is the same file as pic.ico, the picture being saved\n"},
       "",
       {}},
      {"open over its input named in another case",
       {"open", "picture.png", "PICTURE.PNG"},
       2,
       {"icohost: cannot write PICTURE.PNG: it is the same file as picture.png, the icon being opened\n"},
       "",
       {}},
      {"save to a PNG",
       {"save", "x.bmp", "x.png"},
       2,
       {"icohost: cannot write x.png: its extension names no format icohost writes here (.ico)\n"},
       "",
       {}},
      {"save to a name without an extension",
       {"save", "pic.ico", "picture"},
       2,
       {"icohost: cannot write picture: its extension names no format icohost writes here (.ico)\n"},
       "",
       {}},
      {"save to a name the code page cannot spell", {"save", "pic.ico", cjkSaved}, 0, {savedSixteen}, "", utf8},
      {"a new profile the code page cannot spell",
       {"choose", "icon.ico", "--profile", cyrillicProfile, "--press", "ok"},
       2,
       {"icohost: cannot pass " + cyrillicProfile + " to the module: " + codePage +
        " cannot spell its name, and a file not made yet has no short (8.3) name; name it in characters the code "
        "page has, or make the file first\n"},
       "",
       utf8},
      {"a profile the code page cannot spell",
       {"choose", "icon.ico", "--profile", cyrillicFolder + "/" + cyrillicProfile, "--press", "ok"},
       0,
       {},
       "index: 0",
       utf8},
      {"an icon the code page cannot spell, a new profile in a folder it cannot spell",
       {"choose", cjkIcon, "--index", "1", "--profile", cyrillicFolder + "/new.ini", "--press", "ok"},
       0,
       {},
       "index: 1",
       utf8},
      {"choose on a file that is not an icon",
       {"choose", "notes.ico", "--press", "ok"},
       1,
       {"icohost: VUZAZO.fio could not inspect notes.ico: " + notIcon + "\n"},
       "",
       {}},
      {"-- ends the options", {"info", "--", "-dash.ico"}, 0, {}, "rows: complete", {}},
      {"-- ends the options, --help among them",
       {"info", "--", "--help"},
       2,
       {"icohost: cannot open --help: no such file\n"},
       "",
       {}},
      {"--version", {"--version"}, 0, {}, "  LegalCopyright: " VUZAZO_LEGAL_COPYRIGHT, {}},
      {"--version of a module that is a folder",
       {"--module", "folder", "--version"},
       2,
       {"icohost: cannot read the version of module folder: it is a folder\n"},
       "",
       {}},
      {"open's usage names every output",
       {"open", "icon.ico"},
       2,
       {"icohost: usage: icohost open FILE.ico OUT.bmp|OUT.png|-, or: open FILE.ico|FOLDER... --out-dir DIR "
        "[--format png|bmp]\nRun 'icohost --help' for the commands.\n"},
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = icohost(c.args, {scratch.folder(), c.environment});
    EXPECT_EQ(run.status, c.status) << run.err;
    size_t from = 0;
    for (const std::string& part : c.inErr) {
      const size_t at = run.err.find(part, from);
      EXPECT_NE(at, std::string::npos) << "no '" << part << "' in: " << run.err;
      if (at != std::string::npos) from = at + part.size();
    }
    if (c.inErr.empty()) {
      EXPECT_EQ(run.err, "");
    }
    // One part that ends a line is the whole of standard error.
    if (c.inErr.size() == 1 && c.inErr[0].back() == '\n') {
      EXPECT_EQ(run.err, c.inErr[0]);
    }
    const std::vector<std::string> out = lines(run.out);
    EXPECT_EQ(out.empty() ? "" : out.back(), c.lastOut) << run.out;
    EXPECT_FALSE(namesADrivePath(run.err)) << run.err;
    EXPECT_FALSE(namesADrivePath(run.out)) << run.out;
  }
  // Nothing refused was written, and the name in three scripts was.
  for (const char* never :
       {"out.gif", "out.png", "nodir", "about.bmp", "about.png", "p.png", "outdir\\icon.png", "x.png", "picture"})
    EXPECT_FALSE(scratch.exists(never)) << never;
  // Refused saves left their input as it was; the one to a name the code page
  // cannot spell was written.
  EXPECT_EQ(scratch.contents("pic.ico"), picture);
  EXPECT_EQ(scratch.contents(cjkSaved).size(), 766u);
  // The profiles the code page cannot spell were written, under their short
  // names, and the icon was named by its short name, which is that file.
  EXPECT_EQ(scratch.profileKey(cyrillicFolder + "/" + cyrillicProfile, L"Entry"), "0");
  EXPECT_EQ(scratch.profileKey(cyrillicFolder + "/new.ini", L"Entry"), "1");
  const std::string iconNamed = scratch.profileKey(cyrillicFolder + "/new.ini", L"NAME");
  EXPECT_TRUE(ansiSpells(iconNamed)) << iconNamed;
  EXPECT_EQ(Scratch::narrowed(longName(wide(iconNamed))), Scratch::narrowed(scratch.at(cjkIcon))) << iconNamed;
  EXPECT_TRUE(scratch.exists(namedPng));
  EXPECT_EQ(GetFileAttributesW(scratch.at("locked.png").c_str()) & FILE_ATTRIBUTE_READONLY,
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

// ---------------------------------------------------------------------------
// Several files in one start.

// The non-empty lines of a text, the last one first: a run's summary.
std::string lastLine(const std::string& text) {
  const std::vector<std::string> all = lines(text);
  return all.empty() ? "" : all.back();
}

TEST(IcohostBatch, SeveralFilesEndWithASummaryByCauseAndTheWorstStatus) {
  Scratch scratch;
  std::vector<IconImage> images = {fixtures::makeImage(16, 16, 16)};
  const std::vector<uint8_t> icon = fixtures::buildIcon(images);
  std::vector<uint8_t> cursor = icon;
  cursor[2] = 2;
  scratch.makeFolder("in");
  scratch.makeFolder("out");
  scratch.put("in\\a.ico", icon);
  scratch.put("in\\b.ico", cursor);
  scratch.put("in\\c.ICO", icon);
  scratch.put("in\\notes.txt", {'x'});  // not an .ico: a folder's other files are left alone
  struct Case {
    const char* what;
    std::vector<std::string> args;
    DWORD status;
    std::vector<std::string> written;
    std::string summary;
  };
  const Case cases[] = {
      {"a folder, one refused",
       {"open", "in", "--out-dir", "out"},
       1,
       {"out\\a.png", "out\\c.png"},
       "3 files: 2 opened, 1 refused (1 cursor)"},
      {"files as BMP",
       {"open", "in/a.ico", "in/c.ICO", "--out-dir", "out", "--format", "bmp"},
       0,
       {"out\\a.bmp", "out\\c.bmp"},
       "2 files: 2 opened"},
      {"one missing is worse than one refused",
       {"info", "in/a.ico", "in/missing.ico", "in/b.ico"},
       2,
       {},
       "3 files: 1 read, 1 refused (1 cursor), 1 not used (1 missing)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = icohost(c.args, {scratch.folder(), {}});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(lastLine(run.err), c.summary) << run.err;
    // Standard error is not a terminal here: no progress lines.
    EXPECT_FALSE(contains(run.err, "[1/")) << run.err;
    for (const std::string& name : c.written) EXPECT_TRUE(scratch.exists(name)) << name;
  }
  EXPECT_FALSE(scratch.exists("out\\b.png"));
  EXPECT_FALSE(scratch.exists("out\\notes.png"));
  // Each file's refusal is told as one run of it alone tells it, before the summary.
  const Outcome alone = icohost({"info", "in/b.ico"}, {scratch.folder(), {}});
  const Outcome several = icohost({"info", "in/a.ico", "in/b.ico"}, {scratch.folder(), {}});
  EXPECT_EQ(several.err, alone.err + "2 files: 1 read, 1 refused (1 cursor)\n");
  EXPECT_EQ(lines(several.out).front(), "file: in/a.ico");
  EXPECT_TRUE(contains(several.out, "\n\nfile: in/b.ico\n")) << several.out;
}

// Runs icogen.exe, which writes the demo's samples into a folder.
bool writeSamples(const std::wstring& folder) {
  std::wstring line = quote(programFolder() + "icogen.exe") + L" \"" + folder + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<wchar_t> mutableLine(line.begin(), line.end());
  mutableLine.push_back(L'\0');
  if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, 60000);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status == 0;
}

TEST(IcohostBatch, AFolderOfSamplesGivesWhatEachFileGivesAlone) {
  Scratch scratch;
  scratch.makeFolder("samples");
  scratch.makeFolder("batch");
  scratch.makeFolder("single");
  ASSERT_TRUE(writeSamples(scratch.at("samples")));
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(scratch.at("samples\\*.ico").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    char name[MAX_PATH];
    WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr);
    names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 20u);
  const Setting here = {scratch.folder(), {}};
  const std::string count = std::to_string(names.size());

  const Outcome opened = icohost({"open", "samples", "--out-dir", "batch"}, here);
  EXPECT_EQ(opened.status, 0u) << opened.err;
  EXPECT_EQ(opened.out, "");
  const Outcome read = icohost({"info", "samples"}, here);
  EXPECT_EQ(read.status, 0u) << read.err;
  std::string err;
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const std::string base = names[i].substr(0, names[i].size() - 4);
    const Outcome one = icohost({"open", "samples/" + names[i], "single/" + base + ".png"}, here);
    EXPECT_EQ(one.status, 0u) << one.err;
    err += one.err;
    const std::string batchBytes = slurp(scratch.at("batch\\" + base + ".png"));
    const std::string singleBytes = slurp(scratch.at("single\\" + base + ".png"));
    EXPECT_FALSE(singleBytes.empty());
    EXPECT_TRUE(batchBytes == singleBytes) << "batch/" << base << ".png differs from the one-file run's";
    out += (i == 0 ? "" : "\n") + std::string("file: samples/") + names[i] + "\n" +
           icohost({"info", "samples/" + names[i]}, here).out;
  }
  EXPECT_EQ(opened.err, err + count + " files: " + count + " opened\n");
  EXPECT_EQ(read.err, count + " files: " + count + " read\n");
  EXPECT_TRUE(read.out == out) << "info over the folder differs from the one-file runs";
}

TEST(IcohostHelp, ListsEveryCommandWithAnExample) {
  const Outcome run = icohost({"--help"});
  ASSERT_EQ(run.status, 0u);
  EXPECT_EQ(run.err, "");
  for (const char* command : {"info", "open", "save", "about", "props", "choose"}) {
    // The line break and two spaces tie the match to the start of a line in the command list, so a
    // command that is merely mentioned in a sentence does not count.
    EXPECT_TRUE(contains(run.out, std::string("\n  ") + command)) << command;
    EXPECT_TRUE(contains(run.out, std::string("e.g. icohost ") + command)) << command;
  }
}

// The texts of a file's version resource as the version library reads them, in
// --version's form.
std::string versionTexts(const std::string& path) {
  DWORD ignored = 0;
  std::vector<BYTE> block(GetFileVersionInfoSizeA(path.c_str(), &ignored));
  if (block.empty() || !GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()))
    return "";
  std::string text;
  for (const char* key : {"ProductName", "ProductVersion", "FileDescription", "FileVersion", "InternalName",
                          "OriginalFilename", "CompanyName", "LegalCopyright"}) {
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(block.data(), (std::string("\\StringFileInfo\\040904E4\\") + key).c_str(), &value, &length))
      text += std::string("  ") + key + ": " + static_cast<const char*>(value) + "\n";
  }
  return text;
}

TEST(IcohostVersion, PrintsTheVersionResourcesOfIcohostAndOfTheModuleItWouldLoad) {
  const std::string own = "icohost: icohost.exe\n" + versionTexts(programFolder() + "icohost.exe");
  EXPECT_TRUE(contains(own, "  FileVersion: " VUZAZO_VERSION_TEXT "\n")) << own;
  const Outcome plain = icohost({"--version"});
  ASSERT_EQ(plain.status, 0u) << plain.err;
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, own + "module: VUZAZO.fio beside icohost.exe\n" + versionTexts(programFolder() + "VUZAZO.fio"));
  // Another module is read as named, whatever it is.
  const std::string other = programFolder() + "DADUVUV.dll";
  const Outcome named = icohost({"--module", other, "--version"});
  ASSERT_EQ(named.status, 0u) << named.err;
  EXPECT_EQ(named.out, own + "module: " + other + "\n" + versionTexts(other));
  EXPECT_TRUE(contains(named.out, "  OriginalFilename: DADUVUV.dll\n")) << named.out;
}

// The module is given a name the ANSI code page cannot spell in its short form;
// where the file system has none, nothing is given and the command says why.
TEST(IcohostShortNames, AShortFormIsGivenOnlyWhereItSpellsAndNamesTheSameFile) {
  using vuzazo::icohost::FileArg;
  using vuzazo::icohost::moduleSpelling;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"icohost-short-\x0447-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring cyrillic = folder + L"\\\x0447.ini";
  const std::wstring plain = folder + L"\\plain.ini";
  for (const std::wstring& path : {cyrillic, plain})
    CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  const std::string codePage = "the ANSI code page (" + std::to_string(GetACP()) + ")";
  auto none = [](const std::wstring&) { return std::wstring(); };
  auto unchanged = [](const std::wstring& path) { return path; };
  // A lookup that answers with another file's short name.
  auto elsewhere = [&](const std::wstring&) { return shortName(plain); };
  struct Case {
    const char* what;
    std::wstring path;
    vuzazo::icohost::ShortNameLookup lookup;
    std::string refusal;  // "" for a name given
  };
  const std::string noShortName = " cannot spell its path, and the file system has no short (8.3) name for it; name it "
                                  "and its folders in characters the code page has";
  const std::vector<Case> cases = {
      {"the platform's short name", cyrillic, vuzazo::icohost::platformShortName, ""},
      {"a new file in the folder, by the folder's short name", folder + L"\\new.ini",
       vuzazo::icohost::platformShortName, ""},
      {"no short names", cyrillic, none, "cannot pass X to the module: " + codePage + noShortName},
      {"a short name that is the long one", cyrillic, unchanged, "cannot pass X to the module: " + codePage + noShortName},
      {"a short name of another file", cyrillic, elsewhere, "cannot pass X to the module: " + codePage + noShortName},
      {"a new file in a folder without a short name", folder + L"\\new.ini", none,
       "cannot pass X to the module: " + codePage +
           " cannot spell its folder, and the file system has no short (8.3) name for it; name the folders in "
           "characters the code page has"},
      {"a new file the code page cannot spell", folder + L"\\\x0448.ini", vuzazo::icohost::platformShortName,
       "cannot pass X to the module: " + codePage +
           " cannot spell its name, and a file not made yet has no short (8.3) name; name it in characters the code "
           "page has, or make the file first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const std::string given = moduleSpelling(FileArg{c.path, "X"}, c.lookup);
      EXPECT_EQ(c.refusal, "") << "given " << given;
      EXPECT_TRUE(ansiSpells(given)) << given;
      // The name given is the file's: the same file where there is one, or the
      // same folder and name where there is not.
      wchar_t back[MAX_PATH] = L"";
      MultiByteToWideChar(CP_ACP, 0, given.c_str(), -1, back, MAX_PATH);
      const std::wstring named = back;
      if (GetFileAttributesW(c.path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        EXPECT_EQ(longName(named), c.path) << given;
      } else {
        const size_t slash = named.find_last_of(L'\\');
        EXPECT_EQ(longName(named.substr(0, slash)) + named.substr(slash), c.path) << given;
      }
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.refusal);
    }
  }
  // A name the code page spells is given as it is.
  EXPECT_EQ(moduleSpelling(FileArg{L"C:\\plain\\x.ini", "x"}, none), "C:\\plain\\x.ini");
  for (const std::wstring& path : {cyrillic, plain}) DeleteFileW(path.c_str());
  RemoveDirectoryW(folder.c_str());
}

// ---------------------------------------------------------------------------
// Dialogs (under Xvfb in CTest).

// The control lines of --print-controls, by id.
std::map<int, std::string> controls(const std::string& out) {
  // Only lines that start with "control id=" and a number are taken. When several controls share
  // an id the first line is kept, so a later one cannot hide it.
  std::map<int, std::string> result;
  for (const std::string& line : lines(out)) {
    int id = 0;
    if (std::sscanf(line.c_str(), "control id=%d", &id) == 1 && !result.count(id)) result[id] = line;
  }
  return result;
}

TEST(IcohostDialogs, AboutShowsTheFormatInformationAndClosesWithOk) {
  const Outcome run = icohost({"about", "--print-controls", "--press", "ok"});
  ASSERT_EQ(run.status, 0u) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(contains(run.out, "dialog class=#32770 text=\"ICO Format Info\"")) << run.out;
  auto c = controls(run.out);
  // Control 1 is the OK button. Its line has to exist before it is read, or [] would add an empty
  // one and the next checks would fail with nothing to show.
  ASSERT_TRUE(c.count(1));
  EXPECT_TRUE(contains(c[1], "class=Button visible=1 enabled=1")) << c[1];
  EXPECT_TRUE(contains(c[1], "text=\"OK\""));
  EXPECT_TRUE(contains(run.out, "text=\"ICO is the Windows icon-resource file format. \""));
  EXPECT_EQ(lines(run.out).back(), "result: 1");
}

TEST(IcohostDialogs, PropsEndsWithTheButtonPressedAndRefusesAHiddenOne) {
  std::vector<IconImage> images = {fixtures::makeImage(48, 48, 16)};
  TempFile icon(fixtures::buildIcon(images));

  // --prev makes the previous button usable. The next button, 202, is then visible but disabled,
  // which the last part of this test relies on.
  const Outcome prev = icohost({"props", icon.path(), "--prev", "--print-controls", "--press", "prev"});
  ASSERT_EQ(prev.status, 0u) << prev.err;
  EXPECT_EQ(lines(prev.out).back(), "result: 2");
  auto c = controls(prev.out);
  EXPECT_TRUE(contains(c[IDOK], "visible=1 enabled=1"));
  EXPECT_TRUE(contains(c[201], "visible=1 enabled=1")) << c[201];
  EXPECT_TRUE(contains(c[202], "visible=1 enabled=0")) << c[202];
  EXPECT_TRUE(contains(c[121], "text=\"Indexed 16-Color (4-bit)\"")) << c[121];
  EXPECT_TRUE(contains(c[122], "text=\"48 Pixels\"")) << c[122];

  // The result tells which button closed the dialog: 1 for OK, 2 for previous and 3 for next.
  EXPECT_EQ(lines(icohost({"props", icon.path(), "--next", "--press", "next"}).out).back(), "result: 3");
  EXPECT_EQ(lines(icohost({"props", icon.path(), "--press", "ok"}).out).back(), "result: 1");

  // Without --prev or --next the button is hidden, and pressing it is refused before anything is
  // printed on standard output.
  const Outcome hidden = icohost({"props", icon.path(), "--press", "prev"});
  EXPECT_EQ(hidden.status, 2u);
  EXPECT_EQ(hidden.out, "");
  EXPECT_TRUE(contains(hidden.err, "prev button is hidden")) << hidden.err;

  // With --prev alone the next button is shown but disabled, so the refusal has to give that
  // reason and not that the button is hidden.
  const Outcome disabled = icohost({"props", icon.path(), "--prev", "--press", "next"});
  EXPECT_EQ(disabled.status, 2u);
  EXPECT_TRUE(contains(disabled.err, "next button is disabled")) << disabled.err;
}

TEST(IcohostDialogs, ChooseWritesTheChoiceToTheProfileAndPrintsIt) {
  std::vector<IconImage> images = {fixtures::makeImage(16, 16, 16), fixtures::makeImage(32, 32, 2),
                                   fixtures::makeImage(24, 24, 0)};
  TempFile icon(fixtures::buildIcon(images));
  TempFile profile({}, ".ini");

  const Outcome ok = icohost({"choose", icon.path(), "--index", "1", "--profile", profile.path(), "--press", "ok"});
  ASSERT_EQ(ok.status, 0u) << ok.err;
  EXPECT_EQ(ok.out, "result: 1\nindex: 1\n");
  char text[MAX_PATH] = "";
  GetPrivateProfileStringA("ICON", "Entry", "", text, sizeof text, profile.path().c_str());
  EXPECT_STREQ(text, "1");
  GetPrivateProfileStringA("ICON", "NAME", "", text, sizeof text, profile.path().c_str());
  EXPECT_EQ(std::string(text), icon.path());

  const Outcome cancel =
      icohost({"choose", icon.path(), "--index", "2", "--profile", profile.path(), "--press", "cancel"});
  ASSERT_EQ(cancel.status, 0u) << cancel.err;
  EXPECT_EQ(cancel.out, "result: 0\nindex: 2\n");
  GetPrivateProfileStringA("ICON", "Entry", "", text, sizeof text, profile.path().c_str());
  EXPECT_STREQ(text, "2");

  const Outcome outOfRange = icohost({"choose", icon.path(), "--index", "3", "--press", "ok"});
  EXPECT_EQ(outOfRange.status, 2u);
  EXPECT_TRUE(contains(outOfRange.err, "holds 3 icons")) << outOfRange.err;
}

TEST(IcohostDialogs, CaptureSavesTheDialogAsShownWithItsPaintedIcons) {
  std::vector<IconImage> images = {fixtures::makeImage(32, 32, 16), fixtures::makeImage(32, 32, 0)};
  TempFile icon(fixtures::buildIcon(images));
  TempFile profile({}, ".ini");
  TempFile png({}, ".png");
  const Outcome run = icohost({"choose", icon.path(), "--profile", profile.path(), "--capture", png.path(),
                               "--print-controls", "--press", "ok"});
  ASSERT_EQ(run.status, 0u) << run.err;
  long w = 0, h = 0;
  for (const std::string& line : lines(run.out))
    if (line.rfind("dialog ", 0) == 0) std::sscanf(line.c_str() + line.find("size="), "size=%ld,%ld", &w, &h);
  const Rgb24 picture = loadPng(png.path());
  ASSERT_EQ(static_cast<long>(picture.width), w);
  ASSERT_EQ(static_cast<long>(picture.height), h);
  // The highlighted icon's frame is pure red; nothing else in the dialog is.
  unsigned red = 0;
  for (unsigned y = 0; y < picture.height; ++y)
    for (unsigned x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.at(x, y);
      red += p[2] == 255 && p[1] == 0 && p[0] == 0;
    }
  EXPECT_GE(red, 4u * 32u);
}

}  // namespace
