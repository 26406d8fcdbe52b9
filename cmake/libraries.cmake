# The libraries every lane builds in its own variants: the platform-free core, the
# test kit and GoogleTest. One definition each; a lane says only which options a
# variant is compiled and linked with.
#
#   vuzazo_add_core(NAME [OPTIONS ...] [LINK_OPTIONS ...] [LIBRARIES ...])
#   vuzazo_add_test_kit(NAME CORE core-target [OPTIONS ...] [LIBRARIES ...])
#   vuzazo_add_googletest([OPTIONS ...])

function(vuzazo_add_core name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OPTIONS;LINK_OPTIONS;LIBRARIES")
  add_library(${name} STATIC ${VUZAZO_CORE_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VUZAZO_WARNINGS} ${arg_OPTIONS})
  target_link_options(${name} PUBLIC ${arg_LINK_OPTIONS})
  target_link_libraries(${name} PUBLIC ${arg_LIBRARIES})
endfunction()

# The kit calls into the core (the true-colour reference decodes with it), so each
# variant links the core variant built with the same options.
function(vuzazo_add_test_kit name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CORE" "OPTIONS;LIBRARIES")
  add_library(${name} STATIC ${VUZAZO_TEST_KIT_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VUZAZO_WARNINGS} ${arg_OPTIONS})
  target_link_libraries(${name} PUBLIC ${arg_CORE} ${arg_LIBRARIES})
endfunction()

# GoogleTest (gtest and gtest_main), built from Debian's source package with the
# lane's toolchain, and OPTIONS for its own sources (the native lane's sanitizers).
# Under mingw-w64 it needs the posix thread model's std::mutex (the toolchain file).
set(VUZAZO_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "GoogleTest's source tree (Debian's googletest package)")
if(NOT EXISTS ${VUZAZO_GOOGLETEST_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${VUZAZO_GOOGLETEST_DIR} (scripts/setup installs them)")
endif()
macro(vuzazo_add_googletest)
  cmake_parse_arguments(gtest_arg "" "" "OPTIONS" ${ARGN})
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VUZAZO_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(gtest_arg_OPTIONS)
    target_compile_options(gtest PRIVATE ${gtest_arg_OPTIONS})
    target_compile_options(gtest_main PRIVATE ${gtest_arg_OPTIONS})
  endif()
endmacro()
