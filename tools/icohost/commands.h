// The commands of icohost, each driving the module as the host editor does. Each
// returns the exit status, prints only what it promises on standard output, and
// throws UsageError, InputError, ModuleFailure or HostFault for the rest. The
// outputs have been checked by the caller before a command starts.
#pragma once
#include <string>

#include "tools/icohost/dialogs.h"
#include "tools/icohost/format_module.h"
#include "tools/icohost/host_files.h"

namespace vuzazo::icohost {

// With json, one JSON object on one line in place of the lines of text. When
// the rows are cut short (exit status 1), refusalKind receives how that refusal
// is counted (causes.h).
int commandInfo(const FormatModule& module, const FileArg& icon, bool json = false,
                std::string* refusalKind = nullptr);
int commandOpen(const FormatModule& module, const FileArg& icon, const FileArg& out);
int commandSave(const FormatModule& module, const FileArg& bmp, const FileArg& icon);
int commandAbout(const FormatModule& module, const DialogScript& script);
int commandProps(const FormatModule& module, const FileArg& icon, bool prev, bool next, const DialogScript& script);
// profile: the ANSI name the dialog writes its choice to (a bare name lives in
// the Windows folder).
int commandChoose(const FormatModule& module, const FileArg& icon, int index, const std::string& profile,
                  const DialogScript& script);

}  // namespace vuzazo::icohost
