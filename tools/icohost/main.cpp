// icohost: a stand-in for the host image editor, from a command line. It loads a
// format module, calls its exports as the editor does, and turns the results into
// files and lines of text.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "tools/icohost/batch.h"
#include "tools/icohost/causes.h"
#include "tools/icohost/commands.h"
#include "tools/icohost/dialogs.h"
#include "tools/icohost/errors.h"
#include "tools/icohost/format_module.h"
#include "tools/icohost/host_files.h"
#include "tools/icohost/output_checks.h"
#include "tools/icohost/reports.h"
#include "tools/icohost/short_names.h"
#include "tools/icohost/text.h"
#include "tools/icohost/usage.h"
#include "tools/icohost/version_report.h"

namespace vuzazo::icohost {
namespace {

// An argument that names a file: as given to icohost, and as shown in messages.
struct NamedArgument {
  std::string given;
  std::string shown;
};

struct CommandLine {
  NamedArgument module;
  std::string command;
  std::vector<NamedArgument> arguments;
  std::string press;
  NamedArgument capture;
  bool printControls = false;
  bool prev = false;
  bool next = false;
  bool indexGiven = false;
  int index = 0;
  NamedArgument profile = {"icohost.ini", "icohost.ini"};
  bool profileGiven = false;
  bool help = false;
  // info and open over several files.
  bool json = false;
  NamedArgument outDir;
  bool outDirGiven = false;
  std::string format;
  bool version = false;
  // Each option as it was met, repeats included, for check() to hold against the command. --as is
  // left out, because it belongs to the argument after it and not to a command.
  std::vector<std::string> optionsSeen;
};

bool takesValue(const std::string& option) {
  return option == "--module" || option == "--press" || option == "--capture" || option == "--index" ||
         option == "--profile" || option == "--as" || option == "--out-dir" || option == "--format";
}

int parseIndex(const std::string& text) {
  // Six digits at most, so the largest number is 999999 and atoi cannot overflow. "007" gives 7;
  // "-1", "+1" and "" are refused.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError("--index takes a number from 0, not '" + text + "'");
  return std::atoi(text.c_str());
}

CommandLine parse(const std::vector<std::string>& argv) {
  CommandLine line;
  // The name --as gives, for the next argument that names a file.
  std::string as;
  bool asGiven = false;
  auto named = [&](const std::string& given) {
    NamedArgument a{given, asGiven ? as : given};
    asGiven = false;
    return a;
  };
  const size_t argc = argv.size();
  // After "--" every argument is the command or a file, whatever it starts with.
  bool optionsEnded = false;
  for (size_t i = 1; i < argc; ++i) {
    const std::string& arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && (arg == "--help" || arg == "-h" || arg == "help")) {
      line.help = true;
      continue;
    }
    if (!optionsEnded && arg == "--version") {
      line.version = true;
      continue;
    }
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      std::string option = arg;
      std::string value;
      const size_t equals = arg.find('=');
      const bool inlineValue = equals != std::string::npos && arg.compare(0, 2, "--") == 0;
      if (inlineValue) {
        option = arg.substr(0, equals);
        value = arg.substr(equals + 1);
      }
      if (takesValue(option)) {
        if (!inlineValue) {
          if (i + 1 >= argc) throw UsageError(option + " needs a value");
          value = argv[++i];
        }
      } else if (inlineValue) {
        throw UsageError(option + " takes no value");
      }
      if (option == "--as") {
        as = value;
        asGiven = true;
        continue;
      }
      line.optionsSeen.push_back(option);
      if (option == "--module") {
        line.module = named(value);
      } else if (option == "--press") {
        if (buttonIdForPress(value) == 0)
          throw UsageError("--press takes ok, cancel, prev or next, not '" + value + "'");
        line.press = value;
      } else if (option == "--capture") {
        line.capture = named(value);
      } else if (option == "--print-controls") {
        line.printControls = true;
      } else if (option == "--prev") {
        line.prev = true;
      } else if (option == "--next") {
        line.next = true;
      } else if (option == "--index") {
        line.index = parseIndex(value);
        line.indexGiven = true;
      } else if (option == "--profile") {
        line.profile = named(value);
        line.profileGiven = true;
      } else if (option == "--out-dir") {
        line.outDir = named(value);
        line.outDirGiven = true;
      } else if (option == "--format") {
        if (value != "png" && value != "bmp") throw UsageError("--format takes png or bmp, not '" + value + "'");
        line.format = value;
      } else if (option == "--json") {
        line.json = true;
      } else {
        throw UsageError("unknown option " + option);
      }
      continue;
    }
    if (line.command.empty()) {
      line.command = arg;
    } else {
      line.arguments.push_back(named(arg));
    }
  }
  return line;
}

