// How fast the module opens and saves icons, measured against what a Windows
// program would otherwise use and against the bare file reads: for each generated
// icon (indexed, and true colour as 32-bit bitmaps and PNGs), in one process and
// interleaved, the module's open (inspection, then
// decoding into a row-copying callback), USER32's LoadImageA + GetDIBits, the
// imaging codecs' icon decoder + CopyPixels, and the floor: the very _llseek and
// _lread calls the module made, of the same sizes, into one buffer. Then the save
// of a 255 x 255 image against the floor of the writes it makes.
//
// With --files, the same side-by-side open over every .ico in a folder instead:
// the user's own icons, a row per file and the median and worst ratios over them
// (--shown names the folder as the user typed it, for the report). The
// module chooses its image as for the host; LoadImageA is asked for that size and
// the codec decodes its first frame of that size. Nothing says what such a file
// should hold, so its rows are not checked (the generated run checks them).
//
// Every figure includes opening and closing the file by name, because both
// platform readers do that themselves. Figures are medians of QueryPerformanceCounter
// intervals in microseconds.
//
//   open_bench.exe [--iterations N] [--files FOLDER [--shown NAME] [--utf8]]
#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/ico/ico_layout.h"
#include "tools/host_side/host_record_layout.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/true_colour_builder.h"
#include "tests/kit/true_colour_reference.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"

namespace hostrec = vuzazo::hostrec;

namespace {

// ---------------------------------------------------------------- timing

double ticksPerMicrosecond() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(f.QuadPart) / 1e6;
}

LONGLONG now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---------------------------------------------------------------- fixtures

enum class MaskKind { Opaque, Partial };

// The typical icon shape: opaque inside the inscribed circle, transparent in the
// corners, so mask rows mix whole opaque words, whole transparent words and
// words that change inside.
std::vector<uint8_t> circleMask(unsigned w, unsigned h) {
  std::vector<uint8_t> mask(w * h, 0);
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, r = std::min(w, h) / 2.0;
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      const double dx = x - cx, dy = y - cy;
      mask[y * w + x] = dx * dx + dy * dy > r * r ? 1 : 0;
    }
  return mask;
}

fixtures::IconImage benchImage(unsigned size, uint8_t colorCount, MaskKind kind) {
  fixtures::IconImage image = fixtures::makeImage(size, size, colorCount);
  // A white entry, so that transparent pixels of 4- and 8-bit images take an
  // index of their own and the check below sees the painting.
  if (colorCount != 2) image.palette.back() = {255, 255, 255, 0};
  if (kind == MaskKind::Partial) image.mask = circleMask(size, size);
  return image;
}

// The pair that prices the look at the rows a table without white costs: a
// 48 x 48 256-colour circle whose transparent pixels are stored as index 0, which
// is black, with no white entry, against the same icon with white as its last entry.
fixtures::IconImage whitePairImage(bool withWhite) {
  fixtures::IconImage image = benchImage(48, 0, MaskKind::Partial);
  image.palette.back() = fixtures::distinctPalette(256).back();
  image.palette[0] = {0, 0, 0, 0};
  for (size_t i = 0; i < image.mask.size(); ++i)
    if (image.mask[i]) image.pixels[i] = 0;
  if (withWhite) image.palette.back() = {255, 255, 255, 0};
  return image;
}

// An icon-like true-colour picture: a disc in a diagonal gradient of many colours,
// its edge fading over one pixel, over a soft shadow, clear in the corners.
std::vector<fixtures::Rgba> iconPicture(unsigned s) {
  std::vector<fixtures::Rgba> out;
  for (unsigned y = 0; y < s; ++y)
    for (unsigned x = 0; x < s; ++x) {
      const double u = (x + 0.5) / s, v = (y + 0.5) / s;
      const double cover = std::min(1.0, std::max(0.0, (0.42 - std::hypot(u - 0.5, v - 0.46)) * s + 0.5));
      const double fall = 1 - std::hypot((u - 0.55) / 0.4, (v - 0.88) / 0.08);
      const double shadow = fall > 0 ? 0.4 * fall : 0;
      const double a = cover + shadow * (1 - cover);
      auto channel = [&](double c) { return static_cast<uint8_t>(std::lround(a > 0 ? 255 * c * cover / a : 0)); };
      out.push_back({channel(0.2 + 0.8 * u), channel(0.95 - 0.7 * v), channel(0.5 + 0.45 * std::sin(7 * u + 4 * v)),
                     static_cast<uint8_t>(std::lround(255 * a))});
    }
  return out;
}

