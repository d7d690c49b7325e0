# Sourced by the run scripts: the environment of a headless Wine run.
# Expects ROOT and BUILD to be set.
export WINEPREFIX="$BUILD/wine"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64

# Sound: no card here, so ALSA's default PCM is a file over the null device.
# HOME points at a folder of the build that holds that configuration.
export KYR_HOME="$BUILD/home"
export KYR_AUDIO_CAPTURE_UNIX="$BUILD/audio/capture.raw"
mkdir -p "$KYR_HOME" "$(dirname "$KYR_AUDIO_CAPTURE_UNIX")"
# Test programs start side by side and ALSA reads this file as each opens
# its device: replace it only when it changes, and then in one rename, so no
# program ever reads a half-written file.
KYR_ASOUNDRC="pcm.!default {
  type file
  slave.pcm \"null\"
  file \"$KYR_AUDIO_CAPTURE_UNIX\"
  format \"raw\"
}"
if [[ "$(cat "$KYR_HOME/.asoundrc" 2>/dev/null)" != "$KYR_ASOUNDRC" ]]; then
  printf '%s\n' "$KYR_ASOUNDRC" > "$KYR_HOME/.asoundrc.$$"
  mv -f "$KYR_HOME/.asoundrc.$$" "$KYR_HOME/.asoundrc"
fi
export HOME="$KYR_HOME"
export ALSA_CONFIG_PATH="${ALSA_CONFIG_PATH:-}"
[[ -z "$ALSA_CONFIG_PATH" ]] && unset ALSA_CONFIG_PATH
# The same path as the Windows side sees it (drive Z: is the Unix root).
export KYR_AUDIO_CAPTURE="Z:${KYR_AUDIO_CAPTURE_UNIX//\//\\}"

kyr_start_xvfb() {
  local n
  for n in $(seq 90 140); do
    [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] && continue
    Xvfb ":$n" -screen 0 1680x1050x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
      [[ -e "/tmp/.X11-unix/X$n" ]] && break
      sleep 0.05
    done
    export DISPLAY=":$n"
    return 0
  done
  echo "no free X display number" >&2
  return 1
}
