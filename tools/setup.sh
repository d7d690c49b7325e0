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

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    log "installing: ${missing[*]}"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# Source packages need deb-src entries: derive them from the machine's own list.
enable_sources() {
  local src=/etc/apt/sources.list.d/debian.sources
  local dst=/etc/apt/sources.list.d/project-deb-src.sources
  if [[ -f "$dst" ]]; then return; fi
  if [[ -f "$src" ]]; then
    sed 's/^Types: deb$/Types: deb-src/' "$src" > "$dst"
  elif [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/project-deb-src.list
    touch "$dst"
  fi
  apt-get update -qq
}

TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"

# fetch_source NAME -> prints the unpacked source folder
fetch_source() {
  local name="$1" dir="$DEPS/src/$1"
  if ! ls -d "$dir"/*/ >/dev/null 2>&1; then
    enable_sources
    mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq "$name" >/dev/null 2>&1) || { echo "apt-get source $name failed" >&2; exit 1; }
  fi
  ls -d "$dir"/*/ | head -n1
}

build_cmake_dep() { # name stamp cmake-args...
  local name="$1" stamp="$DEPS/stamps/$1"; shift
  local ver
  ver="$( (apt-cache showsrc "$name" 2>/dev/null || true) | sed -n "s/^Version: //p" | head -n1)"
  if [[ -f "$stamp" && ( -z "$ver" || "$(cat "$stamp")" == "$ver" ) ]]; then return; fi
  local src
  src="$(fetch_source "$name")"
  log "building $name for the target"
  rm -rf "$DEPS/work/$name"
  cmake -S "$src" -B "$DEPS/work/$name" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$DEPS/install" -DCMAKE_PREFIX_PATH="$DEPS/install" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" >/dev/null
  cmake --build "$DEPS/work/$name" -j"$(nproc)" >/dev/null
  cmake --install "$DEPS/work/$name" >/dev/null
  mkdir -p "$DEPS/stamps"
  local got; got="$(basename "$src")"
  echo "${ver:-$got}" > "$stamp.tmp" && mv -f "$stamp.tmp" "$stamp"
}

# Bullet's own CMake does not configure for mingw: its three rigid-body folders
# are compiled with a plain glob into one static library (single precision).
build_bullet() {
  local stamp="$DEPS/stamps/bullet" lib="$DEPS/install/lib/libbullet.a"
  local ver
  ver="$( (apt-cache showsrc bullet 2>/dev/null || true) | sed -n "s/^Version: //p" | head -n1)"
  if [[ -f "$stamp" && -f "$lib" && ( -z "$ver" || "$(cat "$stamp")" == "$ver" ) ]]; then return; fi
  local src
  src="$(fetch_source bullet)"
  log "building bullet for the target"
  local work="$DEPS/work/bullet"
  rm -rf "$work" "$DEPS/install/include/bullet"
  mkdir -p "$work" "$DEPS/install/lib" "$DEPS/install/include/bullet"
  local files=() f
  while IFS= read -r f; do files+=("$f"); done < <(cd "$src/src" && find LinearMath BulletCollision BulletDynamics -name '*.cpp' | sort)
  printf '%s\n' "${files[@]}" | xargs -P"${JOBS:-$(nproc)}" -I{} sh -c \
    'o="$2/$(echo "$1" | tr / _).o"; x86_64-w64-mingw32-g++-posix -O2 -DNDEBUG -DBT_NO_PROFILE -w -I"$3/src" -c "$3/src/$1" -o "$o"' \
    _ {} "$work" "$src"
  x86_64-w64-mingw32-ar rcs "$lib.tmp" "$work"/*.o
  mv "$lib.tmp" "$lib"
  (cd "$src/src" && find LinearMath BulletCollision BulletDynamics btBulletCollisionCommon.h btBulletDynamicsCommon.h \
      -name '*.h' -exec cp --parents {} "$DEPS/install/include/bullet" \;)
  mkdir -p "$DEPS/stamps"
  local got; got="$(basename "$src")"
  echo "${ver:-$got}" > "$stamp.tmp" && mv -f "$stamp.tmp" "$stamp"
}

# The editor's rich-text control: Scintilla's win32 platform and Lexilla's
# lexers from the scite source package, linked into one SciLexer.dll that the
# build copies beside the programs.
build_scilexer() {
  local stamp="$DEPS/stamps/scilexer" dll="$DEPS/install/bin/SciLexer.dll"
  local ver
  ver="$( (apt-cache showsrc scite 2>/dev/null || true) | sed -n "s/^Version: //p" | head -n1)"
  if [[ -f "$stamp" && -f "$dll" && ( -z "$ver" || "$(cat "$stamp")" == "$ver" ) ]]; then return; fi
  local src
  src="$(fetch_source scite)"
  log "building SciLexer.dll for the target"
  local tools=(CXX=x86_64-w64-mingw32-g++-posix WINDRES=x86_64-w64-mingw32-windres AR=x86_64-w64-mingw32-ar
               RANLIB=x86_64-w64-mingw32-ranlib)
  local work="$DEPS/work/scilexer"
  mkdir -p "$work" "$DEPS/install/bin"
  local part
  for part in scintilla/win32 lexilla/src; do
    make -s -C "$src/$part" -j"${JOBS:-$(nproc)}" "${tools[@]}" >"$work/make.log" 2>&1 \
      || { tail -n 20 "$work/make.log" >&2; exit 1; }
  done
  printf '%s\n' "EXPORTS" "  Scintilla_DirectFunction" "  CreateLexer" "  LexerNameFromID" "  GetLexerCount" \
    "  GetLexerName" > "$work/SciLexer.def"
  local w="$src/scintilla/win32" l="$src/lexilla"
  x86_64-w64-mingw32-g++-posix -shared -static -mwindows -Wl,--kill-at -s -o "$dll.tmp" "$work/SciLexer.def" \
    "$w/ScintillaDLL.o" "$w/ScintRes.o" "$l/src/Lexilla.o" "$src/scintilla/bin/libscintilla.a" "$l/bin/liblexilla.a" \
    -lgdi32 -luser32 -limm32 -lole32 -loleaut32 -lmsimg32 -luuid
  mv "$dll.tmp" "$dll"
  mkdir -p "$DEPS/stamps"
  local got; got="$(basename "$src")"
  echo "${ver:-$got}" > "$stamp.tmp" && mv -f "$stamp.tmp" "$stamp"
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
  build_cmake_dep libogg
  build_cmake_dep libvorbis -DOGG_ROOT="$DEPS/install"
  build_bullet
  build_scilexer
  copy_stb_image
  exec {deps_lock}>&-
}

init_wine_prefix() {
  export WINEPREFIX="$BUILD/wine"
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    log "creating the Wine prefix in $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  # No window manager runs on the test displays: windows that Wine lets a
  # window manager handle wait 2 s for it each time they are hidden or
  # destroyed. Unmanaged, they go at once.
  if ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    log "top-level windows unmanaged in $WINEPREFIX"
    WINEDEBUG=-all wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null || true
    wineserver -w || true
  fi
  # Direct3D's commands are not handed to a second thread: under load the
  # editor's main thread and that thread, swapping buffers, now and then
  # waited on each other for ever.
  if ! grep -q '^"csmt"=dword:00000000' "$WINEPREFIX/user.reg" 2>/dev/null; then
    log "Direct3D without its command thread in $WINEPREFIX"
    WINEDEBUG=-all wine reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null || true
    wineserver -w || true
  fi
}

install_packages
build_deps
init_wine_prefix
log "ready"
