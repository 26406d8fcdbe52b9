// The module's frame as the host meets it: the export directory, the argument words
// each export removes, the fixed answers, the imports, and loading with strings
// missing from the string table.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"
#include "tests/wine/harness/resource_edit.h"
#include "tests/wine/harness/stack_probe.h"

namespace {

struct ExportRow {
  const char* name;
  WORD ordinal;
  int words;
};

const ExportRow kExports[] = {
    {"qvDLLGetFileFmtNum", 2, 0},    {"DlgProcIcoInfo", 3, 4},          {"DlgProcFormatInfo", 5, 4},
    {"qvIcoGetFormatInfo", 11, 0},   {"qvIcoGetFileData", 12, 4},       {"qvIcoShowDlgFormatInfo", 13, 3},
    {"qvIcoShowDlgFileData", 14, 6}, {"qvIcoShowDlgSaveOption", 15, 5}, {"qvIcoFileRead", 16, 6},
    {"qvIcoFileWrite", 17, 4},       {"qvIcoGetOffsetTable", 21, 2},    {"qvIcoGetPreviewImage", 22, 2},
    {"ViewIconProc", 100, 4},
};

// The handle of a loaded module is the address it is mapped at, so relative addresses from its
// headers can simply be added to it.
BYTE* imageBase(HMODULE m) { return reinterpret_cast<BYTE*>(m); }

IMAGE_NT_HEADERS32* ntHeaders(HMODULE m) {
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(imageBase(m));
  // e_lfanew is the offset of the NT headers from the start of the image.
  return reinterpret_cast<IMAGE_NT_HEADERS32*>(imageBase(m) + dos->e_lfanew);
}

IMAGE_EXPORT_DIRECTORY* exportDirectory(HMODULE m) {
  const auto& dir = ntHeaders(m)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // The image is mapped by the loader, so the directory's relative address is used as it stands,
  // without translating it to a file offset through the section table.
  return reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(imageBase(m) + dir.VirtualAddress);
}

TEST(ExportTable, NamesThirteenUndecoratedExportsAtTheirOrdinals) {
  HMODULE m = VuzazoModule::shipped().handle;
  IMAGE_EXPORT_DIRECTORY* dir = exportDirectory(m);
  EXPECT_STREQ(reinterpret_cast<const char*>(imageBase(m) + dir->Name), "VUZAZO.fio");
  EXPECT_EQ(dir->Base, 2u);
  ASSERT_EQ(dir->NumberOfNames, 13u);

  // The name and name-ordinal arrays run in parallel: entry i of the second belongs to name i and
  // is an index into the function array. That index does not include Base, so with Base 2
  // qvDLLGetFileFmtNum is stored as 0 and ViewIconProc as 98.
  auto* names = reinterpret_cast<DWORD*>(imageBase(m) + dir->AddressOfNames);
  auto* nameOrdinals = reinterpret_cast<WORD*>(imageBase(m) + dir->AddressOfNameOrdinals);
  auto* functions = reinterpret_cast<DWORD*>(imageBase(m) + dir->AddressOfFunctions);
  // Collecting the names in a set catches duplicates. Thirteen known names that are all distinct
  // must cover the whole table.
  std::set<std::string> seen;
  for (DWORD i = 0; i < dir->NumberOfNames; ++i) {
    std::string name = reinterpret_cast<const char*>(imageBase(m) + names[i]);
    seen.insert(name);
    const ExportRow* row = nullptr;
    for (const auto& r : kExports)
      if (name == r.name) row = &r;
    ASSERT_NE(row, nullptr) << "unexpected export name " << name;
    EXPECT_EQ(nameOrdinals[i] + dir->Base, row->ordinal) << name;
  }
  EXPECT_EQ(seen.size(), 13u);

  // Only the thirteen ordinals lead anywhere; every other one up to 100 is empty.
  std::set<WORD> ordinals;
  for (const auto& r : kExports) ordinals.insert(r.ordinal);
  for (DWORD i = 0; i < dir->NumberOfFunctions; ++i) {
    const WORD ordinal = static_cast<WORD>(i + dir->Base);
    // Comparing the two truth values checks both directions: a listed ordinal must have an
    // address, and an unlisted one must not. Ordinal 4, for example, is index 2 and must hold
    // zero.
    EXPECT_EQ(functions[i] != 0, ordinals.count(ordinal) == 1) << "ordinal " << ordinal;
  }
  // The highest ordinal is Base plus the count minus one: 2 + 99 - 1 = 100 when the array reaches
  // as far as ViewIconProc.
  EXPECT_LE(dir->Base + dir->NumberOfFunctions - 1, 100u);
}

TEST(ExportTable, ByNameAndByOrdinalLeadToTheSameFunction) {
  HMODULE m = VuzazoModule::shipped().handle;
  for (const auto& row : kExports) {
    FARPROC byName = GetProcAddress(m, row.name);
    // MAKEINTRESOURCEA makes a pointer whose value is just the ordinal, which GetProcAddress
    // recognises by its zero high word and looks up by number instead of by name.
    FARPROC byOrdinal = GetProcAddress(m, MAKEINTRESOURCEA(row.ordinal));
    ASSERT_NE(byName, nullptr) << row.name;
    EXPECT_EQ(byName, byOrdinal) << row.name;
  }
}

// Each export is called with exactly its words, chosen so that it returns at once
// (dialogs fail to be created, records are refused), and must remove those words.
TEST(ExportTable, EachExportRemovesExactlyItsArgumentWords) {
  const VuzazoModule& module = VuzazoModule::shipped();
  PlatformSpy spy(module.handle);
  // With every DialogBoxParamA failing, no modal loop can start and wait for a user who is not
  // there.
  spy.failEvery(Fn::DialogBoxParamA);

  // A record the module must refuse: tag 25, and data type 4, which the encoder refuses.
  HGLOBAL record = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 762);
  auto* bytes = static_cast<BYTE*>(GlobalLock(record));
  bytes[684] = 25;
  bytes[608] = 4;
  GlobalUnlock(record);
  // The probe takes its arguments as 32-bit words, so the handle is passed as one. This works only
  // in a 32-bit program, where a handle fits.
  const uint32_t recordWord = reinterpret_cast<uint32_t>(record);
  // HFILE_ERROR is -1, so the word is 0xFFFFFFFF, which is no open file.
  const uint32_t noFile = static_cast<uint32_t>(HFILE_ERROR);

