// One sample icon file of the demo: its name, what it holds, and its bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vuzazo::icogen {

struct Sample {
  std::string name;         // the file's name without ".ico"
  std::string description;  // one line for the listing
  std::vector<uint8_t> bytes;
};

}  // namespace vuzazo::icogen
