# Unity builds of the test programs and the libraries: most of a test file's
# compile time is code generation for GoogleTest's expansions and the
# engine's inline code, most of a library file's is parsing the project's
# headers, and a unity file does both once for its sources.
# tools/unity_groups.py puts into one unity file only sources that cannot
# see each other's file-local names (see there); the others are compiled
# alone. KYR_UNITY_TESTS=OFF builds every test source on its own,
# KYR_UNITY_LIBS=OFF every source of the libraries (kyr_add_library);
# KYR_UNITY_BATCH and KYR_UNITY_LIB_BATCH are the most sources of one unity
# file. Programs and benchmarks are built one file at a time.
option(KYR_UNITY_TESTS "Build test programs from unity files" ON)
option(KYR_UNITY_LIBS "Build the libraries from unity files" ON)
set(KYR_UNITY_BATCH 8 CACHE STRING "Most test sources in one unity file")
set(KYR_UNITY_LIB_BATCH 8 CACHE STRING "Most library sources in one unity file")

# kyr_unity_list(PROPERTY SIZE VAR): the "size;target;source" lines of the
# targets in global PROPERTY, appended to VAR.
function(kyr_unity_list property size var)
  set(list "${${var}}")
  get_property(targets GLOBAL PROPERTY ${property})
  foreach(target ${targets})
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      string(APPEND list "${size};${target};${path}\n")
      # a changed source may change its groups
      if(EXISTS ${path})
        set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
      endif()
    endforeach()
  endforeach()
  set(${var} "${list}" PARENT_SCOPE)
endfunction()

function(kyr_unity_tests)
  set(list)
  if(KYR_UNITY_TESTS)
    kyr_unity_list(KYR_PCH_TESTS ${KYR_UNITY_BATCH} list)
  endif()
  if(KYR_UNITY_LIBS)
    kyr_unity_list(KYR_UNITY_LIB_TARGETS ${KYR_UNITY_LIB_BATCH} list)
  endif()
  if(NOT list)
    return()
  endif()
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  file(WRITE ${CMAKE_BINARY_DIR}/kyr_unity_sources.txt "${list}")
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/unity_groups.py --cmake
                          ${CMAKE_BINARY_DIR}/kyr_unity_sources.txt
                          ${CMAKE_BINARY_DIR}/kyr_unity_groups.cmake
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tools/unity_groups.py failed (${rc})")
  endif()
  include(${CMAKE_BINARY_DIR}/kyr_unity_groups.cmake)
endfunction()
