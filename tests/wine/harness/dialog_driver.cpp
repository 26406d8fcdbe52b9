/*
 * Lets a test act on a modal dialog while the call that opened it is still blocked. A repeating
 * thread timer looks for a visible dialog on the current thread, runs the test's step on it once,
 * and ends the dialog if it stays open too long. A separate recorder notes messages sent to
 * dialogs through a hook. Timer and hook callbacks carry no object pointer, so each class reaches
 * its instance through a static current_, which allows one live instance of each per thread of
 * work.
 */
#include "tests/wine/harness/dialog_driver.h"

DialogDriver* DialogDriver::current_ = nullptr;
DialogMessageRecorder* DialogMessageRecorder::current_ = nullptr;

namespace {

bool isDialogClass(HWND window) {
  char name[16] = {};
  // "#32770" is the window class the system gives to standard dialogs.
  return GetClassNameA(window, name, sizeof name) > 0 && lstrcmpA(name, "#32770") == 0;
}

BOOL CALLBACK findVisibleDialog(HWND window, LPARAM found) {
  if (isDialogClass(window) && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND visibleThreadDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findVisibleDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

DialogDriver::DialogDriver(Step step, DWORD timeoutMs)
    : step_(std::move(step)), start_(GetTickCount()), timeout_(timeoutMs) {
  current_ = this;
  timer_ = SetTimer(nullptr, 0, 20, &DialogDriver::onTimer);
}

DialogDriver::~DialogDriver() {
  if (timer_) KillTimer(nullptr, timer_);
  // Drop a tick that may already be queued for the timer just killed.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
  }
  current_ = nullptr;
}

void CALLBACK DialogDriver::onTimer(HWND, UINT, UINT_PTR, DWORD) {
  DialogDriver* self = current_;
  if (self == nullptr) return;
  HWND dialog = visibleThreadDialog();
  if (!self->ran_ && dialog != nullptr) {
    // The flag is set before the step runs, because the step may let messages through and a
    // further tick would otherwise start it again. The timer stays on for the timeout check below.
    self->ran_ = true;
    self->dialog_ = dialog;
    // Let the dialog paint itself before the step looks at it.
    UpdateWindow(dialog);
    self->step_(dialog);
    return;
  }
  // The subtraction is unsigned, so it survives the tick counter wrapping: a start of 0xFFFFFFF0
  // and a current value of 0x10 give 0x20, or 32 ms.
  if (dialog != nullptr && GetTickCount() - self->start_ > self->timeout_) {
    self->timedOut_ = true;
    EndDialog(dialog, kDriverTimedOut);
  }
}

std::string controlText(HWND dialog, int id) {
  // Longer text is cut to 1099 characters, leaving room for the terminating zero.
  char text[1100] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

RECT controlRect(HWND dialog, int id) {
  RECT r = {};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT dialogUnitsToPixels(HWND dialog, int x, int y, int cx, int cy) {
  // The dialog manager converts the position and the size separately, so the
  // right edge is left + size in pixels, not the converted right edge.
  RECT units = {x, y, cx, cy};
  MapDialogRect(dialog, &units);
  return RECT{units.left, units.top, units.left + units.right, units.top + units.bottom};
}

bool controlVisible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
bool controlEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

void clickButton(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void pressKey(HWND dialog, UINT virtualKey) {
  HWND focus = GetFocus();
  // The key goes to the focused control if that lies in the dialog, otherwise to the dialog
  // itself. It is posted because Enter and Escape are turned into commands by the dialog's message
  // loop, which a sent message would bypass.
  HWND target = focus && (focus == dialog || IsChild(dialog, focus)) ? focus : dialog;
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(virtualKey, 0)) << 16;
  PostMessageA(target, WM_KEYDOWN, virtualKey, scan | 1);
  // Bits 16 to 23 carry the scan code and the low word a repeat count of 1. A key release also
  // sets bit 30, the key was down before, and bit 31, it is going up.
  PostMessageA(target, WM_KEYUP, virtualKey, scan | 1 | (1u << 30) | (1u << 31));
}

void closeFromSystemMenu(HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

DialogMessageRecorder::DialogMessageRecorder() {
  current_ = this;
  // WH_CALLWNDPROC sees messages that are sent to a window procedure. Posted ones do not pass
  // through this hook and are not recorded.
  hook_ = SetWindowsHookExA(WH_CALLWNDPROC, &DialogMessageRecorder::hook, nullptr, GetCurrentThreadId());
}

DialogMessageRecorder::~DialogMessageRecorder() {
  if (hook_) UnhookWindowsHookEx(hook_);
  current_ = nullptr;
}

LRESULT CALLBACK DialogMessageRecorder::hook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && current_ != nullptr) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (isDialogClass(sent->hwnd)) current_->messages_.emplace_back(sent->hwnd, sent->message);
  }
  // The call is passed on in every case, so that other hooks in the chain still run.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Messages are stored in order of arrival, so comparing two results tells which came first. A
// message that was not recorded gives -1, which must be ruled out before such a comparison.
int DialogMessageRecorder::firstIndexOf(UINT message) const {
  for (size_t i = 0; i < messages_.size(); ++i)
    if (messages_[i].second == message) return static_cast<int>(i);
  return -1;
}