// What the host should receive for row y (top row 0) of an image, in its own
// form: one index per byte for 4 and 8 bits, packed bits for 1 bit.
std::vector<uint8_t> expectedHostRow(const fixtures::IconImage& image, unsigned y) {
  const unsigned w = image.width;
  if (image.colorCount == 2) {
    std::vector<uint8_t> row((w + 7) / 8, 0);
    for (unsigned x = 0; x < w; ++x)
      if ((image.pixel(x, y) & 1) || image.transparent(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return row;
  }
  const uint8_t white = fixtures::openedPalette(image).white;
  std::vector<uint8_t> row(w);
  for (unsigned x = 0; x < w; ++x) row[x] = image.transparent(x, y) ? white : image.pixel(x, y);
  return row;
}

// ---------------------------------------------------------------- the module's open

struct RowSink {
  std::vector<uint8_t> pixels;  // the whole image, top row first, host form
  unsigned rowBytes = 0;
  unsigned height = 0;
  unsigned calls = 0;
};

LONG WINAPI copyRow(LONG context, LONG, LONG row, LONG, LONG, void** rowCell, LONG, LONG, LONG) {
  RowSink* sink = reinterpret_cast<RowSink*>(context);
  if (row < 0 || static_cast<unsigned>(row) >= sink->height) return 0;
  std::memcpy(&sink->pixels[static_cast<size_t>(row) * sink->rowBytes], *rowCell, sink->rowBytes);
  ++sink->calls;
  return 1;
}

void releaseRecord(HGLOBAL record) {
  if (uint8_t* r = static_cast<uint8_t*>(GlobalLock(record))) {
    HGDIOBJ palette = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(vuzazo::loadU32(r + hostrec::kPalette)));
    GlobalUnlock(record);
    if (palette) DeleteObject(palette);
  }
  GlobalFree(record);
}

// The colours of the record's palette.
std::vector<PALETTEENTRY> recordPalette(HGLOBAL record) {
  std::vector<PALETTEENTRY> entries;
  if (const uint8_t* r = static_cast<const uint8_t*>(GlobalLock(record))) {
    HPALETTE palette = reinterpret_cast<HPALETTE>(static_cast<uintptr_t>(vuzazo::loadU32(r + hostrec::kPalette)));
    GlobalUnlock(record);
    entries.resize(256);
    entries.resize(palette ? GetPaletteEntries(palette, 0, 256, entries.data()) : 0);
  }
  return entries;
}

// Opens the file like the host: inspection, then decoding. False when the module
// could not open it. With palette, the record's palette is kept too.
bool moduleOpen(const VuzazoModule& m, const std::string& path, RowSink& sink,
                std::vector<PALETTEENTRY>* palette = nullptr) {
  HFILE file = _lopen(path.c_str(), OF_READ);
  if (file == HFILE_ERROR) return false;
  HGLOBAL record = m.qvIcoGetFileData(file, 0, 0, 0);
  bool ok = false;
  if (record && record != reinterpret_cast<HGLOBAL>(-1)) {
    sink.calls = 0;
    ok = m.qvIcoFileRead(file, 0, record, reinterpret_cast<LONG>(&sink), copyRow, 0) == 1;
    if (palette) *palette = recordPalette(record);
    releaseRecord(record);
  }
  _lclose(file);
  return ok;
}

// ---------------------------------------------------------------- the floor

struct FileOp {
  enum Kind { Seek, Read, Write } kind;
  LONG value;  // offset for Seek, count for Read and Write
};

// The module's own file calls, recorded through its import table.
std::vector<FileOp> fileOpsOf(const PlatformSpy& spy) {
  std::vector<FileOp> ops;
  for (const Call& c : spy.log()) {
    if (c.fn == Fn::Llseek) ops.push_back({FileOp::Seek, static_cast<LONG>(c.args[1])});
    if (c.fn == Fn::Lread) ops.push_back({FileOp::Read, static_cast<LONG>(c.args[2])});
    if (c.fn == Fn::Lwrite) ops.push_back({FileOp::Write, static_cast<LONG>(c.args[2])});
  }
  return ops;
}

// The reads a one-image file needs, as the module is meant to make them; stands in
// for the recording while the module cannot open the file.
std::vector<FileOp> plannedReads(const fixtures::IconImage& image) {
  const LONG w = image.width, h = image.height;
  const LONG n = static_cast<LONG>(image.palette.size());
  const LONG bits = fixtures::bitsForColorCount(image.colorCount);
  const LONG s = static_cast<LONG>(fixtures::storedRowSize(w, bits));
  const LONG mrow = static_cast<LONG>(fixtures::storedRowSize(w, 1));
  const LONG pixels = static_cast<LONG>(image.imageOffset) + 40 + 4 * n;
  std::vector<FileOp> ops = {{FileOp::Seek, 0},
                             {FileOp::Read, 6},
                             {FileOp::Read, 16},
                             {FileOp::Seek, static_cast<LONG>(image.imageOffset)},
                             {FileOp::Read, 40}};
  if (image.colorCount != 2) {
    ops.push_back({FileOp::Seek, static_cast<LONG>(image.imageOffset) + 40});
    ops.push_back({FileOp::Read, 4 * n});
  }
  ops.push_back({FileOp::Seek, pixels + h * s});
  ops.push_back({FileOp::Read, h * mrow});
  ops.push_back({FileOp::Seek, pixels});
  for (LONG i = 0; i < h; ++i) ops.push_back({FileOp::Read, s});
  return ops;
}

// The same for a one-image true-colour file: header and directory, then the block
// whole, read once to inspect and again to decode.
std::vector<FileOp> plannedTrueColourReads(LONG blockOffset, LONG blockSize) {
  return {{FileOp::Seek, 0},         {FileOp::Read, 6},           {FileOp::Read, 16},       {FileOp::Seek, blockOffset},
          {FileOp::Read, blockSize}, {FileOp::Seek, blockOffset}, {FileOp::Read, blockSize}};
}

unsigned countOf(const std::vector<FileOp>& ops, FileOp::Kind kind) {
  return static_cast<unsigned>(
      std::count_if(ops.begin(), ops.end(), [kind](const FileOp& o) { return o.kind == kind; }));
}

// Room for the largest read of a generated file: a 256 x 256 32-bit block whole.
uint8_t floorBuffer[1 << 20];

bool floorRead(const std::string& path, const std::vector<FileOp>& ops) {
  HFILE file = _lopen(path.c_str(), OF_READ);
  if (file == HFILE_ERROR) return false;
  bool ok = true;
  for (const FileOp& op : ops) {
    if (op.kind == FileOp::Seek) {
      ok &= _llseek(file, op.value, FILE_BEGIN) == op.value;
    } else if (op.kind == FileOp::Read) {
      // A read larger than the buffer (a user's icon may hold one) goes in pieces.
      for (LONG left = op.value; ok && left > 0;) {
        const UINT piece = static_cast<UINT>(std::min<LONG>(left, static_cast<LONG>(sizeof floorBuffer)));
        ok &= _lread(file, floorBuffer, piece) == piece;
        left -= static_cast<LONG>(piece);
      }
      ok &= op.value >= 0;
    }
  }
  _lclose(file);
  return ok;
}

// Just opening and closing the file: the part of every figure that no reader avoids.
bool openClose(const std::string& path) {
  HFILE file = _lopen(path.c_str(), OF_READ);
  if (file == HFILE_ERROR) return false;
  _lclose(file);
  return true;
}

bool floorWrite(const std::string& path, const std::vector<FileOp>& ops) {
  HFILE file = _lcreat(path.c_str(), 0);
  if (file == HFILE_ERROR) return false;
  bool ok = true;
  for (const FileOp& op : ops) {
    if (op.kind == FileOp::Seek) {
      ok &= _llseek(file, op.value, FILE_BEGIN) == op.value;
    } else if (op.kind == FileOp::Write) {
      ok &= _lwrite(file, reinterpret_cast<LPCCH>(floorBuffer), static_cast<UINT>(op.value)) ==
            static_cast<UINT>(op.value);
    }
  }
  _lclose(file);
  return ok;
}

// ---------------------------------------------------------------- USER32

struct User32Reader {
  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<uint8_t> pixels;
  ~User32Reader() { DeleteDC(dc); }

  // LoadImageA from the file at the image's own size (or, given one, the image
  // nearest that size), then the colour bitmap's pixels as 32-bit top-down DIB
  // rows. A monochrome icon has no colour bitmap; its mask bitmap (AND over XOR)
  // is read instead.
  bool read(const std::string& path, unsigned* widthOut = nullptr, unsigned* heightOut = nullptr, int cx = 0,
            int cy = 0) {
    HICON icon = static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, cx, cy, LR_LOADFROMFILE));
    if (!icon) return false;
    ICONINFO ii = {};
    bool ok = GetIconInfo(icon, &ii) != 0;
    if (ok) {
      HBITMAP bitmap = ii.hbmColor ? ii.hbmColor : ii.hbmMask;
      BITMAP bm = {};
      GetObjectA(bitmap, sizeof bm, &bm);
      BITMAPINFO bi = {};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = bm.bmWidth;
      bi.bmiHeader.biHeight = -bm.bmHeight;
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      pixels.resize(static_cast<size_t>(bm.bmWidth) * bm.bmHeight * 4);
      ok = GetDIBits(dc, bitmap, 0, bm.bmHeight, pixels.data(), &bi, DIB_RGB_COLORS) == bm.bmHeight;
      if (widthOut) *widthOut = bm.bmWidth;
      if (heightOut) *heightOut = bm.bmHeight;
      if (ii.hbmColor) DeleteObject(ii.hbmColor);
      if (ii.hbmMask) DeleteObject(ii.hbmMask);
    }
    DestroyIcon(icon);
    return ok;
  }
};

// ---------------------------------------------------------------- imaging codecs

struct CodecReader {
  IWICImagingFactory* factory = nullptr;
  std::string unavailable;  // why the decoder cannot be measured, when it cannot
  std::vector<uint8_t> pixels;

