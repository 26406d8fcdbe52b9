// The digest of what the module delivers to its host for one file, the same in
// both lanes: inspection's result (or its reports), the record fields a host
// uses (width, height, data type, bits per pixel, colour count, white index),
// every entry of the palette inspection made (red, green, blue), then every row
// decoding hands over (its number, its flags and its bytes) and decoding's
// result (or its reports). A 64-bit FNV-1a of our own: it proves two runs
// delivered the same bytes, nothing more, and needs no library in either lane.
//
// Lines: "NAME HEX" for a file inspected and decoded, "NAME refused O/S/S/M" for
// one inspection refused (the report's operation, stage, step and message id),
// "NAME refused O/S/S/M after N rows HEX" for one whose decoding stopped; last,
// "all HEX (N files, R refused)", a digest of every line before it.
//
// Platform-free and header-only: the native lane's program over the core's
// walks and the Windows lane's over the shipped DLL both include it.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vuzazo::digest {

class Fnv64 {
 public:
  void byte(uint8_t b) {
    hash_ ^= b;
    hash_ *= 0x100000001b3ull;
  }
  void bytes(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) byte(p[i]);
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(uint8_t(v >> (8 * i)));
  }
  void text(const std::string& s) {
    bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    byte(0);
  }
  uint64_t value() const { return hash_; }
  std::string hex() const {
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash_));
    return out;
  }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

// A report as the host receives it.
struct Report {
  int operation = 0, stage = 0, step = 0, messageId = 0;
};

// The record's fields a host goes by.
struct RecordFields {
  uint32_t width = 0, height = 0;
  int32_t dataType = 0, bitsPerPixel = 0;
  uint32_t colorCount = 0;  // the record's 16 bits
  uint8_t whiteIndex = 0;
};

using Rgb = std::array<uint8_t, 3>;

// The host's data type of black and white, whose rows are packed 8 pixels a byte;
// every other type the module gives takes a byte a pixel.
constexpr int32_t kBlackWhiteType = 64;
inline uint32_t rowBytes(int32_t dataType, uint32_t width) {
  return dataType == kBlackWhiteType ? (width + 7) / 8 : width;
}

// One file's delivery, fed in the order the host sees it.
class FileDigest {
 public:
  void inspectionRefused(int32_t result, const std::vector<Report>& reports) {
    h_.text("inspection refused");
    h_.u32(uint32_t(result));
    for (const Report& r : reports) addReport(r);
    refusal_ = reports.empty() ? Report{} : reports.front();
    refused_ = true;
    inspectionRefused_ = true;
  }
  void record(const RecordFields& f, const std::vector<Rgb>& palette) {
    h_.text("record");
    h_.u32(f.width);
    h_.u32(f.height);
    h_.u32(uint32_t(f.dataType));
    h_.u32(uint32_t(f.bitsPerPixel));
    h_.u32(f.colorCount);
    h_.byte(f.whiteIndex);
    h_.u32(uint32_t(palette.size()));
    for (const Rgb& c : palette) h_.bytes(c.data(), 3);
    dataType_ = f.dataType;
  }
  void row(uint32_t number, uint32_t width, uint32_t flags, const uint8_t* bytes) {
    h_.text("row");
    h_.u32(number);
    h_.u32(width);
    h_.u32(flags);
    h_.bytes(bytes, rowBytes(dataType_, width));
    ++rows_;
  }
  void decoded(int32_t result, const std::vector<Report>& reports) {
    h_.text("decoded");
    h_.u32(uint32_t(result));
    for (const Report& r : reports) addReport(r);
    if (result != 1) {
      refused_ = true;
      refusal_ = reports.empty() ? Report{} : reports.front();
    }
  }

  bool refused() const { return refused_; }
  std::string hex() const { return h_.hex(); }
  // The file's line, without its end.
  std::string line(const std::string& name) const {
    if (!refused_) return name + " " + h_.hex();
    char codes[64];
    std::snprintf(codes, sizeof codes, "%d/%d/%d/%d", refusal_.operation, refusal_.stage, refusal_.step,
                  refusal_.messageId);
    if (inspectionRefused_) return name + " refused " + codes;
    return name + " refused " + codes + " after " + std::to_string(rows_) + " rows " + h_.hex();
  }

 private:
  void addReport(const Report& r) {
    h_.text("report");
    h_.u32(uint32_t(r.operation));
    h_.u32(uint32_t(r.stage));
    h_.u32(uint32_t(r.step));
    h_.u32(uint32_t(r.messageId));
  }
  Fnv64 h_;
  int32_t dataType_ = 0;
  uint32_t rows_ = 0;
  bool refused_ = false, inspectionRefused_ = false;
  Report refusal_;
};

// The last line over all files' lines.
class FolderDigest {
 public:
  void add(const std::string& line, bool refused) {
    h_.text(line);
    ++files_;
    refused_ += refused ? 1 : 0;
  }
  std::string line() const {
    return "all " + h_.hex() + " (" + std::to_string(files_) + " files, " + std::to_string(refused_) + " refused)";
  }

 private:
  Fnv64 h_;
  unsigned files_ = 0, refused_ = 0;
};

// Which files of a folder are digested, and in what order: .ico and .png, by
// name, byte for byte (both lanes list the same folder alike).
inline bool endsWithNoCase(const std::string& name, const char* tail) {
  const std::string t(tail);
  if (name.size() < t.size()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = name[name.size() - t.size() + i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != t[i]) return false;
  }
  return true;
}
inline bool digested(const std::string& name) { return endsWithNoCase(name, ".ico") || endsWithNoCase(name, ".png"); }
inline void sortNames(std::vector<std::string>* names) { std::sort(names->begin(), names->end()); }

// A .png file as an icon of that one image, as a modern icon holds it: the
// directory entry's width and height bytes from the PNG's header (0 for 256 and
// more; 0 too where the header cannot be read, and the module then judges the
// block), one plane, 32 bits, the block right after the directory.
inline std::vector<uint8_t> pngAsIcon(const std::vector<uint8_t>& png) {
  auto be32 = [&png](size_t at) {
    return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
  };
  const bool header = png.size() >= 24;
  const uint32_t w = header ? be32(16) : 0, h = header ? be32(20) : 0;
  auto side = [](uint32_t v) { return uint8_t(v >= 256 ? 0 : v); };
  const uint32_t size = uint32_t(png.size()), offset = 6 + 16;
  std::vector<uint8_t> icon = {0, 0, 1, 0, 1, 0, side(w), side(h), 0, 0, 1, 0, 32, 0};
  for (uint32_t v : {size, offset})
    for (int i = 0; i < 4; ++i) icon.push_back(uint8_t(v >> (8 * i)));
  icon.insert(icon.end(), png.begin(), png.end());
  return icon;
}

}  // namespace vuzazo::digest
