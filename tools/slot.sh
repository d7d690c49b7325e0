#!/usr/bin/env bash
# Test slots: a pool of isolated places to run a Windows program that reads
# the screen or the sound capture. Each slot has its own Xvfb display, its
# own copy of the prepared Wine prefix (hence its own wineserver), its own
# HOME with the ALSA configuration and its own sound capture file; nothing is
# shared between slots, so such programs run side by side.
#
# A slot is held through an flock on $BUILD/slots/N.lock: the kernel gives it
# back when the holder ends in any way (exit, crash, CTest's time-out). A
# holder that ended without giving the slot back leaves its "busy" mark; the
# next holder then ends every Wine process left in the slot's prefix and
# starts its display again when it is gone.
#
# Use, as a command:
#   tools/slot.sh run CMD [ARGS...]   run CMD holding a slot; CMD sees DISPLAY,
#                                     WINEPREFIX, HOME, KYR_AUDIO_CAPTURE
#                                     (Windows path), KYR_AUDIO_CAPTURE_UNIX,
#                                     KYR_SLOT (the slot's number), KYR_SLOT_DIR
#   tools/slot.sh hold                hold a slot for another program: prints
#                                     those variables as NAME=VALUE lines, then
#                                     a line "ready"; gives the slot back when
#                                     its standard input closes
#   tools/slot.sh stop                stop the displays and wineservers of
#                                     every slot of this build
#   tools/slot.sh reset               drop the prefix copies of the slots no
#                                     one holds (a run starts with fresh ones)
# or sourced (bash):
#   source tools/slot.sh; kyr_slot_acquire || exit 1; ...; kyr_slot_release
#   (start children as `kyr_slot_exec CMD...`, so that nothing they leave
#   running inherits the lock; tools/wine-run.sh does so.)
# tools/wine-run.sh takes a slot by itself when KYR_SLOT_KIND is set (screen
# or sound; the CTest registration sets it) and none is held yet.
#
# Settings: KYR_SLOTS (pool size, default: the number of cores), KYR_SLOT_WAIT
# (seconds to wait for a free slot, default 900), KYR_WINE_TEMPLATE (the
# prepared prefix copied into each slot, default $BUILD/wine). Under
# KYR_SLOT_SESSION=1 (tools/build.sh test) a slot's display and wineserver
# stay up between holders until `tools/slot.sh stop`; otherwise a holder
# stops them when it gives the slot back.

if [[ -z "${ROOT:-}" ]]; then
  ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fi
BUILD="${BUILD:-$ROOT/build}"
# shellcheck source=tools/wine-env.sh
source "$ROOT/tools/wine-env.sh"

kyr_slot_root() { echo "${KYR_SLOT_ROOT:-$BUILD/slots}"; }

# kyr_slot_acquire: takes the first free slot, waiting (bounded) while all
# are held; prepares it and exports its environment. Non-zero on failure,
# with the reason on stderr.
kyr_slot_acquire() {
  local root count wait deadline i fd
  root="$(kyr_slot_root)"
  count="${KYR_SLOTS:-$(nproc)}"
  wait="${KYR_SLOT_WAIT:-900}"
  deadline=$((SECONDS + wait))
  mkdir -p "$root" || return 1
  local said=0
  while :; do
    for ((i = 0; i < count; i++)); do
      exec {fd}>>"$root/$i.lock" || return 1
      if flock -n "$fd"; then
        KYR_SLOT_FD=$fd KYR_SLOT_HOLDER=$BASHPID
        export KYR_SLOT=$i KYR_SLOT_DIR="$root/$i"
        if ! kyr_slot_prepare; then
          kyr_slot_release
          return 1
        fi
        return 0
      fi
      exec {fd}>&-
    done
    if ((!said)); then
      echo "slot: all $count slots are busy; waiting for one" >&2
      said=1
    fi
    if ((SECONDS >= deadline)); then
      echo "slot: all $count slots stayed busy for ${wait} s" >&2
      return 1
    fi
    sleep 0.2
  done
}

# kyr_slot_release: gives the held slot back (outside a session its display
# and wineserver are stopped first). Only the shell that took the slot gives
# it back: a background subshell that runs a copy of the holder's traps
# (signalled before it reset them) leaves the slot alone.
kyr_slot_release() {
  [[ -n "${KYR_SLOT_FD:-}" && "${KYR_SLOT_HOLDER:-}" == "$BASHPID" ]] || return 0
  if [[ "${KYR_SLOT_SESSION:-}" != 1 ]]; then
    kyr_slot_stop_one "$KYR_SLOT_DIR"
  fi
  rm -f "$KYR_SLOT_DIR/busy"
  exec {KYR_SLOT_FD}>&-
  unset KYR_SLOT_FD KYR_SLOT KYR_SLOT_DIR
}

