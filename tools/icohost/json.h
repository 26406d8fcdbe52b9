// JSON as `info --json` prints it: one object a line, strings escaped so that any
// name or message (UTF-8) comes through as valid JSON.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vuzazo::icohost {

// The text as a JSON string, quotes included: ", \ and control characters
// escaped, every other byte of the UTF-8 text as it is.
std::string jsonString(const std::string& utf8);

// An object or array built member by member, in the order added.
class Json {
 public:
  static Json object() { return Json('{', '}'); }
  static Json array() { return Json('[', ']'); }

  // Members of an object.
  Json& add(const std::string& name, const std::string& value) { return raw(name, jsonString(value)); }
  Json& add(const std::string& name, const char* value) { return raw(name, jsonString(value)); }
  Json& add(const std::string& name, long long value) { return raw(name, std::to_string(value)); }
  Json& add(const std::string& name, bool value) { return raw(name, value ? "true" : "false"); }
  Json& add(const std::string& name, const Json& value) { return raw(name, value.text()); }
  Json& addNull(const std::string& name) { return raw(name, "null"); }
  // Elements of an array.
  Json& push(const Json& value) { return element(value.text()); }
  Json& push(long long value) { return element(std::to_string(value)); }
  Json& push(const std::string& value) { return element(jsonString(value)); }

  std::string text() const { return open_ + body_ + close_; }

 private:
  Json(char open, char close) : open_(1, open), close_(1, close) {}
  Json& raw(const std::string& name, const std::string& value) { return element(jsonString(name) + ":" + value); }
  Json& element(const std::string& value) {
    body_ += (body_.empty() ? "" : ",") + value;
    return *this;
  }
  std::string open_;
  std::string close_;
  std::string body_;
};

// The object on one line of standard output, in UTF-8.
void writeJsonLine(const Json& value);

}  // namespace vuzazo::icohost
