// A fake of the encoder's platform for the native test and the fuzzer of its
// walk. It logs every call as " name" (" name!" when it fails), holds the file
// as bytes written at a position, the host's record as a block that is locked,
// resized and unlocked, the host's palette and its rows, and what the walk has
// taken and not given back. One call can be made to fail: by its name and which
// one of its kind ("write#3"), or by its place among all the calls that can fail
// (failCall). Every block it hands out is exactly as large as asked and every row
// exactly as long as its width needs, so that under AddressSanitizer a walk that
// reaches past one faults; a row lives until the next is asked for.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/interface/failures.h"
#include "core/ico/encoding_walk.h"

namespace fixtures {

class RecordingEncoding final : public vuzazo::EncodingPlatform {
 public:
  explicit RecordingEncoding(std::string refuse = "") {
    const size_t hash = refuse.find('#');
    refuse_ = refuse.substr(0, hash);
    nth_ = hash == std::string::npos ? 1 : std::stoi(refuse.substr(hash + 1));
  }

  // The host's side, set before the walk.
  std::vector<uint8_t> record;                                    // the host's block
  uint32_t rowBytes = 0;                                          // bytes of each row served
  std::function<void(uint32_t rowNumber, uint8_t* row)> fillRow;  // default: zeros
  bool nullRows = false;                                          // cells that hold no row address
  int stopAtRow = 0;                                              // the nth row asked for returns stopValue instead
  intptr_t stopValue = 0;
  std::vector<uint8_t> paletteGiven;  // the palette's entries, four bytes each
  uint32_t paletteClaims = ~0u;       // what paletteEntries says it fetched; ~0u: what it copied
  int failCall = 0;                   // the nth call that can fail, fails (0: none)
  intptr_t failedRowValue = 0;        // a row asked for by a failing call gives this

  // What the walk did.
  std::string log;
  std::vector<uint8_t> file;
  size_t position = 0;
  std::vector<vuzazo::Failure> reports;
  bool recordLocked = false;
  bool paletteOpen = false;
  bool rowBufferTaken = false;
  bool rowBufferLocked = false;
  int rowsAsked = 0;
  bool stopped = false;  // a row asked for gave a stop value
  bool holdsNothing() const { return !recordLocked && !paletteOpen && !rowBufferTaken && !rowBufferLocked; }

  uint8_t* lockRecord() override {
    if (!note("lock")) return nullptr;
    recordLocked = true;
    return record.data();
  }
  uint32_t recordSize() override {
    log += " size";
    return static_cast<uint32_t>(record.size());
  }
  // New bytes are not zeroed, as a resize's are not.
  uint8_t* resizeRecord(uint32_t size) override {
    recordLocked = false;
    if (!note("resize", size)) return nullptr;
    record.resize(size, 0xA5);
    recordLocked = true;
    return record.data();
  }
  void unlockRecord() override {
    log += " unlock";
    recordLocked = false;
  }

  // A failed write is short by one byte.
  bool write(const uint8_t* bytes, uint32_t count) override {
    const bool ok = note("w", count);
    const uint32_t n = ok || count == 0 ? count : count - 1;
    if (file.size() < position + n) file.resize(position + n, 0);
    if (n) std::memcpy(file.data() + position, bytes, n);
    position += n;
    return ok;
  }
  bool seek(uint32_t offset) override {
    if (!note("seek", offset)) return false;
    position = offset;
    return true;
  }

  bool openPaletteBlocks(uint32_t tableSize, uint32_t entriesSize, uint8_t** table, uint8_t** entries) override {
    paletteOpen = true;
    if (!note("palette", tableSize, entriesSize)) return false;
    table_ = zeroed(tableSize);
    entries_ = zeroed(entriesSize);
    *table = table_.get();
    *entries = entries_.get();
    return true;
  }
  uint32_t paletteEntries(uint32_t palette, uint32_t count, uint8_t* entries) override {
    palettesAsked.push_back(palette);
    if (!note("entries", count)) return 0;
    uint32_t copied = static_cast<uint32_t>(paletteGiven.size() / 4);
    if (copied > count) copied = count;
    if (copied) std::memcpy(entries, paletteGiven.data(), copied * 4);
    return paletteClaims == ~0u ? copied : paletteClaims;
  }
  void closePaletteBlocks() override {
    log += " closePalette";
    paletteOpen = false;
    table_.reset();
    entries_.reset();
  }

  bool allocateRowBuffer(uint32_t size) override {
    rowBufferTaken = true;
    if (!note("rows", size)) return false;
    rowBuffer_ = zeroed(size);
    return true;
  }
  uint8_t* lockRowBuffer() override {
    if (!note("rowlock")) return nullptr;
    rowBufferLocked = true;
    return rowBuffer_.get();
  }
  void releaseRowBuffer() override {
    log += " release";
    rowBufferLocked = false;
    rowBufferTaken = false;
    rowBuffer_.reset();
  }

  intptr_t fetchRow(uint32_t rowNumber, uint32_t width, uint32_t flags) override {
    widthsAsked.push_back(width);
    ++rowsAsked;
    row_.reset();
    if (!note("row", rowNumber, flags)) return stop(failedRowValue);
    if (rowsAsked == stopAtRow) return stop(stopValue);
    if (!nullRows) {
      row_ = zeroed(rowBytes);
      if (fillRow) fillRow(rowNumber, row_.get());
    }
    cell_ = row_.get();
    return reinterpret_cast<intptr_t>(&cell_);
  }

  void report(vuzazo::Failure failure) override {
    log += std::string(" report:") + vuzazo::failureRow(failure).name;
    reports.push_back(failure);
  }

  std::vector<uint32_t> palettesAsked;
  std::vector<uint32_t> widthsAsked;

 private:
  static std::unique_ptr<uint8_t[]> zeroed(uint32_t size) {
    std::unique_ptr<uint8_t[]> p(new uint8_t[size ? size : 1]);
    std::memset(p.get(), 0, size ? size : 1);
    return p;
  }
  intptr_t stop(intptr_t value) {
    stopped = value == 0 || value == -1;
    cell_ = nullptr;
    return value;
  }
  // Logs a call that can fail, as its kind and its numbers ("row31/5"); false
  // when it is the one to fail.
  bool note(const char* kind, int64_t a = -1, int64_t b = -1) {
    ++calls_;
    const bool refused = (refuse_ == kind && ++seen_ == nth_) || calls_ == failCall;
    log += std::string(" ") + kind;
    if (a >= 0) log += std::to_string(a);
    if (b >= 0) log += "/" + std::to_string(b);
    if (refused) log += "!";
    return !refused;
  }

  std::string refuse_;
  int nth_ = 1;
  int seen_ = 0;
  int calls_ = 0;
  std::unique_ptr<uint8_t[]> table_, entries_, rowBuffer_, row_;
  const uint8_t* cell_ = nullptr;
};

}  // namespace fixtures
