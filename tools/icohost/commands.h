// The commands of icohost, each driving the module as the host editor does. Each
// returns the exit status, prints only what it promises on standard output, and
// throws UsageError, HostError or ModuleFailure for the rest.
#pragma once
#include <string>

#include "tools/icohost/dialogs.h"
#include "tools/icohost/format_module.h"

namespace icohost {

int commandInfo(const FormatModule& module, const std::string& icon);
int commandOpen(const FormatModule& module, const std::string& icon, const std::string& out);
int commandSave(const FormatModule& module, const std::string& bmp, const std::string& icon);
int commandAbout(const FormatModule& module, const DialogScript& script);
int commandProps(const FormatModule& module, const std::string& icon, bool prev, bool next,
                 const DialogScript& script);
int commandChoose(const FormatModule& module, const std::string& icon, int index, const std::string& profile,
                  const DialogScript& script);

}  // namespace icohost
