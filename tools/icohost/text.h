// Text inside icohost is UTF-8; the platform's side is wide. What icohost prints
// goes out in the form its reader takes: wide to a console, UTF-8 to a Unix
// terminal or pipe (scripts/icohost says so through ICOHOST_UTF8=1), and the
// console's code page to anything else.
#pragma once
#include <cstdio>
#include <string>

namespace vuzazo::icohost {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

// True when the environment variable is set to a non-empty value other than 0.
bool environmentSays(const wchar_t* name);

// Writes UTF-8 text to stdout or stderr in the form its reader takes, at once.
void writeText(FILE* stream, const std::string& utf8);

// Writes UTF-8 text as UTF-8 whatever the code page (a console still takes it
// wide): what JSON is read as.
void writeUtf8(FILE* stream, const std::string& utf8);

// Writes a line on a terminal's stderr that stays only until the next: it ends
// in a carriage return, and the next text written to stderr first blanks it.
void writePassingLine(const std::string& utf8);
// Blanks the passing line now, if one is shown.
void clearPassingLine();

}  // namespace vuzazo::icohost
