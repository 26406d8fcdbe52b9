#include "tests/wine/harness/platform_spy.h"

#include "tests/wine/harness/import_patch.h"

PlatformSpy* PlatformSpy::current_ = nullptr;

namespace {

using U = uintptr_t;

// The function that the import slot held before the patch, cast to the caller's type. The hooks
// must call through this to reach the platform with the module's own arguments.
template <typename F>
F orig(Fn fn) {
  return reinterpret_cast<F>(PlatformSpy::current()->original(fn));
}

// Only asks; the call is counted later by note. Each hook therefore asks once and notes once, or
// the numbers used by failNth would drift.
bool fail(Fn fn) { return PlatformSpy::current()->shouldFail(fn); }

// Stores arguments and result as plain integers. A pointer is logged as an address, so what it
// points to may have changed by the time a test looks.
void note(Fn fn, U a0 = 0, U a1 = 0, U a2 = 0, U a3 = 0, U result = 0) {
  PlatformSpy::current()->record(fn, {a0, a1, a2, a3}, result);
}

HGLOBAL WINAPI hookGlobalAlloc(UINT flags, SIZE_T size) {
  PlatformSpy* spy = PlatformSpy::current();
  HGLOBAL h = fail(Fn::GlobalAlloc)      ? nullptr
              : spy->guards(flags, size) ? spy->guardedAlloc(flags, size)
                                         : orig<decltype(&GlobalAlloc)>(Fn::GlobalAlloc)(flags, size);
  if (h) PlatformSpy::current()->blockAllocated(h);
  note(Fn::GlobalAlloc, flags, size, 0, 0, U(h));
  return h;
}

HGLOBAL WINAPI hookGlobalReAlloc(HGLOBAL block, SIZE_T size, UINT flags) {
  PlatformSpy* spy = PlatformSpy::current();
  HGLOBAL h = nullptr;
  // Nothing to do for an injected failure: the result stays null and the old block stays valid, as
  // with a real failed GlobalReAlloc.
  if (fail(Fn::GlobalReAlloc)) {
  } else if (PlatformSpy::Guarded* g = spy->guarded(block)) {
    // A guarded block moves to a new guarded place of the new size.
    const SIZE_T keep = g->size < size ? g->size : size;
    // The lock count is carried over to the new block, since the module may resize a block that it
    // holds locked.
    const int locks = g->locks;
    h = spy->guardedAlloc(flags | GMEM_ZEROINIT, size);
    // The old block is given up only once the new one exists, so a failed resize loses no data.
    if (h) {
      CopyMemory(h, block, keep);
      spy->guarded(h)->locks = locks;
      spy->guardedFree(block);
    }
  } else {
    h = orig<decltype(&GlobalReAlloc)>(Fn::GlobalReAlloc)(block, size, flags);
  }
  // A handle that stayed the same needs no change in the books. A block that is not in them, such
  // as one the host has taken over, is not entered again under its new handle.
  if (h && h != block && PlatformSpy::current()->liveBlocks().count(block)) {
    PlatformSpy::current()->blockFreed(block);
    PlatformSpy::current()->blockAllocated(h);
  }
  note(Fn::GlobalReAlloc, U(block), size, flags, 0, U(h));
  return h;
}

// Has no injected failure: shouldFail is not asked, so failNth and failEvery do not affect this
// function. The same holds for GlobalUnlock, DeleteObject and DeleteDC.
HGLOBAL WINAPI hookGlobalFree(HGLOBAL block) {
  PlatformSpy* spy = PlatformSpy::current();
  HGLOBAL r = nullptr;
  if (spy->guarded(block))
    spy->guardedFree(block);
  else
    r = orig<decltype(&GlobalFree)>(Fn::GlobalFree)(block);
  // GlobalFree returns null on success, so a block that could not be freed stays on the books.
  if (!r) PlatformSpy::current()->blockFreed(block);
  note(Fn::GlobalFree, U(block), 0, 0, 0, U(r));
  return r;
}

LPVOID WINAPI hookGlobalLock(HGLOBAL block) {
  PlatformSpy::Guarded* g = PlatformSpy::current()->guarded(block);
  LPVOID p = nullptr;
  if (fail(Fn::GlobalLock)) {
  } else if (g) {
    ++g->locks;
    p = block;  // a guarded block's handle is its address
  } else {
    p = orig<decltype(&GlobalLock)>(Fn::GlobalLock)(block);
  }
  // Only a lock that succeeded is counted; a failed one needs no unlock.
  if (p) PlatformSpy::current()->blockLocked(block);
  note(Fn::GlobalLock, U(block), 0, 0, 0, U(p));
  return p;
}

BOOL WINAPI hookGlobalUnlock(HGLOBAL block) {
  // Told to the books whatever the platform answers, so an unlock without a lock can show up in
  // leftovers.
  PlatformSpy::current()->blockUnlocked(block);
  BOOL r = FALSE;
  // Follows GlobalUnlock's result, which is TRUE while locks remain: with two locks the first
  // unlock gives TRUE and the second FALSE. At zero the count is not lowered further.
  if (PlatformSpy::Guarded* g = PlatformSpy::current()->guarded(block))
    r = g->locks > 0 && --g->locks > 0;
  else
    r = orig<decltype(&GlobalUnlock)>(Fn::GlobalUnlock)(block);
  note(Fn::GlobalUnlock, U(block), 0, 0, 0, U(r));
  return r;
}

UINT WINAPI hookLread(HFILE file, LPVOID buffer, UINT count) {
  UINT asked = count;
  // Failure here is a short read, not an error code: a request for 40 bytes passes on 39. The log
  // keeps the 40 asked for beside the result, so the gap is visible.
  if (fail(Fn::Lread) && count > 0) --count;
  UINT r = orig<decltype(&_lread)>(Fn::Lread)(file, buffer, count);
  note(Fn::Lread, U(file), U(buffer), asked, 0, r);
  return r;
}

UINT WINAPI hookLwrite(HFILE file, LPCCH buffer, UINT count) {
  UINT asked = count;
  // Short by one byte as in hookLread, so all but the last byte still reaches the file.
  if (fail(Fn::Lwrite) && count > 0) --count;
  UINT r = orig<decltype(&_lwrite)>(Fn::Lwrite)(file, buffer, count);
  note(Fn::Lwrite, U(file), U(buffer), asked, 0, r);
  return r;
}

LONG WINAPI hookLlseek(HFILE file, LONG offset, int origin) {
  // On an injected failure the platform is not called, so the file position does not move.
  LONG r = fail(Fn::Llseek) ? HFILE_ERROR : orig<decltype(&_llseek)>(Fn::Llseek)(file, offset, origin);
  note(Fn::Llseek, U(file), U(offset), U(origin), 0, U(r));
  return r;
}

int WINAPI hookLoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  int r = 0;
  if (fail(Fn::LoadStringA)) {
    // Leaves an empty string, so the caller never reads an unset buffer after the failure.
    if (buffer && size > 0) buffer[0] = '\0';
  } else {
    r = orig<decltype(&LoadStringA)>(Fn::LoadStringA)(instance, id, buffer, size);
  }
  note(Fn::LoadStringA, U(instance), id, U(buffer), U(size), U(r));
  return r;
}

