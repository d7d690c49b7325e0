# The sample level in both sizes (tools/make_sample_level.py), after the copy
# of data/ into the run folder, which puts the committed small level into
# maps/kyr/level_a/ first:
# - the committed small level goes to maps/kyr/level_small/ for the tests;
# - the play-size level, made anew whenever the generator changes, replaces
#   it in maps/kyr/level_a/, the folder the game and the editor open.
set(KYR_LEVEL_SMALL ${CMAKE_SOURCE_DIR}/data/maps/kyr/level_a)
set(KYR_LEVEL_PLAY ${CMAKE_BINARY_DIR}/sample_level/level_a)
set(KYR_LEVEL_STAMP ${CMAKE_BINARY_DIR}/sample_level/level_a.stamp)
add_custom_command(OUTPUT ${KYR_LEVEL_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KYR_LEVEL_PLAY}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_sample_level.py --size play ${KYR_LEVEL_PLAY}
  COMMAND ${CMAKE_COMMAND} -E touch ${KYR_LEVEL_STAMP}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_sample_level.py
  COMMENT "Making the play-size sample level")
add_custom_target(sample_level ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${KYR_LEVEL_SMALL} ${KYR_RUN_DIR}/maps/kyr/level_small
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${KYR_LEVEL_PLAY} ${KYR_RUN_DIR}/maps/kyr/level_a
  DEPENDS ${KYR_LEVEL_STAMP}
  COMMENT "Copying the sample levels into the run folder")
add_dependencies(sample_level run_data)

# The committed small level is what the generator makes.
add_test(NAME sample_level_generator
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_sample_level.py --check)
