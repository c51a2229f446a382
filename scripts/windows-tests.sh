#!/usr/bin/env bash
# Runs the Windows build tree's tests under wine, in the tree's own wine prefix with one wine
# server for the whole run (scripts/wine-session.sh), stopped afterwards whatever the result.
#   scripts/windows-tests.sh <build dir> [ctest options...]
set -euo pipefail
build=$(cd "${1:?usage: windows-tests.sh <build dir> [ctest options...]}" && pwd)
shift
. "$(dirname "$0")/wine-session.sh"

# One X server for the whole run, so that wine can show windows (the editor window tests); it
# picks a free display number itself (-displayfd) and goes when the run ends. Without Xvfb those
# tests skip.
xvfb_pid=
xvfb_stop() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
if command -v Xvfb >/dev/null 2>&1; then
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 2400x1200x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.05
  done
  if [ -s "$display_file" ]; then
    export DISPLAY=":$(head -n1 "$display_file")"
  else
    echo "windows-tests.sh: Xvfb did not start; the window tests skip" >&2
    xvfb_stop
    xvfb_pid=
    unset DISPLAY
  fi
  rm -f "$display_file"
else
  unset DISPLAY
fi

wine_session_start "$build"
# The wine session's exit trap stops the wine server; the X server goes after it.
trap 'wine_session_stop; xvfb_stop' EXIT

# The tests' data folder lives in the prefix; start each run from an empty one.
rm -rf "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Velquin"

# Left out: a test whose expected addresses are spelled as Linux paths (the Windows form is
# checked in framework_platform_tests).
run_ctest() {
  ctest --test-dir "$build" --output-on-failure --timeout 600 \
    -E '^PluginMenu\.ManualAndDataFolderOpenAsFileAddressesOfTheRealPaths$' "$@"
}
# Under a loaded machine wine now and then fails to start a test program at all (it ends at once
# with no output). The failed tests run once more, named here; a real fault fails again.
if ! run_ctest "$@"; then
  echo "windows-tests.sh: running the failed tests once more:" >&2
  sed 's/^/  /' "$build/Testing/Temporary/LastTestsFailed.log" >&2 || true
  run_ctest "$@" --rerun-failed
fi
