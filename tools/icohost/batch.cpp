#include "tools/icohost/batch.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "tools/icohost/causes.h"
#include "tools/icohost/commands.h"
#include "tools/icohost/errors.h"
#include "tools/icohost/json.h"
#include "tools/icohost/output_checks.h"
#include "tools/icohost/reports.h"
#include "tools/icohost/text.h"

namespace vuzazo::icohost {
namespace {

bool isFolder(const FileArg& file) {
  const DWORD attributes = GetFileAttributesW(file.path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A name inside a folder as typed: "icons" + "a.ico" is "icons/a.ico", in the
// separator the folder was typed with.
std::string inside(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
  const bool backslashes = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
  return folder + (backslashes ? "\\" : "/") + name;
}

std::wstring insidePath(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
  return folder + L"\\" + name;
}

// The folder's .ico files, in name order (by their UTF-8 bytes, as a C locale
// lists them).
std::vector<FileArg> iconsOf(const FileArg& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(insidePath(folder.path, L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const std::string name = narrow(found.cFileName);
      if (endsWithNoCase(name, ".ico")) names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  std::sort(names.begin(), names.end());
  std::vector<FileArg> files;
  for (const std::string& name : names) files.push_back({insidePath(folder.path, widen(name)), inside(folder.shown, name)});
  if (files.empty()) throw InputError(folder.shown + " holds no .ico files");
  return files;
}

std::string lastPart(const std::string& name) {
  const size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The output in outDir for an input: its name with the extension in place of .ico.
FileArg outputFor(const FileArg& input, const FileRequest& request) {
  std::string name = lastPart(narrow(input.path));
  if (endsWithNoCase(name, ".ico")) name.resize(name.size() - 4);
  name += request.extension;
  return {insidePath(request.outDir.path, widen(name)), inside(request.outDir.shown, name)};
}

std::wstring folded(const std::wstring& path) {
  std::wstring text = path;
  if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

bool stderrIsTerminal() {
  // scripts/icohost knows whether its standard error is a terminal, which Wine's
  // console functions cannot tell; on Windows the console says.
  wchar_t value[4] = L"";
  const DWORD n = GetEnvironmentVariableW(L"ICOHOST_STDERR_TERMINAL", value, 4);
  if (n > 0 && n < 4) return value[0] == L'1';
  DWORD mode = 0;
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// How a file that could not be used is counted, by the reason its message ends with.
std::string inputKind(const std::string& message) {
  if (message.find(": no such file") != std::string::npos) return "missing";
  if (message.find(": it is a folder") != std::string::npos) return "folder";
  if (message.rfind("cannot write ", 0) == 0) return "not written";
  return "unreadable";
}

// Whatever the module reported that no failure took up is still the user's to see.
void tellUntakenReports() {
  for (const Report& r : takeReports()) writeText(stderr, "icohost: the module reported " + explainReport(r) + "\n");
}

FileOutcome runOne(const FormatModule& module, const FileRequest& request, const FileArg& file, const FileArg* out) {
  FileOutcome outcome;
  std::string message;
  try {
    if (request.command == "info") {
      outcome.status = commandInfo(module, file, request.json, &outcome.kind);
    } else {
      outcome.status = commandOpen(module, file, *out);
    }
  } catch (const ModuleFailure& e) {
    outcome = {kExitModuleRefused, e.kind};
    message = e.what();
  } catch (const InputError& e) {
    outcome = {kExitUsage, inputKind(e.what())};
    message = e.what();
  } catch (const UsageError& e) {
    outcome = {kExitUsage, "not used"};
    message = e.what();
  } catch (const std::exception& e) {
    outcome = {kExitHostFault, "fault"};
    message = e.what();
  }
  tellUntakenReports();
  if (!message.empty()) {
    writeText(stderr, "icohost: " + message + "\n");
    if (request.json)
      writeJsonLine(Json::object()
                        .add("file", file.shown)
                        .add("status", static_cast<long long>(outcome.status))
                        .add("error", message)
                        .add("kind", outcome.kind));
  }
  return outcome;
}

}  // namespace

FilePlan planFiles(const FileRequest& request) {
  FilePlan plan;
  for (const FileArg& input : request.inputs) {
    if (isFolder(input) && (request.command == "info" || request.outDirGiven)) {
      for (FileArg& file : iconsOf(input)) plan.files.push_back(std::move(file));
      plan.several = true;
    } else {
      plan.files.push_back(input);
    }
  }
  plan.several = plan.several || plan.files.size() > 1;
  if (request.command != "open") return plan;

  if (request.outGiven) {
    if (isStandardOutput(request.out)) {
      requireStandardOutputTakesBytes();
    } else {
      requireExtension(request.out, {".bmp", ".png"});
      refuseOutputThatIsInput(plan.files[0], request.out, "the icon being opened");
      requireWritable(request.out);
    }
    plan.outputs.push_back(request.out);
    return plan;
  }
  const DWORD attributes = GetFileAttributesW(request.outDir.path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw InputError("cannot write into " + request.outDir.shown + ": there is no folder " + request.outDir.shown);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw InputError("cannot write into " + request.outDir.shown + ": it is not a folder");
  // Every output is checked before any work starts, and no two inputs may
  // share one: the second would quietly replace the first.
  std::vector<std::pair<std::wstring, size_t>> seen;
  for (size_t i = 0; i < plan.files.size(); ++i) {
    const FileArg output = outputFor(plan.files[i], request);
    const std::wstring key = folded(output.path);
    for (const auto& s : seen)
      if (s.first == key)
        throw InputError("cannot write " + output.shown + ": both " + plan.files[s.second].shown + " and " +
                         plan.files[i].shown + " would be written to it");
    seen.emplace_back(key, i);
    refuseOutputThatIsInput(plan.files[i], output, "the icon being opened");
    requireWritable(output);
    plan.outputs.push_back(output);
  }
  return plan;
}

int runFiles(const FormatModule& module, const FileRequest& request, const FilePlan& plan) {
  const bool progress = plan.several && stderrIsTerminal();
  const size_t count = plan.files.size();
  std::vector<FileOutcome> outcomes;
  int worst = kExitSuccess;
  for (size_t i = 0; i < count; ++i) {
    const FileArg& file = plan.files[i];
    if (progress) writePassingLine("[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] " + file.shown);
    // Several files' lines of text are told apart by a line naming each.
    if (plan.several && request.command == "info" && !request.json)
      writeText(stdout, (i == 0 ? "" : "\n") + std::string("file: ") + file.shown + "\n");
    const FileOutcome outcome = runOne(module, request, file, plan.outputs.empty() ? nullptr : &plan.outputs[i]);
    worst = std::max(worst, outcome.status);
    outcomes.push_back(outcome);
  }
  clearPassingLine();
  if (plan.several) writeText(stderr, summaryLine(request.command, outcomes) + "\n");
  return worst;
}

std::string summaryLine(const std::string& command, const std::vector<FileOutcome>& outcomes) {
  struct Group {
    int status;
    const char* word;
  };
  const Group groups[] = {{kExitSuccess, command == "open" ? "opened" : "read"},
                          {kExitModuleRefused, "refused"},
                          {kExitUsage, "not used"},
                          {kExitHostFault, "failed"}};
  std::string line = std::to_string(outcomes.size()) + (outcomes.size() == 1 ? " file:" : " files:");
  bool first = true;
  for (const Group& g : groups) {
    unsigned total = 0;
    std::vector<std::pair<std::string, unsigned>> kinds;  // in the order first met
    for (const FileOutcome& o : outcomes) {
      if (o.status != g.status) continue;
      ++total;
      auto k = std::find_if(kinds.begin(), kinds.end(), [&](const auto& p) { return p.first == o.kind; });
      if (k == kinds.end()) {
        kinds.emplace_back(o.kind, 1);
      } else {
        ++k->second;
      }
    }
    if (total == 0) continue;
    line += (first ? " " : ", ") + std::to_string(total) + " " + g.word;
    first = false;
    if (g.status == kExitSuccess) continue;
    std::string list;
    for (const auto& k : kinds) list += (list.empty() ? "" : ", ") + kindCounted(k.first, k.second);
    line += " (" + list + ")";
  }
  return line;
}

}  // namespace vuzazo::icohost
