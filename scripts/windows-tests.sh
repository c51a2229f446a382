#!/usr/bin/env bash
# Runs the Windows build tree's tests under wine, in the tree's own wine prefix with one wine
# server for the whole run (scripts/wine-session.sh), stopped afterwards whatever the result.
#   scripts/windows-tests.sh <build dir> [ctest options...]
set -euo pipefail
build=$(cd "${1:?usage: windows-tests.sh <build dir> [ctest options...]}" && pwd)
shift
. "$(dirname "$0")/wine-session.sh"
wine_session_start "$build"

# The tests' data folder lives in the prefix; start each run from an empty one.
rm -rf "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Velquin"

# Left out: a test whose expected addresses are spelled as Linux paths (the Windows form is
# checked in framework_platform_tests).
ctest --test-dir "$build" --output-on-failure --timeout 600 \
  -E '^PluginMenu\.ManualAndDataFolderOpenAsFileAddressesOfTheRealPaths$' "$@"
