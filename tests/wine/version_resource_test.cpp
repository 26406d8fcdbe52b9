// The version resources of what the package ships, as Windows reads them (the
// version library, as Explorer and an installer would): the module, and beside it
// the stand-in host icohost.exe and the stand-in DADUVUV.dll, all three with the
// header's version and the project as maker. And the module's whole resource
// inventory: the version joins the string table and dialogs 103, 110 and 210,
// everything in US English, nothing else.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "module/resources/resource_ids.h"
#include "module/resources/version.h"
#include "tests/wine/harness/module.h"

namespace {

constexpr WORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr WORD kWesternCodePage = 1252;

// One shipped file and what its version resource must say of it.
struct Shipped {
  const char* file;  // beside the test program
  DWORD fileType;
  const char* description;
  const char* internalName;
};

const Shipped kShipped[] = {
    {"VUZAZO.fio", VFT_DLL, "ICO format module", "VUZAZO"},
    {"icohost.exe", VFT_APP, "Stand-in host for the ICO format module (command line)", "icohost"},
    {"DADUVUV.dll", VFT_DLL, "Stand-in for the host's utility library (for trying the ICO format module only)",
     "DADUVUV"},
};

std::vector<BYTE> versionBlock(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return {};
  return block;
}

std::string dottedVersion(DWORD high, DWORD low) {
  char text[64];
  std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", static_cast<unsigned long>(HIWORD(high)),
                static_cast<unsigned long>(LOWORD(high)), static_cast<unsigned long>(HIWORD(low)),
                static_cast<unsigned long>(LOWORD(low)));
  return text;
}

TEST(VersionResource, FixedPartIsTheHeadersVersionOfAReleasedBuild) {
  for (const Shipped& shipped : kShipped) {
    SCOPED_TRACE(shipped.file);
    std::vector<BYTE> block = versionBlock(programFolder() + shipped.file);
    ASSERT_FALSE(block.empty()) << "no version resource";
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);

    const DWORD high = MAKELONG(VUZAZO_VERSION_MINOR, VUZAZO_VERSION_MAJOR);
    const DWORD low = MAKELONG(VUZAZO_VERSION_BUILD, VUZAZO_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(dottedVersion(high, low), VUZAZO_VERSION_TEXT);
    // A release: not marked as a debug, pre-release, patched or private build.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, shipped.fileType);
  }
}

TEST(VersionResource, OneUsEnglishWesternBlockNamesEachFileAndItsMaker) {
  for (const Shipped& shipped : kShipped) {
    SCOPED_TRACE(shipped.file);
    std::vector<BYTE> block = versionBlock(programFolder() + shipped.file);
    ASSERT_FALSE(block.empty()) << "no version resource";
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 2 * sizeof(WORD)) << "exactly one translation";
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], kUsEnglish);
    EXPECT_EQ(translation[1], kWesternCodePage);

    // Every text is looked up under the block the translation names, as the shell
    // does, so a block under another language or code page would not be found.
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", translation[0], translation[1]);
    struct Text {
      const char* name;
      const char* expected;
    };
    const Text texts[] = {
        {"FileDescription", shipped.description}, {"FileVersion", VUZAZO_VERSION_TEXT},
        {"ProductVersion", VUZAZO_VERSION_TEXT},  {"OriginalFilename", shipped.file},
        {"InternalName", shipped.internalName},   {"ProductName", "VUZAZO.fio"},
        {"CompanyName", "VUZAZO.fio project"},    {"LegalCopyright", "Copyright (C) 2026 the VUZAZO.fio project"},
    };
    for (const Text& t : texts) {
      value = nullptr;
      length = 0;
      const std::string query = std::string(prefix) + t.name;
      ASSERT_TRUE(VerQueryValueA(block.data(), query.c_str(), &value, &length)) << query;
      ASSERT_GT(length, 0u) << query;
      // The length counts the text's characters and, as it should be stored, its NUL.
      EXPECT_EQ(std::string(static_cast<const char*>(value), length - 1), t.expected) << query;
      EXPECT_EQ(static_cast<const char*>(value)[length - 1], '\0') << query;
    }
  }
}

// (type, name) -> languages, names and types as text ("#16" for ordinals).
using Inventory = std::map<std::string, std::map<std::string, std::set<WORD>>>;

std::string resourceName(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
  return name;
}

BOOL CALLBACK addLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR inventory) {
  (*reinterpret_cast<Inventory*>(inventory))[resourceName(type)][resourceName(name)].insert(language);
  return TRUE;
}

BOOL CALLBACK addName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR inventory) {
  EnumResourceLanguagesA(module, type, name, addLanguage, inventory);
  return TRUE;
}

BOOL CALLBACK addType(HMODULE module, LPSTR type, LONG_PTR inventory) {
  EnumResourceNamesA(module, type, addName, inventory);
  return TRUE;
}

TEST(ModuleResources, AreTheStringTableTheThreeDialogsAndTheVersionAllInUsEnglish) {
  Inventory inventory;
  ASSERT_TRUE(EnumResourceTypesA(VuzazoModule::shipped().handle, addType, reinterpret_cast<LONG_PTR>(&inventory)));

  std::set<std::string> types;
  for (const auto& [type, names] : inventory) types.insert(type);
  EXPECT_EQ(types, (std::set<std::string>{resourceName(RT_STRING), resourceName(RT_DIALOG), resourceName(RT_VERSION)}));

  std::set<std::string> dialogs;
  for (const auto& [name, languages] : inventory[resourceName(RT_DIALOG)]) dialogs.insert(name);
  EXPECT_EQ(dialogs, (std::set<std::string>{"#103", "#110", "#210"}));

  std::set<std::string> versions;
  for (const auto& [name, languages] : inventory[resourceName(RT_VERSION)]) versions.insert(name);
  EXPECT_EQ(versions, (std::set<std::string>{"#1"}));

  // Strings live in blocks of sixteen ids; the block of each id the code loads is
  // there (their texts are checked where they are used).
  const UINT stringIds[] = {IDS_SHORT_NAME,        IDS_LONG_NAME, IDS_NO_GLOBAL_MEMORY, IDS_UNSUPPORTED_DATA,
                            IDS_DIALOG_TABLE_FULL, IDS_YES,       IDS_SIZE_BYTES};
  for (UINT id : stringIds) {
    EXPECT_EQ(inventory[resourceName(RT_STRING)].count(resourceName(MAKEINTRESOURCEA(id / 16 + 1))), 1u) << id;
  }

  for (const auto& [type, names] : inventory) {
    for (const auto& [name, languages] : names) {
      EXPECT_EQ(languages, (std::set<WORD>{kUsEnglish})) << type << " " << name;
    }
  }
}

}  // namespace
