# Unity builds of the test programs: most of a test file's compile time is
# code generation for GoogleTest's expansions and the engine's inline code,
# which a unity file shares between its sources. tools/unity_groups.py puts
# into one unity file only sources that cannot see each other's file-local
# names (see there); the others are compiled alone. KYR_UNITY_TESTS=OFF
# builds every test source on its own, KYR_UNITY_BATCH is the most sources
# of one unity file.
option(KYR_UNITY_TESTS "Build test programs from unity files" ON)
set(KYR_UNITY_BATCH 8 CACHE STRING "Most test sources in one unity file")

function(kyr_unity_tests)
  if(NOT KYR_UNITY_TESTS)
    return()
  endif()
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  get_property(tests GLOBAL PROPERTY KYR_PCH_TESTS)
  set(list)
  foreach(target ${tests})
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      string(APPEND list "${target};${path}\n")
      # a changed test source may change its groups
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    endforeach()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/kyr_unity_sources.txt "${list}")
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/unity_groups.py --cmake
                          ${KYR_UNITY_BATCH} ${CMAKE_BINARY_DIR}/kyr_unity_sources.txt
                          ${CMAKE_BINARY_DIR}/kyr_unity_groups.cmake
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tools/unity_groups.py failed (${rc})")
  endif()
  include(${CMAKE_BINARY_DIR}/kyr_unity_groups.cmake)
endfunction()
