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

#include "tools/icohost/commands.h"
#include "tools/icohost/dialogs.h"
#include "tools/icohost/errors.h"
#include "tools/icohost/format_module.h"
#include "tools/icohost/host_files.h"
#include "tools/icohost/output_checks.h"
#include "tools/icohost/reports.h"
#include "tools/icohost/short_names.h"
#include "tools/icohost/text.h"
#include "tools/icohost/version_report.h"

namespace vuzazo::icohost {
namespace {

const char kHelp[] =
    "usage: icohost [--module PATH] COMMAND ARGUMENTS [OPTIONS]\n"
    "       icohost [--module PATH] --version\n"
    "\n"
    "Drives an image file-format module through its exports as the host image editor\n"
    "does. The module is VUZAZO.fio beside icohost.exe unless --module names another;\n"
    "it needs the host library DADUVUV.dll beside it.\n"
    "\n"
    "commands:\n"
    "  info FILE.ico\n"
    "      The format's names, then the record that inspection returns, one\n"
    "      \"name: value\" line per field and \"palette[i]: r g b\" per colour. For an\n"
    "      image the module made from true colour, last, \"source: ...\": which entry\n"
    "      it is, and how many colours it has and whether they were reduced.\n"
    "      e.g. icohost info sample.ico\n"
    "      Then decodes the rows into nothing and says \"rows: complete\", or\n"
    "      \"rows: cut short at row N (...)\" with the module's report (exit status 1).\n"
    "  open FILE.ico OUT.bmp|OUT.png|-\n"
    "      Inspects and decodes the icon the module chooses; the extension of OUT\n"
    "      decides the format: an uncompressed indexed BMP (8 bits per pixel, or 1\n"
    "      bit for black and white) for .bmp, a PNG for .png; - writes the PNG to\n"
    "      standard output (a file or a pipe, not a console).\n"
    "      e.g. icohost open sample.ico sample.png\n"
    "  save IN.bmp OUT.ico\n"
    "      Saves an uncompressed indexed BMP through the module: 1 bit per pixel as\n"
    "      black and white, 4 or 8 bits whose pixels use indexes 0 to 15 as 16 colours.\n"
    "      OUT must end in .ico and may not be IN by any name. Standard error says\n"
    "      each decision in a line: the depth and why, and how the picture is fitted\n"
    "      onto 32 x 32 (sampled where larger, padded with index 0 where smaller).\n"
    "      e.g. icohost save picture.bmp picture.ico\n"
    "  about\n"
    "      Shows the format information dialog.\n"
    "      e.g. icohost about --press ok\n"
    "  props FILE.ico [--prev] [--next]\n"
    "      Shows the Properties dialog of FILE, with Prev and/or Next enabled.\n"
    "      e.g. icohost props sample.ico --next --press next\n"
    "  choose FILE.ico [--index N] [--profile INI]\n"
    "      Shows the icon chooser on FILE, starting at icon N (default 0). The dialog\n"
    "      writes the choice to section ICON of INI (default: icohost.ini in the\n"
    "      Windows folder); the folder of INI must exist.\n"
    "      e.g. icohost choose several.ico --index 2 --profile choice.ini --press ok\n"
    "\n"
    "dialog options (about, props, choose), carried out once the dialog is shown:\n"
    "  --print-controls        print the dialog and each control: id, class, visible,\n"
    "                          enabled, rectangle (client coordinates), text\n"
    "  --capture OUT.png       save the dialog's picture\n"
    "  --press ok|cancel|prev|next\n"
    "                          then close it with that button (prev and next: props)\n"
    "  Without --press the dialog waits for you. A display is needed (a desktop, or Xvfb);\n"
    "  on a virtual display that no one sees (scripts/icohost borrows one when there is\n"
    "  no DISPLAY, and says so with ICOHOST_VIRTUAL_DISPLAY=1) --press is required.\n"
    "\n"
    "  --as NAME               the next file argument is named NAME in every message\n"
    "                          (scripts/icohost passes each Linux path as typed)\n"
    "  --version               print the version resources of icohost and the module\n"
    "  --                      end the options: what follows is the command and its\n"
    "                          files, e.g. icohost info -- -dash.ico\n"
    "\n"
    "The module takes file names in the ANSI code page (the Properties dialog's file,\n"
    "the chooser's file and profile, the saved file): a name the code page cannot\n"
    "spell is given in its short 8.3 form, or refused (exit status 2) where it has\n"
    "none; a profile not made yet takes its folder's short form and must spell its\n"
    "own name.\n"
    "\n"
    "output: info prints its lines; open prints nothing (but the PNG, to -); save\n"
    "prints nothing, and tells its decisions on standard error; the dialogs print\n"
    "\"result: N\", the export's result (choose: the dialog's, 1 for OK, 0 for Cancel,\n"
    "then \"index: N\", the chosen icon).\n"
    "Messages name each file as it was typed. A failure the module reports is told with\n"
    "what it means, e.g. \"inspection, step 2 (the file is not an icon): 731/1/2,\n"
    "message 7020 \"Unknown file format.\"\".\n"
    "exit status, the same for every command: 0 success; 1 the module refused the file\n"
    "(its report, explained, is on standard error; for info, in the rows line); 2 a\n"
    "usage error: the command line, or a file it names that cannot be used as asked\n"
    "(missing, a folder, an output that cannot be written, whose extension names no\n"
    "format or that is the input, a BMP that is not saved, a name the module cannot\n"
    "be given, a module that is not a DLL); 3 a fault of icohost itself or of the\n"
    "module that it did not report (a codec that fails, rows handed over wrongly).\n";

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
  bool version = false;
  std::vector<std::string> optionsSeen;
};

bool takesValue(const std::string& option) {
  return option == "--module" || option == "--press" || option == "--capture" || option == "--index" ||
         option == "--profile" || option == "--as";
}

int parseIndex(const std::string& text) {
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

struct CommandRule {
  const char* name;
  size_t arguments;
  const char* synopsis;
  std::vector<std::string> options;
};

const std::vector<CommandRule>& rules() {
  static const std::vector<CommandRule> table = {
      {"info", 1, "info FILE.ico", {}},
      {"open", 2, "open FILE.ico OUT.bmp|OUT.png|-", {}},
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
  if (line.arguments.size() != rule->arguments) throw UsageError(std::string("usage: icohost ") + rule->synopsis);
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
    writeText(stdout, kHelp);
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
    a.push_back(line.command == "open" && a.size() == 1 && namesStandardOutput(n.given) ? standardOutput()
                                                                                         : fileArg(n.given, n.shown));
  // Every output is checked before any work starts, each in the same words; none
  // may be the file the command reads.
  if (line.command == "open" && isStandardOutput(a[1])) requireStandardOutputTakesBytes();
  if (line.command == "open" && !isStandardOutput(a[1])) {
    requireExtension(a[1], {".bmp", ".png"});
    refuseOutputThatIsInput(a[0], a[1], "the icon being opened");
    requireWritable(a[1]);
  }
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

  const FormatModule module =
      loadFormatModule(line.module.given.empty() ? defaultModule() : fileArg(line.module.given, line.module.shown));
  if (line.command == "info") return commandInfo(module, a[0]);
  if (line.command == "open") return commandOpen(module, a[0], a[1]);
  if (line.command == "save") return commandSave(module, a[0], a[1]);
  if (line.command == "about") return commandAbout(module, script);
  if (line.command == "props") return commandProps(module, a[0], line.prev, line.next, script);
  return commandChoose(module, a[0], line.index, profile, script);
}

// The arguments as typed, from the wide command line: a name in any script
// survives, which the ANSI argv would have made "?".
std::vector<std::string> wideArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

// Whatever the module reported that no failure took up (a report before a
// success, say) is still the user's to see.
void tellUntakenReports() {
  for (const Report& r : takeReports()) writeText(stderr, "icohost: the module reported " + explainReport(r) + "\n");
}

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
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  try {
    return finish(run(parse(wideArguments())), "", nullptr);
  } catch (const UsageError& e) {
    return finish(kExitUsage, "icohost: ", e.what(), "Run 'icohost --help' for the commands.\n");
  } catch (const InputError& e) {
    return finish(kExitUsage, "icohost: ", e.what());
  } catch (const ModuleFailure& e) {
    return finish(kExitModuleRefused, "icohost: ", e.what());
  } catch (const HostFault& e) {
    return finish(kExitHostFault, "icohost: ", e.what());
  } catch (const std::exception& e) {
    return finish(kExitHostFault, "icohost: ", e.what());
  }
}
