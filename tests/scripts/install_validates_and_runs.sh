#!/usr/bin/env bash
# The installed tree stands on its own: its desktop entry and metadata validate, every file they
# name is installed, and the program answers --version with the release the metadata announces.
# Usage: install_validates_and_runs.sh <build folder> <project version>
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

id=org.gnome.Orvandel
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"

# The entry's Icon and Exec and the metadata's launchable resolve inside the prefix.
icon=$(sed -n 's/^Icon=//p' "$desktop")
test -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg"
test -f "$prefix/share/icons/hicolor/symbolic/apps/$icon-symbolic.svg"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
test -x "$prefix/bin/$exec_name"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"

# Transfer profiles are named as such; audio files of the same suffix stay audio.
mime=$prefix/share/mime
update-mime-database "$mime" >/dev/null 2>&1
echo '{ "OPTION|SOURCE|DATABASE": "shop" }' >"$work/profile.dts"
printf '\177\376\200\001audio' >"$work/sound.dts"
type_of() { XDG_DATA_HOME=$prefix/share XDG_DATA_DIRS=/usr/share gio info -a standard::content-type "$1" | sed -n 's/.*content-type: //p'; }
test "$(type_of "$work/profile.dts")" = application/x-orvandel-transfer-profile
test "$(type_of "$work/sound.dts")" = audio/vnd.dts

# Every screenshot the metadata announces is one of the pictures kept in the tree, at its size.
top=$(cd "$(dirname "$0")/../.." && pwd)
shots=$(grep -o '<image type="source" width="[0-9]*" height="[0-9]*">[^<]*' "$metainfo" || true)
test "$(grep -c . <<<"$shots")" -eq "$(grep -c '<image' "$metainfo")"
while IFS='"' read -r _ _ _ width _ height rest; do
  picture=$top/data/screenshots/${rest##*/}
  test -f "$picture" || { echo "the metadata names ${rest#>}, which data/screenshots lacks" >&2; exit 1; }
  size=$(file -b "$picture" | grep -o '[0-9]* x [0-9]*')
  test "$size" = "$width x $height" || { echo "$picture is $size, the metadata says $width x $height" >&2; exit 1; }
done <<<"$shots"

# No display and a fresh home: the options are answered before any window or settings folder.
home=$work/home
mkdir "$home"
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME= XDG_DATA_HOME= XDG_CACHE_HOME= \
  "$prefix/bin/orvandel" --version)
echo "installed program: $answer"
test "$answer" = "orvandel $version"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n1 | cut -d'"' -f2)
test "$newest" = "$version" || { echo "metainfo's newest release is $newest, the program is $version" >&2; exit 1; }
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" "$prefix/bin/orvandel" --help | grep -q -- --version
test -z "$(ls -A "$home")" || { echo "--version wrote into the home folder" >&2; exit 1; }
