# A program of this project (an executable, or with SHARED a DLL): the tools, the
# Wine tests, the fuzzers, the benchmarks. One definition of what every one of
# them gets, so a program says only what is its own.
#
#   vuzazo_add_program(NAME [SHARED] [STRIP] [FIXED_TIMESTAMP]
#                      SOURCES ... [OPTIONS ...] [LINK_OPTIONS ...]
#                      [LIBRARIES ...] [DEPENDS ...])
#
# Every program: includes from the tree's root, the warnings as errors, then
# OPTIONS; in the win32 lane its C++ runtime linked in (below), then LINK_OPTIONS.
# STRIP: linked without symbols (what a user receives has no use for ours).
# FIXED_TIMESTAMP (win32 lane): linked with the commit's time stamp, for the
# programs and DLLs a user receives. LIBRARIES are linked privately; DEPENDS are
# targets built first (the module a test loads at run time, not links).

# The module and everything that runs beside it carry their C++ runtime inside:
# a plain Windows has no libstdc++-6.dll, libgcc_s or libwinpthread.
set(VUZAZO_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# Every program and DLL a user receives (the package's and the demo's) is linked
# with one time stamp, so that any clone of a commit builds them byte for byte:
# the last commit's time (SOURCE_DATE_EPOCH when the environment sets it, as
# reproducible-build tools do). ld writes it into the file header and the export
# directory when SOURCE_DATE_EPOCH is set while it links, hence the launcher. A
# tree without git history links at 0.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VUZAZO_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE VUZAZO_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT VUZAZO_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(VUZAZO_SOURCE_DATE_EPOCH 0)
endif()
# Each also leaves its link map in link-maps/ of the build (NAME.map, by its file
# name): the package reads there which libraries' code each file carries, and
# ships the notice of every one.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/link-maps)
function(vuzazo_fixed_timestamp target)
  set_target_properties(${target} PROPERTIES
    C_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${VUZAZO_SOURCE_DATE_EPOCH}"
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${VUZAZO_SOURCE_DATE_EPOCH}")
  target_link_options(${target} PRIVATE "-Wl,-Map=${CMAKE_BINARY_DIR}/link-maps/$<TARGET_FILE_NAME:${target}>.map")
endfunction()

function(vuzazo_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SHARED;STRIP;FIXED_TIMESTAMP" ""
    "SOURCES;OPTIONS;LINK_OPTIONS;LIBRARIES;DEPENDS")
  if(arg_SHARED)
    add_library(${name} SHARED ${arg_SOURCES})
  else()
    add_executable(${name} ${arg_SOURCES})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VUZAZO_WARNINGS} ${arg_OPTIONS})
  set(link_options ${arg_LINK_OPTIONS})
  if(VUZAZO_LANE STREQUAL "win32")
    list(PREPEND link_options ${VUZAZO_STATIC_RUNTIME})
  endif()
  if(arg_STRIP)
    list(APPEND link_options -s)
  endif()
  target_link_options(${name} PRIVATE ${link_options})
  if(arg_FIXED_TIMESTAMP)
    vuzazo_fixed_timestamp(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
endfunction()