  CodecReader() {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) {
      unavailable = "CoInitializeEx failed, " + hex(hr);
      return;
    }
    hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                          reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) unavailable = "no imaging factory, " + hex(hr);
  }
  ~CodecReader() {
    if (factory) factory->Release();
    CoUninitialize();
  }

  static std::string hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(hr));
    return text;
  }

  // The icon decoder itself (not found by probing), on a stream over the file,
  // one frame (the first unless told), every pixel copied out as the decoder
  // gives it (32-bit BGRA).
  HRESULT read(const std::wstring& path, unsigned* widthOut = nullptr, unsigned* heightOut = nullptr,
               GUID* formatOut = nullptr, UINT frameIndex = 0) {
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    HRESULT hr = factory->CreateStream(&stream);
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_READ);
    if (SUCCEEDED(hr)) hr = factory->CreateDecoder(GUID_ContainerFormatIco, nullptr, &decoder);
    if (SUCCEEDED(hr)) hr = decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(frameIndex, &frame);
    UINT w = 0, h = 0;
    if (SUCCEEDED(hr)) hr = frame->GetSize(&w, &h);
    if (SUCCEEDED(hr) && formatOut) hr = frame->GetPixelFormat(formatOut);
    if (SUCCEEDED(hr)) {
      pixels.resize(static_cast<size_t>(w) * h * 4);
      hr = frame->CopyPixels(nullptr, w * 4, static_cast<UINT>(pixels.size()), pixels.data());
    }
    if (widthOut) *widthOut = w;
    if (heightOut) *heightOut = h;
    if (frame) frame->Release();
    if (decoder) decoder->Release();
    if (stream) stream->Release();
    return hr;
  }

  // The first frame of the file of this size, or 0 when none is.
  UINT frameOfSize(const std::wstring& path, unsigned width, unsigned height) {
    IWICBitmapDecoder* decoder = nullptr;
    UINT found = 0;
    if (SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, &decoder))) {
      UINT count = 0;
      decoder->GetFrameCount(&count);
      for (UINT i = 0; i < count; ++i) {
        IWICBitmapFrameDecode* frame = nullptr;
        UINT w = 0, h = 0;
        const bool same =
            SUCCEEDED(decoder->GetFrame(i, &frame)) && SUCCEEDED(frame->GetSize(&w, &h)) && w == width && h == height;
        if (frame) frame->Release();
        if (same) {
          found = i;
          break;
        }
      }
      decoder->Release();
    }
    return found;
  }
};

// ---------------------------------------------------------------- one open case

// Which kind of file a case opens: indexed (the image below), or a true-colour
// 32-bit bitmap or PNG.
enum class TrueColourKind { None, Dib32, Png };

struct OpenCase {
  fixtures::IconImage image;  // indexed cases
  MaskKind kind = MaskKind::Opaque;
  const char* pair = nullptr;  // one of the white pair: "white" or "nowhite"
  TrueColourKind trueColour = TrueColourKind::None;
  unsigned size = 0;                    // true colour: width and height
  std::vector<uint8_t> bytes;           // true colour: the file
  std::vector<fixtures::Rgba> picture;  // true colour: as a reader should give it
  // True colour: each pixel as the host must receive it, 0xRRGGBB: the core's own
  // laying over white and reduction of the picture, which the module's must match.
  std::vector<uint32_t> hostColours;
  std::string path;
  std::wstring widePath;
  std::vector<FileOp> reads;
  bool moduleWorks = false;
  bool recorded = false;     // reads come from the module rather than the plan
  bool rowsMatch = false;    // the module's rows are the ones the image holds
  bool codecAgrees = false;  // the codec's colours agree with the module's rows
  std::string codecNote;
  bool user32Works = false;
  double open = 0, module = 0, floor = 0, user32 = 0, codec = 0;
};

// The codec's 32-bit pixels against the module's indices through the colour
// table: opaque pixels must show their palette colour with full alpha,
// transparent ones must have alpha 0. For 1-bit rows the module has already set
// transparent bits, so only opaque pixels are compared.
bool codecAgreesWithModule(const OpenCase& c, const RowSink& sink, const std::vector<uint8_t>& bgra) {
  const fixtures::IconImage& im = c.image;
  for (unsigned y = 0; y < im.height; ++y)
    for (unsigned x = 0; x < im.width; ++x) {
      const uint8_t* p = &bgra[(static_cast<size_t>(y) * im.width + x) * 4];
      if (im.transparent(x, y)) {
        if (p[3] != 0) return false;
        continue;
      }
      const uint8_t* row = &sink.pixels[static_cast<size_t>(y) * sink.rowBytes];
      const unsigned index = im.colorCount == 2 ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x];
      const fixtures::Rgbq& q = im.palette[index];
      if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2] || p[3] != 255) return false;
    }
  return true;
}

// True colour: the codec's pixels against the picture, both as they look on white
// (alpha must be the same too).
bool codecAgreesWithPicture(const OpenCase& c, const std::vector<uint8_t>& bgra) {
  for (size_t i = 0; i < c.picture.size(); ++i) {
    const fixtures::Rgba& p = c.picture[i];
    const uint8_t* q = &bgra[i * 4];
    if (q[3] != p[3]) return false;
    for (int k = 0; k < 3; ++k) {
      const unsigned over = (p[k] * p[3] + 255 * (255 - p[3]) + 127) / 255;
      const unsigned codec = (q[2 - k] * q[3] + 255 * (255 - q[3]) + 127) / 255;
      if (over != codec) return false;
    }
  }
  return true;
}

// True colour: every index the module delivered names, in the record's palette,
// the colour the core's reduction gives that pixel.
bool moduleRowsMatchReduction(const OpenCase& c, const RowSink& sink, const std::vector<PALETTEENTRY>& palette) {
  for (size_t i = 0; i < c.hostColours.size(); ++i) {
    const uint8_t index = sink.pixels[i];
    if (index >= palette.size()) return false;
    const PALETTEENTRY& e = palette[index];
    if ((static_cast<uint32_t>(e.peRed) << 16 | e.peGreen << 8 | e.peBlue) != c.hostColours[i]) return false;
  }
  return true;
}

// A true-colour case: the file, the picture, and its colours after the core's
// reduction.
OpenCase trueColourCase(TrueColourKind kind, unsigned size) {
  OpenCase c;
  c.trueColour = kind;
  c.size = size;
  c.kind = MaskKind::Partial;
  const std::vector<fixtures::Rgba> drawn = iconPicture(size);
  if (kind == TrueColourKind::Dib32) {
    fixtures::DibImage dib;
    dib.width = dib.height = size;
    dib.kind = fixtures::DibKind::Rgb32Alpha;
    dib.pixels = drawn;
    dib.mask.resize(drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) dib.mask[i] = drawn[i][3] == 0;
    c.bytes = fixtures::buildIconFile({fixtures::entryFor(dib)});
    c.picture = fixtures::expectedRgba(dib);
  } else {
    fixtures::PngRecipe recipe = fixtures::pngRecipe(size, size, fixtures::kPngRgbaType, 8);
    for (size_t i = 0; i < drawn.size(); ++i)
      for (int k = 0; k < 4; ++k) recipe.samples[i * 4 + k] = drawn[i][k];
    c.bytes = fixtures::buildIconFile({fixtures::pngEntry(fixtures::writePng(recipe), size, size)});
    c.picture = drawn;
  }
  const fixtures::ReducedImage reduced = fixtures::reduceAsTheModuleDoes(
      c.bytes, vuzazo::loadU32(&c.bytes[vuzazo::dirEntryOffset(0) + vuzazo::kEntryImageOffset]));
  if (reduced.ok) {
    for (uint8_t i : reduced.indices) {
      const uint8_t* rgb = reduced.palette.rgb[i];
      c.hostColours.push_back(static_cast<uint32_t>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2]);
    }
  }
  return c;
}