INT_PTR WINAPI hookDialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  // -1 is what DialogBoxParamA itself returns when the dialog cannot be made. Otherwise the
  // original returns only after the dialog has ended, so calls made from inside the dialog are
  // logged before this one.
  INT_PTR r = fail(Fn::DialogBoxParamA)
                  ? -1
                  : orig<decltype(&DialogBoxParamA)>(Fn::DialogBoxParamA)(instance, name, owner, proc, param);
  note(Fn::DialogBoxParamA, U(name), U(owner), U(proc), U(param), U(r));
  return r;
}

HPALETTE WINAPI hookCreatePalette(const LOGPALETTE* palette) {
  HPALETTE h = fail(Fn::CreatePalette) ? nullptr : orig<decltype(&CreatePalette)>(Fn::CreatePalette)(palette);
  // Entered in the books so that a palette never deleted appears in leftovers; hookDeleteObject
  // reports it gone.
  if (h) PlatformSpy::current()->gdiObjectCreated(h);
  note(Fn::CreatePalette, U(palette), 0, 0, 0, U(h));
  return h;
}

BOOL WINAPI hookDeleteObject(HGDIOBJ object) {
  BOOL r = orig<decltype(&DeleteObject)>(Fn::DeleteObject)(object);
  if (r) PlatformSpy::current()->objectDeleted(object);
  note(Fn::DeleteObject, U(object), 0, 0, 0, U(r));
  return r;
}

