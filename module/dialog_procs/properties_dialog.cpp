// The Properties dialog: the attributes of an inspected image and of its file,
// filled once at WM_INITDIALOG from the host's ImageFileInfo, with Prev and Next
// for a host that walks a list of files. Units and digit grouping follow the
// system's international settings.
#include <windows.h>

#include "core/common/bytes.h"
#include "core/dialogs/properties_values.h"
#include "core/dialogs/short_path.h"
#include "core/dialogs/thousands.h"
#include "core/interface/image_file_info.h"
#include "module/dialog_procs/param_table.h"
#include "module/frame/exports.h"
#include "module/frame/host_library.h"
#include "module/frame/module_state.h"
#include "module/frame/report.h"
#include "module/resources/resource_ids.h"

namespace vuzazo {
namespace {
constexpr int kHostSetupMode = 1;

constexpr int kEndOk = 1;
constexpr int kEndPrev = 2;
constexpr int kEndNext = 3;

constexpr size_t kNameLimit = 30;
constexpr int kFormatNameSize = 48;
constexpr int kDataTypeTextSize = 100;
constexpr int kNoneTextSize = 50;
constexpr int kTemplateSize = 100;
constexpr int kYesNoSize = 50;
// wsprintfA never writes more than 1024 characters and the NUL.
constexpr int kFormattedSize = 1025;

// A string of the module's table, or an empty text when it cannot be loaded.
void loadText(UINT id, char* buffer, int size) {
  buffer[0] = '\0';
  if (id == 0 || LoadStringA(moduleInstance, id, buffer, size) == 0) buffer[0] = '\0';
}

void setText(HWND dialog, int control, UINT stringId, int size) {
  char text[kDataTypeTextSize];
  loadText(stringId, text, size < kDataTypeTextSize ? size : kDataTypeTextSize);
  SetDlgItemTextA(dialog, control, text);
}

// A "%d" string of the table formatted with one number.
void setNumber(HWND dialog, int control, UINT templateId, int value) {
  char pattern[kTemplateSize];
  char text[kFormattedSize];
  loadText(templateId, pattern, kTemplateSize);
  text[0] = '\0';
  if (pattern[0] != '\0') wsprintfA(text, pattern, value);
  SetDlgItemTextA(dialog, control, text);
}

// The digits of a size grouped with the user's thousands separator: only the
// first character of the setting is used, and an empty one groups nothing.
void formatThousands(uint32_t value, char* text, size_t size) {
  char separator[2] = {',', '\0'};
  GetProfileStringA("intl", "sThousand", ",", separator, sizeof separator);
  FormatThousands(value, separator[0], text, size);
}

void setSize(HWND dialog, int control, uint32_t bytes) {
  const SizeFigure size = sizeFigure(bytes);
  char number[kThousandsTextSize];
  formatThousands(size.figure, number, sizeof number);
  char pattern[kTemplateSize];
  char text[kFormattedSize];
  loadText(size.kilobytes ? IDS_SIZE_KB : IDS_SIZE_BYTES, pattern, kTemplateSize);
  text[0] = '\0';
  if (pattern[0] != '\0') wsprintfA(text, pattern, number);
  SetDlgItemTextA(dialog, control, text);
}

// The host's record as far as the block goes: a field beyond its end reads as 0.
struct Record {
  ByteReader bytes;
  uint32_t u32(size_t offset) const {
    uint32_t v = 0;
    return bytes.u32le(offset, &v) ? v : 0;
  }
  int32_t i32(size_t offset) const { return static_cast<int32_t>(u32(offset)); }
};

void setName(HWND dialog, const Record& record) {
  // Copied with a bound and terminated here, whether or not the host's 260
  // bytes hold a NUL.
  char path[kPathTextSize];
  size_t n = 0;
  uint8_t c = 0;
  while (n + 1 < sizeof path && n < info::kFilePathSize && record.bytes.u8(info::kFilePath + n, &c) && c != 0)
    path[n++] = static_cast<char>(c);
  path[n] = '\0';
  CharLowerA(path);
  ShortenPath(path, kNameLimit);
  SetDlgItemTextA(dialog, IDC_NAME, path);
}

// The fields in the order the dialog fills them; without a record (it did not
// lock) the fields that come from it stay empty.
void fillFields(HWND dialog, const Record* record) {
  if (record) setName(dialog, *record);
  setText(dialog, IDC_FORMAT, IDS_LONG_NAME, kFormatNameSize);
  if (record) {
    setText(dialog, IDC_DATA_TYPE, dataTypeTextId(record->i32(info::kDataType)), kDataTypeTextSize);
    setNumber(dialog, IDC_WIDTH, IDS_PIXELS, static_cast<int>(record->u32(info::kWidth)));
    setNumber(dialog, IDC_HEIGHT, IDS_PIXELS, static_cast<int>(record->u32(info::kHeight)));

    const bool centimetres = GetProfileIntA("intl", "iMeasure", 1) == 0;
    const uint16_t resolution = resolutionFigure(record->i32(info::kXResolution), centimetres);
    setNumber(dialog, IDC_RESOLUTION, centimetres ? IDS_RES_PER_CM : IDS_RES_PER_INCH, resolution);

    const int32_t imageBytes =
        imageByteSize(record->i32(info::kBitsPerPixel), record->u32(info::kWidth), record->u32(info::kHeight));
    setSize(dialog, IDC_IMAGE_SIZE, static_cast<uint32_t>(imageBytes));
    setSize(dialog, IDC_FILE_SIZE, record->u32(info::kFileSize));
  }
  setText(dialog, IDC_COMPRESSION, IDS_NONE, kNoneTextSize);
  setText(dialog, IDC_PREVIEW, IDS_NONE, kNoneTextSize);
  if (record) setText(dialog, IDC_READABLE, record->u32(info::kReadable) != 0 ? IDS_YES : IDS_NO, kYesNoSize);
}

void arrangeButtons(HWND dialog, bool prevEnabled, bool nextEnabled) {
  HWND prev = GetDlgItem(dialog, IDC_PREV);
  HWND next = GetDlgItem(dialog, IDC_NEXT);
  if (prevEnabled || nextEnabled) {
    EnableWindow(prev, prevEnabled);
    EnableWindow(next, nextEnabled);
    return;
  }
  // No list to walk: OK takes Next's place, the middle of the three.
  RECT place;
  GetWindowRect(next, &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  ShowWindow(prev, SW_HIDE);
  ShowWindow(next, SW_HIDE);
  MoveWindow(GetDlgItem(dialog, IDOK), place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

BOOL initDialog(HWND dialog, DialogParamBlock* block) {
  HGLOBAL fileInfo = nullptr;
  bool prevEnabled = false;
  bool nextEnabled = false;
  if (block != nullptr) {
    block->dialogWindow = dialog;
    fileInfo = block->fileInfo;
    prevEnabled = block->prevEnabled != 0;
    nextEnabled = block->nextEnabled != 0;
  }

  // The host always passes a live record; should it not lock, the rest of the
  // dialog still works.
  const void* locked = fileInfo != nullptr ? GlobalLock(fileInfo) : nullptr;
  if (locked != nullptr) {
    const Record record{ByteReader(static_cast<const uint8_t*>(locked), GlobalSize(fileInfo))};
    fillFields(dialog, &record);
  } else {
    fillFields(dialog, nullptr);
  }
  arrangeButtons(dialog, prevEnabled, nextEnabled);
  if (locked != nullptr) GlobalUnlock(fileInfo);

  hostSetupDialog(dialog, kHostSetupMode);
  return TRUE;  // the dialog manager sets the default focus
}
}  // namespace
}  // namespace vuzazo

using namespace vuzazo;

LONG WINAPI qvIcoShowDlgFileData(LONG hostValue, HWND owner, HGLOBAL fileInfo, LONG /*unused4*/, LONG prevEnabled,
                                 LONG nextEnabled) {
  auto* block = static_cast<DialogParamBlock*>(AllocDialogParam(sizeof(DialogParamBlock)));
  if (block == nullptr) return 0;  // the table has reported
  block->reservedWord = 0;
  block->hostData = hostValue;
  block->fileInfo = fileInfo;
  block->prevEnabled = prevEnabled;
  block->nextEnabled = nextEnabled;

  const INT_PTR result = DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(IDD_FILE_INFO), owner, DlgProcIcoInfo,
                                         reinterpret_cast<LPARAM>(block));
  // The block outlives the window on both sides; it goes whatever the call gave.
  FreeDialogParam(block);
  if (result == -1) {
    ReportError(Failure::PropertiesDialogNotCreated);
    return 0;
  }
  return static_cast<LONG>(result);
}

INT_PTR CALLBACK DlgProcIcoInfo(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return initDialog(dialog, liveDialogParam(reinterpret_cast<void*>(lParam)));

  // Only a check that the window belongs to a live block; the message is handled
  // the same either way.
  FindDialogParam(dialog);
  if (message != WM_COMMAND) return FALSE;
  int end = 0;
  switch (LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL:
      end = kEndOk;
      break;
    case IDC_PREV:
      end = kEndPrev;
      break;
    case IDC_NEXT:
      end = kEndNext;
      break;
    default:
      return FALSE;
  }
  EndDialog(dialog, end);
  return TRUE;
}