unsigned widthOf(const OpenCase& c) { return c.trueColour != TrueColourKind::None ? c.size : c.image.width; }
unsigned heightOf(const OpenCase& c) { return c.trueColour != TrueColourKind::None ? c.size : c.image.height; }
// Bytes of one row as the host receives it: packed bits for black and white, one
// index a byte otherwise (true colour included).
unsigned hostRowBytes(const OpenCase& c) {
  return c.trueColour == TrueColourKind::None && c.image.colorCount == 2 ? (c.image.width + 7) / 8 : widthOf(c);
}

const char* maskName(const OpenCase& c) {
  if (c.trueColour != TrueColourKind::None) return "alpha";
  if (c.pair) return c.pair;
  return c.kind == MaskKind::Opaque ? "opaque" : "partial";
}

std::string bitsOf(const OpenCase& c) {
  if (c.trueColour == TrueColourKind::Png) return "PNG";
  if (c.trueColour == TrueColourKind::Dib32) return "32";
  return std::to_string(fixtures::bitsForColorCount(c.image.colorCount));
}

void prepare(OpenCase& c, const VuzazoModule& m, CodecReader& codec, User32Reader& user32) {
  const bool trueColour = c.trueColour != TrueColourKind::None;
  std::vector<uint8_t> bytes = c.bytes;
  if (!trueColour) {
    std::vector<fixtures::IconImage> images = {c.image};
    bytes = fixtures::buildIcon(images);
    c.image = images[0];
  }
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  char name[96];
  std::snprintf(name, sizeof name, "vuzazo-bench-%lu-%ux%u-%s-%s.ico", GetCurrentProcessId(), widthOf(c), heightOf(c),
                bitsOf(c).c_str(), maskName(c));
  c.path = std::string(folder) + name;
  c.widePath.assign(c.path.begin(), c.path.end());
  HANDLE f = CreateFileA(c.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);

  RowSink sink;
  sink.height = heightOf(c);
  sink.rowBytes = hostRowBytes(c);
  sink.pixels.assign(static_cast<size_t>(sink.rowBytes) * sink.height, 0xEE);
  std::vector<PALETTEENTRY> palette;
  {
    PlatformSpy spy(m.handle);
    c.moduleWorks = moduleOpen(m, c.path, sink, &palette) && sink.calls == sink.height;
    if (c.moduleWorks) {
      c.reads = fileOpsOf(spy);
      c.recorded = true;
    }
  }
  if (!c.recorded) {
    const uint32_t block = 6 + 16;  // the one image's block follows the directory
    c.reads =
        trueColour ? plannedTrueColourReads(block, static_cast<LONG>(bytes.size() - block)) : plannedReads(c.image);
  }
  if (c.moduleWorks && trueColour) {
    c.rowsMatch = moduleRowsMatchReduction(c, sink, palette);
  } else if (c.moduleWorks) {
    c.rowsMatch = true;
    for (unsigned y = 0; y < c.image.height; ++y) {
      const std::vector<uint8_t> want = expectedHostRow(c.image, y);
      c.rowsMatch &= std::memcmp(want.data(), &sink.pixels[y * sink.rowBytes], want.size()) == 0;
    }
  }

  unsigned w = 0, h = 0;
  c.user32Works = user32.read(c.path, &w, &h);
  if (c.user32Works && (w != widthOf(c) || (h != heightOf(c) && h != 2u * heightOf(c)))) {
    c.user32Works = false;
  }

  if (!codec.unavailable.empty()) {
    c.codecNote = codec.unavailable;
  } else {
    GUID format = {};
    const HRESULT hr = codec.read(c.widePath, &w, &h, &format);
    if (FAILED(hr)) {
      c.codecNote = "decoder failed, " + CodecReader::hex(hr);
    } else if (w != widthOf(c) || h != heightOf(c) || !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
      c.codecNote = "unexpected size or pixel format";
    } else if (trueColour) {
      c.codecAgrees = codecAgreesWithPicture(c, codec.pixels);
    } else if (c.moduleWorks) {
      c.codecAgrees = codecAgreesWithModule(c, sink, codec.pixels);
    }
  }
}

struct OpenTimes {
  double open = 0, module = 0, floor = 0, user32 = 0, codec = 0;
};

// Runs the four openers of one file and the bare open in turn, rotating which goes
// first, and keeps the median of each. An opener left empty is not run.
OpenTimes timeOpeners(const std::string& path, const std::vector<FileOp>& reads, const std::function<void()>& module,
                      const std::function<void()>& user32, const std::function<void()>& codec, int iterations,
                      double tpu) {
  std::vector<double> to, tm, tf, tu, tc;
  const int warmup = std::max(3, iterations / 20);
  for (int i = -warmup; i < iterations; ++i) {
    for (int k = 0; k < 5; ++k) {
      const int which = (i + warmup + k) % 5;
      const LONGLONG t0 = now();
      std::vector<double>* into = nullptr;
      switch (which) {
        case 0:
          if (!module) continue;
          module();
          into = &tm;
          break;
        case 1:
          floorRead(path, reads);
          into = &tf;
          break;
        case 2:
          if (!user32) continue;
          user32();
          into = &tu;
          break;
        case 3:
          if (!codec) continue;
          codec();
          into = &tc;
          break;
        case 4:
          openClose(path);
          into = &to;
          break;
      }
      const double us = (now() - t0) / tpu;
      if (i >= 0) into->push_back(us);
    }
  }
  return {median(to), median(tm), median(tf), median(tu), median(tc)};
}

void measure(OpenCase& c, const VuzazoModule& m, CodecReader& codec, User32Reader& user32, int iterations, double tpu) {
  RowSink sink;
  sink.height = heightOf(c);
  sink.rowBytes = hostRowBytes(c);
  sink.pixels.assign(static_cast<size_t>(sink.rowBytes) * sink.height, 0);
  const OpenTimes t = timeOpeners(
      c.path, c.reads, c.moduleWorks ? std::function<void()>([&] { moduleOpen(m, c.path, sink); }) : nullptr,
      c.user32Works ? std::function<void()>([&] { user32.read(c.path); }) : nullptr,
      c.codecNote.empty() ? std::function<void()>([&] { codec.read(c.widePath); }) : nullptr, iterations, tpu);
  c.open = t.open;
  c.module = t.module;
  c.floor = t.floor;
  c.user32 = t.user32;
  c.codec = t.codec;
}

std::string figure(bool have, double us) {
  if (!have) return "n/a";
  char t[32];
  std::snprintf(t, sizeof t, "%.1f", us);
  return t;
}

std::string ratio(bool have, double a, double b) {
  if (!have || b <= 0) return "n/a";
  char t[32];
  std::snprintf(t, sizeof t, "%.2f", a / b);
  return t;
}

// ---------------------------------------------------------------- where the time goes

// The module's open taken apart, for a few of the files: inspection alone,
// decoding alone (file open and inspected beforehand), and the two platform
// calls inspection makes on every file, timed on their own.
struct Breakdown {
  const OpenCase* c;
  double open = 0, inspect = 0, decode = 0, display = 0, palette = 0;
};

