#!/usr/bin/env bash
# Runs a Windows program of a build tree under wine: the emulator of the Windows build tree.
# The wine prefix lives in the build tree (<build dir>/wine-prefix), never in the user's ~/.wine;
# the tree is found from the program's path. A crash must fail the run, so wine's debugger,
# which would turn it into a normal exit, is switched off.
set -euo pipefail
program=$1
dir=$(cd "$(dirname "$program")" && pwd)
while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
if [ "$dir" = / ]; then
  echo "wine-run.sh: $program is not inside a build tree" >&2
  exit 2
fi
export WINEPREFIX=${WINEPREFIX:-$dir/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# Debian's wine64 loader directly: the "wine" wrapper looks for a 32-bit wine first.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine64
exec "$wine" "$@"