  // The number of entries in args is at the same time the number of words pushed and the number
  // the export has to remove.
  struct Case {
    const char* name;
    std::vector<uint32_t> args;
  };
  const Case cases[] = {
      {"qvDLLGetFileFmtNum", {}},
      {"DlgProcIcoInfo", {0, WM_NULL, 0, 0}},
      {"DlgProcFormatInfo", {0, WM_NULL, 0, 0}},
      {"qvIcoGetFormatInfo", {}},
      {"qvIcoGetFileData", {noFile, 0, 0, 0}},
      {"qvIcoShowDlgFormatInfo", {0, 0, 0}},
      {"qvIcoShowDlgFileData", {0, 0, recordWord, 0, 0, 0}},
      {"qvIcoShowDlgSaveOption", {1, 2, 3, 4, 5}},
      {"qvIcoFileRead", {noFile, 0, recordWord, 0, 0, 0}},
      {"qvIcoFileWrite", {noFile, recordWord, 0, 0}},
      {"qvIcoGetOffsetTable", {1, 2}},
      {"qvIcoGetPreviewImage", {1, 2}},
      {"ViewIconProc", {0, WM_NULL, 0, 0}},
  };
  for (const auto& c : cases) {
    const void* fn = reinterpret_cast<const void*>(GetProcAddress(module.handle, c.name));
    ASSERT_NE(fn, nullptr) << c.name;
    uint32_t result = 0;
    const int words = static_cast<int>(c.args.size());
    EXPECT_EQ(wordsRemovedByCallee(fn, c.args.data(), words, &result), words) << c.name;
    // This result is a block that now belongs to the caller, so it is freed here.
    if (std::string(c.name) == "qvIcoGetFormatInfo" && result) GlobalFree(reinterpret_cast<HGLOBAL>(result));
  }
  GlobalFree(record);
}

// The probe itself must see a wrong word count, or the test above proves nothing.
LONG WINAPI takesTwoWords(LONG, LONG) { return 0; }
// Under __cdecl the caller clears the stack, so the probe must count zero words removed.
LONG __cdecl takesWordsButLeavesThem(LONG, LONG) { return 0; }

