#!/bin/sh
# wine-server.sh start|stop WINE WINESERVER: keeps one Wine server up for the tests, in the
# prefix that WINEPREFIX names (made by the first run), or ends it.
set -eu
wine=$2 wineserver=$3
case $1 in
  start)
    "$wineserver" -k 2>/dev/null || true  # a server of an earlier run would not persist
    mkdir -p "$WINEPREFIX"
    # Its own descriptors: it outlives this script, and must not hold the test's output open.
    "$wineserver" -p </dev/null >/dev/null 2>&1
    # A new prefix is made by the first program run, which says so on standard error.
    "$wine" cmd /c exit >/dev/null 2>&1 || true
    "$wine" cmd /c exit
    ;;
  stop)
    "$wineserver" -k 2>/dev/null || true
    ;;
esac
