# The target libraries that tools/setup.sh builds from Debian's source
# packages, compiled in one job pool: the compiles of every library share
# `make -j`, so no core waits while another library's last file compiles.
# tools/setup.sh runs it with the unpacked sources and the goals to make:
#
#   make -f tools/deps.mk -j N WORK=DIR [OGG=DIR] [VORBIS=DIR] [BULLET=DIR]
#        [SCITE=DIR] [LEXERS="LexCPP LexHTML ..."] GOAL...
#
# Goals (each leaves its results under $(WORK); tools/setup.sh installs them):
#   bullet    $(WORK)/bullet/libbullet.a: LinearMath, BulletCollision and
#             BulletDynamics from Bullet's own three unity sources
#   scilexer  $(WORK)/scilexer/SciLexer.dll: Scintilla's win32 control and
#             Lexilla (its own makefiles), only the lexers in LEXERS (all
#             when LEXERS is empty)
#   vorbis    $(WORK)/vorbis/libvorbis.a, libvorbisenc.a, libvorbisfile.a
#             (needs OGG too, for its headers)
#   ogg       $(WORK)/ogg/libogg.a and $(WORK)/ogg/include/ogg/config_types.h
# libogg and libvorbis are compiled as their CMake builds compile them
# (Release: -O3 -DNDEBUG, the same sources per library), without their
# configure step, which only found the compiler and the stdint types.

HOST := x86_64-w64-mingw32
CC := $(HOST)-gcc-posix
CXX := $(HOST)-g++-posix
AR := $(HOST)-ar
RANLIB := $(HOST)-ranlib
WINDRES := $(HOST)-windres

.PHONY: ogg vorbis bullet scilexer scintilla lexilla
.DELETE_ON_ERROR:
.SUFFIXES:

# --- Bullet (single precision, no profiling; the set-up's flags since the start)
BULLET_UNITS := btBulletCollisionAll btBulletDynamicsAll btLinearMathAll
bullet: $(WORK)/bullet/libbullet.a
$(WORK)/bullet/%.o: $(BULLET)/src/%.cpp
	@mkdir -p $(@D)
	$(CXX) -O2 -DNDEBUG -DBT_NO_PROFILE -w -I$(BULLET)/src -c $< -o $@
$(WORK)/bullet/libbullet.a: $(BULLET_UNITS:%=$(WORK)/bullet/%.o)
	rm -f $@
	$(AR) rcs $@ $^

# --- Scintilla and Lexilla (the scite source package)
SCI_TOOLS := CXX=$(CXX) WINDRES=$(WINDRES) AR=$(AR) RANLIB=$(RANLIB)
SCI_WIN := $(SCITE)/scintilla/win32
LEX_SRC := $(SCITE)/lexilla/src
scilexer: $(WORK)/scilexer/SciLexer.dll
# Only what SciLexer.dll is linked from: the control's library and its DLL
# entry, not Scintilla.dll.
scintilla:
	+$(MAKE) -s -C $(SCI_WIN) $(SCI_TOOLS) ../bin/libscintilla.a ScintillaDLL.o ScintRes.o
# Lexilla's library with the chosen lexers (its makefile's LEXERS, file names).
lexilla:
	+$(MAKE) -s -C $(LEX_SRC) $(SCI_TOOLS) $(if $(strip $(LEXERS)),LEXERS="$(LEXERS:=.cxx)") ../bin/liblexilla.a
ifeq ($(strip $(LEXERS)),)
LEX_CATALOGUE := $(LEX_SRC)/Lexilla.o
$(LEX_CATALOGUE): lexilla
else
# Lexilla's catalogue lists every lexer: a copy that lists only the modules
# the chosen lexers define, compiled with the flags of Lexilla's makefile.
LEX_CATALOGUE := $(WORK)/scilexer/Lexilla.o
$(WORK)/scilexer/Lexilla.cxx: $(LEX_SRC)/Lexilla.cxx
	@mkdir -p $(@D)
	keep="$$(cd $(SCITE)/lexilla/lexers && sed -n 's/^LexerModule \(lm[A-Za-z0-9_]*\)(.*/\1/p' $(LEXERS:=.cxx) | tr '\n' ' ')"; \
	awk -v keep=" $$keep" '{ if (match($$0, /^extern LexerModule lm[A-Za-z0-9_]*;$$/) || match($$0, /^[ \t]*&lm[A-Za-z0-9_]*,?$$/)) { \
	  n = $$0; sub(/^.*LexerModule /, "", n); sub(/^[ \t]*&/, "", n); sub(/[;,]$$/, "", n); \
	  if (index(keep " ", " " n " ") == 0) next } print }' $< > $@
	grep -q '&lm' $@