bool inspectOnly(const VuzazoModule& m, const std::string& path) {
  HFILE file = _lopen(path.c_str(), OF_READ);
  if (file == HFILE_ERROR) return false;
  HGLOBAL record = m.qvIcoGetFileData(file, 0, 0, 0);
  const bool ok = record && record != reinterpret_cast<HGLOBAL>(-1);
  if (ok) releaseRecord(record);
  _lclose(file);
  return ok;
}

void displayResolution() {
  HDC display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  GetDeviceCaps(display, LOGPIXELSX);
  GetDeviceCaps(display, LOGPIXELSY);
  DeleteDC(display);
}

void paletteOf(unsigned n) {
  std::vector<uint8_t> bytes(4 + 4 * n, 0);
  LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(n);
  DeleteObject(CreatePalette(lp));
}

void measureBreakdown(Breakdown& b, const VuzazoModule& m, int iterations, double tpu) {
  const OpenCase& c = *b.c;
  RowSink sink;
  sink.height = heightOf(c);
  sink.rowBytes = hostRowBytes(c);
  sink.pixels.assign(static_cast<size_t>(sink.rowBytes) * sink.height, 0);
  HFILE file = _lopen(c.path.c_str(), OF_READ);
  HGLOBAL record = m.qvIcoGetFileData(file, 0, 0, 0);
  const unsigned colours = c.trueColour != TrueColourKind::None ? 256 : static_cast<unsigned>(c.image.palette.size());
  std::vector<double> t[5];
  const int warmup = std::max(3, iterations / 20);
  for (int i = -warmup; i < iterations; ++i) {
    for (int k = 0; k < 5; ++k) {
      const int which = (i + warmup + k) % 5;
      const LONGLONG t0 = now();
      switch (which) {
        case 0:
          openClose(c.path);
          break;
        case 1:
          inspectOnly(m, c.path);
          break;
        case 2:
          m.qvIcoFileRead(file, 0, record, reinterpret_cast<LONG>(&sink), copyRow, 0);
          break;
        case 3:
          displayResolution();
          break;
        case 4:
          paletteOf(colours);
          break;
      }
      const double us = (now() - t0) / tpu;
      if (i >= 0) t[which].push_back(us);
    }
  }
  releaseRecord(record);
  _lclose(file);
  b.open = median(t[0]);
  b.inspect = median(t[1]);
  b.decode = median(t[2]);
  b.display = median(t[3]);
  b.palette = median(t[4]);
}

// ---------------------------------------------------------------- the save

struct SaveSource {
  std::vector<uint8_t> row;
  void* cell = nullptr;
  unsigned calls = 0;
};

LONG_PTR WINAPI giveRow(LONG context, LONG, LONG, LONG, LONG, LONG, LONG, LONG) {
  SaveSource* source = reinterpret_cast<SaveSource*>(context);
  source->cell = source->row.data();
  ++source->calls;
  return reinterpret_cast<LONG_PTR>(&source->cell);
}

HGLOBAL hostRecord(int32_t dataType, uint32_t w, uint32_t h, HPALETTE palette) {
  HGLOBAL record = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, hostrec::kRecordSize);
  uint8_t* r = static_cast<uint8_t*>(GlobalLock(record));
  vuzazo::storeU32(r + hostrec::kTag, hostrec::kTagValue);
  vuzazo::storeI32(r + hostrec::kDataType, dataType);
  vuzazo::storeU32(r + hostrec::kWidth, w);
  vuzazo::storeU32(r + hostrec::kHeight, h);
  vuzazo::storeU32(r + hostrec::kPalette, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(palette)));
  GlobalUnlock(record);
  return record;
}

HPALETTE makePalette(unsigned n) {
  std::vector<uint8_t> bytes(4 + 4 * n);
  LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(n);
  const std::vector<fixtures::Rgbq> colours = fixtures::distinctPalette(n);
  for (unsigned i = 0; i < n; ++i) {
    PALETTEENTRY e = {colours[i][2], colours[i][1], colours[i][0], 0};
    std::memcpy(bytes.data() + 4 + 4 * i, &e, sizeof e);
  }
  return CreatePalette(lp);
}

struct SaveCase {
  const char* name;
  int32_t dataType;
  unsigned colours;
  uint32_t fileSize;
  std::vector<FileOp> writes;
  bool works = false;
  double module = 0, floor = 0;
};

bool moduleSave(const VuzazoModule& m, const std::string& path, HGLOBAL record, SaveSource& source) {
  HFILE file = _lcreat(path.c_str(), 0);
  if (file == HFILE_ERROR) return false;
  source.calls = 0;
  const bool ok = m.qvIcoFileWrite(file, record, reinterpret_cast<LONG>(&source), giveRow) == 1;
  _lclose(file);
  return ok;
}

void runSave(SaveCase& c, const VuzazoModule& m, int iterations, double tpu) {
  const uint32_t w = 255, h = 255;
  SaveSource source;
  if (c.dataType == hostrec::kBlackWhite) {
    source.row.assign((w + 7) / 8, 0);
    for (unsigned x = 0; x < w; ++x)
      if ((x / 3) % 2) source.row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  } else {
    source.row.resize(w);
    for (unsigned x = 0; x < w; ++x) source.row[x] = static_cast<uint8_t>(x % 16);
  }
  HPALETTE palette = makePalette(c.colours);
  HGLOBAL record = hostRecord(c.dataType, w, h, palette);
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  const std::string modulePath = std::string(folder) + "vuzazo-bench-save-" + c.name + ".ico";
  const std::string floorPath = std::string(folder) + "vuzazo-bench-floor-" + c.name + ".ico";
  {
    PlatformSpy spy(m.handle);
    c.works = moduleSave(m, modulePath, record, source) && source.calls == 32;
    c.writes = fileOpsOf(spy);
  }
  if (c.works) {
    WIN32_FILE_ATTRIBUTE_DATA a = {};
    GetFileAttributesExA(modulePath.c_str(), GetFileExInfoStandard, &a);
    c.works = a.nFileSizeLow == c.fileSize;
  }
  if (!c.works) {
    // The writes the module is meant to make: three headers, the palette at 62,
    // 32 rows after it, the mask.
    const LONG rowBytes = c.colours == 16 ? 16 : 4;
    c.writes = {{FileOp::Write, 6},
                {FileOp::Write, 16},
                {FileOp::Write, 40},
                {FileOp::Seek, 62},
                {FileOp::Write, 4 * static_cast<LONG>(c.colours)},
                {FileOp::Seek, 62 + 4 * static_cast<LONG>(c.colours)}};
    for (int i = 0; i < 32; ++i) c.writes.push_back({FileOp::Write, rowBytes});
    c.writes.push_back({FileOp::Write, 128});
  }
  std::vector<double> tm, tf;
  const int warmup = std::max(3, iterations / 20);
  for (int i = -warmup; i < iterations; ++i) {
    for (int k = 0; k < 2; ++k) {
      const bool moduleTurn = ((i + k) & 1) == 0;
      if (moduleTurn && !c.works) continue;
      const LONGLONG t0 = now();
      if (moduleTurn) {
        moduleSave(m, modulePath, record, source);
      } else {
        floorWrite(floorPath, c.writes);
      }
      const double us = (now() - t0) / tpu;
      if (i >= 0) (moduleTurn ? tm : tf).push_back(us);
    }
  }
  c.module = median(tm);
  c.floor = median(tf);
  GlobalFree(record);
  DeleteObject(palette);
  DeleteFileA(modulePath.c_str());
  DeleteFileA(floorPath.c_str());
}

