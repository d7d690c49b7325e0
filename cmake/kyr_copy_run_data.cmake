# Copies the sample content (SOURCE, data/) into the run folder (TARGET).
# Files that the programs save back into the run folder are copied only into
# a run folder that lacks them, so what a run saved survives rebuilds:
# config/game_kyr.config.txt (the game's settings), config/kyr_keys.txt (the
# player's key bindings).
set(kept config/game_kyr.config.txt config/kyr_keys.txt)
set(excludes)
foreach(file ${kept})
  string(REPLACE "." "\\." pattern "${file}")
  list(APPEND excludes REGEX "/${pattern}$" EXCLUDE)
endforeach()
file(COPY ${SOURCE}/ DESTINATION ${TARGET} ${excludes})
foreach(file ${kept})
  if(EXISTS ${SOURCE}/${file} AND NOT EXISTS ${TARGET}/${file})
    get_filename_component(folder ${TARGET}/${file} DIRECTORY)
    file(COPY ${SOURCE}/${file} DESTINATION ${folder})
  endif()
endforeach()
