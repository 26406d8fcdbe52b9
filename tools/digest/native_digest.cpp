// native_digest: the digest of what the module delivers for every .ico and .png
// file of a folder, through the core's own walks (native_delivery.h); a .png is
// digested as an icon of that one image (pngAsIcon). The lines are those of
// delivery_digest.h, the same as win32_digest.exe prints over the DLL.
//
//   native_digest DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/digest/delivery_digest.h"
#include "tools/digest/native_delivery.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace vuzazo::digest;
  if (argc != 2) {
    std::fprintf(stderr, "usage: native_digest DIR\n");
    return 2;
  }
  std::error_code error;
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(argv[1], error))
    if (e.is_regular_file() && digested(e.path().filename().string())) names.push_back(e.path().filename().string());
  if (error) {
    std::fprintf(stderr, "native_digest: cannot list %s: %s\n", argv[1], error.message().c_str());
    return 2;
  }
  sortNames(&names);
  FolderDigest all;
  for (const std::string& name : names) {
    std::ifstream in(fs::path(argv[1]) / name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "native_digest: cannot read %s\n", name.c_str());
      return 2;
    }
    if (endsWithNoCase(name, ".png")) bytes = pngAsIcon(bytes);
    const FileDigest digest = digestNative(bytes);
    const std::string line = digest.line(name);
    all.add(line, digest.refused());
    std::printf("%s\n", line.c_str());
  }
  std::printf("%s\n", all.line().c_str());
  return 0;
}
