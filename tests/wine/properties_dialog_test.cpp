// The Properties dialog as the host shows it: template 110 control by control,
// every field for records of each kind, units and grouping from the real "intl"
// settings of the Wine prefix, the Name field, the three button layouts and the
// end codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "module/resources/resource_ids.h"
#include "tests/wine/harness/dialog_driver.h"
#include "tests/wine/harness/dialog_template.h"
#include "tests/wine/harness/file_info_record.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"
#include "tests/wine/harness/window_capture.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | WS_GROUP | SS_LEFT;
constexpr DWORD kPush = kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr WORD kNoId = 0xFFFF;

// Class, id and text, then x, y, width and height in dialog units, then the style. The controls
// 121 to 131 have empty text because the dialog fills them at run time. The "N&ame:" label stands
// directly before the edit control, since the mnemonic of a static text goes to the control after
// it.
const ExpectedItem kItems[] = {
    {"button", kNoId, "Attributes", 6, 6, 169, 54, kChild | BS_GROUPBOX},
    {"static", kNoId, "Data type:", 16, 20, 34, 10, kLabel},
    {"static", 121, "", 64, 20, 96, 10, kLabel | SS_NOPREFIX},
    {"static", kNoId, "Width:", 16, 32, 20, 10, kLabel},
    {"static", 122, "", 44, 32, 46, 10, kLabel},
    {"static", kNoId, "Height:", 16, 44, 22, 10, kLabel},
    {"static", 123, "", 44, 44, 46, 10, kLabel},
    {"static", kNoId, "Res:", 94, 32, 16, 10, kLabel},
    {"static", 124, "", 114, 32, 53, 10, kLabel},
    {"static", kNoId, "Size:", 94, 44, 16, 10, kLabel},
    {"static", 125, "", 114, 44, 52, 10, kLabel},
    {"button", kNoId, "File", 6, 66, 170, 90, kChild | BS_GROUPBOX},
    {"static", kNoId, "N&ame:", 16, 80, 28, 10, kLabel},
    {"edit", 126, "", 66, 79, 100, 12, kChild | WS_GROUP | ES_READONLY | ES_AUTOHSCROLL},
    {"static", kNoId, "Format:", 16, 92, 26, 10, kLabel},
    {"static", 127, "", 66, 92, 96, 10, kLabel},
    {"static", kNoId, "Compression:", 16, 104, 44, 10, kLabel},
    {"static", 128, "", 66, 104, 96, 10, kLabel},
    {"static", kNoId, "Preview:", 16, 116, 32, 10, kLabel},
    {"static", 129, "", 66, 116, 96, 10, kLabel},
    {"static", kNoId, "Size:", 16, 128, 16, 10, kLabel},
    {"static", 130, "", 66, 128, 96, 10, kLabel},
    {"static", kNoId, "Readable?:", 16, 140, 36, 10, kLabel},
    {"static", 131, "", 66, 140, 96, 10, kLabel},
    {"button", 201, "&Prev", 13, 162, 50, 14, kPush},
    {"button", 202, "&Next", 69, 162, 50, 14, kPush},
    {"button", IDOK, "OK", 125, 162, 50, 14, kPush},
};

TEST(PropertiesTemplate, HoldsEveryControlWithItsIdTextStyleAndRectangle) {
  const ExpectedDialog dialog = {
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 25, 23, 185, 183, "Properties", 8, "Helv"};
  expectTemplate(readDialogTemplate(VuzazoModule::shipped().handle, 110), dialog, kItems, std::size(kItems));
}

TEST(PropertiesStrings, TheTableHoldsEachTextUnderItsId) {
  HMODULE m = VuzazoModule::shipped().handle;
  struct Row {
    UINT id;
    const char* text;  // null: no string under this id
  };
  const Row rows[] = {
      {113, "Windows Icon"},
      {121, "Yes"},
      {122, "No"},
      {123, "Black & White (1-bit)"},
      {124, nullptr},
      {125, "Indexed 16-Color (4-bit)"},
      {126, "Indexed 256-Color (8-bit)"},
      {127, nullptr},
      {130, nullptr},
      {131, "%d Pixels/Inch"},
      {132, "%d Pixels/Cm"},
      {133, "%s KB"},
      {134, "%d Pixels"},
      {135, "None"},
      {136, "%s Bytes"},
  };
  for (const Row& r : rows) {
    char text[128] = "untouched";
    const int n = LoadStringA(m, r.id, text, sizeof text);
    if (r.text) {
      EXPECT_STREQ(text, r.text) << r.id;
    } else {
      EXPECT_EQ(n, 0) << r.id << " holds \"" << text << "\"";
    }
  }
}

