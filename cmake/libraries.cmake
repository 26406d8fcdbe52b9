# The two libraries every lane builds in its own variants: the platform-free core
# and the test kit. One definition each; a lane says only which options a variant
# is compiled and linked with.
#
#   vuzazo_add_core(NAME [OPTIONS ...] [LINK_OPTIONS ...] [LIBRARIES ...])
#   vuzazo_add_test_kit(NAME CORE core-target [OPTIONS ...] [LIBRARIES ...])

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
