#!/usr/bin/env bash
# open_bench.exe --files as scripts/bench runs it, over a folder of the demo's
# icons under names of our own (--iterations 1: the figures are not the point):
# the folder named as typed, every name whole however long, the codecs column
# named as the imaging codecs, a name the ANSI code page cannot spell named (in
# its ANSI-safe form) with why it is left out, and under the rows the median and
# the worst of each ratio, the worst being the largest of its column and its file
# named.
#   open_bench_files_test.sh BIN_DIR
set -uo pipefail
bin="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/open-bench-files.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

mkdir -p "$work/samples" "$work/my icons"
wine "$bin/icogen.exe" "Z:${work//\//\\}\\samples" >/dev/null 2>&1 </dev/null
long="a 16-colour icon under a name far longer than any column of the report.ico"
cp "$work/samples/c16-32x32.ico" "$work/my icons/$long"
cp "$work/samples/png-256x256.ico" "$work/my icons/png.ico"
cp "$work/samples/c256-64x64.ico" "$work/my icons/图标.ico"
printf 'hello world\n' >"$work/my icons/notes.ico"
folder="Z:${work//\//\\}\\my icons"
# Its lines end in CR LF (a C runtime's text mode): taken as lines here.
out="$(cd "$bin" && wine ./open_bench.exe --iterations 1 --files "$folder" --shown "my icons" --utf8 2>/dev/null </dev/null)"
status=$?
out="${out//$'\r'/}"
[ "$status" = 0 ] || fail "status $status"

[[ "$out" == *"Open of the icons in my icons:"* ]] || fail "the folder is not named as typed"
[[ "$out" == *"Z:"* ]] && fail "a Wine drive path in the report"
header="$(grep '^file ' <<<"$out")"
[[ "$header" == *" codecs |"*"mod/codecs"* && "$header" != *WIC* ]] || fail "the codecs column: $header"
for name in "$long" png.ico notes.ico; do
  grep -qF -- "$name " <<<"$out" || fail "no row for $name whole"
done
grep -qF "  left out: <U+56FE><U+6807>.ico (a name the ANSI code page cannot spell" <<<"$out" ||
  fail "the name the ANSI code page cannot spell is not named with why"

# The three ratio columns of the file rows (after the second '|'); each worst
# is the largest of them, no smaller than the median.
ratios() { grep -F -- "$1" <<<"$out" | awk -F'|' '{ print $3 }'; }
rows="$(grep -F -e "$long " -e "png.ico " <<<"$out" | awk -F'|' '{ print $3 }')"
read -r -a median <<<"$(ratios "median ratio")"
read -r -a worst <<<"$(ratios "worst ratio")"
[ "${#median[@]}" = 3 ] && [ "${#worst[@]}" = 3 ] || fail "median ${median[*]} and worst ${worst[*]}: three each"
for column in 0 1 2; do
  largest="$(awk -v c=$((column + 1)) '$c != "n/a" && $c > m { m = $c } END { printf "%.2f", m }' <<<"$rows")"
  [ "${worst[$column]}" = "$largest" ] || fail "worst of column $column is ${worst[$column]}, not $largest"
  awk -v m="${median[$column]}" -v w="${worst[$column]}" 'BEGIN { exit !(w >= m) }' ||
    fail "worst ${worst[$column]} below median ${median[$column]}"
done
worstLine="$(grep '^  worst: ' <<<"$out")"
[[ "$worstLine" =~ ^\ \ worst:\ mod/flr\ (png\.ico|"$long")\;\ mod/LdImg\ .+\;\ mod/codecs\ .+$ ]] ||
  fail "the worst files are not named: $worstLine"

if [ "$failures" = 0 ]; then
  echo "ok   open_bench --files report"
else
  printf '%s\n' "$out"
fi
[ "$failures" = 0 ]