// A setting in section "intl" of the system profile for the life of the object;
// the value it had (or its absence) comes back afterwards.
class IntlSetting {
 public:
  // The old value is read before the new one is written, or there would be nothing to restore. A
  // null value deletes the key, which is how the tests get the module's default. Just the pointer
  // to the key name is kept, so the name has to outlive the object, as the literals passed here
  // do.
  IntlSetting(const char* key, const char* value) : key_(key) {
    char old[64] = {};
    // kAbsent is the default that comes back for a missing key. It keeps a missing key apart from
    // one with an empty value, and those two give different results for sThousand.
    GetProfileStringA("intl", key, kAbsent, old, sizeof old);
    hadValue_ = lstrcmpA(old, kAbsent) != 0;
    old_ = old;
    WriteProfileStringA("intl", key, value);
  }
  ~IntlSetting() { WriteProfileStringA("intl", key_, hadValue_ ? old_.c_str() : nullptr); }

 private:
  static constexpr const char* kAbsent = "<absent>";
  const char* key_;
  bool hadValue_ = false;
  std::string old_;
};

using Texts = std::map<int, std::string>;

const int kFields[] = {IDC_DATA_TYPE, IDC_WIDTH,       IDC_HEIGHT,  IDC_RESOLUTION, IDC_IMAGE_SIZE, IDC_NAME,
                       IDC_FORMAT,    IDC_COMPRESSION, IDC_PREVIEW, IDC_FILE_SIZE,  IDC_READABLE};

// Shows the dialog for `record` with Prev and Next off, reads every field, and
// closes it with OK.
Texts shownFields(const FileInfoRecord& record, PlatformSpy* spy = nullptr) {
  Texts texts;
  // The dialog is modal: the export returns after it has closed. What reads and closes it must
  // therefore be set up before the call, and the texts are carried out of the callback for
  // checking afterwards.
  DialogDriver driver([&](HWND dialog) {
    for (int id : kFields) texts[id] = controlText(dialog, id);
    if (spy) {
      // The parameter block stays locked while the dialog runs; the record does not.
      EXPECT_EQ(spy->outstandingLocks(), 1);
      EXPECT_EQ(GlobalFlags(record.handle()) & GMEM_LOCKCOUNT, 0u) << "the record is still locked";
    }
    clickButton(dialog, IDOK);
  });
  EXPECT_EQ(VuzazoModule::shipped().qvIcoShowDlgFileData(0, nullptr, record.handle(), 0, 0, 0), 1);
  EXPECT_TRUE(driver.ran());
  return texts;
}

TEST(PropertiesDialog, ShowsEveryFieldOfASixteenColourRecordWithoutAReport) {
  const VuzazoModule& module = VuzazoModule::shipped();
  IntlSetting measure("iMeasure", nullptr);
  IntlSetting thousand("sThousand", nullptr);
  FileInfoRecord record;
  const std::string before = record.bytes();
  PlatformSpy spy(module.handle);
  const Texts texts = shownFields(record, &spy);
  EXPECT_EQ(texts.at(IDC_DATA_TYPE), "Indexed 16-Color (4-bit)");
  EXPECT_EQ(texts.at(IDC_WIDTH), "32 Pixels");
  EXPECT_EQ(texts.at(IDC_HEIGHT), "32 Pixels");
  EXPECT_EQ(texts.at(IDC_RESOLUTION), "96 Pixels/Inch");
  // 32 x 32 pixels at 8 bits are 1,024 bytes. The size follows the bits per pixel and not the 4
  // bits named in the data type, which would give 512.
  EXPECT_EQ(texts.at(IDC_IMAGE_SIZE), "1,024 Bytes");
  EXPECT_EQ(texts.at(IDC_NAME), "c:\\...\\icons\\older\\sample.ico");
  EXPECT_EQ(texts.at(IDC_FORMAT), "Windows Icon");
  EXPECT_EQ(texts.at(IDC_COMPRESSION), "None");
  EXPECT_EQ(texts.at(IDC_PREVIEW), "None");
  EXPECT_EQ(texts.at(IDC_FILE_SIZE), "766 Bytes");
  EXPECT_EQ(texts.at(IDC_READABLE), "Yes");
  // Opened and closed without a single report, the record untouched and unlocked,
  // the block gone.
  EXPECT_TRUE(spy.reports().empty());
  EXPECT_EQ(record.bytes(), before);
  EXPECT_EQ(spy.outstandingLocks(), 0);
  EXPECT_TRUE(spy.liveBlocks().empty());
  ASSERT_EQ(spy.calls(Fn::HostSetupDialog), 1);
  EXPECT_EQ(spy.callsOf(Fn::HostSetupDialog)[0].args[1], 1u);
}

