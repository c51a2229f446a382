#!/usr/bin/env bash
# Runs the Windows build tree's tests under wine: sets up the tree's own wine prefix
# (<build dir>/wine-prefix, never ~/.wine), keeps one wine server running for the whole ctest
# run (otherwise each test program starts one, and ctest can wait on its helper processes), and
# stops it afterwards, whatever the result.
#   scripts/windows-tests.sh <build dir> [ctest options...]
set -euo pipefail
build=$(cd "${1:?usage: windows-tests.sh <build dir> [ctest options...]}" && pwd)
shift

export WINEPREFIX=$build/wine-prefix
export WINEDEBUG=-all
# A crash must fail its test: wine's debugger would otherwise turn it into a normal exit.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=wineserver

stop_server() { "$wineserver" -k 2>/dev/null || true; "$wineserver" -w 2>/dev/null || true; }
trap stop_server EXIT

"$wineserver" -p
# Creates the prefix on first use (and brings it up to date after a wine upgrade).
/usr/lib/wine/wine64 wineboot -u >/dev/null 2>&1 || wine64 wineboot -u >/dev/null 2>&1
# The tests' data folder lives in the prefix; start each run from an empty one.
rm -rf "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Velquin"

# Left out: a test whose expected addresses are spelled as Linux paths (the Windows form is
# checked in framework_platform_tests).
ctest --test-dir "$build" --output-on-failure --timeout 600 \
  -E '^PluginMenu\.ManualAndDataFolderOpenAsFileAddressesOfTheRealPaths$' "$@"