// What one command accepts: the exact number of files, the line shown when that number is wrong,
// and the options allowed besides --module and --as.
struct CommandRule {
  const char* name;
  size_t arguments;
  const char* synopsis;
  std::vector<std::string> options;
};

const std::vector<CommandRule>& rules() {
  static const std::vector<CommandRule> table = {
      {"info", 1, "info FILE.ico|FOLDER... [--json]", {"--json"}},
      {"open",
       2,
       "open FILE.ico OUT.bmp|OUT.png|-, or: open FILE.ico|FOLDER... --out-dir DIR [--format png|bmp]",
       {"--out-dir", "--format"}},
      {"save", 2, "save IN.bmp OUT.ico", {}},
      {"about",
       0,
       "about [--press ok|cancel] [--capture OUT.png] [--print-controls]",
       {"--press", "--capture", "--print-controls"}},
      {"props",
       1,
       "props FILE.ico [--prev] [--next] [--press ok|cancel|prev|next] [--capture OUT.png] [--print-controls]",
       {"--prev", "--next", "--press", "--capture", "--print-controls"}},
      {"choose",
       1,
       "choose FILE.ico [--index N] [--profile INI] [--press ok|cancel] [--capture OUT.png] [--print-controls]",
       {"--index", "--profile", "--press", "--capture", "--print-controls"}},
  };
  return table;
}

const CommandRule& check(const CommandLine& line) {
  if (line.command.empty()) throw UsageError("no command given");
  const CommandRule* rule = nullptr;
  for (const CommandRule& r : rules())
    if (line.command == r.name) rule = &r;
  if (!rule) throw UsageError("unknown command '" + line.command + "'");
  // info takes any number of files; so does open into --out-dir.
  const bool several = line.command == "info" || (line.command == "open" && line.outDirGiven);
  if (several ? line.arguments.empty() : line.arguments.size() != rule->arguments)
    throw UsageError(std::string("usage: icohost ") + rule->synopsis);
  if (!line.format.empty() && !line.outDirGiven)
    throw UsageError("--format applies to open --out-dir DIR; with OUT, its extension decides");
  for (const std::string& option : line.optionsSeen) {
    if (option == "--module") continue;
    bool allowed = false;
    for (const std::string& o : rule->options) allowed = allowed || o == option;
    if (!allowed) throw UsageError(option + " does not apply to " + line.command);
  }
  const std::string& press = line.press;
  if ((press == "prev" || press == "next") && line.command != "props")
    throw UsageError("--press " + press + " applies to props only");
  return *rule;
}

bool isDialog(const std::string& command) { return command == "about" || command == "props" || command == "choose"; }