// ---------------------------------------------------------------- the user's own icons

// One icon file from the folder, as it is. The module's record says which image
// it chose; the platform's readers are asked for an image of that size.
struct FileCase {
  std::string name;   // ANSI, as the path has it
  std::string shown;  // as the report shows it
  std::string path;
  std::wstring widePath;
  DWORD bytes = 0;
  unsigned width = 0, height = 0, colours = 0;  // the module's choice
  UINT frame = 0;                               // the codec's frame of that size
  RowSink sink;
  std::vector<FileOp> reads;
  bool moduleWorks = false, recorded = false, user32Works = false;
  std::string codecNote;
  OpenTimes t;
};

// The report's text is in the ANSI code page, or in UTF-8 with --utf8 (what
// scripts/bench asks for: its reader is a Unix terminal).
bool utf8Report = false;

std::string reportForm(const wchar_t* text, int length) {
  const UINT codePage = utf8Report ? CP_UTF8 : CP_ACP;
  const int n = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, text, length, &out[0], n, nullptr, nullptr);
  return out;
}

// How many columns a name of the report takes: one a character.
int columnsOf(const std::string& shown) {
  if (!utf8Report) return static_cast<int>(shown.size());
  return static_cast<int>(std::count_if(shown.begin(), shown.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A file name as the report can show it, whatever reads it: each character the
// ANSI code page spells as itself, any other as <U+XXXX>.
std::string ansiSafe(const std::wstring& name) {
  std::string shown;
  for (size_t i = 0; i < name.size(); ++i) {
    const bool pair = name[i] >= 0xD800 && name[i] < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
                      name[i + 1] < 0xE000;
    const int length = pair ? 2 : 1;
    char bytes[8];
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &name[i], length, bytes, sizeof bytes, nullptr,
                                      &lossy);
    if (n > 0 && !lossy) {
      shown += reportForm(&name[i], length);
    } else {
      const unsigned code = pair ? 0x10000u + ((name[i] - 0xD800u) << 10) + (name[i + 1] - 0xDC00u) : name[i];
      char escape[16];
      std::snprintf(escape, sizeof escape, "<U+%04X>", code);
      shown += escape;
    }
    i += static_cast<size_t>(length - 1);
  }
  return shown;
}

// A file of the folder that is not measured, and why.
struct LeftOut {
  std::string name;  // ansiSafe
  std::string why;
};

// Every .ico in the folder, by name. A name the ANSI code page cannot spell is
// left out (the module and LoadImageA take ANSI paths), and named in leftOut.
std::vector<FileCase> filesIn(const std::string& folder, std::vector<LeftOut>& leftOut) {
  std::vector<FileCase> files;
  wchar_t wide[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide, MAX_PATH) <= 0) return files;
  std::wstring wideFolder = wide;
  if (!wideFolder.empty() && wideFolder.back() != L'\\') wideFolder += L'\\';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((wideFolder + L"*.ico").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring wideName = found.cFileName;
    char name[MAX_PATH * 2];
    BOOL lossy = FALSE;
    const int n =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wideName.c_str(), -1, name, sizeof name, nullptr, &lossy);
    if (n <= 0 || lossy) {
      leftOut.push_back({ansiSafe(wideName),
                         "a name the ANSI code page cannot spell: the module and LoadImageA take ANSI paths"});
      continue;
    }
    FileCase f;
    f.name = name;
    f.shown = reportForm(wideName.c_str(), static_cast<int>(wideName.size()));
    f.widePath = wideFolder + wideName;
    f.path = folder + (folder.back() == '\\' ? "" : "\\") + name;
    f.bytes = found.nFileSizeLow;
    files.push_back(std::move(f));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(files.begin(), files.end(), [](const FileCase& a, const FileCase& b) { return a.name < b.name; });
  std::sort(leftOut.begin(), leftOut.end(), [](const LeftOut& a, const LeftOut& b) { return a.name < b.name; });
  return files;
}

// Inspection alone, for the record's size and data type.
bool chosenImage(const VuzazoModule& m, FileCase& f) {
  HFILE file = _lopen(f.path.c_str(), OF_READ);
  if (file == HFILE_ERROR) return false;
  HGLOBAL record = m.qvIcoGetFileData(file, 0, 0, 0);
  bool ok = false;
  if (record && record != reinterpret_cast<HGLOBAL>(-1)) {
    if (const uint8_t* r = static_cast<const uint8_t*>(GlobalLock(record))) {
      f.width = vuzazo::loadU32(r + hostrec::kWidth);
      f.height = vuzazo::loadU32(r + hostrec::kHeight);
      const int32_t type = static_cast<int32_t>(vuzazo::loadU32(r + hostrec::kDataType));
      f.colours = type == hostrec::kBlackWhite ? 2 : type == hostrec::kIndexed16 ? 16 : 256;
      GlobalUnlock(record);
      ok = f.width > 0 && f.height > 0 && f.width <= 4096 && f.height <= 4096;
    }
    releaseRecord(record);
  }
  _lclose(file);
  return ok;
}

void prepareFile(FileCase& f, const VuzazoModule& m, CodecReader& codec, User32Reader& user32) {
  if (chosenImage(m, f)) {
    f.sink.height = f.height;
    f.sink.rowBytes = f.colours == 2 ? (f.width + 7) / 8 : f.width;
    f.sink.pixels.assign(static_cast<size_t>(f.sink.rowBytes) * f.sink.height, 0);
    PlatformSpy spy(m.handle);
    f.moduleWorks = moduleOpen(m, f.path, f.sink) && f.sink.calls == f.sink.height;
    if (f.moduleWorks) {
      f.reads = fileOpsOf(spy);
      f.recorded = true;
    }
  }
  // A file the module refuses: the floor is one read of the whole file.
  if (!f.recorded) f.reads = {{FileOp::Seek, 0}, {FileOp::Read, static_cast<LONG>(f.bytes)}};

  unsigned w = 0, h = 0;
  f.user32Works = f.moduleWorks ? user32.read(f.path, &w, &h, static_cast<int>(f.width), static_cast<int>(f.height))
                                : user32.read(f.path);
  if (!codec.unavailable.empty()) {
    f.codecNote = codec.unavailable;
  } else {
    f.frame = f.moduleWorks ? codec.frameOfSize(f.widePath, f.width, f.height) : 0;
    const HRESULT hr = codec.read(f.widePath, &w, &h, nullptr, f.frame);
    if (FAILED(hr)) f.codecNote = "decoder failed, " + CodecReader::hex(hr);
  }
}

// One ratio column over the files: each file's ratio, for the median and the worst.
struct RatioColumn {
  std::vector<double> values;
  std::vector<const FileCase*> files;
  void add(double value, const FileCase& f) {
    values.push_back(value);
    files.push_back(&f);
  }
  std::string median() const { return values.empty() ? std::string("n/a") : ratio(true, ::median(values), 1); }
  // The largest: where the module is furthest behind.
  size_t worst() const { return std::max_element(values.begin(), values.end()) - values.begin(); }
  std::string worstRatio() const { return values.empty() ? std::string("n/a") : ratio(true, values[worst()], 1); }
  std::string worstFile() const { return values.empty() ? std::string("n/a") : files[worst()]->shown; }
};

// The open table over the folder's icons, then the median and the worst of each
// ratio. The folder is named as the user typed it (shown).
int benchFiles(const std::string& folder, const std::string& shown, const VuzazoModule& m, CodecReader& codec,
               User32Reader& user32, int iterations, double tpu) {
  std::vector<LeftOut> leftOut;
  std::vector<FileCase> files = filesIn(folder, leftOut);
  auto tellLeftOut = [&](FILE* stream) {
    for (const LeftOut& l : leftOut) std::fprintf(stream, "  left out: %s (%s)\n", l.name.c_str(), l.why.c_str());
  };
  if (files.empty()) {
    std::fprintf(stderr, "open_bench: no .ico files to measure in %s\n", shown.c_str());
    tellLeftOut(stderr);
    return 2;
  }
  for (FileCase& f : files) prepareFile(f, m, codec, user32);
  for (FileCase& f : files) {
    f.t = timeOpeners(
        f.path, f.reads, f.moduleWorks ? std::function<void()>([&] { moduleOpen(m, f.path, f.sink); }) : nullptr,
        f.user32Works ? std::function<void()>([&] {
          user32.read(f.path, nullptr, nullptr, static_cast<int>(f.width), static_cast<int>(f.height));
        })
                      : nullptr,
        f.codecNote.empty() ? std::function<void()>([&] { codec.read(f.widePath, nullptr, nullptr, nullptr, f.frame); })
                            : nullptr,
        iterations, tpu);
  }

  std::printf(
      "Open of the icons in %s: median microseconds of %d interleaved runs each,\n"
      "opening and closing the file included\n",
      shown.c_str(), iterations);
  std::printf(
      "  size and colours: the image the module chose and what it gives the host (true colour\n"
      "  comes as 256 colours, laid over white and reduced); LoadImage is asked for that size,\n"
      "  the imaging codecs decode their first frame of that size; the other columns as for the\n"
      "  generated icons (floor = the module's own _llseek/_lread calls; * = refused: one read of\n"
      "  the whole file); last, the median and the worst (largest) of each ratio\n\n");
  // The names whole, however long: the column is as wide as the longest.
  int nameWidth = static_cast<int>(std::strlen("median ratio"));
  for (const FileCase& f : files) nameWidth = std::max(nameWidth, columnsOf(f.shown));
  const char* row = "%-*s %-9s %4s %8s %5s | %7s %7s %7s %9s %7s | %7s %9s %10s\n";
  std::printf(row, nameWidth, "file", "size", "cols", "bytes", "reads", "open", "floor", "module", "LoadImage",
              "codecs", "mod/flr", "mod/LdImg", "mod/codecs");
  RatioColumn perFloor, perUser32, perCodec;
  std::string notes;
  for (const FileCase& f : files) {
    char size[24];
    std::snprintf(size, sizeof size, "%ux%u", f.width, f.height);
    const bool codecHas = f.codecNote.empty();
    // Padded by columns, not bytes: a UTF-8 name has more bytes than characters.
    std::printf("%-*s %-9s %4s %8lu %4u%s | %7s %7s %7s %9s %7s | %7s %9s %10s\n",
                nameWidth + static_cast<int>(f.shown.size()) - columnsOf(f.shown), f.shown.c_str(),
                f.moduleWorks ? size : "-", f.moduleWorks ? std::to_string(f.colours).c_str() : "-",
                static_cast<unsigned long>(f.bytes), countOf(f.reads, FileOp::Read), f.recorded ? " " : "*",
                figure(true, f.t.open).c_str(), figure(true, f.t.floor).c_str(),
                f.moduleWorks ? figure(true, f.t.module).c_str() : "refused", figure(f.user32Works, f.t.user32).c_str(),
                figure(codecHas, f.t.codec).c_str(), ratio(f.moduleWorks, f.t.module, f.t.floor).c_str(),
                ratio(f.moduleWorks && f.user32Works, f.t.module, f.t.user32).c_str(),
                ratio(f.moduleWorks && codecHas, f.t.module, f.t.codec).c_str());
    if (f.moduleWorks && f.t.floor > 0) perFloor.add(f.t.module / f.t.floor, f);
    if (f.moduleWorks && f.user32Works && f.t.user32 > 0) perUser32.add(f.t.module / f.t.user32, f);
    if (f.moduleWorks && codecHas && f.t.codec > 0) perCodec.add(f.t.module / f.t.codec, f);
    if (!codecHas && notes.find(f.codecNote) == std::string::npos) notes += "  codecs n/a: " + f.codecNote + "\n";
  }
  std::printf(row, nameWidth, "median ratio", "", "", "", "", "", "", "", "", "", perFloor.median().c_str(),
              perUser32.median().c_str(), perCodec.median().c_str());
  std::printf(row, nameWidth, "worst ratio", "", "", "", "", "", "", "", "", "", perFloor.worstRatio().c_str(),
              perUser32.worstRatio().c_str(), perCodec.worstRatio().c_str());
  std::printf("  over %zu of %zu files the module opened (%zu beside LoadImage, %zu beside the codecs)\n",
              perFloor.values.size(), files.size(), perUser32.values.size(), perCodec.values.size());
  std::printf("  worst: mod/flr %s; mod/LdImg %s; mod/codecs %s\n", perFloor.worstFile().c_str(),
              perUser32.worstFile().c_str(), perCodec.worstFile().c_str());
  tellLeftOut(stdout);
  std::printf("%s", notes.c_str());
  for (const FileCase& f : files)
    if (!f.user32Works) {
      std::printf("  LoadImage n/a: LoadImageA or GetDIBits failed on the file\n");
      break;
    }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int iterations = 200;
  std::string folder, shown;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc)
      iterations = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
      folder = argv[++i];
    else if (std::strcmp(argv[i], "--shown") == 0 && i + 1 < argc)
      shown = argv[++i];
    else if (std::strcmp(argv[i], "--utf8") == 0)
      utf8Report = true;
  }
  if (shown.empty()) shown = folder;
  const VuzazoModule m = VuzazoModule::load(shippedModulePath());
  if (!m.handle || !m.qvIcoGetFileData || !m.qvIcoFileRead || !m.qvIcoFileWrite) {
    std::fprintf(stderr, "open_bench: cannot load %s\n", shippedModulePath().c_str());
    return 1;
  }
  const double tpu = ticksPerMicrosecond();
  CodecReader codec;
  User32Reader user32;
  if (!folder.empty()) return benchFiles(folder, shown, m, codec, user32, iterations, tpu);

  std::vector<OpenCase> cases;
  for (unsigned size : {16u, 32u, 48u, 128u, 255u})
    for (uint8_t cc : {uint8_t{2}, uint8_t{16}, uint8_t{0}})
      for (MaskKind kind : {MaskKind::Opaque, MaskKind::Partial}) {
        OpenCase c;
        c.image = benchImage(size, cc, kind);
        c.kind = kind;
        cases.push_back(std::move(c));
      }
  for (bool withWhite : {true, false}) {
    OpenCase c;
    c.image = whitePairImage(withWhite);
    c.kind = MaskKind::Partial;
    c.pair = withWhite ? "white" : "nowhite";
    cases.push_back(std::move(c));
  }
  for (TrueColourKind kind : {TrueColourKind::Dib32, TrueColourKind::Png})
    for (unsigned size : {32u, 48u, 256u}) cases.push_back(trueColourCase(kind, size));
  for (OpenCase& c : cases) prepare(c, m, codec, user32);
  for (OpenCase& c : cases) measure(c, m, codec, user32, iterations, tpu);

  std::printf("Open: median microseconds of %d interleaved runs each, opening and closing the file included\n",
              iterations);
  std::printf(
      "  open = _lopen + _lclose alone; floor = open + the module's own _llseek/_lread calls into one\n"
      "  buffer; module = qvIcoGetFileData + qvIcoFileRead (rows copied out);\n"
      "  LoadImage = LoadImageA(LR_LOADFROMFILE) + GetIconInfo + GetDIBits (32 bpp);\n"
      "  codecs = the imaging codecs' icon decoder + CopyPixels (32bppBGRA)\n"
      "  bits 32 and PNG: true colour, which the module lays over white and reduces to 256 colours\n"
      "  (the platform's readers do neither); \"refused\": the module does not open the file;\n"
      "  white / nowhite: a 48x48 256-colour circle, transparent pixels stored as black index 0, with\n"
      "  and without a white entry (without one, inspection also reads the rows and mask)\n\n");
  std::printf("%-8s %4s %-7s %5s | %7s %7s %7s %9s %7s | %7s %9s %10s\n", "size", "bits", "mask", "reads", "open",
              "floor", "module", "LoadImage", "codecs", "mod/flr", "mod/LdImg", "mod/codecs");
  std::string notes;
  bool anyPlanned = false, anyMismatch = false, anyCodecDiffers = false;
  double worstTrueColour = 0;
  for (const OpenCase& c : cases) {
    char size[16];
    std::snprintf(size, sizeof size, "%ux%u", widthOf(c), heightOf(c));
    const bool trueColour = c.trueColour != TrueColourKind::None;
    const bool codecHas = c.codecNote.empty();
    const std::string module = trueColour && !c.moduleWorks ? "refused" : figure(c.moduleWorks, c.module);
    if (trueColour && c.moduleWorks && codecHas && c.codec > 0)
      worstTrueColour = std::max(worstTrueColour, c.module / c.codec);
    // The codec reading a true-colour picture otherwise than it was written says
    // nothing about the module, but makes its figure one of another picture.
    const bool codecDiffers = trueColour && codecHas && !c.codecAgrees;
    anyCodecDiffers |= codecDiffers;
    std::printf("%-8s %4s %-7s %4u%s | %7s %7s %7s %9s %7s | %7s %9s %10s%s%s\n", size, bitsOf(c).c_str(), maskName(c),
                countOf(c.reads, FileOp::Read), c.recorded ? " " : "*", figure(true, c.open).c_str(),
                figure(true, c.floor).c_str(), module.c_str(), figure(c.user32Works, c.user32).c_str(),
                figure(codecHas, c.codec).c_str(), ratio(c.moduleWorks, c.module, c.floor).c_str(),
                ratio(c.moduleWorks && c.user32Works, c.module, c.user32).c_str(),
                ratio(c.moduleWorks && codecHas, c.module, c.codec).c_str(),
                (c.moduleWorks && (!c.rowsMatch || (!trueColour && codecHas && !c.codecAgrees))) ? "  !" : "",
                codecDiffers ? "  ~" : "");
    anyPlanned |= !c.recorded;
    anyMismatch |= c.moduleWorks && (!c.rowsMatch || (!trueColour && codecHas && !c.codecAgrees));
    if (!codecHas && notes.find(c.codecNote) == std::string::npos) notes += "  codecs n/a: " + c.codecNote + "\n";
  }
  if (anyPlanned)
    std::printf("  * the module could not open this file; the floor replays the reads it is meant to make\n");
  if (anyMismatch)
    std::printf(
        "  ! the module's rows differ from the image (true colour: from the core's reduction of it),\n"
        "    or the codec's colours from them\n");
  if (anyCodecDiffers) std::printf("  ~ the codec's pixels, laid over white, differ from the picture written\n");
  if (worstTrueColour > 0)
    std::printf("  true colour: the module takes at most %.2f times the codec's time (the aim: 1.5)\n",
                worstTrueColour);
  std::printf("%s", notes.c_str());
  bool anyUser32Fails = false;
  for (const OpenCase& c : cases) anyUser32Fails |= !c.user32Works;
  if (anyUser32Fails) std::printf("  LoadImage n/a: LoadImageA or GetDIBits failed, or the bitmap had another size\n");

  std::vector<Breakdown> parts;
  for (const OpenCase& c : cases)
    if (c.moduleWorks && c.kind == MaskKind::Partial &&
        (c.pair || (c.trueColour != TrueColourKind::None ? (widthOf(c) == 48 || widthOf(c) == 256)
                                                         : (widthOf(c) == 32 || widthOf(c) == 255))))
      parts.push_back({&c});
  for (Breakdown& b : parts) measureBreakdown(b, m, iterations, tpu);
  if (!parts.empty()) {
    std::printf(
        "\nWhere the module's open goes: median microseconds of %d interleaved runs each\n"
        "  inspect = open + qvIcoGetFileData + freeing its record and palette; decode = qvIcoFileRead\n"
        "  alone, file open and inspected beforehand; display = CreateICA(\"DISPLAY\") + 2 GetDeviceCaps\n"
        "  + DeleteDC, made by every inspection; palette = CreatePalette + DeleteObject of as many colours\n\n",
        iterations);
    std::printf("%-8s %4s %-7s | %7s %7s %7s | %7s %7s\n", "size", "bits", "mask", "open", "inspect", "decode",
                "display", "palette");
    for (const Breakdown& b : parts) {
      char size[16];
      std::snprintf(size, sizeof size, "%ux%u", widthOf(*b.c), heightOf(*b.c));
      std::printf("%-8s %4s %-7s | %7.1f %7.1f %7.1f | %7.1f %7.1f\n", size, bitsOf(*b.c).c_str(), maskName(*b.c),
                  b.open, b.inspect, b.decode, b.display, b.palette);
    }
  }

  SaveCase saves[] = {{"16-colour", hostrec::kIndexed16, 16, 766, {}},
                      {"black-and-white", hostrec::kBlackWhite, 2, 326, {}}};
  for (SaveCase& s : saves) runSave(s, m, iterations, tpu);
  std::printf(
      "\nSave of a 255x255 image as a 32x32 icon: median microseconds of %d interleaved runs each,\n"
      "  creating and closing the file included; floor = the module's own writes and seeks of the\n"
      "  same sizes from one buffer\n\n",
      iterations);
  std::printf("%-16s %6s %6s | %8s %8s | %7s\n", "image", "writes", "bytes", "floor", "module", "mod/flr");
  for (const SaveCase& s : saves) {
    unsigned bytes = 0;
    for (const FileOp& op : s.writes)
      if (op.kind == FileOp::Write) bytes += static_cast<unsigned>(op.value);
    std::printf("%-16s %6u %6u | %8s %8s | %7s\n", s.name, countOf(s.writes, FileOp::Write), bytes,
                figure(true, s.floor).c_str(), figure(s.works, s.module).c_str(),
                ratio(s.works, s.module, s.floor).c_str());
  }
  for (OpenCase& c : cases) DeleteFileA(c.path.c_str());
  return 0;
}
