#!/usr/bin/env bash
# scripts/icohost as a Linux user runs it: messages name each file by the path
# typed (relative or absolute, never the Wine drive path), in UTF-8 whatever the
# script of the name; an output Wine would take for another file by case is
# refused; "-" and "--" reach icohost as typed; and a dialog without --press on
# the virtual display the wrapper borrows is refused at once, its message on
# standard error before the command returns.
#   icohost_wrapper_test.sh BIN_DIR
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export ICOHOST_BIN="$1"
wrapper="$root/scripts/icohost"
work="$(mktemp -d "${TMPDIR:-/tmp}/icohost-wrapper.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

# expect WHAT STATUS ERR_TEXT -- ARGS...: the exit status, and standard error
# exactly ERR_TEXT.
expect() {
  local what="$1" status="$2" text="$3"
  shift 4
  local err got
  err="$("$wrapper" "$@" 2>&1 >/dev/null)"
  got=$?
  if [ "$got" != "$status" ] || [ "$err" != "$text" ]; then
    echo "FAIL $what: status $got (want $status), stderr:"
    echo "  $err"
    echo "want:"
    echo "  $text"
    failures=$((failures + 1))
  else
    echo "ok   $what"
  fi
}

name='my icons Жёлтый γάμμα 图标.ico'
mkdir -p sub
printf 'hello world\n' > notes.ico
printf 'hello world\n' > "sub/$name"
printf 'hello world\n' > sub/x.ico
# The demo's sample icons, made by the project's own icogen.
mkdir -p samples
wine "$ICOHOST_BIN/icogen.exe" "Z:${work//\//\\}\\samples" >/dev/null 2>&1 </dev/null
cp samples/c16-32x32.ico "sub/icon $name"
notIcon='inspection, step 2 (the file is not an icon): 731/1/2, message 7020 "Unknown file format."'
expect "missing, relative" 2 "icohost: cannot open sub/missing.ico: no such file" -- info sub/missing.ico
expect "missing, absolute" 2 "icohost: cannot open $work/missing.ico: no such file" -- info "$work/missing.ico"
expect "missing, three scripts" 2 "icohost: cannot open sub/missing $name: no such file" -- info "sub/missing $name"
expect "opened, three scripts" 1 "icohost: VUZAZO.fio could not inspect sub/$name: $notIcon" -- info "sub/$name"
out="$("$wrapper" info "sub/icon $name" 2>&1)"
if [ "$(printf '%s\n' "$out" | tail -n 1)" = "rows: complete" ] && [ "$(printf '%s\n' "$out" | head -n 1)" = "shortName: ICO" ]; then
  echo "ok   info, three scripts"
else
  echo "FAIL info, three scripts: $out"
  failures=$((failures + 1))
fi
mkdir -p nothing
expect "a folder of no icons" 2 "icohost: nothing holds no .ico files" -- info nothing
expect "a folder opened into one file" 2 "icohost: cannot open sub: it is a folder" -- open sub out.png
expect "not an icon, absolute" 1 "icohost: VUZAZO.fio could not inspect $work/notes.ico: $notIcon" -- info "$work/notes.ico"
expect "missing output folder" 2 "icohost: cannot write nodir/out.png: there is no folder nodir" -- \
  open "sub/$name" nodir/out.png
expect "missing profile folder, --profile=" 2 "icohost: cannot write $work/nodir/c.ini: there is no folder $work/nodir" -- \
  choose "sub/$name" "--profile=$work/nodir/c.ini" --press ok
expect "module that is not a DLL" 2 "icohost: cannot load module sub/x.ico: it is not a DLL" -- \
  --module sub/x.ico info sub/x.ico

# --help prints tools/icohost/usage.txt byte for byte, the file the package ships.
"$wrapper" --help >help.out 2>help.err
got=$?
if [ "$got" = 0 ] && [ ! -s help.err ] && cmp -s help.out "$root/tools/icohost/usage.txt"; then
  echo "ok   --help is usage.txt"
else
  echo "FAIL --help: status $got, stderr: $(cat help.err), against usage.txt:"
  diff help.out "$root/tools/icohost/usage.txt" | head -n 10
  failures=$((failures + 1))
fi

# Several files in one start: their outputs in --out-dir, the summary last on
# standard error (no progress lines: it is not a terminal), the worst status.
mkdir -p opened
expect "a folder into --out-dir" 0 "23 files: 23 opened" -- open samples --out-dir "$work/opened"
ls samples | sed 's/\.ico$/.png/' > want.txt
if ( cd "$work/opened" && ls ) | cmp -s - want.txt; then
  echo "ok   one output per input, named after it"
else
  echo "FAIL one output per input: $(ls "$work/opened" | tr '\n' ' ')"
  failures=$((failures + 1))
fi
expect "several, one refused" 1 "icohost: VUZAZO.fio could not inspect notes.ico: $notIcon
2 files: 1 opened, 1 refused (1 not an icon)" -- open samples/c16-32x32.ico notes.ico --out-dir "$work/opened" --format bmp