# Ends the Wine processes and the display of one slot folder.
kyr_slot_stop_one() {
  local dir="$1" d pid
  if [[ -f "$dir/wine/system.reg" ]]; then
    WINEPREFIX="$dir/wine" wineserver -k >/dev/null 2>&1 </dev/null || true
  fi
  if [[ -f "$dir/display" ]]; then
    read -r d pid <"$dir/display" || true
    [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null
    rm -f "$dir/display"
  fi
  return 0
}

# The prepared prefix, made again when it is missing (under a lock, so that
# holders starting together make it once).
kyr_slot_template() {
  local template="${KYR_WINE_TEMPLATE:-$BUILD/wine}" fd
  [[ -f "$template/system.reg" ]] && return 0
  exec {fd}>>"$(kyr_slot_root)/template.lock"
  flock "$fd"
  if [[ ! -f "$template/system.reg" ]]; then
    echo "slot: the Wine prefix $template is missing; making it again" >&2
    if [[ "$template" == "$BUILD/wine" ]]; then
      # The set-up's own step, with the settings the tests rely on.
      (source "$ROOT/tools/setup.sh" && init_wine_prefix) >&2 </dev/null {fd}>&- || true
    else
      mkdir -p "$template"
      WINEPREFIX="$template" wineboot -i >/dev/null 2>&1 </dev/null {fd}>&- || true
      WINEPREFIX="$template" wineserver -w </dev/null {fd}>&- || true
    fi
  fi
  exec {fd}>&-
  [[ -f "$template/system.reg" ]] || { echo "slot: could not make the Wine prefix $template" >&2; return 1; }
}

# Copies the prepared prefix into the slot: the large system folders as hard
# links (Wine only reads them), everything Wine writes as real copies.
kyr_slot_copy_prefix() {
  local template="${KYR_WINE_TEMPLATE:-$BUILD/wine}" dst="$KYR_SLOT_DIR/wine" tmp e
  [[ -f "$dst/system.reg" ]] && return 0
  kyr_slot_template || return 1
  tmp="$dst.new"
  rm -rf "$tmp" "$dst"
  mkdir -p "$tmp/drive_c/windows" || return 1
  cp -a "$template"/*.reg "$template/.update-timestamp" "$template/dosdevices" "$tmp/" || return 1
  for e in "$template/drive_c"/*; do
    case "$(basename "$e")" in
      windows) ;;
      # Programs run outside a slot on the prepared prefix make and delete
      # files in its users' Temp folders while it is copied: those folders
      # are copied empty. Tar's status 1 only says a file changed meanwhile.
      users)
        tar -C "$template/drive_c" --exclude='users/*/Temp/*' --warning=no-file-changed -cf - users |
          tar -C "$tmp/drive_c" -xf -
        (( ${PIPESTATUS[0]} <= 1 && ${PIPESTATUS[1]} == 0 )) || return 1
        ;;
      *) cp -a "$e" "$tmp/drive_c/" || return 1 ;;
    esac
  done
  for e in "$template/drive_c/windows"/*; do
    case "$(basename "$e")" in
      system32 | syswow64 | winsxs | Fonts) cp -al "$e" "$tmp/drive_c/windows/" || return 1 ;;
      *) cp -a "$e" "$tmp/drive_c/windows/" || return 1 ;;
    esac
  done
  mv "$tmp" "$dst"
}

# Starts the slot's display again unless it still runs.
kyr_slot_display() {
  local d pid
  if [[ -f "$KYR_SLOT_DIR/display" ]]; then
    read -r d pid <"$KYR_SLOT_DIR/display" || true
    if [[ -n "${pid:-}" ]] && kill -0 "$pid" 2>/dev/null && [[ -e "/tmp/.X11-unix/X${d#:}" ]]; then
      export DISPLAY="$d"
      return 0
    fi
    rm -f "$KYR_SLOT_DIR/display"
  fi
  kyr_xvfb_start 200 999 "$KYR_SLOT_DIR/xvfb.log" "slot $KYR_SLOT" {KYR_SLOT_FD}>&- || return 1
  echo "$DISPLAY $XVFB_PID" >"$KYR_SLOT_DIR/display"
  # The slot's display outlives this holder: it is not this shell's job.
  disown "$XVFB_PID" 2>/dev/null || true
  unset XVFB_PID
}

# Ends the processes started with the slot's prefix (their environment
# names it), this shell and its parents left alone. A Wine program that was
# still starting when its holder died has not reached the wineserver yet, so
# "wineserver -k" misses it, and it would run on beside the next holder.
kyr_slot_end_prefix_processes() {
  local prefix="WINEPREFIX=$1" keep=" $$ $BASHPID " p proc round found
  p=$PPID
  while [[ "$p" -gt 1 ]]; do
    keep+="$p "
    p="$(sed -E 's/.*\) [A-Za-z] ([0-9]+).*/\1/' "/proc/$p/stat" 2>/dev/null)" || break
    [[ "$p" =~ ^[0-9]+$ ]] || break
  done
  # A program that forks while it is ended may leave a child: a few rounds.
  for round in 1 2 3; do
    found=0
    for proc in /proc/[0-9]*; do
      p="${proc#/proc/}"
      [[ "$keep" == *" $p "* ]] && continue
      if grep -qzx -- "$prefix" "$proc/environ" 2>/dev/null; then
        kill -9 "$p" 2>/dev/null && found=1
      fi
    done
    ((found)) || break
  done
  return 0
}

kyr_slot_prepare() {
  local dir="$KYR_SLOT_DIR"
  mkdir -p "$dir" || return 1
  if [[ -f "$dir/busy" ]]; then
    # The last holder ended without giving the slot back: what it left
    # running in the slot's prefix goes.
    [[ -f "$dir/wine/system.reg" ]] && WINEPREFIX="$dir/wine" wineserver -k >/dev/null 2>&1 </dev/null {KYR_SLOT_FD}>&-
    kyr_slot_end_prefix_processes "$dir/wine"
  fi
  echo "$$" >"$dir/busy"
  kyr_slot_copy_prefix || { echo "slot $KYR_SLOT: could not copy the Wine prefix into $dir/wine" >&2; return 1; }
  kyr_slot_display || return 1
  export WINEPREFIX="$dir/wine"
  kyr_sound_home "$dir/home" "$dir/audio/capture.raw"
  # Wine's software GL draws with one thread per core by default: on a large
  # machine a game in a slot then burns half as much again per frame for
  # about the same rate as with two (two cores being CI's, and the rate a
  # slot gets beside the others anyway).
  export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
}

# kyr_slot_exec CMD [ARGS...]: runs CMD without the slot's lock descriptor,
# so that nothing it leaves running keeps the slot held.
kyr_slot_exec() {
  if [[ -n "${KYR_SLOT_FD:-}" ]]; then
    "$@" {KYR_SLOT_FD}>&-
  else
    "$@"
  fi
}

kyr_slot_env_lines() {
  local v
  for v in DISPLAY WINEPREFIX HOME KYR_AUDIO_CAPTURE KYR_AUDIO_CAPTURE_UNIX KYR_SLOT KYR_SLOT_DIR LP_NUM_THREADS; do
    printf '%s=%s\n' "$v" "${!v}"
  done
}

kyr_slot_main() {
  local cmd="${1:-}"
  shift || true
  case "$cmd" in
    run)
      [[ "${1:-}" == "--" ]] && shift
      (($#)) || { echo "usage: $0 run CMD [ARGS...]" >&2; return 2; }
      kyr_slot_acquire || return 1
      local rc=0
      kyr_slot_exec "$@" || rc=$?
      kyr_slot_release
      return "$rc"
      ;;
    hold)
      kyr_slot_acquire || return 1
      kyr_slot_env_lines
      echo ready
      cat >/dev/null
      kyr_slot_release
      ;;
    stop)
      local root dir
      root="$(kyr_slot_root)"
      for dir in "$root"/*/; do
        [[ -d "$dir" ]] && kyr_slot_stop_one "${dir%/}"
      done
      return 0
      ;;
    reset)
      # A new run copies the prepared prefix afresh into each slot that no
      # one holds (the prefix may have changed since the last run).
      local root dir fd
      root="$(kyr_slot_root)"
      for dir in "$root"/*/; do
        dir="${dir%/}"
        [[ -d "$dir" && -e "$dir.lock" ]] || continue
        exec {fd}>>"$dir.lock"
        if flock -n "$fd"; then
          kyr_slot_stop_one "$dir"
          rm -rf "$dir/wine" "$dir/busy"
        fi
        exec {fd}>&-
      done
      return 0
      ;;
    *)
      echo "usage: $0 run CMD [ARGS...] | hold | stop | reset" >&2
      return 2
      ;;
  esac
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -uo pipefail
  trap 'kyr_slot_release; exit 143' TERM INT HUP
  kyr_slot_main "$@"
  exit $?
fi