UINT WINAPI hookGetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
  UINT r = fail(Fn::GetPaletteEntries)
               ? 0
               : orig<decltype(&GetPaletteEntries)>(Fn::GetPaletteEntries)(palette, start, count, entries);
  note(Fn::GetPaletteEntries, U(palette), start, count, U(entries), r);
  return r;
}

HDC WINAPI hookCreateICA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* mode) {
  HDC h = fail(Fn::CreateICA) ? nullptr : orig<decltype(&CreateICA)>(Fn::CreateICA)(driver, device, port, mode);
  // The device context is not entered in the books. Whether it was given back shows from the
  // logged CreateICA and DeleteDC calls.
  note(Fn::CreateICA, U(driver), U(device), U(port), U(mode), U(h));
  return h;
}

BOOL WINAPI hookDeleteDC(HDC dc) {
  BOOL r = orig<decltype(&DeleteDC)>(Fn::DeleteDC)(dc);
  note(Fn::DeleteDC, U(dc), 0, 0, 0, U(r));
  return r;
}

int WINAPI hookGetDeviceCaps(HDC dc, int index) {
  int r = fail(Fn::GetDeviceCaps) ? 0 : orig<decltype(&GetDeviceCaps)>(Fn::GetDeviceCaps)(dc, index);
  note(Fn::GetDeviceCaps, U(dc), U(index), 0, 0, U(r));
  return r;
}

HPEN WINAPI hookCreatePen(int style, int width, COLORREF colour) {
  HPEN h = fail(Fn::CreatePen) ? nullptr : orig<decltype(&CreatePen)>(Fn::CreatePen)(style, width, colour);
  if (h) PlatformSpy::current()->gdiObjectCreated(h);
  note(Fn::CreatePen, U(style), U(width), U(colour), 0, U(h));
  return h;
}

HGDIOBJ WINAPI hookSelectObject(HDC dc, HGDIOBJ object) {
  HGDIOBJ r = fail(Fn::SelectObject) ? nullptr : orig<decltype(&SelectObject)>(Fn::SelectObject)(dc, object);
  note(Fn::SelectObject, U(dc), U(object), 0, 0, U(r));
  return r;
}

int WINAPI hookSetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int xs, int ys, UINT start, UINT lines,
                                 const VOID* bits, const BITMAPINFO* info, UINT usage) {
  int r = fail(Fn::SetDIBitsToDevice) ? 0
                                      : orig<decltype(&SetDIBitsToDevice)>(Fn::SetDIBitsToDevice)(
                                            dc, x, y, w, h, xs, ys, start, lines, bits, info, usage);
  // A record holds four arguments, so only the target position and size are kept.
  note(Fn::SetDIBitsToDevice, U(x), U(y), U(w), U(h), U(r));
  return r;
}

UINT WINAPI hookGetProfileIntA(LPCSTR section, LPCSTR key, INT fallback) {
  // Acts as if the key were absent: the caller gets its own fallback value.
  UINT r = fail(Fn::GetProfileIntA) ? UINT(fallback)
                                    : orig<decltype(&GetProfileIntA)>(Fn::GetProfileIntA)(section, key, fallback);
  note(Fn::GetProfileIntA, U(section), U(key), U(fallback), 0, r);
  return r;
}

