#!/usr/bin/env bash
# Tests of the set-up's decisions (tools/setup.sh, tools/deps.mk), on stand-in
# Wine tools and small stand-in sources, without building or booting anything:
#   the Wine prefix is made when it is missing, half-made (no mark, or the
#   mark without a file or a setting a complete one has) and kept when it is
#   complete, a prefix of the earlier set-up included; a wineboot that makes
#   nothing fails the step; a library's stamp is current only with its
#   version and files; the editor's lexer numbers map to the Lexilla sources
#   that define them (every lexer when a number is unknown); the catalogue
#   copy lists only the chosen lexers' modules.
set -uo pipefail

ROOT_REAL="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
T="$(mktemp -d "${TMPDIR:-/tmp}/setup-test.XXXXXX")"
trap 'rm -rf "$T"' EXIT
FAILS=0 PASSES=0
ok() { PASSES=$((PASSES + 1)); }
bad() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }
check() { if eval "$2"; then ok; else bad "$1 ($2)"; fi; }

# Stand-in Wine: wineboot writes a prefix's files (none under STUB_BOOT_FAIL)
# and counts its runs; "wine reg add" writes the value line into user.reg.
mkdir -p "$T/bin"
cat >"$T/bin/wineboot" <<'EOF'
#!/bin/sh
echo boot >>"$STUB_COUNT"
[ -n "${STUB_BOOT_FAIL:-}" ] && exit 1
mkdir -p "$WINEPREFIX/drive_c/windows/system32"
echo reg >"$WINEPREFIX/system.reg"
echo reg >"$WINEPREFIX/user.reg"
echo dll >"$WINEPREFIX/drive_c/windows/system32/kernel32.dll"
EOF
cat >"$T/bin/wine" <<'EOF'
#!/bin/sh
[ -n "${STUB_BOOT_FAIL:-}" ] && exit 1
case "$*" in
  *Managed*) echo '"Managed"="N"' >>"$WINEPREFIX/user.reg" ;;
  *csmt*) echo '"csmt"=dword:00000000' >>"$WINEPREFIX/user.reg" ;;
esac
EOF
printf '#!/bin/sh\nexit 0\n' >"$T/bin/wineserver"
chmod +x "$T/bin/"*
export PATH="$T/bin:$PATH" STUB_COUNT="$T/boots"

# shellcheck source=tools/setup.sh
BUILD="$T/build" DEPS="$T/deps" source "$ROOT_REAL/tools/setup.sh"
set +e
BUILD="$T/build" DEPS="$T/deps"
P="$T/build/wine"
boots() { cat "$STUB_COUNT" 2>/dev/null | wc -l; }
prefix_step() { (init_wine_prefix) >"$T/out" 2>&1; }

# --- the prefix: case, what is done to the prefix first, made again?
prefix_case() { # name prepare-commands expect-made(0/1)
  local name="$1" prepare="$2" made="$3" before
  eval "$prepare"
  before="$(boots)"
  prefix_step
  rc=$?
  check "$name: step succeeds" '[[ $rc -eq 0 ]]'
  check "$name: made again = $made" '[[ $(( $(boots) - before )) -eq $made ]]'
  check "$name: marked complete" '[[ -f "$P/.kyr-prefix" ]]'
  check "$name: both settings" "grep -q '^\"Managed\"=\"N\"' '$P/user.reg' && grep -q '^\"csmt\"=dword:00000000' '$P/user.reg'"
}
prefix_case "missing" 'rm -rf "$P"' 1
prefix_case "complete" ':' 0
prefix_case "made by the earlier set-up (no mark)" 'rm -f "$P/.kyr-prefix"' 0
prefix_case "mark, one setting lost" 'sed -i "/csmt/d" "$P/user.reg"; echo stale >"$P/drive_c/stale"' 1
check "a half-made prefix is made from nothing" '[[ ! -e "$P/drive_c/stale" ]]'
prefix_case "mark, a system file lost" 'rm "$P/drive_c/windows/system32/kernel32.dll"' 1
prefix_case "no mark, no settings (stopped after wineboot)" 'rm -f "$P/.kyr-prefix"; echo reg >"$P/user.reg"' 1
rm -rf "$P"
STUB_BOOT_FAIL=1 prefix_step
rc=$?
check "a wineboot that makes nothing fails the step" '[[ $rc -ne 0 ]] && grep -q "could not make the Wine prefix" "$T/out"'
check "... and leaves no mark" '[[ ! -f "$P/.kyr-prefix" ]]'

