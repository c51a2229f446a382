# Sourced by the scripts that run a Windows build tree's programs under wine:
#   wine_session_start <build dir>   (stopped again when the calling script exits)
# The prefix lives in the build tree (<build dir>/wine-prefix), never in the user's ~/.wine. One
# persistent wine server runs for the whole session, with the prefix's helper services started
# from here with no tie to anyone's output pipes: a program that started them itself would leave
# them holding its pipe, and whoever reads it (ctest, a shell pipeline) would wait forever.

wine_session_start() {
  local build
  build=$(cd "$1" && pwd)
  export WINEPREFIX=$build/wine-prefix
  export WINEDEBUG=-all
  # A crash must fail: wine's debugger would otherwise turn it into a normal exit.
  export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
  wine_session_server=/usr/lib/wine/wineserver64
  [ -x "$wine_session_server" ] || wine_session_server=wineserver
  local wine=/usr/lib/wine/wine64
  [ -x "$wine" ] || wine=wine64
  trap wine_session_stop EXIT
  # Creates the prefix on first use (and brings it up to date after a wine upgrade), then lets the
  # server it started go, so that the persistent one is the only one.
  "$wine" wineboot -u >/dev/null 2>&1
  "$wine_session_server" -w
  "$wine_session_server" -p
  "$wine" wineboot >/dev/null 2>&1
}

wine_session_stop() {
  "$wine_session_server" -k 2>/dev/null || true
  "$wine_session_server" -w 2>/dev/null || true
}