DWORD WINAPI hookGetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size) {
  DWORD r;
  if (fail(Fn::GetProfileStringA)) {
    // Copies at most size - 1 characters and a NUL, then returns the copied length, as for a
    // missing key. A null fallback counts as an empty string.
    lstrcpynA(out, fallback ? fallback : "", int(size));
    r = DWORD(lstrlenA(out));
  } else {
    r = orig<decltype(&GetProfileStringA)>(Fn::GetProfileStringA)(section, key, fallback, out, size);
  }
  note(Fn::GetProfileStringA, U(section), U(key), U(out), size, r);
  return r;
}

BOOL WINAPI hookWritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  BOOL r = fail(Fn::WritePrivateProfileStringA)
               ? FALSE
               : orig<decltype(&WritePrivateProfileStringA)>(Fn::WritePrivateProfileStringA)(section, key, value, file);
  note(Fn::WritePrivateProfileStringA, U(section), U(key), U(value), U(file), U(r));
  return r;
}

// Takes the host function's place completely: the original is not called, and the report is kept
// for the test. A null text is stored as "<null>" so that it differs from an empty one.
void __cdecl hookHostReportError(int operation, int stage, int step, int messageId, const char* text) {
  PlatformSpy::current()->addReport({operation, stage, step, messageId, text ? text : "<null>"});
  note(Fn::HostReportError, U(operation), U(stage), U(step), U(messageId), 0);
}

// Passes straight through, with no injected failure. Both this and the other host functions are
// __cdecl, where the caller clears the stack, so the convention must match the import.
void __cdecl hookHostSetupDialog(HWND dialog, int mode) {
  using F = void(__cdecl*)(HWND, int);
  orig<F>(Fn::HostSetupDialog)(dialog, mode);
  note(Fn::HostSetupDialog, U(dialog), U(mode), 0, 0, 0);
}

HPALETTE __cdecl hookHostCreatePalette(int colours, int flags) {
  using F = HPALETTE(__cdecl*)(int, int);
  HPALETTE h = fail(Fn::HostCreatePalette) ? nullptr : orig<F>(Fn::HostCreatePalette)(colours, flags);
  if (h) PlatformSpy::current()->gdiObjectCreated(h);
  note(Fn::HostCreatePalette, U(colours), U(flags), 0, 0, U(h));
  return h;
}

// One import to replace. A null name means that the import is matched by ordinal.
struct Hook {
  Fn fn;
  const char* dll;
  const char* name;
  WORD ordinal;
  const void* function;
};