TEST(PropertiesDialog, SizesInBytesUpTo99KilobytesThenInKilobytes) {
  IntlSetting thousand("sThousand", nullptr);  // the default separator
  struct Case {
    int32_t bitsPerPixel;
    uint32_t width, height;
    int32_t fileSize;
    const char* imageSize;
    const char* fileSizeText;
  };
  // The image size is width x height x bits / 8: 32 x 32 at 1 bit gives 128. The limit is 99 x
  // 1024 = 101,376, still shown in bytes; one more gives "99 KB". Kilobytes are rounded to the
  // nearest: 1,234,567 / 1024 = 1205.6 becomes 1,206, while 1,234,000 / 1024 = 1205.1 becomes
  // 1,205. The rows 1005 and 1050 check that zeros after the separator are kept.
  const Case cases[] = {
      {8, 32, 32, 0, "1,024 Bytes", "0 Bytes"},
      {1, 32, 32, 999, "128 Bytes", "999 Bytes"},
      {8, 32, 32, 1005, "1,024 Bytes", "1,005 Bytes"},
      {8, 32, 32, 1050, "1,024 Bytes", "1,050 Bytes"},
      {8, 255, 255, 101376, "65,025 Bytes", "101,376 Bytes"},
      {8, 32, 32, 101377, "1,024 Bytes", "99 KB"},
      {8, 1024, 1024, 1024 * 1024, "1,024 KB", "1,024 KB"},
      {8, 1234, 1000, 1234567, "1,205 KB", "1,206 KB"},
  };
  for (const Case& c : cases) {
    FileInfoFields f;
    f.bitsPerPixel = c.bitsPerPixel;
    f.width = c.width;
    f.height = c.height;
    f.fileSize = c.fileSize;
    const Texts texts = shownFields(FileInfoRecord(f));
    EXPECT_EQ(texts.at(IDC_IMAGE_SIZE), c.imageSize) << c.fileSize;
    EXPECT_EQ(texts.at(IDC_FILE_SIZE), c.fileSizeText) << c.fileSize;
    // Width and height are not grouped: 1024 is shown as "1024 Pixels", with no separator.
    EXPECT_EQ(texts.at(IDC_WIDTH), std::to_string(c.width) + " Pixels");
    EXPECT_EQ(texts.at(IDC_HEIGHT), std::to_string(c.height) + " Pixels");
  }
}

TEST(PropertiesDialog, GroupsDigitsWithTheFirstCharacterOfTheSystemSeparator) {
  struct Case {
    const char* setting;  // null: no setting at all
    const char* imageSize;
    const char* fileSize;
  };
  const Case cases[] = {
      {nullptr, "1,024 Bytes", "1,234 KB"}, {".", "1.024 Bytes", "1.234 KB"}, {"'", "1'024 Bytes", "1'234 KB"},
      {"XYZ", "1X024 Bytes", "1X234 KB"},   {"", "1024 Bytes", "1234 KB"},
  };
  for (const Case& c : cases) {
    IntlSetting thousand("sThousand", c.setting);
    FileInfoFields f;
    f.fileSize = 1234 * 1024;
    const Texts texts = shownFields(FileInfoRecord(f));
    EXPECT_EQ(texts.at(IDC_IMAGE_SIZE), c.imageSize) << (c.setting ? c.setting : "(none)");
    EXPECT_EQ(texts.at(IDC_FILE_SIZE), c.fileSize) << (c.setting ? c.setting : "(none)");
  }
}

