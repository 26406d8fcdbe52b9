#include "tools/icohost/dialogs.h"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <vector>

#include "tools/icohost/errors.h"
#include "tools/icohost/png.h"
#include "tools/icohost/text.h"
#include "module/resources/resource_ids.h"

namespace vuzazo::icohost {
namespace {

// Belongs to the dialog's window, so it must differ from any timer id the dialog uses itself:
// SetTimer with the same window and id replaces the earlier timer.
constexpr UINT_PTR kScriptTimer = 0x1c0;
// Long enough for the dialog to be mapped and painted once before it is read.
constexpr UINT kScriptDelayMs = 300;

// Lives on runDialog's stack for one dialog. An empty problem means the script succeeded, and ran
// keeps later dialogs on the thread from starting it again.
struct ScriptRun {
  const DialogScript* script = nullptr;
  HHOOK hook = nullptr;
  HWND dialog = nullptr;
  bool ran = false;
  std::string problem;
  bool userProblem = false;  // a button not offered, rather than a fault
};

// Null except while a scripted runDialog is showing its dialog, and the callbacks test for that.
// There is a single slot, so scripted runs must not nest or overlap.
ScriptRun* currentRun = nullptr;

// Keeps any text on one output line: a line break becomes \n and byte 1 becomes \x01. The unsigned
// type matters, since a signed byte above 0x7f would compare below 0x20 and be escaped; as it is,
// UTF-8 text passes unchanged.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string windowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // The extra two places leave room for the terminator even when the length is 0. The count
  // actually copied decides the result, as the text may change between the two calls.
  std::vector<wchar_t> text(static_cast<size_t>(length > 0 ? length : 0) + 2, L'\0');
  const int got = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  return narrow(std::wstring(text.data(), got > 0 ? static_cast<size_t>(got) : 0));
}

std::string className(HWND window) {
  wchar_t name[128] = L"";
  const int n = GetClassNameW(window, name, sizeof name / sizeof name[0]);
  return narrow(std::wstring(name, n > 0 ? static_cast<size_t>(n) : 0));
}

// Cuts its result at 511 characters, so window texts, which have no such bound, are joined on
// outside it. The attribute lets the compiler check arguments against the format.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

BOOL CALLBACK printControl(HWND control, LPARAM dialogWord) {
  const HWND dialog = reinterpret_cast<HWND>(dialogWord);
  // EnumChildWindows also visits children of children; returning TRUE skips this one and carries
  // on.
  if (GetParent(control) != dialog) return TRUE;  // only the dialog's own controls
  RECT r;
  GetWindowRect(control, &r);
  // Treats the rectangle as two points and moves them from screen to client coordinates, so the
  // printed position does not depend on where the dialog stands.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  // Control ids are 16-bit in a dialog template; -1 marks the unnamed ones.
  const int id = static_cast<short>(GetDlgCtrlID(control));
  writeText(stdout, format("control id=%d class=%s visible=%d enabled=%d rect=%ld,%ld,%ld,%ld text=", id,
                           className(control).c_str(), IsWindowVisible(control) ? 1 : 0,
                           IsWindowEnabled(control) ? 1 : 0, r.left, r.top, r.right, r.bottom) +
                        quoted(windowText(control)) + "\n");
  return TRUE;
}

void printControls(HWND dialog) {
  RECT window;
  RECT client;
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  writeText(stdout, "dialog class=" + className(dialog) + " text=" + quoted(windowText(dialog)) +
                        format(" size=%ld,%ld client=%ld,%ld\n", window.right - window.left, window.bottom - window.top,
                               client.right, client.bottom));
  EnumChildWindows(dialog, printControl, reinterpret_cast<LPARAM>(dialog));
}

// The dialog as it is on screen, frame and caption included. Under Wine without a
// window manager the caption is Wine's own only when its X11 driver is told not to
// leave decorations to a window manager (scripts/icohost sets that up).
void capture(HWND dialog, const FileArg& file) {
  RECT r;
  GetWindowRect(dialog, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (width <= 0 || height <= 0) throw HostFault("the dialog has no area to capture");
  // A window DC starts at the frame's corner and covers the caption, matching the size from
  // GetWindowRect; a client DC would leave both out.
  HDC source = GetWindowDC(dialog);
  if (!source) throw HostFault("cannot read the dialog's pixels: " + lastErrorText());
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top row first, as the PNG wants it
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool copied = false;
  if (picture && memory) {
    HGDIOBJ previous = SelectObject(memory, picture);
    copied = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY | CAPTUREBLT) != 0;
    // GDI may batch its drawing, so it must be flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    SelectObject(memory, previous);
  }
  // DIB rows fill whole 32-bit words: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives 16.
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  std::vector<uint8_t> bgr;
  if (copied) {
    const uint8_t* p = static_cast<const uint8_t*>(bits);
    // Copied out now because the memory belongs to the bitmap and goes with DeleteObject.
    bgr.assign(p, p + static_cast<size_t>(stride) * height);
  }
  if (picture) DeleteObject(picture);
  if (memory) DeleteDC(memory);
  ReleaseDC(dialog, source);
  // Thrown only after the bitmap and both DCs have been released.
  if (!copied) throw HostFault("cannot copy the dialog's pixels: " + lastErrorText());
  writePng(file, static_cast<uint32_t>(width), static_cast<uint32_t>(height), bgr, stride);
}

void press(HWND dialog, const std::string& word) {
  const int id = buttonIdForPress(word);
  HWND button = GetDlgItem(dialog, id);
  if (!button) {
    // A dialog without a Cancel button still takes Escape, which is IDCANCEL.
    if (id == IDCANCEL) {
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return;
    }
    throw InputError("the dialog has no " + word + " button (id " + std::to_string(id) + ")");
  }
  // A posted WM_COMMAND would reach the dialog even for a hidden or disabled button, so these
  // tests hold the script to what a user could press.
  if (!IsWindowVisible(button)) throw InputError("the dialog's " + word + " button is hidden");
  if (!IsWindowEnabled(button)) throw InputError("the dialog's " + word + " button is disabled");
  // Posted, not sent, so the dialog acts on it after runScript has returned.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void CALLBACK runScript(HWND dialog, UINT, UINT_PTR timer, DWORD) {
  // Windows timers repeat, so this makes the script run once.
  KillTimer(dialog, timer);
  ScriptRun* run = currentRun;
  if (!run) return;
  try {
    // Shown as it looks with the focus, which no window manager under Xvfb gives.
    SetForegroundWindow(dialog);
    SendMessageA(dialog, WM_NCACTIVATE, TRUE, 0);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    if (run->script->printControls) printControls(dialog);
    if (!run->script->capture.path.empty()) capture(dialog, run->script->capture);
    // Pressing comes last because it may close the dialog that the other steps read.
    if (!run->script->press.empty()) press(dialog, run->script->press);
  } catch (const InputError& e) {
    run->problem = e.what();
    run->userProblem = true;
    // Without this the dialog would stay open and runDialog would never get to report the problem.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  } catch (const std::exception& e) {
    run->problem = e.what();
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  } catch (...) {
    run->problem = "the dialog script failed";
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
}

// This hook type is called after the window procedure has handled the message, so the dialog has
// already set up its controls. Child dialogs are passed over. The dialog is not yet on screen at
// this point, which is why the work is left to a timer.
LRESULT CALLBACK watchDialogs(int code, WPARAM wParam, LPARAM lParam) {
  ScriptRun* run = currentRun;
  if (code == HC_ACTION && run && !run->ran) {
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (message->message == WM_INITDIALOG && !(GetWindowLongA(message->hwnd, GWL_STYLE) & WS_CHILD)) {
      run->ran = true;
      run->dialog = message->hwnd;
      SetTimer(message->hwnd, kScriptTimer, kScriptDelayMs, runScript);
    }
  }
  return CallNextHookEx(run ? run->hook : nullptr, code, wParam, lParam);
}

}  // namespace

// Words must match exactly, in lower case; any other gives 0.
int buttonIdForPress(const std::string& word) {
  if (word == "ok") return IDOK;
  if (word == "cancel") return IDCANCEL;
  if (word == "prev") return IDC_PREV;
  if (word == "next") return IDC_NEXT;
  return 0;
}

LONG runDialog(const DialogScript& script, const std::function<LONG()>& show) {
  // With nothing to do, the dialog runs without hook or timer and waits for the user.
  if (!script.any()) return show();
  ScriptRun run;
  run.script = &script;
  run.hook = SetWindowsHookExA(WH_CALLWNDPROCRET, watchDialogs, nullptr, GetCurrentThreadId());
  if (!run.hook) throw HostFault("cannot watch for the dialog: " + lastErrorText());
  currentRun = &run;
  LONG result = 0;
  try {
    result = show();
  } catch (...) {
    // Cleared on both ways out, as run is about to leave the stack and a late callback must not
    // find it.
    currentRun = nullptr;
    UnhookWindowsHookEx(run.hook);
    throw;
  }
  currentRun = nullptr;
  UnhookWindowsHookEx(run.hook);
  // A problem outranks the result, which after a failed script merely reflects the Cancel that the
  // script posted.
  if (!run.problem.empty()) {
    if (run.userProblem) throw InputError(run.problem);
    throw HostFault(run.problem);
  }
  return result;
}

}  // namespace vuzazo::icohost
