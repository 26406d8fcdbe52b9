// icohost: a stand-in for the host image editor, from a command line. It loads a
// format module, calls its exports as the editor does, and turns the results into
// files and lines of text.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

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

namespace icohost {
namespace {

const char kHelp[] =
    "usage: icohost [--module PATH] COMMAND ARGUMENTS [OPTIONS]\n"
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
    "  open FILE.ico OUT.bmp\n"
    "      Inspects and decodes the icon the module chooses; writes an uncompressed\n"
    "      indexed BMP (8 bits per pixel, or 1 bit for black and white), or a PNG\n"
    "      when OUT ends in .png.\n"
    "      e.g. icohost open sample.ico sample.png\n"
    "  save IN.bmp OUT.ico\n"
    "      Saves an uncompressed indexed BMP through the module: 1 bit per pixel as\n"
    "      black and white, 4 or 8 bits whose pixels use indexes 0 to 15 as 16 colours.\n"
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
    "      Windows folder).\n"
    "      e.g. icohost choose several.ico --index 2 --profile choice.ini --press ok\n"
    "\n"
    "dialog options (about, props, choose), carried out once the dialog is shown:\n"
    "  --print-controls        print the dialog and each control: id, class, visible,\n"
    "                          enabled, rectangle (client coordinates), text\n"
    "  --capture OUT.png       save the dialog's picture\n"
    "  --press ok|cancel|prev|next\n"
    "                          then close it with that button (prev and next: props)\n"
    "  Without --press the dialog waits for you. A display is needed (a desktop, or Xvfb).\n"
    "\n"
    "output: info prints its lines; open and save print nothing; the dialogs print\n"
    "\"result: N\", the export's result (choose: the dialog's, 1 for OK, 0 for Cancel,\n"
    "then \"index: N\", the chosen icon).\n"
    "exit status: 0 success; 1 the module reported a failure (its report is on\n"
    "standard error); 2 a usage error or a host-side problem (missing file, unreadable\n"
    "BMP, module that cannot be loaded).\n";

struct CommandLine {
  std::string modulePath;
  std::string command;
  std::vector<std::string> arguments;
  DialogScript script;
  bool prev = false;
  bool next = false;
  bool indexGiven = false;
  int index = 0;
  std::string profile = "icohost.ini";
  bool profileGiven = false;
  bool help = false;
  std::vector<std::string> optionsSeen;
};

bool takesValue(const std::string& option) {
  return option == "--module" || option == "--press" || option == "--capture" || option == "--index" ||
         option == "--profile";
}

int parseIndex(const std::string& text) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError("--index takes a number from 0, not '" + text + "'");
  return std::atoi(text.c_str());
}

CommandLine parse(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h" || arg == "help") {
      line.help = true;
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') {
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
      line.optionsSeen.push_back(option);
      if (option == "--module") {
        line.modulePath = value;
      } else if (option == "--press") {
        if (buttonIdForPress(value) == 0) throw UsageError("--press takes ok, cancel, prev or next, not '" + value + "'");
        line.script.press = value;
      } else if (option == "--capture") {
        line.script.capturePath = value;
      } else if (option == "--print-controls") {
        line.script.printControls = true;
      } else if (option == "--prev") {
        line.prev = true;
      } else if (option == "--next") {
        line.next = true;
      } else if (option == "--index") {
        line.index = parseIndex(value);
        line.indexGiven = true;
      } else if (option == "--profile") {
        line.profile = value;
        line.profileGiven = true;
      } else {
        throw UsageError("unknown option " + option);
      }
      continue;
    }
    if (line.command.empty()) {
      line.command = arg;
    } else {
      line.arguments.push_back(arg);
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
      {"open", 2, "open FILE.ico OUT.bmp", {}},
      {"save", 2, "save IN.bmp OUT.ico", {}},
      {"about", 0, "about [--press ok|cancel] [--capture OUT.png] [--print-controls]",
       {"--press", "--capture", "--print-controls"}},
      {"props", 1, "props FILE.ico [--prev] [--next] [--press ok|cancel|prev|next] [--capture OUT.png] [--print-controls]",
       {"--prev", "--next", "--press", "--capture", "--print-controls"}},
      {"choose", 1, "choose FILE.ico [--index N] [--profile INI] [--press ok|cancel] [--capture OUT.png] [--print-controls]",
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
  if (line.arguments.size() != rule->arguments)
    throw UsageError(std::string("usage: icohost ") + rule->synopsis);
  for (const std::string& option : line.optionsSeen) {
    if (option == "--module") continue;
    bool allowed = false;
    for (const std::string& o : rule->options) allowed = allowed || o == option;
    if (!allowed) throw UsageError(option + " does not apply to " + line.command);
  }
  const std::string& press = line.script.press;
  if ((press == "prev" || press == "next") && line.command != "props")
    throw UsageError("--press " + press + " applies to props only");
  return *rule;
}

int run(const CommandLine& line) {
  if (line.help) {
    std::fputs(kHelp, stdout);
    return kExitSuccess;
  }
  check(line);
  const FormatModule module = loadFormatModule(line.modulePath.empty() ? defaultModulePath() : line.modulePath);
  const std::vector<std::string>& a = line.arguments;
  DialogScript script = line.script;
  if (!script.capturePath.empty()) {
    script.capturePath = fullPath(script.capturePath);
    requireOutputFolder(script.capturePath);
  }
  if (line.command == "info") return commandInfo(module, a[0]);
  if (line.command == "open") return commandOpen(module, a[0], a[1]);
  if (line.command == "save") return commandSave(module, a[0], a[1]);
  if (line.command == "about") return commandAbout(module, script);
  if (line.command == "props") return commandProps(module, a[0], line.prev, line.next, script);
  return commandChoose(module, a[0], line.index, line.profile, script);
}

}  // namespace
}  // namespace icohost

int main(int argc, char** argv) {
  using namespace icohost;
  // Lines end in \n alone, on a console and in a pipe under Wine alike.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  try {
    return run(parse(argc, argv));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "icohost: %s\nRun 'icohost --help' for the commands.\n", e.what());
    return kExitHostProblem;
  } catch (const ModuleFailure& e) {
    std::fprintf(stderr, "icohost: %s\n", e.what());
    return kExitModuleFailure;
  } catch (const HostError& e) {
    std::fprintf(stderr, "icohost: %s\n", e.what());
    return kExitHostProblem;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "icohost: %s\n", e.what());
    return kExitHostProblem;
  }
}
