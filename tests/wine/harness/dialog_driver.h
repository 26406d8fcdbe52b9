// Drives a real modal dialog from inside its own message loop. The module's show
// exports do not return until their dialog ends, so a test arms a DialogDriver
// first: a thread timer that the modal loop dispatches, which waits until a
// dialog of this thread is on screen and then runs the test's step on it (read
// controls, capture pixels, press a button or a key).
//
//   DialogDriver driver([&](HWND dialog) { text = controlText(dialog, 127); clickButton(dialog, IDOK); });
//   EXPECT_EQ(module.qvIcoShowDlgFileData(0, nullptr, record, 0, 0, 0), 1);
//   EXPECT_TRUE(driver.ran());
//
// A dialog that the step leaves open is ended after the timeout with
// kDriverTimedOut, so a broken dialog fails the test instead of hanging it.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

constexpr INT_PTR kDriverTimedOut = 0x7d7d;

class DialogDriver {
 public:
  using Step = std::function<void(HWND dialog)>;
  explicit DialogDriver(Step step, DWORD timeoutMs = 10000);
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  bool ran() const { return ran_; }
  bool timedOut() const { return timedOut_; }
  HWND dialog() const { return dialog_; }

 private:
  static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD);
  static DialogDriver* current_;
  Step step_;
  DWORD start_;
  DWORD timeout_;
  UINT_PTR timer_ = 0;
  bool ran_ = false;
  bool timedOut_ = false;
  HWND dialog_ = nullptr;
};

// The visible dialog-class top-level window of the calling thread, or null.
HWND visibleThreadDialog();

// Controls, as the user sees them.
std::string controlText(HWND dialog, int id);
// The control's rectangle in the dialog's client coordinates.
RECT controlRect(HWND dialog, int id);
// The dialog units of a template rectangle in the dialog's client pixels.
RECT dialogUnitsToPixels(HWND dialog, int x, int y, int cx, int cy);
bool controlVisible(HWND dialog, int id);
bool controlEnabled(HWND dialog, int id);

// The ways a user ends a dialog. Key presses and the close command are posted, so
// the dialog manager handles them in the modal loop exactly as typed ones.
void clickButton(HWND dialog, int id);        // BM_CLICK: the button's own click
void pressKey(HWND dialog, UINT virtualKey);  // to the focused control (or the dialog)
void closeFromSystemMenu(HWND dialog);        // WM_SYSCOMMAND SC_CLOSE

// Records every message sent to a dialog-class window of this thread (through a
// WH_CALLWNDPROC hook), in order, while it lives.
class DialogMessageRecorder {
 public:
  DialogMessageRecorder();
  ~DialogMessageRecorder();
  DialogMessageRecorder(const DialogMessageRecorder&) = delete;
  DialogMessageRecorder& operator=(const DialogMessageRecorder&) = delete;
  const std::vector<std::pair<HWND, UINT>>& messages() const { return messages_; }
  // Position of the first `message` in the record, or -1.
  int firstIndexOf(UINT message) const;

 private:
  static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam);
  static DialogMessageRecorder* current_;
  HHOOK hook_ = nullptr;
  std::vector<std::pair<HWND, UINT>> messages_;
};
