#!/usr/bin/env bash
# One-time (and idempotent) set-up of a Debian 12 machine for building and
# testing the Win64 deliverables: packages, target libraries, Wine prefix.
# Run as root. Re-running it is cheap: every step checks first.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
DEPS="${DEPS:-$ROOT/build/deps}"
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  cmake make ccache dpkg-dev python3
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth
  googletest
  imagemagick fonts-dejavu-core sox vorbis-tools
  assimp-utils libstb-dev
  xdotool python3-pil python3-xlrd
  ffmpeg gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav
)

log() { echo "[setup] $*"; }

# One dpkg-query for the whole list (one per package took half a second).
install_packages() {
  local missing=() p
  declare -A have=()
  while read -r p; do have[$p]=1; done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
    awk '/ ok installed$/ { print $1 }')
  for p in "${PACKAGES[@]}"; do [[ -n "${have[$p]:-}" ]] || missing+=("$p"); done
  if ((${#missing[@]})); then
    log "installing: ${missing[*]}"
    # The source lists first: one update serves the packages and the sources.
    write_deb_src || true
    apt-get update -qq
    APT_UPDATED=1
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# Source packages need deb-src entries: derive them from the machine's own
# list. Gives 0 when it wrote them now.
APT_UPDATED=0
write_deb_src() {
  local src=/etc/apt/sources.list.d/debian.sources
  local dst=/etc/apt/sources.list.d/project-deb-src.sources
  if [[ -f "$dst" ]]; then return 1; fi
  if [[ -f "$src" ]]; then
    sed 's/^Types: deb$/Types: deb-src/' "$src" > "$dst"
  elif [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/project-deb-src.list
    touch "$dst"
  fi
}
enable_sources() {
  if write_deb_src && ((!APT_UPDATED)); then apt-get update -qq; fi
  return 0
}

# Each library is built when its stamp ($DEPS/stamps/NAME: the source
# package's version, and for SciLexer.dll its lexers) differs or its files
# are missing; otherwise it is skipped.
# The source packages' versions, one apt-cache call: "NAME VERSION" lines
# (the first version listed for each, as apt-get source takes).
dep_versions() {
  (apt-cache showsrc "$@" 2>/dev/null || true) |
    awk '/^Package: / { p = $2 } /^Version: / && !(p in v) { v[p] = $2; print p, $2 }'
}
dep_current() { # stamp-name wanted-stamp file...
  local stamp="$DEPS/stamps/$1" want="$2" f; shift 2
  [[ -f "$stamp" ]] || return 1
  for f in "$@"; do [[ -f "$f" ]] || return 1; done
  # No version known (no source lists): what is there stays.
  [[ "$want" == " "* || -z "$want" ]] && return 0
  [[ "$(cat "$stamp")" == "$want" ]]
}
write_stamp() { mkdir -p "$DEPS/stamps"; echo "$2" > "$DEPS/stamps/$1.tmp" && mv -f "$DEPS/stamps/$1.tmp" "$DEPS/stamps/$1"; }

# fetch_sources NAME...: the source packages not yet unpacked, downloaded in
# one apt-get call (its downloads run side by side), then each unpacked
# (Debian's patches applied) into $DEPS/src/NAME/.
fetch_sources() {
  local missing=() n
  for n in "$@"; do ls -d "$DEPS/src/$n"/*/ >/dev/null 2>&1 || missing+=("$n"); done
  ((${#missing[@]})) || return 0
  enable_sources
  local dl="$DEPS/src/.download"
  rm -rf "$dl" && mkdir -p "$dl"
  (cd "$dl" && apt-get source -qq --download-only "${missing[@]}" >"$dl/apt.log" 2>&1) ||
    { cat "$dl/apt.log" >&2; echo "apt-get source ${missing[*]} failed" >&2; exit 1; }
  local pids=() rc=0
  for n in "${missing[@]}"; do
    rm -rf "$DEPS/src/$n" && mkdir -p "$DEPS/src/$n"
    mv "$dl/${n}_"* "$DEPS/src/$n/"
    (cd "$DEPS/src/$n" && dpkg-source --no-check -x ./*.dsc >unpack.log 2>&1) &
    pids+=($!)
  done
  for n in "${pids[@]}"; do wait "$n" || rc=1; done
  ((rc == 0)) || { echo "unpacking ${missing[*]} failed (see $DEPS/src/*/unpack.log)" >&2; exit 1; }
  rm -rf "$dl"
}
source_dir() { ls -d "$DEPS/src/$1"/*/ | head -n1 | sed 's:/$::'; }

# The lexers the editor's rich-text control selects: the numbers of its table
# in core/gui/core_gui_richedit.cpp (and cpp, its default), mapped through
# Lexilla's SciLexer.h to the lexer sources that define them. Prints the
# sources' names, or nothing when the table cannot be read (then every lexer
# is built, as before).
scite_lexers() {
  local src="$1" ids id name f out=() line
  ids="$(sed -n 's/.*kLexers\[[0-9]*\] *= *{\([0-9, ]*\)}.*/\1/p' "$ROOT/core/gui/core_gui_richedit.cpp" | tr ',' ' ')"
  [[ -n "${ids// /}" ]] || { log "the editor's lexer table was not found: every lexer is built" >&2; return 0; }
  # Which source defines the module of each SCLEX_ name: one pass over them.
  declare -A defines=()
  while IFS= read -r line; do
    f="${line%%:*}" name="${line#*(}" name="${name%%,*}"
    [[ -n "${defines[$name]:-}" ]] || defines[$name]="${f%.cxx}"
  done < <(cd "$src/lexilla/lexers" && grep -H -o '^LexerModule lm[A-Za-z0-9_]*(SCLEX_[A-Z0-9_]*,' Lex*.cxx)
  for id in $ids 3; do
    name="$(sed -n "s/^#define \(SCLEX_[A-Z0-9_]*\) $id\$/\1/p" "$src/lexilla/include/SciLexer.h" | head -n1)"
    f="${name:+${defines[$name]:-}}"
    [[ -n "$f" ]] || { log "no lexer numbered $id in Lexilla: every lexer is built" >&2; return 0; }
    out+=("$f")
  done
  printf '%s\n' "${out[@]}" | sort -u | tr '\n' ' ' | sed 's/ $//'
}

# Bullet's own CMake does not configure for mingw, and the libraries' own
# builds make more than the project links: tools/deps.mk compiles what is
# needed of all four in one job pool. Bullet: its three rigid-body folders
# (single precision) from its unity sources, one static library. Scintilla's
# win32 platform and Lexilla's lexers from the scite source package: one
# SciLexer.dll that the build copies beside the programs. libogg and
# libvorbis: their static libraries.
build_libraries() {
  local v_ogg="" v_vorbis="" v_bullet="" v_scite="" name ver
  while read -r name ver; do
    case "$name" in
      libogg) v_ogg="$ver" ;; libvorbis) v_vorbis="$ver" ;; bullet) v_bullet="$ver" ;; scite) v_scite="$ver" ;;
    esac
  done < <(dep_versions libogg libvorbis bullet scite)
  local I="$DEPS/install" goals=() names=()
  dep_current libogg "$v_ogg" "$I/lib/libogg.a" "$I/include/ogg/config_types.h" || { goals+=(ogg); names+=(libogg); }
  dep_current libvorbis "$v_vorbis" "$I/lib/libvorbis.a" "$I/lib/libvorbisenc.a" "$I/lib/libvorbisfile.a" ||
    { goals+=(vorbis); names+=(libvorbis libogg); }
  dep_current bullet "$v_bullet" "$I/lib/libbullet.a" || { goals+=(bullet); names+=(bullet); }
  # SciLexer's stamp names its lexers too: the sources are needed to know them.
  local lexers="" scite_stamp
  if [[ -f "$DEPS/stamps/scilexer" && -f "$I/bin/SciLexer.dll" ]] && ls -d "$DEPS/src/scite"/*/ >/dev/null 2>&1; then
    lexers="$(scite_lexers "$(source_dir scite)")"
  fi
  scite_stamp="$v_scite${lexers:+ $lexers}"
  dep_current scilexer "$scite_stamp" "$I/bin/SciLexer.dll" || { goals+=(scilexer); names+=(scite); }
  ((${#goals[@]})) || return 0
  local t0=$SECONDS
  fetch_sources $(printf '%s\n' "${names[@]}" | sort -u)
  local W="$DEPS/work" args=()
  if [[ " ${goals[*]} " == *" scilexer "* ]]; then
    lexers="$(scite_lexers "$(source_dir scite)")"
    scite_stamp="$v_scite${lexers:+ $lexers}"
    args+=(SCITE="$(source_dir scite)" LEXERS="$lexers")
    # Scintilla's and Lexilla's makefiles add to their archives in place: an
    # archive of an earlier build (other lexers) goes first.
    rm -f "$(source_dir scite)"/scintilla/bin/libscintilla.a "$(source_dir scite)"/lexilla/bin/liblexilla.a
  fi
  [[ " ${names[*]} " == *" libogg "* ]] && args+=(OGG="$(source_dir libogg)")
  [[ " ${names[*]} " == *" libvorbis "* ]] && args+=(VORBIS="$(source_dir libvorbis)")
  [[ " ${names[*]} " == *" bullet "* ]] && args+=(BULLET="$(source_dir bullet)")
  log "building for the target: ${goals[*]}${lexers:+ (lexers: $lexers)}"
  rm -rf "$W" && mkdir -p "$W"
  # The longest compiles first (Bullet's collision and dynamics units, then
  # Scintilla's editor), so that the pool ends with short ones.
  local order=() g
  for g in bullet scilexer vorbis ogg; do [[ " ${goals[*]} " == *" $g "* ]] && order+=("$g"); done
  make -f "$ROOT/tools/deps.mk" -j"${JOBS:-$(nproc)}" WORK="$W" "${args[@]}" "${order[@]}" >"$DEPS/build.log" 2>&1 ||
    { tail -n 30 "$DEPS/build.log" >&2; echo "building the target libraries failed (log: $DEPS/build.log)" >&2; exit 1; }
  mkdir -p "$I/lib" "$I/include" "$I/bin"
  local src
  for g in "${order[@]}"; do
    case "$g" in
      ogg)
        src="$(source_dir libogg)"
        mkdir -p "$I/include/ogg"
        cp "$src/include/ogg/ogg.h" "$src/include/ogg/os_types.h" "$W/ogg/include/ogg/config_types.h" "$I/include/ogg/"
        cp "$W/ogg/libogg.a" "$I/lib/libogg.a.tmp" && mv -f "$I/lib/libogg.a.tmp" "$I/lib/libogg.a"
        write_stamp libogg "${v_ogg:-$(basename "$src")}"
        ;;
      vorbis)
        src="$(source_dir libvorbis)"
        mkdir -p "$I/include/vorbis"
        cp "$src"/include/vorbis/{codec,vorbisenc,vorbisfile}.h "$I/include/vorbis/"
        for f in libvorbis libvorbisenc libvorbisfile; do
          cp "$W/vorbis/$f.a" "$I/lib/$f.a.tmp" && mv -f "$I/lib/$f.a.tmp" "$I/lib/$f.a"
        done
        write_stamp libvorbis "${v_vorbis:-$(basename "$src")}"
        ;;
      bullet)
        src="$(source_dir bullet)"
        rm -rf "$I/include/bullet" && mkdir -p "$I/include/bullet"
        (cd "$src/src" && find LinearMath BulletCollision BulletDynamics btBulletCollisionCommon.h btBulletDynamicsCommon.h \
          -name '*.h' -exec cp --parents -t "$I/include/bullet" {} +)
        cp "$W/bullet/libbullet.a" "$I/lib/libbullet.a.tmp" && mv -f "$I/lib/libbullet.a.tmp" "$I/lib/libbullet.a"
        write_stamp bullet "${v_bullet:-$(basename "$src")}"
        ;;
      scilexer)
        cp "$W/scilexer/SciLexer.dll" "$I/bin/SciLexer.dll.tmp" && mv -f "$I/bin/SciLexer.dll.tmp" "$I/bin/SciLexer.dll"
        [[ -n "$v_scite" ]] || scite_stamp="$(basename "$(source_dir scite)")${lexers:+ $lexers}"
        write_stamp scilexer "$scite_stamp"
        ;;
    esac
  done
  log "target libraries built in $((SECONDS - t0)) s"
}

# The image decoder of platform/devil: one header of Debian's stb, compiled
# into that library only.
copy_stb_image() {
  mkdir -p "$DEPS/install/include/stb"
  cmp -s /usr/include/stb/stb_image.h "$DEPS/install/include/stb/stb_image.h" ||
    cp /usr/include/stb/stb_image.h "$DEPS/install/include/stb/stb_image.h"
}

build_deps() {
  export KYR_DEPS_PREFIX="$DEPS/install"
  mkdir -p "$DEPS"
  # Work trees of one machine may share one deps folder: one set-up at a time
  # checks and builds there, so none sees another's half-written stamp.
  exec {deps_lock}>>"$DEPS/.lock"
  flock "$deps_lock"
  build_libraries
  copy_stb_image
  exec {deps_lock}>&-
}

# The Wine prefix of the tests: Wine's own set-up without the .NET and HTML
# engines' installers, the desktop menu entries and the crash debugger, then
# two settings of the tests' displays:
# - No window manager runs on the test displays: windows that Wine lets a
#   window manager handle wait 2 s for it each time they are hidden or
#   destroyed. Unmanaged, they go at once.
# - Direct3D's commands are not handed to a second thread: under load the
#   editor's main thread and that thread, swapping buffers, now and then
#   waited on each other for ever.
# The settings go in while the wineserver that wineboot started still runs,
# and the set-up waits once for it to write the registry and end. The mark
# .kyr-prefix says the prefix was made to the end: a prefix without it
# (missing, or left half-made by a set-up that was stopped) is made again
# from nothing; one made before the mark existed counts when it has both
# settings.
init_wine_prefix() {
  export WINEPREFIX="$BUILD/wine" WINEDEBUG=-all
  local mark="$WINEPREFIX/.kyr-prefix" t0=$SECONDS
  prefix_complete() {
    [[ -f "$WINEPREFIX/system.reg" && -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]] &&
      grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null &&
      grep -q '^"csmt"=dword:00000000' "$WINEPREFIX/user.reg" 2>/dev/null
  }
  if [[ -f "$mark" ]] && prefix_complete; then return 0; fi
  if [[ ! -f "$mark" ]] && prefix_complete; then touch "$mark"; return 0; fi
  log "creating the Wine prefix in $WINEPREFIX"
  if [[ -e "$WINEPREFIX" ]]; then
    wineserver -k >/dev/null 2>&1 </dev/null || true
    rm -rf "$WINEPREFIX"
  fi
  mkdir -p "$WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d" wineboot -i >/dev/null 2>&1 </dev/null || true
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null || true
  wine reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null || true
  wineserver -w </dev/null || true
  prefix_complete || { echo "could not make the Wine prefix $WINEPREFIX" >&2; return 1; }
  touch "$mark"
  log "Wine prefix made in $((SECONDS - t0)) s"
}

setup_main() {
  install_packages
  # The prefix is made beside the target libraries: wineboot mostly waits on
  # the disk and on its services, the compiles use the cores.
  init_wine_prefix &
  local wine_job=$!
  trap 'wait' EXIT
  build_deps
  wait "$wine_job" || { echo "[setup] the Wine prefix failed" >&2; exit 1; }
  log "ready"
}

# Sourced (tools/tests/setup_test.sh), it only defines the steps.
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  setup_main
fi
