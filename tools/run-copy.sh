#!/usr/bin/env bash
# A run folder of its own for one test entry: a copy of the shared run folder
# under $BUILD/run-copies/NAME in which the program runs, so that what it
# writes (saves, settings, scratch copies of a level, its logs) meets no other
# program and no other part of itself.
#
# The copy is made of hard links (no data is copied: a copy costs well under
# a second), its folders are real, so every file the program creates or
# deletes is its own. The folders that programs rewrite in place (the
# settings in config\, the saves, screenshots, logs, test scratch) and the
# files at the top are real copies, since a file written in place through a
# hard link would change the shared one. KYR_RUN_COPY_OWN names those folders
# (default: config save screenshots logs test_scratch). A copy on another
# file system than the run folder is a real copy of everything. A program
# that rewrites files of other folders in place (a level's files) still
# shares them: such a program keeps its lock.
#
# Use, as a command:
#   tools/run-copy.sh make SRC DST    make DST as a copy of the run folder SRC
# or sourced (bash): kyr_run_copy_make SRC DST (tools/wine-run.sh does so
# when KYR_RUN_COPY names the entry; the CTest registration sets it).

# kyr_run_copy_make SRC DST: DST (removed first) as a copy of SRC. Files that
# vanish from SRC while it is copied (other programs delete theirs) are left
# out. Non-zero, with the reason on stderr, when DST could not be made.
kyr_run_copy_make() {
  local src="$1" dst="$2" own e name
  [[ -d "$src" && -n "$dst" && "$src" != "$dst" ]] || {
    echo "run-copy: bad folders '$src' -> '$dst'" >&2
    return 1
  }
  rm -rf "$dst" "$dst.new" || return 1
  mkdir -p "$(dirname "$dst")" || return 1
  # Hard links need one file system; on another the copy is a real one.
  if [[ "$(stat -c %d "$src")" == "$(stat -c %d "$(dirname "$dst")")" ]]; then
    cp -al "$src" "$dst.new" 2>/dev/null
  else
    cp -a "$src" "$dst.new" 2>/dev/null
  fi
  [[ -d "$dst.new" ]] || {
    echo "run-copy: could not link $src into $dst" >&2
    return 1
  }
  own="${KYR_RUN_COPY_OWN:-config save screenshots logs test_scratch}"
  for name in $own; do
    [[ -e "$src/$name" ]] || continue
    rm -rf "${dst:?}.new/$name"
    cp -a "$src/$name" "$dst.new/$name" 2>/dev/null
  done
  for e in "$src"/*; do
    [[ -f "$e" ]] || continue
    name="$(basename "$e")"
    rm -f "$dst.new/$name"
    cp -a "$e" "$dst.new/$name" 2>/dev/null
  done
  mv "$dst.new" "$dst"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -uo pipefail
  case "${1:-}" in
    make)
      (($# == 3)) || { echo "usage: $0 make SRC DST" >&2; exit 2; }
      kyr_run_copy_make "$2" "$3"
      ;;
    *)
      echo "usage: $0 make SRC DST" >&2
      exit 2
      ;;
  esac
fi
