// Stands between the shipped module and the platform through its import address
// table: records every call of the functions below, can make the Nth call of any
// of them fail, records each hostReportError report, and keeps the books on global
// blocks, locks and palettes so that a test can assert that nothing leaked.
//
// One spy at a time; it patches on construction and restores on destruction.
#pragma once
#include <windows.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ImportPatch;

enum class Fn {
  GlobalAlloc,
  GlobalReAlloc,
  GlobalFree,
  GlobalLock,
  GlobalUnlock,
  Lread,   // _lread: a failed call reads one byte less than asked
  Lwrite,  // _lwrite: a failed call writes one byte less than asked
  Llseek,
  LoadStringA,
  DialogBoxParamA,
  CreatePalette,
  DeleteObject,
  GetPaletteEntries,
  CreateICA,
  DeleteDC,
  GetDeviceCaps,
  CreatePen,
  SelectObject,
  SetDIBitsToDevice,
  GetProfileIntA,
  GetProfileStringA,
  WritePrivateProfileStringA,
  HostReportError,
  HostSetupDialog,
  HostCreatePalette,
  Count
};

const char* fnName(Fn fn);

struct Report {
  int operation;
  int stage;
  int step;
  int messageId;
  std::string text;
};

struct Call {
  Fn fn;
  std::array<uintptr_t, 4> args;
  uintptr_t result;
};

class PlatformSpy {
 public:
  explicit PlatformSpy(HMODULE module);
  ~PlatformSpy();
  PlatformSpy(const PlatformSpy&) = delete;
  PlatformSpy& operator=(const PlatformSpy&) = delete;

  // The nth call of fn from now on (1-based) fails; failEvery makes every later
  // call fail. Failing values: 0 / null, -1 for DialogBoxParamA, a short transfer
  // for _lread and _lwrite.
  void failNth(Fn fn, int nth);
  void failEvery(Fn fn);
  void clearFaults();

  // From now on the module's working blocks (every block it allocates but the
  // 762-byte records and 112-byte descriptors it hands to the host) are placed so
  // that their last byte is followed by a page no one may touch, and their memory
  // goes back to the system when freed: a read or write past a block's end, or
  // into a freed block, faults at once instead of going unnoticed.
  void guardWorkingBlocks() { guard_ = true; }

  int calls(Fn fn) const { return counts_[static_cast<int>(fn)]; }
  const std::vector<Call>& log() const { return log_; }
  std::vector<Call> callsOf(Fn fn) const;
  const std::vector<Report>& reports() const { return reports_; }
  void clearReports() { reports_.clear(); }
  void clearLog();

  // Global blocks the module allocated and has not freed.
  const std::set<HGLOBAL>& liveBlocks() const { return liveBlocks_; }
  // Sum over all handles of GlobalLock minus GlobalUnlock made by the module.
  int outstandingLocks() const;
  // Palettes and pens the module created (or got from hostCreatePalette) and did
  // not delete.
  const std::set<HGDIOBJ>& liveGdiObjects() const { return liveGdiObjects_; }
  // What of the above is left, in words ("2 blocks, 1 lock"); empty when nothing is.
  std::string leftovers() const;

  // The host takes a block (and optionally a palette) the module handed over: they
  // leave the books, and the test frees them itself.
  void adoptBlock(HGLOBAL block) { liveBlocks_.erase(block); }
  void adoptGdiObject(HGDIOBJ object) { liveGdiObjects_.erase(object); }

  // --- used by the hooks ---
  static PlatformSpy* current() { return current_; }
  bool shouldFail(Fn fn);
  void record(Fn fn, std::array<uintptr_t, 4> args, uintptr_t result);
  void addReport(Report report) { reports_.push_back(std::move(report)); }
  void blockAllocated(HGLOBAL h) { liveBlocks_.insert(h); }
  void blockFreed(HGLOBAL h) { liveBlocks_.erase(h); }
  void blockLocked(HGLOBAL h) { ++locks_[h]; }
  void blockUnlocked(HGLOBAL h) { --locks_[h]; }
  void gdiObjectCreated(HGDIOBJ h) { liveGdiObjects_.insert(h); }
  void objectDeleted(HGDIOBJ h) { liveGdiObjects_.erase(h); }
  void* original(Fn fn) const { return originals_[static_cast<int>(fn)]; }
  bool guards(UINT flags, SIZE_T size) const;
  HGLOBAL guardedAlloc(UINT flags, SIZE_T size);
  // Null when block is not a guarded one.
  struct Guarded {
    void* base;
    SIZE_T size;
    int locks;
  };
  Guarded* guarded(HGLOBAL block);
  void guardedFree(HGLOBAL block);

 private:
  static PlatformSpy* current_;
  std::vector<std::unique_ptr<ImportPatch>> patches_;
  std::array<void*, static_cast<int>(Fn::Count)> originals_{};
  std::array<int, static_cast<int>(Fn::Count)> counts_{};
  std::array<int, static_cast<int>(Fn::Count)> failAt_{};  // absolute call number, 0 = none
  std::array<bool, static_cast<int>(Fn::Count)> failAll_{};
  std::vector<Call> log_;
  std::vector<Report> reports_;
  std::set<HGLOBAL> liveBlocks_;
  std::map<HGLOBAL, int> locks_;
  std::set<HGDIOBJ> liveGdiObjects_;
  bool guard_ = false;
  std::map<HGLOBAL, Guarded> guarded_;
};
