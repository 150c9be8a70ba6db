# Where tests/CMakeLists.txt writes testpaths.h.
set(VESKAR_TEST_PATHS_DIR ${CMAKE_BINARY_DIR}/tests/generated)

# Helpers that keep each folder's CMakeLists.txt to a few lines.
include(GoogleTest)

# veskar_library(<name> [DIR <dir under src/>] [LIBS <targets>...])
# One static library from every .cpp below src/<dir> (sub-folders that hold their own
# CMakeLists.txt excluded), with src/ as the include root.
function(veskar_library name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;EXCLUDE" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${ARG_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/src/${ARG_DIR}/${ex}/")
  endforeach()
  if(NOT sources)
    # An area whose sources have not landed yet is a header-only interface for now.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# veskar_tests(<name> LIBS <targets>... [DIR <dir under tests/>] [EXCLUDE <sub-folders>...] [LABELS <labels>...]
#              [TSAN <gtest patterns>...] [ENVIRONMENT <VAR=value>...])
# One GoogleTest executable <name>_tests from every .cpp in tests/<dir> (default tests/<name>), the
# excluded sub-folders left out (they build executables of their own). The tests matching a TSAN
# pattern (GoogleTest filter syntax, e.g. Suite.* or Suite.Name) get the label tsan in place of the
# folder's labels: concurrency tests that need no GL driver, which scripts/test.sh --tsan runs under
# ThreadSanitizer and the plain runs without a display. The target tsan_tests builds the executables
# that hold such tests. The tests labelled gl-x11 share one lock, so ctest runs them one at a time. ENVIRONMENT replaces the default environment (OpenAL Soft on its null backend).
function(veskar_tests name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;LABELS;EXCLUDE;TSAN;ENVIRONMENT" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${ARG_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/tests/${ARG_DIR}/${ex}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  set(exe ${name}_tests)
  add_executable(${exe} ${sources})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${VESKAR_TEST_PATHS_DIR})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set(props ENVIRONMENT "ALSOFT_DRIVERS=null")
  if(ARG_ENVIRONMENT)
    set(props ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  # Tests labelled gl-x11 map windows on the display they share, move its pointer, take its focus
  # and clipboard: however many tests ctest runs at once, two of them never run together.
  set(lock_props)
  if("gl-x11" IN_LIST ARG_LABELS)
    set(lock_props RESOURCE_LOCK x11-display)
  endif()
  if(NOT ARG_TSAN)
    if(ARG_LABELS)
      list(APPEND props LABELS "${ARG_LABELS}" ${lock_props})
    endif()
    gtest_discover_tests(${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
    return()
  endif()
  # Two discoveries of one executable: the tests outside the patterns with the folder's labels, then
  # those inside them with the label tsan alone (they need no GL driver, hence no display either).
  list(JOIN ARG_TSAN ":" filter)
  set(plain_props ${props})
  if(ARG_LABELS)
    list(APPEND plain_props LABELS "${ARG_LABELS}" ${lock_props})
  endif()
  gtest_discover_tests(${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60 TEST_FILTER "-${filter}" PROPERTIES ${plain_props})
  gtest_discover_tests(${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60 TEST_FILTER "${filter}" PROPERTIES ${props} LABELS tsan)
  set_property(GLOBAL APPEND PROPERTY VESKAR_TSAN_TESTS ${exe})
endfunction()

# Adds the CMakeLists.txt of each listed sub-folder that exists, so areas can land one by one.
function(veskar_add_folders)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
