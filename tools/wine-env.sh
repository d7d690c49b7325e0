# Sourced by the run scripts: the environment of a headless Wine run.
# Expects ROOT and BUILD to be set. Inside a test slot (tools/slot.sh: KYR_SLOT
# set) the slot's prefix, HOME and capture file are kept.
export WINEDEBUG="${WINEDEBUG:--all}"
# No crash debugger: a program that crashes ends with its exception's code
# instead of waiting, unseen, for Wine's debugger on a headless display.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
export WINEARCH=win64

# kyr_sound_home HOME_DIR CAPTURE_FILE: sound without a card. ALSA's default
# PCM becomes a file over the null device; HOME points at a folder holding
# that configuration. Exports HOME, KYR_AUDIO_CAPTURE_UNIX and the same path
# as the Windows side sees it (drive Z: is the Unix root), KYR_AUDIO_CAPTURE.
kyr_sound_home() {
  local home="$1" capture="$2" config
  mkdir -p "$home" "$(dirname "$capture")" || return 1
  # Programs start side by side and ALSA reads this file as each opens its
  # device: replace it only when it changes, and then in one rename, so no
  # program ever reads a half-written file.
  config="pcm.!default {
  type file
  slave.pcm \"null\"
  file \"$capture\"
  format \"raw\"
}"
  if [[ "$(cat "$home/.asoundrc" 2>/dev/null)" != "$config" ]]; then
    printf '%s\n' "$config" >"$home/.asoundrc.$$"
    mv -f "$home/.asoundrc.$$" "$home/.asoundrc"
  fi
  export KYR_HOME="$home" HOME="$home" KYR_AUDIO_CAPTURE_UNIX="$capture"
  export KYR_AUDIO_CAPTURE="Z:${capture//\//\\}"
}

if [[ -z "${KYR_SLOT:-}" ]]; then
  export WINEPREFIX="$BUILD/wine"
  kyr_sound_home "$BUILD/home" "$BUILD/audio/capture.raw"
fi
export ALSA_CONFIG_PATH="${ALSA_CONFIG_PATH:-}"
[[ -z "$ALSA_CONFIG_PATH" ]] && unset ALSA_CONFIG_PATH

# kyr_xvfb_start FIRST LAST [LOG] [WHO]: starts an Xvfb on the first free
# display number in FIRST..LAST; exports DISPLAY and sets XVFB_PID. A number that
# another server took meanwhile is skipped; any other failure is reported
# with its display number and gives non-zero.
kyr_xvfb_start() {
  local first="$1" last="$2" log="${3:-}" who="${4:-Xvfb}" n i own=0
  if [[ -z "$log" ]]; then
    log="$(mktemp "${TMPDIR:-/tmp}/kyr-xvfb.XXXXXX")" || return 1
    own=1
  fi
  for ((n = first; n <= last; n++)); do
    [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] && continue
    Xvfb ":$n" -screen 0 1680x1050x24 -nolisten tcp >"$log" 2>&1 </dev/null &
    XVFB_PID=$!
    # Wait until this server owns the number (its process id in the lock file
    # and the socket there) or has ended. Another server's socket is no sign:
    # one that is starting or stopping at the same moment may have it.
    local owner=0
    for ((i = 0; i < 600; i++)); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      if [[ -e "/tmp/.X11-unix/X$n" && "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" == "$XVFB_PID" ]]; then
        owner=1
        break
      fi
      sleep 0.05
    done
    if ((owner)); then
      export DISPLAY=":$n" # XVFB_PID stays this shell's: children must not stop it
      ((own)) && rm -f "$log"
      return 0
    fi
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    # Another server took this number first (it holds the lock or the socket).
    grep -qsE "already active|Cannot establish any listening sockets" "$log" && continue
    echo "$who: Xvfb on display :$n failed to start (its output: $log)" >&2
    tail -n 5 "$log" >&2
    unset XVFB_PID
    return 1
  done
  ((own)) && rm -f "$log"
  echo "$who: no free X display number in $first..$last" >&2
  return 1
}

# The display of a run outside any slot.
kyr_start_xvfb() { kyr_xvfb_start 90 199 "" "display"; }

# kyr_wine_services_up PREFIX: Wine's own services (services.exe) that
# kyr_wine_services_mark saw for the prefix PREFIX still run: the same
# process (its id and start time in PREFIX/.kyr-services), not a later one
# that took its id. Reads no other process: a scan of every process costs
# a third of a second on a loaded machine.
kyr_wine_services_up() {
  local pid start now
  read -r pid start 2>/dev/null <"$1/.kyr-services" || return 1
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  now="$(kyr_services_start "$pid" "$1")" || return 1
  [[ "$now" == "$start" ]]
}

# kyr_services_start PID PREFIX: prints the start time (in clock ticks since
# boot) of process PID when it is a services.exe of the prefix PREFIX; fails
# otherwise.
kyr_services_start() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  [[ "$stat" == "$1 (services.exe) "* ]] || return 1
  grep -qzx -- "WINEPREFIX=$2" "/proc/$1/environ" 2>/dev/null || return 1
  read -ra stat <<<"${stat##*) }"
  printf '%s\n' "${stat[19]}"
}

# kyr_wine_services_mark PREFIX: notes the services.exe running for the
# prefix PREFIX (if any) in PREFIX/.kyr-services for kyr_wine_services_up.
kyr_wine_services_mark() {
  local p start
  for p in $(pgrep -x services.exe); do
    start="$(kyr_services_start "$p" "$1")" || continue
    printf '%s %s\n' "$p" "$start" >"$1/.kyr-services.$$" && mv -f "$1/.kyr-services.$$" "$1/.kyr-services"
    return 0
  done
  rm -f "$1/.kyr-services"
}