TEST(PropertiesDialog, ResolutionInTheUnitOfTheSystemMeasure) {
  struct Case {
    const char* measure;  // null: no setting at all
    int32_t resolution;
    const char* shown;
  };
  const Case cases[] = {
      {"0", 96 * 10000, "38 Pixels/Cm"},
      {"1", 96 * 10000, "96 Pixels/Inch"},
      {nullptr, 96 * 10000, "96 Pixels/Inch"},
      {"2", 96 * 10000, "96 Pixels/Inch"},
      {"0", 72 * 10000, "28 Pixels/Cm"},
      {"1", 120 * 10000 + 4999, "120 Pixels/Inch"},
      {"1", 120 * 10000 + 5000, "121 Pixels/Inch"},
  };
  for (const Case& c : cases) {
    IntlSetting measure("iMeasure", c.measure);
    FileInfoFields f;
    f.xResolution = c.resolution;
    const Texts texts = shownFields(FileInfoRecord(f));
    EXPECT_EQ(texts.at(IDC_RESOLUTION), c.shown) << (c.measure ? c.measure : "(none)") << " " << c.resolution;
  }
}

TEST(PropertiesDialog, DataTypeAndReadableTexts) {
  struct Case {
    int32_t dataType;
    int32_t bitsPerPixel;
    uint32_t readable;
    const char* dataTypeText;
    const char* readableText;
  };
  const Case cases[] = {
      {64, 1, 1, "Black & White (1-bit)", "Yes"},
      {8, 8, 0, "Indexed 16-Color (4-bit)", "No"},
      {4, 8, 7, "Indexed 256-Color (8-bit)", "Yes"},
      {16, 8, 0, "", "No"},  // a code the module never makes
  };
  for (const Case& c : cases) {
    FileInfoFields f;
    f.dataType = c.dataType;
    f.bitsPerPixel = c.bitsPerPixel;
    f.readable = c.readable;
    const Texts texts = shownFields(FileInfoRecord(f));
    EXPECT_EQ(texts.at(IDC_DATA_TYPE), c.dataTypeText) << c.dataType;
    EXPECT_EQ(texts.at(IDC_READABLE), c.readableText) << c.dataType;
    EXPECT_EQ(texts.at(IDC_FORMAT), "Windows Icon") << c.dataType;
    EXPECT_EQ(texts.at(IDC_COMPRESSION), "None") << c.dataType;
    EXPECT_EQ(texts.at(IDC_PREVIEW), "None") << c.dataType;
  }
}

TEST(PropertiesDialog, NameIsLowerCasedAndShortenedToThirtyCharacters) {
  struct Case {
    std::string path;
    std::string shown;
  };
  // The first path has 32 characters, so its first folder gives way to "..." and the result has
  // 29. The long file name stays whole: with the drive and the dots it makes 44 characters, over
  // the limit, because folders are dropped but the name is not cut.
  const Case cases[] = {
      {"C:\\Images\\Icons\\Older\\Sample.ico", "c:\\...\\icons\\older\\sample.ico"},
      {"C:\\Images\\Icons\\Older\\Sample.i", "c:\\images\\icons\\older\\sample.i"},  // exactly 30
      {"C:\\ICONS\\MiXeD.ICO", "c:\\icons\\mixed.ico"},
      {"C:\\A\\B\\A-File-Name-Longer-Than-The-Field.ico", "c:\\...\\a-file-name-longer-than-the-field.ico"},
      {"", ""},
  };
  for (const Case& c : cases) {
    FileInfoFields f;
    f.filePath = c.path;
    EXPECT_EQ(shownFields(FileInfoRecord(f)).at(IDC_NAME), c.shown) << c.path;
  }
}

TEST(PropertiesDialog, NameFromAPathFieldWithoutItsNul) {
  // All 260 bytes of filePath are text: the module takes 259 of them.
  FileInfoRecord record;
  record.setRawPath("C:\\" + std::string(200, 'X') + "\\" + std::string(56, 'N'));
  // The 260th character is the last N, so 55 of the 56 remain. The 200 X form a single folder,
  // which "..." replaces.
  EXPECT_EQ(shownFields(record).at(IDC_NAME), "c:\\...\\" + std::string(55, 'n'));
}

struct Layout {
  bool prevVisible, nextVisible, prevEnabled, nextEnabled;
  RECT ok, next, nextTemplate, okTemplate;
};

Layout layoutOf(HWND dialog) {
  Layout l;
  l.prevVisible = controlVisible(dialog, IDC_PREV);
  l.nextVisible = controlVisible(dialog, IDC_NEXT);
  l.prevEnabled = controlEnabled(dialog, IDC_PREV);
  l.nextEnabled = controlEnabled(dialog, IDC_NEXT);
  l.ok = controlRect(dialog, IDOK);
  l.next = controlRect(dialog, IDC_NEXT);
  // The same numbers as the Next and OK rows of kItems, turned into pixels through the open dialog
  // because the size of a dialog unit depends on its font. If the template moves a button, these
  // have to follow.
  l.nextTemplate = dialogUnitsToPixels(dialog, 69, 162, 50, 14);
  l.okTemplate = dialogUnitsToPixels(dialog, 125, 162, 50, 14);
  return l;
}

bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PropertiesDialog, PrevAndNextFollowTheirFlagsAndEndWithTwoAndThree) {
  const VuzazoModule& module = VuzazoModule::shipped();
  FileInfoRecord record;
  struct Case {
    LONG prev, next;
    int press;  // the button that closes it
    LONG result;
  };
  // The results are 2 for Prev, 3 for Next and 1 for OK. A flag is on for any nonzero value: -1, 5
  // and 0x100 all enable their button, and 0x100 would be lost if the flag were cut to a byte.
  const Case cases[] = {
      {1, 0, IDC_PREV, 2}, {0, 1, IDC_NEXT, 3}, {1, 1, IDC_NEXT, 3}, {-1, 0x100, IDC_PREV, 2}, {5, 9, IDOK, 1},
  };
  for (const Case& c : cases) {
    PlatformSpy spy(module.handle);
    Layout l{};
    DialogDriver driver([&](HWND dialog) {
      l = layoutOf(dialog);
      const std::string folder = screenshotFolder();
      if (!folder.empty() && &c == &cases[0]) {
        EXPECT_TRUE(captureWindowToBmp(dialog, folder + "properties-dialog-prev-next.bmp"));
      }
      clickButton(dialog, c.press);
    });
    EXPECT_EQ(module.qvIcoShowDlgFileData(0, nullptr, record.handle(), 0, c.prev, c.next), c.result)
        << c.prev << "/" << c.next;
    // One flag is enough to show both buttons; the flag of each then decides just whether it is
    // enabled. With {1, 0}, Next is visible but disabled.
    EXPECT_TRUE(l.prevVisible && l.nextVisible) << c.prev << "/" << c.next;
    EXPECT_EQ(l.prevEnabled, c.prev != 0) << c.prev << "/" << c.next;
    EXPECT_EQ(l.nextEnabled, c.next != 0) << c.prev << "/" << c.next;
    EXPECT_TRUE(sameRect(l.ok, l.okTemplate)) << "OK moved although Prev or Next is on";
    EXPECT_TRUE(spy.reports().empty());
    EXPECT_TRUE(spy.liveBlocks().empty());
  }
}

TEST(PropertiesDialog, WithoutPrevAndNextOkTakesNextsPlace) {
  const VuzazoModule& module = VuzazoModule::shipped();
  FileInfoRecord record;
  Layout l{};
  DialogDriver driver([&](HWND dialog) {
    l = layoutOf(dialog);
    const std::string folder = screenshotFolder();
    if (!folder.empty()) {
      EXPECT_TRUE(captureWindowToBmp(dialog, folder + "properties-dialog.bmp"));
    }
    clickButton(dialog, IDOK);
  });
  EXPECT_EQ(module.qvIcoShowDlgFileData(0, nullptr, record.handle(), 0, 0, 0), 1);
  EXPECT_FALSE(l.prevVisible);
  EXPECT_FALSE(l.nextVisible);
  EXPECT_TRUE(sameRect(l.ok, l.nextTemplate)) << "OK at " << l.ok.left << "," << l.ok.top;
  // The hidden Next button is not moved, so OK now lies exactly over it.
  EXPECT_TRUE(sameRect(l.next, l.nextTemplate));
}

struct CloseCase {
  const char* how;
  void (*close)(HWND dialog);
};

// A WM_COMMAND has the control id in the low word and the notification code in the high word. The
// last row sends IDOK with code 5, so a dialog procedure that compared the whole wParam with IDOK
// would stay open. It is posted, so the dialog's own message loop handles it.
const CloseCase kCloses[] = {
    {"OK", [](HWND d) { clickButton(d, IDOK); }},
    {"Enter", [](HWND d) { pressKey(d, VK_RETURN); }},
    {"Escape", [](HWND d) { pressKey(d, VK_ESCAPE); }},
    {"close command", [](HWND d) { closeFromSystemMenu(d); }},
    {"IDOK command with a notification code", [](HWND d) { PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, 5), 0); }},
};