TEST(ExportTable, StackProbeDetectsAWrongWordCount) {
  const uint32_t args[3] = {1, 2, 3};
  uint32_t result = 0;
  EXPECT_EQ(wordsRemovedByCallee(reinterpret_cast<const void*>(&takesTwoWords), args, 2, &result), 2);
  // Three words go on the stack but the function removes two. The answer 2 shows that the probe
  // measures the stack and does not merely repeat the count it was given.
  EXPECT_EQ(wordsRemovedByCallee(reinterpret_cast<const void*>(&takesTwoWords), args, 3, &result), 2);
  EXPECT_EQ(wordsRemovedByCallee(reinterpret_cast<const void*>(&takesWordsButLeavesThem), args, 2, &result), 0);
}

TEST(FixedExports, AnswerTheSameWhateverTheirWordsAndTouchNothing) {
  const VuzazoModule& module = VuzazoModule::shipped();
  PlatformSpy spy(module.handle);
  const LONG values[] = {0, 1, -1, 0x7fffffff, LONG(0x80000000)};
  EXPECT_EQ(module.qvDLLGetFileFmtNum(), 1);
  for (LONG v : values) {
    EXPECT_EQ(module.qvIcoShowDlgSaveOption(v, v, v, v, v), 1);
    EXPECT_EQ(module.qvIcoGetOffsetTable(v, -v), 0);
    EXPECT_EQ(module.qvIcoGetPreviewImage(-v, v), -1);
  }
  // An empty log means that none of the calls the spy records was made, on top of the answers
  // being constant.
  EXPECT_TRUE(spy.log().empty());
  EXPECT_TRUE(spy.reports().empty());
}

TEST(Imports, OnlyPlainSystemLibrariesAndTheHostLibraryByOrdinal) {
  HMODULE m = VuzazoModule::shipped().handle;
  const auto& dir = ntHeaders(m)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  const std::set<std::string> allowed = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "MSVCRT.DLL", "DADUVUV.DLL"};
  std::set<WORD> hostOrdinals;
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(imageBase(m) + dir.VirtualAddress); desc->Name; ++desc) {
    std::string dll = reinterpret_cast<const char*>(imageBase(m) + desc->Name);
    for (auto& ch : dll) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(allowed.count(dll), 1u) << "imports " << dll;
    if (dll != "DADUVUV.DLL") continue;
    for (auto* t = reinterpret_cast<IMAGE_THUNK_DATA32*>(imageBase(m) + desc->OriginalFirstThunk); t->u1.AddressOfData;
         ++t) {
      ASSERT_TRUE(IMAGE_SNAP_BY_ORDINAL32(t->u1.AddressOfData)) << "DADUVUV.dll imported by name";
      hostOrdinals.insert(static_cast<WORD>(IMAGE_ORDINAL32(t->u1.AddressOfData)));
    }
  }
  // The module takes exactly the host's palette, dialog set-up and report helpers.
  EXPECT_EQ(hostOrdinals, (std::set<WORD>{16, 20, 44}));
}

// Attach runs before any import can be patched, so a missing string is made by
// editing a copy of the module.
TEST(Attach, LoadsWhenTheStringsItPreloadsAreMissing) {
  const std::string copy = programFolder() + "VUZAZO-nostrings.fio";
  ASSERT_TRUE(copyModuleWithoutStrings(shippedModulePath(), copy, {7015, 7016, 7017, 103}));
  // Loading as a data file maps the resources without running the module's attach code, so the
  // edit can be checked before the load that matters.
  HMODULE data = LoadLibraryExA(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  char text[64] = "untouched";
  EXPECT_EQ(LoadStringA(data, 7015, text, sizeof text), 0) << "the copy still has string 7015";
  // String tables are stored in blocks of sixteen ids, and 7015 and 7022 share the block from 7008
  // to 7023. Finding 7022 shows that single strings were removed and not the whole block.
  EXPECT_GT(LoadStringA(data, 7022, text, sizeof text), 0) << "the copy lost other strings";
  FreeLibrary(data);

  VuzazoModule module = VuzazoModule::load(copy);
  // This is the load that runs attach, now with the strings gone.
  ASSERT_NE(module.handle, nullptr) << "a module without its preloaded strings does not load";
  EXPECT_EQ(module.qvDLLGetFileFmtNum(), 1);
  EXPECT_TRUE(FreeLibrary(module.handle));
  DeleteFileA(copy.c_str());
}

}  // namespace
