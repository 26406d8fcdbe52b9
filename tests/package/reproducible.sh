#!/usr/bin/env bash
# The release zip depends on the commit alone: two fresh clones of HEAD, in
# folders of different names, each build the win32 lane's shipped targets and run
# scripts/package, and the two zips must have the same SHA-256. A difference in a
# link time stamp, an embedded build path or an entry's order or time fails it,
# and the entries that differ are named.
#
# It tests the committed state only: a clone has none of the working tree's
# uncommitted changes, so commit first to test them. Run by scripts/test.
set -euo pipefail
root="$(git -C "$(dirname "$0")" rev-parse --show-toplevel)"
commit="$(git -C "$root" rev-parse HEAD)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

zip_of() {
  local dir="$work/$1"
  # HEAD as the source repository has it, branch or detached.
  git init --quiet "$dir"
  git -C "$dir" fetch --quiet "$root" HEAD
  git -C "$dir" checkout --quiet --detach FETCH_HEAD
  [ "$(git -C "$dir" rev-parse HEAD)" = "$commit" ] || { echo "reproducible: $1 is not at $commit" >&2; exit 1; }
  (cd "$dir" && scripts/package >"$work/$1.log" 2>&1) || { cat "$work/$1.log" >&2; exit 1; }
  ls "$dir"/out/VUZAZO-*.zip
}

first="$(zip_of first-clone)"
second="$(zip_of clone-number-two)"
sum_first="$(sha256sum "$first" | cut -d' ' -f1)"
sum_second="$(sha256sum "$second" | cut -d' ' -f1)"
if [ "$sum_first" != "$sum_second" ]; then
  echo "reproducible: two clones of $commit give different zips:" >&2
  echo "  $sum_first  $first" >&2
  echo "  $sum_second  $second" >&2
  python3 - "$first" "$second" >&2 <<'PY'
import sys, zipfile
a, b = (zipfile.ZipFile(p) for p in sys.argv[1:3])
names_a, names_b = [i.filename for i in a.infolist()], [i.filename for i in b.infolist()]
if names_a != names_b:
    print("  entries:", names_a, "against", names_b)
for name in sorted(set(names_a) & set(names_b)):
    ia, ib = a.getinfo(name), b.getinfo(name)
    if a.read(name) != b.read(name):
        print("  " + name + ": contents differ")
    elif (ia.date_time, ia.external_attr) != (ib.date_time, ib.external_attr):
        print("  " + name + ": time or permissions differ")
PY
  exit 1
fi
echo "reproducible: two clones of ${commit:0:12} give the same $(basename "$first"), sha256 $sum_first"