TEST(PropertiesDialog, WithoutPrevAndNextEveryWayOfClosingEndsWithOne) {
  const VuzazoModule& module = VuzazoModule::shipped();
  FileInfoRecord record;
  for (const CloseCase& c : kCloses) {
    PlatformSpy spy(module.handle);
    DialogDriver driver([&](HWND dialog) { c.close(dialog); });
    EXPECT_EQ(module.qvIcoShowDlgFileData(0, nullptr, record.handle(), 0, 0, 0), 1) << c.how;
    EXPECT_FALSE(driver.timedOut()) << c.how;
    EXPECT_TRUE(spy.reports().empty()) << c.how;
    EXPECT_TRUE(spy.liveBlocks().empty()) << c.how;
  }
}

TEST(PropertiesDialog, PrevAndNextCommandsEndItEvenWhenHidden) {
  const VuzazoModule& module = VuzazoModule::shipped();
  FileInfoRecord record;
  for (WORD id : {WORD(IDC_PREV), WORD(IDC_NEXT), WORD(IDCANCEL)}) {
    // Posted as commands rather than clicked, because with both flags 0 the Prev and Next buttons
    // are hidden. The id alone decides the result, and IDCANCEL gives 1 as OK does.
    DialogDriver driver([&](HWND dialog) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0), 0); });
    const LONG want = id == IDC_PREV ? 2 : id == IDC_NEXT ? 3 : 1;
    EXPECT_EQ(module.qvIcoShowDlgFileData(0, nullptr, record.handle(), 0, 0, 0), want) << id;
  }
  // Any other command leaves it open.
  bool stillOpen = false;
  DialogDriver driver([&](HWND dialog) {
    // SendMessageA returns after the dialog procedure has handled the message, so all five
    // commands are done before the visibility is read. The ids include the Name field, 126, and
    // the neighbours of the two button ids, 200 and 203.
    for (WORD id : {WORD(0), WORD(3), WORD(126), WORD(200), WORD(203)})
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    stillOpen = IsWindowVisible(dialog) != FALSE;
    clickButton(dialog, IDOK);
  });
  EXPECT_EQ(module.qvIcoShowDlgFileData(0, nullptr, record.handle(), 0, 0, 0), 1);
  EXPECT_TRUE(stillOpen);
}

TEST(PropertiesDialog, StringsThatCannotBeLoadedLeaveEmptyFieldsAndNoReport) {
  const VuzazoModule& module = VuzazoModule::shipped();
  FileInfoRecord record;
  PlatformSpy spy(module.handle);
  // This takes away the formats such as "%d Pixels" as well as the fixed texts, so the numeric
  // fields are empty too.
  spy.failEvery(Fn::LoadStringA);
  const Texts texts = shownFields(record);
  for (int id : kFields) {
    if (id == IDC_NAME) continue;
    EXPECT_EQ(texts.at(id), "") << id;
  }
  EXPECT_EQ(texts.at(IDC_NAME), "c:\\...\\icons\\older\\sample.ico");
  EXPECT_TRUE(spy.reports().empty());
}

TEST(PropertiesDialog, ARecordThatDoesNotLockLeavesItsFieldsEmpty) {
  const VuzazoModule& module = VuzazoModule::shipped();
  FileInfoRecord record;
  PlatformSpy spy(module.handle);
  spy.failNth(Fn::GlobalLock, 2);  // the first lock is the parameter block's
  Layout l{};
  Texts texts;
  DialogDriver driver([&](HWND dialog) {
    for (int id : kFields) texts[id] = controlText(dialog, id);
    l = layoutOf(dialog);
    clickButton(dialog, IDOK);
  });
  EXPECT_EQ(module.qvIcoShowDlgFileData(0, nullptr, record.handle(), 0, 0, 0), 1);
  for (int id :
       {IDC_DATA_TYPE, IDC_WIDTH, IDC_HEIGHT, IDC_RESOLUTION, IDC_IMAGE_SIZE, IDC_NAME, IDC_FILE_SIZE, IDC_READABLE})
    EXPECT_EQ(texts.at(id), "") << id;
  EXPECT_EQ(texts.at(IDC_FORMAT), "Windows Icon");
  EXPECT_EQ(texts.at(IDC_COMPRESSION), "None");
  EXPECT_TRUE(sameRect(l.ok, l.nextTemplate));
  EXPECT_EQ(spy.outstandingLocks(), 0);
  EXPECT_TRUE(spy.reports().empty());
}

}  // namespace
