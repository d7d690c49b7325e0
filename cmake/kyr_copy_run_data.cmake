# Copies the sample content (SOURCE, data/) into the run folder (TARGET).
# Files that the programs save back into the run folder are copied only into
# a run folder that lacks them, so what a run saved survives rebuilds:
# config/game_kyr.config.txt (the game's settings), config/kyr_keys.txt (the
# player's key bindings).
# The committed small level (maps/kyr/level_a/) goes into a run folder only
# when it has no level_a yet: the sample_level target writes the play-size
# level over it there, and a later copy of data/ (any target that depends on
# run_data alone) must not put the small one back.
set(kept config/game_kyr.config.txt config/kyr_keys.txt)
set(excludes)
foreach(file ${kept})
  string(REPLACE "." "\\." pattern "${file}")
  list(APPEND excludes REGEX "/${pattern}$" EXCLUDE)
endforeach()
list(APPEND excludes REGEX "/maps/kyr/level_a$" EXCLUDE)
set(level_fresh TRUE)
if(EXISTS ${TARGET}/maps/kyr/level_a)
  set(level_fresh FALSE)
endif()
file(COPY ${SOURCE}/ DESTINATION ${TARGET} ${excludes})
if(level_fresh AND EXISTS ${SOURCE}/maps/kyr/level_a)
  file(COPY ${SOURCE}/maps/kyr/level_a DESTINATION ${TARGET}/maps/kyr)
endif()
foreach(file ${kept})
  if(EXISTS ${SOURCE}/${file} AND NOT EXISTS ${TARGET}/${file})
    get_filename_component(folder ${TARGET}/${file} DIRECTORY)
    file(COPY ${SOURCE}/${file} DESTINATION ${folder})
  endif()
endforeach()