int run(const CommandLine& line) {
  if (line.help) {
    writeText(stdout, usageText());
    return kExitSuccess;
  }
  if (line.version) {
    writeText(stdout,
              versionReport(line.module.given.empty() ? defaultModule() : fileArg(line.module.given, line.module.shown)));
    return kExitSuccess;
  }
  check(line);
  // A dialog that waits for a button on a screen no one sees would wait for ever.
  if (isDialog(line.command) && line.press.empty() && environmentSays(L"ICOHOST_VIRTUAL_DISPLAY"))
    throw UsageError(line.command +
                     " would wait for a button on a virtual display that no one sees (there is no DISPLAY); "
                     "add --press ok or --press cancel to close it, and --capture OUT.png to see it");

  std::vector<FileArg> a;
  for (const NamedArgument& n : line.arguments)
    a.push_back(line.command == "open" && !line.outDirGiven && a.size() == 1 && namesStandardOutput(n.given)
                    ? standardOutput()
                    : fileArg(n.given, n.shown));
  const FileArg module = line.module.given.empty() ? defaultModule() : fileArg(line.module.given, line.module.shown);
  if (line.command == "info" || line.command == "open") {
    FileRequest request;
    request.command = line.command;
    request.json = line.json;
    if (line.command == "open" && !line.outDirGiven) {
      request.outGiven = true;
      request.out = a[1];
      a.pop_back();
    }
    request.inputs = a;
    request.outDirGiven = line.outDirGiven;
    if (line.outDirGiven) request.outDir = fileArg(line.outDir.given, line.outDir.shown);
    if (line.format == "bmp") request.extension = ".bmp";
    const FilePlan plan = planFiles(request);
    return runFiles(loadFormatModule(module), request, plan);
  }
  // Every output is checked before any work starts, each in the same words; none
  // may be the file the command reads.
  if (line.command == "save") {
    requireExtension(a[1], {".ico"});
    refuseOutputThatIsInput(a[0], a[1], "the picture being saved");
    requireWritable(a[1]);
  }
  DialogScript script;
  script.press = line.press;
  script.printControls = line.printControls;
  if (!line.capture.given.empty()) {
    script.capture = fileArg(line.capture.given, line.capture.shown);
    requireExtension(script.capture, {".png"});
    requireWritable(script.capture);
  }
  // A bare name is the Windows way for a host's private profile: it lives in the
  // Windows folder. Anything with a folder in it is taken as a path, whose folder
  // must be there for the dialog to write the choice. Either is given to the
  // module in ANSI, in its short form where it needs one, or refused now.
  std::string profile;
  if (line.profile.given.find_first_of("\\/:") != std::string::npos) {
    const FileArg file = fileArg(line.profile.given, line.profile.shown);
    requireWritable(file);
    profile = moduleSpelling(file);
  } else if (!spellsInAnsi(widen(line.profile.given), &profile)) {
    profile = moduleSpelling(inWindowsFolder(line.profile.given, line.profile.shown));
  }

  if (isDialog(line.command)) requireDisplay(line.command);
  const FormatModule loaded = loadFormatModule(module);
  if (line.command == "save") return commandSave(loaded, a[0], a[1]);
  if (line.command == "about") return commandAbout(loaded, script);
  if (line.command == "props") return commandProps(loaded, a[0], line.prev, line.next, script);
  return commandChoose(loaded, a[0], line.index, profile, script);
}

// The arguments as typed, from the wide command line: a name in any script
// survives, which the ANSI argv would have made "?".
std::vector<std::string> wideArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // An empty list makes parse() find no command, so the run ends with the usage error "no command
  // given".
  if (!wide) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(narrow(wide[i]));
  // The array and its strings are one block, so a single LocalFree releases them all, after the
  // loop has copied each string.
  LocalFree(wide);
  return arguments;
}

// Whatever the module reported that no failure took up (a report before a
// success, say) is still the user's to see.
void tellUntakenReports() {
  for (const Report& r : takeReports()) writeText(stderr, "icohost: the module reported " + explainReport(r) + "\n");
}

// Each way out of main() passes through here. Reports that no failure took up are printed first,
// so the program's own message stands last on standard error. A null text, as on success, prints
// nothing more.
int finish(int status, const char* prefix, const char* text, const char* hint = nullptr) {
  tellUntakenReports();
  if (text) writeText(stderr, std::string(prefix) + text + "\n" + (hint ? hint : ""));
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

}  // namespace
}  // namespace vuzazo::icohost

int main() {
  using namespace vuzazo::icohost;
  // Lines end in \n alone, on a console and in a pipe under Wine alike.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // Set before a module is loaded: a DLL that cannot be found then comes back as an error code
  // from LoadLibraryExW instead of a system message box, which would hold up a script.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  try {
    // run() finishes before finish() is entered, so the reports are collected after the command's
    // work. Its status may be other than 0 without an exception.
    return finish(run(parse(wideArguments())), "", nullptr);
  } catch (const UsageError& e) {
    // All four kinds derive from std::runtime_error, so they have to stand before the
    // std::exception handler, which would otherwise catch them and give status 3. Only this one
    // adds the pointer to --help; InputError shares its status without it.
    return finish(kExitUsage, "icohost: ", e.what(), "Run 'icohost --help' for the commands.\n");
  } catch (const InputError& e) {
    return finish(kExitUsage, "icohost: ", e.what());
  } catch (const ModuleFailure& e) {
    return finish(kExitModuleRefused, "icohost: ", e.what());
  } catch (const HostFault& e) {
    return finish(kExitHostFault, "icohost: ", e.what());
  } catch (const std::exception& e) {
    // Takes what is none of the four kinds, such as running out of memory, and counts it as a
    // fault of the host.
    return finish(kExitHostFault, "icohost: ", e.what());
  }
}
