#include "tests/wine/harness/temp_file.h"

#include <fstream>
#include <iterator>

TempFile::TempFile(const std::vector<uint8_t>& bytes, const char* suffix) {
  static unsigned counter = 0;
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  path_ = std::string(folder) + "vuzazo-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) +
          suffix;
  rewrite(bytes);
}

void TempFile::rewrite(const std::vector<uint8_t>& bytes) const {
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A handle still open here can keep the file from being deleted.
TempFile::~TempFile() { DeleteFileA(path_.c_str()); }

HFILE TempFile::openRead() const { return _lopen(path_.c_str(), OF_READ); }

HFILE TempFile::createForWrite() const { return _lcreat(path_.c_str(), 0); }

std::vector<uint8_t> TempFile::contents() const {
  std::ifstream in(path_, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
