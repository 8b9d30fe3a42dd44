#!/usr/bin/env bash
# On main, the single-file check picks what the last merge brought and what came after it, in the
# interface library as in the tests; what landed before that merge is left alone.
set -euo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/lib/test_files_alone.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo build=$work/build
mkdir -p "$repo/interface" "$repo/tests" "$build"
objects=(interface/CMakeFiles/zerith_alone.dir/old.cpp.o interface/CMakeFiles/zerith_alone.dir/merged.cpp.o
         tests/CMakeFiles/t_alone.dir/alone/tests/after_test.cpp.o)
for object in "${objects[@]}"; do echo "build $object: phony"; done >"$build/build.ninja"
cd "$repo"
git init -q -b main
git config user.email t@t && git config user.name t
commit() { echo "$2" >>"$1"; git add -A; git commit -qm "$1"; }
commit interface/old.cpp a
commit interface/old.cpp b
git checkout -q -b round
commit interface/merged.cpp a
git checkout -q main
git merge -q --no-ff -m merge round
commit tests/after_test.cpp a
picked=$("$script" "$repo" "$build")
expected=$(printf '%s\n' "${objects[1]}" "${objects[2]}")
if [[ "$picked" != "$expected" ]]; then
  printf 'picked:\n%s\nexpected:\n%s\n' "$picked" "$expected" >&2
  exit 1
fi
# A branch still checks everything since it left main.
git checkout -q -b topic
commit interface/old.cpp c
[[ "$("$script" "$repo" "$build")" == "${objects[0]}" ]] || { echo "a branch picked the wrong files" >&2; exit 1; }
echo "the last merge's files are picked on main"
