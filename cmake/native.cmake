# Native lane: the platform-free core compiled for Linux with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, its GoogleTest suite, and the
# libFuzzer targets with their replayable corpora.

set(VUZAZO_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# libdeflate (Debian's libdeflate-dev, the version the module builds from source)
# is the PNG reader's inflate; zlib is the test kit's PNG writer's deflate; libspng
# is a second PNG decoder the reader's tests, fuzzer and benchmark compare against.
find_library(VUZAZO_LIBDEFLATE deflate REQUIRED)
find_path(VUZAZO_LIBDEFLATE_INCLUDE libdeflate.h REQUIRED)
find_package(ZLIB REQUIRED)
find_library(VUZAZO_SPNG spng REQUIRED)

vuzazo_add_core(vuzazo_core OPTIONS ${VUZAZO_SANITIZE} LINK_OPTIONS ${VUZAZO_SANITIZE} LIBRARIES ${VUZAZO_LIBDEFLATE})
vuzazo_add_test_kit(vuzazo_test_kit CORE vuzazo_core OPTIONS ${VUZAZO_SANITIZE} LIBRARIES ZLIB::ZLIB)

# Fuzzers need the core and the kit built with coverage instrumentation as well.
vuzazo_add_core(vuzazo_core_fuzz OPTIONS ${VUZAZO_SANITIZE} -fsanitize=fuzzer-no-link LIBRARIES ${VUZAZO_LIBDEFLATE})
vuzazo_add_test_kit(vuzazo_test_kit_fuzz CORE vuzazo_core_fuzz OPTIONS ${VUZAZO_SANITIZE} -fsanitize=fuzzer-no-link
  LIBRARIES ZLIB::ZLIB)
# The reduction to 256 colours (and the laying over white before it) is
# arithmetic over every pixel and colour, not a reader of file bytes: tracing its
# comparisons took two thirds of a true-colour run's time and guides nothing that
# edge coverage does not. Its paths still count.
set(VUZAZO_REDUCTION_SOURCES box_split colour_mapping colour_refinement colour_reduction colour_set nearest_colour
  over_white)
list(TRANSFORM VUZAZO_REDUCTION_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/core/image/)
list(TRANSFORM VUZAZO_REDUCTION_SOURCES APPEND .cpp)
set_source_files_properties(${VUZAZO_REDUCTION_SOURCES} PROPERTIES COMPILE_OPTIONS
  "$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,vuzazo_core_fuzz>:-fno-sanitize-coverage=trace-cmp>")
# The checks of its fuzzer and of the inspect-and-decode fuzzer are loops over
# every pixel, entry and row likewise: their comparisons are of results with what
# they should be, never of the input with something the input could be steered to.
set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/fuzz/colour_reduction_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/tests/fuzz/inspect_decode_fuzz.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)

vuzazo_add_googletest(OPTIONS ${VUZAZO_SANITIZE})

include(GoogleTest)
file(GLOB VUZAZO_NATIVE_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/native/*_test.cpp)
vuzazo_add_program(native_tests SOURCES ${VUZAZO_NATIVE_TESTS} OPTIONS ${VUZAZO_SANITIZE}
  LIBRARIES vuzazo_test_kit vuzazo_core gtest_main ${VUZAZO_SPNG})
gtest_discover_tests(native_tests DISCOVERY_TIMEOUT 60)

# Each tests/fuzz/NAME_fuzz.cpp is one libFuzzer target. CTest replays its seed
# corpus (written by the target itself when VUZAZO_WRITE_SEEDS names a folder), any
# saved crashers under tests/fuzz/crashers/NAME/, then fuzzes it briefly.
file(GLOB VUZAZO_FUZZERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
foreach(src ${VUZAZO_FUZZERS})
  get_filename_component(name ${src} NAME_WE)
  vuzazo_add_program(${name} SOURCES ${src}
    OPTIONS ${VUZAZO_SANITIZE} -fsanitize=fuzzer LINK_OPTIONS ${VUZAZO_SANITIZE} -fsanitize=fuzzer
    LIBRARIES vuzazo_test_kit_fuzz vuzazo_core_fuzz)
  if(name STREQUAL "png_reader_fuzz")
    target_link_libraries(${name} PRIVATE ${VUZAZO_SPNG})
  endif()
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND}
      -DFUZZER=$<TARGET_FILE:${name}>
      -DNAME=${name}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DWORK_DIR=${CMAKE_BINARY_DIR}/fuzz/${name}
      -P ${PROJECT_SOURCE_DIR}/cmake/run_fuzzer.cmake)
endforeach()

# The native benchmarks (run by scripts/bench, never by CTest): the row conversion,
# the PNG reader beside libspng, the reduction to 256 colours and its quality
# tool, and the working memory of a true-colour open, over a core built again
# without sanitizers.
add_subdirectory(bench/native)

# The digest of what the module delivers, through the core's walks (scripts/digest).
add_subdirectory(tools/digest)
target_link_libraries(native_tests PRIVATE vuzazo_native_delivery)