$(LEX_CATALOGUE): $(WORK)/scilexer/Lexilla.cxx
	cd $(LEX_SRC) && $(CXX) -DNDEBUG -I ../include -I ../../scintilla/include -I ../src -I ../lexlib \
	  --std=c++17 -fvisibility=hidden -fPIC -O3 -Wpedantic -Wall -Wextra -c $< -o $@
endif
SCI_EXPORTS := Scintilla_DirectFunction CreateLexer LexerNameFromID GetLexerCount GetLexerName
$(WORK)/scilexer/SciLexer.def:
	@mkdir -p $(@D)
	printf '%s\n' EXPORTS $(SCI_EXPORTS:%="  %") > $@
$(WORK)/scilexer/SciLexer.dll: scintilla lexilla $(LEX_CATALOGUE) $(WORK)/scilexer/SciLexer.def
	$(CXX) -shared -static -mwindows -Wl,--kill-at -s -o $@ $(WORK)/scilexer/SciLexer.def \
	  $(SCI_WIN)/ScintillaDLL.o $(SCI_WIN)/ScintRes.o $(LEX_CATALOGUE) $(SCITE)/scintilla/bin/libscintilla.a \
	  $(SCITE)/lexilla/bin/liblexilla.a -lgdi32 -luser32 -limm32 -lole32 -loleaut32 -lmsimg32 -luuid

# --- libogg and libvorbis
OGG_CONFIG := $(WORK)/ogg/include/ogg/config_types.h
ogg: $(WORK)/ogg/libogg.a $(OGG_CONFIG)
$(OGG_CONFIG): $(OGG)/include/ogg/config_types.h.in
	@mkdir -p $(@D)
	sed -e 's/@INCLUDE_INTTYPES_H@/1/; s/@INCLUDE_STDINT_H@/1/; s/@INCLUDE_SYS_TYPES_H@/1/' \
	    -e 's/@SIZE16@/int16_t/; s/@USIZE16@/uint16_t/; s/@SIZE32@/int32_t/; s/@USIZE32@/uint32_t/' \
	    -e 's/@SIZE64@/int64_t/; s/@USIZE64@/uint64_t/' $< > $@
	! grep -q @ $@
$(WORK)/ogg/%.o: $(OGG)/src/%.c $(OGG_CONFIG)
	$(CC) -O3 -DNDEBUG -I$(OGG)/include -I$(WORK)/ogg/include -c $< -o $@
$(WORK)/ogg/libogg.a: $(WORK)/ogg/bitwise.o $(WORK)/ogg/framing.o
	rm -f $@
	$(AR) rcs $@ $^

VORBIS_LIB := mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1 floor0 res0 \
  mapping0 registry codebook sharedbook lookup bitrate
vorbis: $(WORK)/vorbis/libvorbis.a $(WORK)/vorbis/libvorbisenc.a $(WORK)/vorbis/libvorbisfile.a
$(WORK)/vorbis/%.o: $(VORBIS)/lib/%.c $(OGG_CONFIG)
	@mkdir -p $(@D)
	$(CC) -O3 -DNDEBUG -I$(VORBIS)/include -I$(VORBIS)/lib -I$(OGG)/include -I$(WORK)/ogg/include -c $< -o $@
$(WORK)/vorbis/libvorbis.a: $(VORBIS_LIB:%=$(WORK)/vorbis/%.o)
$(WORK)/vorbis/libvorbisenc.a: $(WORK)/vorbis/vorbisenc.o
$(WORK)/vorbis/libvorbisfile.a: $(WORK)/vorbis/vorbisfile.o
$(WORK)/vorbis/libvorbis.a $(WORK)/vorbis/libvorbisenc.a $(WORK)/vorbis/libvorbisfile.a:
	rm -f $@
	$(AR) rcs $@ $^
