# Wine prefixes of one run, for scripts/wine-session and cmake/wine-emulator (sourced).
#
# A session folder holds everything Wine writes: the user's home and XDG folders (so that
# nothing reaches the real user's), the prefix made by wineboot (template/, never run again,
# so that a copy of it is fresh), the prefix the programs share (prefix/) and the prefixes
# of programs that need one of their own (own/*), and the temporary files (tmp/), Wine's
# sockets among them.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

# wine_session_environment SESSION: the environment of every Wine program of the session.
wine_session_environment() {
  local session=$1
  export SSCPLAN_WINE_SESSION=$session
  export HOME=$session/home
  export XDG_CONFIG_HOME=$session/home/.config
  export XDG_DATA_HOME=$session/home/.local/share
  export XDG_CACHE_HOME=$session/home/.cache
  export XDG_RUNTIME_DIR=$session/runtime
  # wineserver's sockets, and every temporary file of the programs and tests.
  export TMPDIR=$session/tmp
  export WINEPREFIX=$session/prefix
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No Mono or Gecko download dialog, no menu entries in the user's desktop.
  export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
  if [ -s "$session/display" ]; then
    DISPLAY=:$(cat "$session/display")
    export DISPLAY
  fi
}

# wine_prefix_copy FROM TO: a prefix that shares nothing writable with FROM. The DLLs and
# programs Wine put there (nearly all of its 700 MB) are never written to, so they are hard
# links; the registry, the ini files and every other file are copies of their own. Copied
# with cp, not tar: a copy of the same prefix made at the same moment links those files
# too, which changes their ctime, and tar then fails on a file "changed as we read it".
wine_prefix_copy() {
  local from=$1 to=$2
  cp -al "$from" "$to"
  wine_prefix_writable "$from" | (cd "$to" && xargs -0 -r rm -f)
  wine_prefix_writable "$from" | (cd "$from" && xargs -0 -r cp -p --parents -t "$to")
}

# wine_prefix_writable PREFIX: the files of PREFIX that a program may write, NUL-separated.
wine_prefix_writable() {
  (cd "$1" && find . -type f ! \( -name '*.dll' -o -name '*.exe' -o -name '*.sys' \
     -o -name '*.drv' -o -name '*.nls' -o -name '*.ocx' -o -name '*.acm' -o -name '*.cpl' \
     -o -name '*.tlb' \) -print0)
}

# wine_prefix_stop PREFIX: ends the prefix's wineserver.
wine_prefix_stop() {
  [ -d "$1" ] || return 0
  WINEPREFIX=$1 "$WINESERVER" -k >/dev/null 2>&1 || true
}

# wine_session_begin SESSION: the session's folders and a freshly booted prefix.
wine_session_begin() {
  local session=$1
  wine_session_environment "$session"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR" \
    "$session/own" "$session/template"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  # A server that ends as soon as wineboot does, having written the registry out.
  WINEPREFIX=$session/template "$WINESERVER" -p0
  if ! WINEPREFIX=$session/template "$WINE" wineboot -i >"$session/wineboot.log" 2>&1; then
    cat "$session/wineboot.log" >&2
    return 1
  fi
  WINEPREFIX=$session/template "$WINESERVER" -w
  wine_prefix_copy "$session/template" "$session/prefix"
  # The shared prefix's server lives until the session ends: one that ends a few seconds
  # after its last program drops a program starting at that moment ("recvmsg: Connection
  # reset by peer"), which fails whichever test it was.
  WINEPREFIX=$session/prefix "$WINESERVER" -p </dev/null >/dev/null 2>&1
  wine_session_screen "$session"
  wine_session_environment "$session"
  # The prefix's services (services.exe, rpcss, ...) start with its first program, and its
  # desktop (explorer.exe /desktop) with its first program that asks for a window; each
  # keeps that program's output open until the session ends, so that a test's listing or
  # output never ends. Started here, they hold none of a test's.
  WINEPREFIX=$session/prefix "$WINE" rundll32.exe user32.dll,GetDesktopWindow \
    </dev/null >/dev/null 2>&1
}

# wine_session_screen SESSION: a virtual screen (Xvfb) for the session's windows, never the
# user's; its display number in SESSION/display once it takes connections.
wine_session_screen() {
  local session=$1 waited=0
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$session/display" \
    </dev/null >/dev/null 2>&1 &
  echo $! >"$session/screen.pid"
  until [ -s "$session/display" ]; do
    if [ $waited -ge 100 ] || ! kill -0 "$(cat "$session/screen.pid")" 2>/dev/null; then
      echo "wine-session: the virtual screen did not start" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

# wine_session_end SESSION: stops every wineserver of the session and removes its folder.
wine_session_end() {
  local session=$1 prefix
  wine_session_environment "$session"
  for prefix in "$session/prefix" "$session/template" "$session"/own/*; do
    wine_prefix_stop "$prefix"
  done
  if [ -s "$session/screen.pid" ]; then
    kill "$(cat "$session/screen.pid")" 2>/dev/null || true
  fi
  rm -rf "$session"
}
