# Compiler cache, warnings and the sanitizer / fuzzer switches.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Clones in other folders share the cache: paths are hashed relative to the source tree, the working
  # directory is left out of the hash, and the debug information names the source tree as "." so an
  # object compiled in one clone is the object another would compile.
  set(VESKAR_CCACHE_ENV CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1)
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${VESKAR_CCACHE_ENV} ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${VESKAR_CCACHE_ENV} ${CCACHE_PROGRAM})
  add_compile_options(-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.)
endif()

# Every test executable links the whole client with its debug information; compressed, the four build
# folders of a full test run fit in a fraction of the disk they would otherwise take.
add_link_options(LINKER:--compress-debug-sections=zlib)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# The sanitizer builds need line tables for their reports, not full debug information: with it every
# statically linked test executable weighs hundreds of megabytes.
if(VESKAR_SANITIZE OR VESKAR_TSAN)
  add_compile_options(-g1)
endif()

if(VESKAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(VESKAR_TSAN)
  if(VESKAR_SANITIZE OR VESKAR_FUZZ)
    message(FATAL_ERROR "VESKAR_TSAN does not combine with the other sanitizer builds")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # asio's fenced blocks order a handler run inline; its hand-over between threads goes through
    # mutexes, which the sanitizer sees. The warning on every fence only buries real ones.
    add_compile_options(-Wno-tsan)
  endif()
endif()

if(VESKAR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VESKAR_FUZZ needs clang (CXX=clang++-14)")
  endif()
  # Undefined behaviour found while fuzzing is a finding like a crash: it must stop the run, not print
  # and pass.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