# info --json: one object a line, each valid JSON that names its file as typed
# (in any script) and holds the same facts as the text.
"$wrapper" info --json samples/modern.ico notes.ico "sub/icon $name" >json.txt 2>/dev/null
"$wrapper" info samples/modern.ico >modern.txt 2>/dev/null
if python3 - "sub/icon $name" <<'PY'
import json, sys
objects = [json.loads(line) for line in open("json.txt", encoding="utf-8")]
assert [o["file"] for o in objects] == ["samples/modern.ico", "notes.ico", sys.argv[1]], objects
assert [o["status"] for o in objects] == [0, 1, 0]
modern = objects[0]
text = dict(l.rstrip("\n").split(": ", 1) for l in open("modern.txt", encoding="utf-8") if ": " in l)
for field in ("width", "height", "dataType", "paletteOffset", "pixelOffset", "whiteIndex"):
    assert str(modern["record"][field]) == text[field], field
assert len(modern["record"]["palette"]) == 256
entries = modern["directory"]["entries"]
assert len(entries) == 4 and [e["opened"] for e in entries] == [False, False, False, True]
assert entries[3]["storedWidth"] == 0 and entries[3]["width"] == 256 and entries[3]["png"]
assert modern["directory"]["choice"]["way"] == "true colour"
assert modern["directory"]["choice"]["line"] == "choice: " + text["choice"]
assert modern["source"]["line"] == "source: " + text["source"]
assert modern["rows"] == {"complete": True}
assert objects[1]["error"].endswith('message 7020 "Unknown file format."'), objects[1]
PY
then
  echo "ok   info --json"
else
  echo "FAIL info --json: $(cat json.txt)"
  failures=$((failures + 1))
fi

# A display that cannot be opened is named, before the module is asked.
DISPLAY=:87 expect "a display that cannot be opened" 2 \
  "icohost: about cannot show its dialog: the display :87 (DISPLAY) cannot be opened" -- about --press ok

# Wine takes a name for one that differs from it only in case: an output that is
# not there as typed, beside such a file or folder, is refused, and the file
# that is there stays as it was.
printf 'keep\n' > x.PNG
twin="differs in more than case"
expect "output named as another but for case" 2 \
  "icohost: cannot write X.png: Wine would write x.PNG, as x.PNG is there and differs from X.png only in case; give it a name that $twin" -- \
  open samples/c16-32x32.ico X.png
expect "output in a folder named as another but for case" 2 \
  "icohost: cannot write SUB/new.png: Wine would write sub/new.png, as sub is there and differs from SUB only in case; give it a name that $twin" -- \
  open samples/c16-32x32.ico SUB/new.png
expect "capture named as another but for case, --capture=" 2 \
  "icohost: cannot write $work/X.png: Wine would write $work/x.PNG, as x.PNG is there and differs from X.png only in case; give it a name that $twin" -- \
  about "--capture=$work/X.png" --press ok
if [ "$(cat x.PNG)" = keep ] && [ ! -e SUB ] && [ ! -e sub/new.png ]; then
  echo "ok   nothing written over by case"
else
  echo "FAIL nothing written over by case: x.PNG holds '$(cat x.PNG)'; $(ls sub)"
  failures=$((failures + 1))
fi

# Dialogs with no display: the wrapper borrows one. Standard error goes to a file
# read the moment the command returns, so a message that came later would be
# missed. Without --press, icohost refuses at once; with a button the dialog
# does not offer, the dialog is shown, and the message is there on return.
dialog() {
  local what="$1" status="$2" pattern="$3"
  shift 3
  local start elapsed got err
  start=$(date +%s)
  timeout 60 env -u DISPLAY "$wrapper" "$@" >/dev/null 2>"$work/err"
  got=$?
  err="$(cat "$work/err")"
  elapsed=$(( $(date +%s) - start ))
  # shellcheck disable=SC2053
  if [ "$got" != "$status" ] || [[ "$err" != $pattern ]] || [ "$elapsed" -gt 30 ]; then
    echo "FAIL $what: status $got (want $status) after ${elapsed}s, stderr: $err"
    failures=$((failures + 1))
  else
    echo "ok   $what (${elapsed}s)"
  fi
}
printf '\0\0\1\0\0\0' > empty-directory.ico
dialog "about without --press" 2 \
  "icohost: about would wait for a button on a virtual display*--press ok*--capture OUT.png*" about
dialog "choose on no icons, shown nothing: the module's report" 1 \
  "icohost: VUZAZO.fio could not inspect empty-directory.ico: inspection, step *: 731/1/*, message 7020 \"Unknown file format.\"; the directory holds no entries" \
  choose empty-directory.ico --press ok
dialog "props, a button it lacks" 2 "icohost: the dialog's prev button is hidden" props samples/c16-32x32.ico --press prev

# "-" is standard output: the same PNG as to a file, byte for byte, nothing else.
# "--" ends the options: a file whose name starts with "-" opens. Last, after the
# dialogs: a PNG written with no display at all starts the prefix's desktop
# without one, and a dialog shown on a borrowed display while that desktop lasts
# cannot be created (run without DISPLAY, the dialogs above would fail).
cp samples/c16-32x32.ico ./-dash.ico
"$wrapper" open samples/c16-32x32.ico to-file.png 2>/dev/null
"$wrapper" open -- -dash.ico - > to-stdout.png 2>stdout.err
if [ -s to-file.png ] && cmp -s to-file.png to-stdout.png && [ ! -s stdout.err ] && [ ! -e ./- ]; then
  echo "ok   open to standard output, after --"
else
  echo "FAIL open to standard output, after --: $(cmp to-file.png to-stdout.png 2>&1); $(cat stdout.err)"
  failures=$((failures + 1))
fi

[ "$failures" = 0 ]
