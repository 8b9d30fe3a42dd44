#!/usr/bin/env bash
# The installed program starts for a user who has never run it: a fresh home, a session bus of its
# own and only the environment a desktop session gives. Its window shows, it quits through its
# application action, it logs no critical, it saves the sandbox profile into the fresh home, and it
# touches no file of the source or build tree.
# Usage: installed_starts_with_a_fresh_home.sh <build folder>
set -euo pipefail

if [[ "${1:-}" == --in-session ]]; then
  # Runs inside the private session bus: start under strace, wait for the window, quit, wait.
  work=$2
  cd "$work"
  strace -f -qq -o "$work/trace" -e trace=%file,execve,connect "$work/prefix/bin/orvandel" >"$work/stdout" 2>"$work/stderr" &
  tracer=$!
  pid=
  trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true' EXIT
  # The program is the tracer's child that runs it: strace also forks short-lived children of its
  # own at start to probe the kernel, and a search for any child can take one of those.
  for ((i = 0; i < 600; i++)); do
    pid=$(pgrep -P "$tracer" -x orvandel || true)
    [[ -z "$pid" ]] || break
    sleep 0.05
  done
  [[ -n "$pid" ]] || { echo "the program did not start" >&2; exit 1; }
  # Each top-level window is asked on its own: one search over all of them fails outright when a
  # window it lists goes away before it is read (X's BadWindow), as short-lived windows do.
  # Prints each top-level window of the program with its map state.
  program_windows() {
    local window
    for window in $(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ {print $1}'); do
      [[ "$(xprop -id "$window" _NET_WM_PID 2>/dev/null | awk '{print $3}')" == "$pid" ]] || continue
      echo "$window $(xwininfo -id "$window" 2>/dev/null | sed -n 's/.*Map State: //p')"
    done
  }
  window_shown() { [[ "$(program_windows)" == *" IsViewable"* ]]; }
  shown=
  deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    if window_shown; then
      shown=1
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -z "$shown" ]]; then
    if kill -0 "$pid" 2>/dev/null; then
      echo "no window of the program showed in 60 s; where its threads wait:" >&2
      for task in /proc/"$pid"/task/*; do
        echo "  $(cat "$task/comm" 2>/dev/null) $(cat "$task/wchan" 2>/dev/null)" >&2
      done
      echo "its windows: $(program_windows | tr '\n' ' ')" >&2
      import -window root "$work/no-window.png" || true
    else
      status=0
      wait "$tracer" || status=$?
      pid=
      echo "the program ended with status $status before a window showed" >&2
    fi
    exit 1
  fi
  gdbus call --session --dest org.gnome.Orvandel --object-path /org/gnome/Orvandel \
    --method org.gtk.Actions.Activate quit '[]' '{}' >/dev/null
  for ((i = 0; i < 400; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the program did not quit" >&2
    import -window root "$work/did-not-quit.png" || true
    exit 1
  fi
  wait "$tracer" || status=$?
  pid=
  exit "${status:-0}"
fi

build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
# The display ctest gave this test while it runs ("id:7,slots:1"), else the one of the caller.
allotted=${CTEST_RESOURCE_GROUP_0_DISPLAYS:-}
[[ "$allotted" == id:* ]] && DISPLAY=":$(echo "${allotted#id:}" | cut -d, -f1)"
[[ -n "${DISPLAY:-}" ]] || { echo "needs a display (scripts/test starts one)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
home=$work/home
mkdir "$home"
printf 'fresh-home-secret\n' >"$work/sandbox-password"

# What a desktop session hands a program, and nothing of the build's environment. The session's
# output goes to a file: a daemon the bus starts (the accessibility registry) may outlive the
# session and would otherwise hold the test's output open.
status=0
env -i PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" HOME="$home" USER="$(id -un)" \
  ${GSK_RENDERER:+GSK_RENDERER=$GSK_RENDERER} \
  ORVANDEL_SANDBOX_HOST=127.0.0.1 ORVANDEL_SANDBOX_PORT=3306 ORVANDEL_SANDBOX_USER=sandbox \
  ORVANDEL_SANDBOX_PASSWORD_FILE="$work/sandbox-password" \
  timeout 80 dbus-run-session -- "$0" --in-session "$work" >"$work/session" 2>&1 || status=$?
echo "--- the program's standard error"
cat "$work/stderr" || true
if [[ $status -ne 0 ]]; then
  echo "the program exited with $status" >&2
  cat "$work/session" >&2
  # Whether the display itself was there.
  if xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
    echo "--- display $DISPLAY answers now" >&2
  else
    echo "--- display $DISPLAY does not answer now" >&2
  fi
  # What the program did last: the files it named, and how it ended.
  echo "--- the end of its file calls" >&2
  tail -n 40 "$work/trace" >&2 || true
  for shot in did-not-quit no-window; do
    [[ -f "$work/$shot.png" ]] || continue
    mkdir -p "$build/test-artifacts"
    cp "$work/$shot.png" "$build/test-artifacts/installed_program_$shot.png"
    echo "the screen: $build/test-artifacts/installed_program_$shot.png" >&2
  done
  exit 1
fi

# A critical or failed assertion, ours or a library's, is a fault even when the window showed.
if grep -E -- '-CRITICAL \*\*|assertion .* failed' "$work/stderr"; then
  echo "the installed program logged a critical" >&2
  exit 1
fi

# Every path the program and its children named, after they ran from a folder outside the tree.
touched=$(grep -o '"/[^"]*"' "$work/trace" | tr -d '"' | grep -E "^($top|$build)(/|$)" | sort -u || true)
if [[ -n "$touched" ]]; then
  echo "the installed program touched the source or build tree:" >&2
  echo "$touched" >&2
  exit 1
fi

servers=$(find "$home" -name servers.json)
[[ -n "$servers" ]] || { echo "no profile was saved in the fresh home" >&2; exit 1; }
grep -q '"Local sandbox"' "$servers"
if grep -q fresh-home-secret "$servers"; then
  echo "the profile's password was saved in the clear" >&2
  exit 1
fi
echo "installed program started, quit and touched nothing of $top ($(wc -l <"$work/trace") file calls traced)"
