cmake_path(SET HALCYRA_SRC_DIR NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../src")

# With HALCYRA_UNITY, TARGET compiles its files in batches (a clean build's choice).
function(halcyra_batch_sources target)
  if(HALCYRA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    # g++ takes a batch's files for headers and warns of their file-local types, and inlining
    # across a batch makes g++ 12 see uninitialised values in std::optional that are not.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage -Wno-maybe-uninitialized)
    endif()
  endif()
endfunction()

# halcyra_module(NAME [SOURCES_RECURSE] [DEPS target...])
# One library target per folder: halcyra_<NAME>, built from the folder's *.cpp files
# (with SOURCES_RECURSE also those of its subfolders that have no CMakeLists.txt).
# Headers are included as "<folder path below src>/<file>.h". The fuzz build, a project of
# its own, makes the same targets from the same folders.
function(halcyra_module name)
  cmake_parse_arguments(M "SOURCES_RECURSE" "" "DEPS" ${ARGN})
  if(M_SOURCES_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    # Subfolders with their own CMakeLists.txt are targets of their own.
    file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(list ${own_lists})
      get_filename_component(dir ${list} DIRECTORY)
      list(FILTER sources EXCLUDE REGEX "^${dir}/")
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(sources)
    add_library(halcyra_${name} STATIC ${sources})
    halcyra_batch_sources(halcyra_${name})
    target_include_directories(halcyra_${name} PUBLIC ${HALCYRA_SRC_DIR})
    target_link_libraries(halcyra_${name} PUBLIC ${M_DEPS})
  else()
    add_library(halcyra_${name} INTERFACE)
    target_include_directories(halcyra_${name} INTERFACE ${HALCYRA_SRC_DIR})
    target_link_libraries(halcyra_${name} INTERFACE ${M_DEPS})
  endif()
endfunction()

# Adds every direct or nested subfolder of DIR that has a CMakeLists.txt, except src/main.
function(halcyra_add_subdirectories dir)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list ${lists})
    get_filename_component(sub ${list} DIRECTORY)
    if(NOT sub STREQUAL "${CMAKE_CURRENT_SOURCE_DIR}/src/main")
      add_subdirectory(${sub})
    endif()
  endforeach()
endfunction()

# halcyra_test(NAME SOURCES file... [LIBS target...] [LABELS label...] [TIMEOUT s] [NO_SANITIZE])
# A GoogleTest executable registered with CTest case by case. Every case is labelled with
# its folder below tests/ ("audio/hls", "gui/runtime"), so that runs can pick parts.
# A folder whose CMakeLists.txt sets HALCYRA_SANITIZE_TESTS puts its tests in the sanitizer
# set: they carry the label "sanitize" and the target `sanitize_tests` builds them.
# NO_SANITIZE keeps one of them out, visibly: it also carries "sanitize-excluded", and the
# sanitizer runs leave that label out with -LE.
# Linking a program against Qt and the libraries costs more than compiling a test file, so a
# folder makes one program of the files that set up their process alike (none, the Qt
# environment of tests/support, an application or X server of their own) and share
# properties; CTest runs each case in a process of its own all the same.
function(halcyra_test name)
  cmake_parse_arguments(T "NO_SANITIZE" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  halcyra_batch_sources(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  list(APPEND T_LABELS ${folder})
  if(HALCYRA_SANITIZE_TESTS)
    list(APPEND T_LABELS sanitize)
    if(T_NO_SANITIZE)
      list(APPEND T_LABELS sanitize-excluded)
    else()
      add_dependencies(sanitize_tests ${name})
    endif()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT})
  # Labels are set after discovery, from the list of the tests it found: discovery would pass a
  # second label on as a property name. An executable left unbuilt is one placeholder test;
  # it keeps the labels, so that a run by label still sees it (scripts/run-tests then stops).
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake
    "if(NOT DEFINED ${name}_TESTS)\n  set(${name}_TESTS ${name}_NOT_BUILT)\nendif()\n"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
endfunction()