const Hook kHooks[] = {
    {Fn::GlobalAlloc, "KERNEL32.dll", "GlobalAlloc", 0, reinterpret_cast<const void*>(&hookGlobalAlloc)},
    {Fn::GlobalReAlloc, "KERNEL32.dll", "GlobalReAlloc", 0, reinterpret_cast<const void*>(&hookGlobalReAlloc)},
    {Fn::GlobalFree, "KERNEL32.dll", "GlobalFree", 0, reinterpret_cast<const void*>(&hookGlobalFree)},
    {Fn::GlobalLock, "KERNEL32.dll", "GlobalLock", 0, reinterpret_cast<const void*>(&hookGlobalLock)},
    {Fn::GlobalUnlock, "KERNEL32.dll", "GlobalUnlock", 0, reinterpret_cast<const void*>(&hookGlobalUnlock)},
    {Fn::Lread, "KERNEL32.dll", "_lread", 0, reinterpret_cast<const void*>(&hookLread)},
    {Fn::Lwrite, "KERNEL32.dll", "_lwrite", 0, reinterpret_cast<const void*>(&hookLwrite)},
    {Fn::Llseek, "KERNEL32.dll", "_llseek", 0, reinterpret_cast<const void*>(&hookLlseek)},
    {Fn::LoadStringA, "USER32.dll", "LoadStringA", 0, reinterpret_cast<const void*>(&hookLoadStringA)},
    {Fn::DialogBoxParamA, "USER32.dll", "DialogBoxParamA", 0, reinterpret_cast<const void*>(&hookDialogBoxParamA)},
    {Fn::CreatePalette, "GDI32.dll", "CreatePalette", 0, reinterpret_cast<const void*>(&hookCreatePalette)},
    {Fn::DeleteObject, "GDI32.dll", "DeleteObject", 0, reinterpret_cast<const void*>(&hookDeleteObject)},
    {Fn::GetPaletteEntries, "GDI32.dll", "GetPaletteEntries", 0, reinterpret_cast<const void*>(&hookGetPaletteEntries)},
    {Fn::CreateICA, "GDI32.dll", "CreateICA", 0, reinterpret_cast<const void*>(&hookCreateICA)},
    {Fn::DeleteDC, "GDI32.dll", "DeleteDC", 0, reinterpret_cast<const void*>(&hookDeleteDC)},
    {Fn::GetDeviceCaps, "GDI32.dll", "GetDeviceCaps", 0, reinterpret_cast<const void*>(&hookGetDeviceCaps)},
    {Fn::CreatePen, "GDI32.dll", "CreatePen", 0, reinterpret_cast<const void*>(&hookCreatePen)},
    {Fn::SelectObject, "GDI32.dll", "SelectObject", 0, reinterpret_cast<const void*>(&hookSelectObject)},
    {Fn::SetDIBitsToDevice, "GDI32.dll", "SetDIBitsToDevice", 0, reinterpret_cast<const void*>(&hookSetDIBitsToDevice)},
    {Fn::GetProfileIntA, "KERNEL32.dll", "GetProfileIntA", 0, reinterpret_cast<const void*>(&hookGetProfileIntA)},
    {Fn::GetProfileStringA, "KERNEL32.dll", "GetProfileStringA", 0,
     reinterpret_cast<const void*>(&hookGetProfileStringA)},
    {Fn::WritePrivateProfileStringA, "KERNEL32.dll", "WritePrivateProfileStringA", 0,
     reinterpret_cast<const void*>(&hookWritePrivateProfileStringA)},
    {Fn::HostReportError, "DADUVUV.dll", nullptr, 44, reinterpret_cast<const void*>(&hookHostReportError)},
    {Fn::HostSetupDialog, "DADUVUV.dll", nullptr, 20, reinterpret_cast<const void*>(&hookHostSetupDialog)},
    {Fn::HostCreatePalette, "DADUVUV.dll", nullptr, 16, reinterpret_cast<const void*>(&hookHostCreatePalette)},
};

}  // namespace

const char* fnName(Fn fn) {
  for (const Hook& hook : kHooks)
    if (hook.fn == fn) return hook.name ? hook.name : "DADUVUV ordinal";
  return "?";
}

PlatformSpy::PlatformSpy(HMODULE module) {
  // Set before any slot is patched, because a hook uses it at once. A second spy would take over
  // this pointer, so only one should live at a time.
  current_ = this;
  for (const Hook& hook : kHooks) {
    std::unique_ptr<ImportPatch> patch =
        hook.name ? std::make_unique<ImportPatch>(module, hook.dll, hook.name, hook.function)
                  : std::make_unique<ImportPatch>(module, hook.dll, hook.ordinal, hook.function);
    // Null when the module does not import the function; in that case no slot leads to the hook
    // either.
    originals_[static_cast<int>(hook.fn)] = patch->original();
    patches_.push_back(std::move(patch));
  }
}

PlatformSpy::~PlatformSpy() {
  // The slots are restored first; a hook that ran after current_ became null would have no spy to
  // ask.
  patches_.clear();
  current_ = nullptr;
  // Guarded blocks the module never freed: the books have named them already.
  for (auto& entry : guarded_) VirtualFree(entry.second.base, 0, MEM_RELEASE);
}

// Asked only for new allocations: a guarded block that is resized stays guarded whatever its new
// size. A size of 0 is left to the platform, since guardedAlloc would return an address inside the
// no-access page.
bool PlatformSpy::guards(UINT, SIZE_T size) const {
  // The blocks handed to the host are used by the host with the platform's own
  // functions, so they stay the platform's.
  return guard_ && size != 0 && size != 762 && size != 112;
}