# --- stamps: name, stamp content (none: no stamp), wanted, files present, current?
mkdir -p "$DEPS/stamps" "$T/files"
touch "$T/files/lib.a"
while IFS='|' read -r name stamp want file expect; do
  rm -f "$DEPS/stamps/x"
  [[ "$stamp" != none ]] && echo "$stamp" >"$DEPS/stamps/x"
  dep_current x "$want" "$T/files/$file"
  rc=$?
  check "stamp: $name" "[[ \$rc -eq $expect ]]"
done <<'EOF'
same version, files there|1.3-1|1.3-1|lib.a|0
other version|1.3-1|1.4-1|lib.a|1
no stamp|none|1.3-1|lib.a|1
file missing|1.3-1|1.3-1|gone.a|1
no version known (no source lists)|1.3-1||lib.a|0
lexers changed|5.3-1 LexA LexB|5.3-1 LexA|lib.a|1
EOF

# --- the editor's lexer numbers mapped to Lexilla's sources
S="$T/scite"
mkdir -p "$S/lexilla/include" "$S/lexilla/lexers" "$S/lexilla/src" "$T/root/core/gui"
printf '#define SCLEX_NULL 1\n#define SCLEX_CPP 3\n#define SCLEX_CPPNOCASE 35\n#define SCLEX_ASM 34\n#define SCLEX_AS 113\n#define SCLEX_LUA 15\n' \
  >"$S/lexilla/include/SciLexer.h"
printf 'LexerModule lmNull(SCLEX_NULL, ColouriseNullDoc, "null");\n' >"$S/lexilla/lexers/LexNull.cxx"
printf 'LexerModule lmCPP(SCLEX_CPP, F, "cpp", w);\nLexerModule lmCPPNoCase(SCLEX_CPPNOCASE, F, "cppnocase", w);\n' \
  >"$S/lexilla/lexers/LexCPP.cxx"
printf 'LexerModule lmAsm(SCLEX_ASM, F, "asm", w);\nLexerModule lmAs(SCLEX_AS, F, "as", w);\n' >"$S/lexilla/lexers/LexAsm.cxx"
printf 'LexerModule lmLua(SCLEX_LUA, F, "lua", w);\n' >"$S/lexilla/lexers/LexLua.cxx"
while IFS='|' read -r name table expect; do
  printf '%s\n' "$table" >"$T/root/core/gui/core_gui_richedit.cpp"
  got="$(ROOT="$T/root" scite_lexers "$S" 2>"$T/err")"
  check "lexers: $name" "[[ '$got' == '$expect' ]]"
done <<'EOF'
the table and the default cpp|    static const int kLexers[3] = {1, 34, 1};|LexAsm LexCPP LexNull
a number Lexilla does not have: every lexer|    static const int kLexers[2] = {1, 999};|
no table: every lexer|    int x = 0;|
EOF
printf '%s\n' '    static const int kLexers[2] = {1, 999};' >"$T/root/core/gui/core_gui_richedit.cpp"
ROOT="$T/root" scite_lexers "$S" >/dev/null 2>"$T/err"
check "an unknown number is said" 'grep -q "no lexer numbered 999" "$T/err"'

# --- the catalogue copy of tools/deps.mk lists only the chosen lexers' modules
cat >"$S/lexilla/src/Lexilla.cxx" <<'EOF'
#include "LexerModule.h"
extern LexerModule lmAs;
extern LexerModule lmAsm;
extern LexerModule lmCPP;
extern LexerModule lmCPPNoCase;
extern LexerModule lmLua;
extern LexerModule lmNull;
void AddEachLexer() {
	catalogueLexilla.AddLexerModules({
		&lmAs,
		&lmAsm,
		&lmCPP,
		&lmCPPNoCase,
		&lmLua,
		&lmNull,
		});
}
int GetLexerCount() { return 0; }
EOF
make -s -f "$ROOT_REAL/tools/deps.mk" WORK="$T/work" SCITE="$S" LEXERS="LexAsm LexNull" "$T/work/scilexer/Lexilla.cxx" >"$T/out" 2>&1
rc=$?
check "catalogue: made" '[[ $rc -eq 0 ]]'
C="$T/work/scilexer/Lexilla.cxx"
check "catalogue: the chosen modules, declared and listed" \
  '[[ "$(grep -c "lmAs;\|lmAsm;\|lmNull;\|&lmAs,\|&lmAsm,\|&lmNull," "$C")" -eq 6 ]]'
check "catalogue: no other module" '! grep -q "lmCPP\|lmLua" "$C"'
check "catalogue: the rest of the file as it was" \
  '[[ "$(grep -vc "lm[A-Z]" "$C")" -eq "$(grep -vc "lm[A-Z]" "$S/lexilla/src/Lexilla.cxx")" ]]'

echo "setup: $PASSES passed, $FAILS failed"
((FAILS == 0))