HGLOBAL PlatformSpy::guardedAlloc(UINT, SIZE_T size) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const SIZE_T page = info.dwPageSize;
  // Rounds up to whole pages: with 4096-byte pages, 100 bytes take 4096 and 5000 take 8192. One
  // more page is added for the guard.
  const SIZE_T body = (size + page - 1) / page * page;
  // Fresh pages are zero, which serves GMEM_ZEROINIT and leaves no stale bytes.
  auto* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, body + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!base) return nullptr;
  DWORD old = 0;
  VirtualProtect(base + body, page, PAGE_NOACCESS, &old);
  // The block is pushed against the guard page. For 100 bytes it starts at base + 3996, so byte
  // 100, the first one past its end, is the first no-access byte.
  auto* block = reinterpret_cast<HGLOBAL>(base + body - size);
  guarded_[block] = {base, size, 0};
  return block;
}

// Finds a block by its exact start address, and gives null for a platform block. The entry must
// not be used after guardedFree has erased it.
PlatformSpy::Guarded* PlatformSpy::guarded(HGLOBAL block) {
  auto it = guarded_.find(block);
  return it == guarded_.end() ? nullptr : &it->second;
}

void PlatformSpy::guardedFree(HGLOBAL block) {
  auto it = guarded_.find(block);
  if (it == guarded_.end()) return;
  // MEM_RELEASE needs the address that VirtualAlloc returned and a size of 0, which is why base is
  // kept beside the block's own address.
  VirtualFree(it->second.base, 0, MEM_RELEASE);
  guarded_.erase(it);
}

// Counts from now: after 3 recorded calls, nth 2 stores 5, so the second call from here fails.
// Zero or less cancels the fault.
void PlatformSpy::failNth(Fn fn, int nth) {
  failAt_[static_cast<int>(fn)] = nth > 0 ? counts_[static_cast<int>(fn)] + nth : 0;
}

void PlatformSpy::failEvery(Fn fn) { failAll_[static_cast<int>(fn)] = true; }

// Leaves the call counts alone, so a later failNth still starts from the right number.
void PlatformSpy::clearFaults() {
  failAt_.fill(0);
  failAll_.fill(false);
}

bool PlatformSpy::shouldFail(Fn fn) {
  const int i = static_cast<int>(fn);
  // Counted here, before the call, so that failNth refers to call numbers.
  return failAll_[i] || (failAt_[i] != 0 && counts_[i] + 1 == failAt_[i]);
}

// A call gets its number when it is recorded, which is after it returns. A nested call therefore
// has a lower number than the one around it.
void PlatformSpy::record(Fn fn, std::array<uintptr_t, 4> args, uintptr_t result) {
  ++counts_[static_cast<int>(fn)];
  log_.push_back({fn, args, result});
}

std::vector<Call> PlatformSpy::callsOf(Fn fn) const {
  std::vector<Call> out;
  for (const Call& call : log_)
    if (call.fn == fn) out.push_back(call);
  return out;
}

// Empties the log but not the counts, so a failNth already set still strikes the same call.
void PlatformSpy::clearLog() { log_.clear(); }

// The sum over the blocks; a negative total means more unlocks than locks.
int PlatformSpy::outstandingLocks() const {
  int total = 0;
  for (const auto& entry : locks_) total += entry.second;
  return total;
}

// Names what is still held, such as "2 global block(s), 1 lock(s)". An empty string means that the
// books balance.
std::string PlatformSpy::leftovers() const {
  std::string out;
  auto add = [&out](size_t n, const char* what) {
    if (n == 0) return;
    if (!out.empty()) out += ", ";
    out += std::to_string(n) + " " + what;
  };
  add(liveBlocks_.size(), "global block(s)");
  const int locks = outstandingLocks();
  // A negative total must not be cast to size_t, where it would become a huge number; the next
  // line words it instead, so -1 gives "1 unlock(s) too many".
  add(locks > 0 ? size_t(locks) : 0, "lock(s)");
  if (locks < 0) out += (out.empty() ? "" : ", ") + std::to_string(-locks) + " unlock(s) too many";
  add(liveGdiObjects_.size(), "palette(s) or pen(s)");
  return out;
}
