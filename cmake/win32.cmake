# Win32 lane: the shipped module VUZAZO.fio, the stand-in host pieces and the Wine
# tests, all built with mingw-w64 for i686 and run under Wine.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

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
function(vuzazo_fixed_timestamp target)
  set_target_properties(${target} PROPERTIES
    C_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${VUZAZO_SOURCE_DATE_EPOCH}"
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${VUZAZO_SOURCE_DATE_EPOCH}")
endfunction()

# The module must stay small (under 88 KiB). Nothing in it throws or unwinds, so it
# needs no unwind tables; each function and constant in a section of its own lets
# the linker drop whatever the exports never reach.
set(VUZAZO_MODULE_SIZE_OPTIONS -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections)

# The PNG reader's inflate: libdeflate's decompressor, compiled here for i686 from
# Debian's source package of the version the native lane links (scripts/setup
# fetches it), with the module's flags, into a static library. Only the
# decompressor, its Adler-32 and the CPU feature check it dispatches on are built.
# At -O2: it is the loop every PNG's bytes pass through.
set(VUZAZO_LIBDEFLATE_DIR /usr/src/vuzazo/libdeflate-1.14 CACHE PATH
  "libdeflate's source tree (Debian's source package, fetched by scripts/setup)")
if(NOT EXISTS ${VUZAZO_LIBDEFLATE_DIR}/lib/deflate_decompress.c)
  message(FATAL_ERROR "no libdeflate sources in ${VUZAZO_LIBDEFLATE_DIR} (scripts/setup fetches them)")
endif()
add_library(vuzazo_libdeflate STATIC
  ${VUZAZO_LIBDEFLATE_DIR}/lib/deflate_decompress.c
  ${VUZAZO_LIBDEFLATE_DIR}/lib/adler32.c
  ${VUZAZO_LIBDEFLATE_DIR}/lib/utils.c
  ${VUZAZO_LIBDEFLATE_DIR}/lib/x86/cpu_features.c)
target_include_directories(vuzazo_libdeflate PUBLIC ${VUZAZO_LIBDEFLATE_DIR})
target_compile_options(vuzazo_libdeflate PRIVATE -O2 ${VUZAZO_MODULE_SIZE_OPTIONS})
vuzazo_add_core(vuzazo_core OPTIONS -fno-exceptions -fno-rtti ${VUZAZO_MODULE_SIZE_OPTIONS} LIBRARIES vuzazo_libdeflate)
# The kit's PNG writer deflates with Debian's mingw-w64 zlib, linked in statically.
find_library(VUZAZO_ZLIB NAMES libz.a REQUIRED)
vuzazo_add_test_kit(vuzazo_test_kit CORE vuzazo_core LIBRARIES ${VUZAZO_ZLIB})
# The module's code is compiled for size: it runs once per file or per dialog,
# where small beats fast. The loops over every pixel keep their speed: the row
# conversion as it was tuned, the PNG reader's unfiltering and expansion, the
# true-colour bitmap rows and the reduction to 256 colours at -O2, without -O3's
# unrolled and vectorised copies.
file(GLOB VUZAZO_PIXEL_LOOP_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/core/image/png_unfilter.cpp
  ${PROJECT_SOURCE_DIR}/core/image/png_expand.cpp
  ${PROJECT_SOURCE_DIR}/core/image/dib_reader.cpp
  ${PROJECT_SOURCE_DIR}/core/image/over_white.cpp
  ${PROJECT_SOURCE_DIR}/core/image/colour_*.cpp
  ${PROJECT_SOURCE_DIR}/core/image/box_split.cpp
  ${PROJECT_SOURCE_DIR}/core/image/nearest_colour.cpp
  ${PROJECT_SOURCE_DIR}/core/image/crc32.cpp)
set(VUZAZO_SIZE_SOURCES ${VUZAZO_CORE_SOURCES})
list(REMOVE_ITEM VUZAZO_SIZE_SOURCES ${VUZAZO_PIXEL_LOOP_SOURCES} ${PROJECT_SOURCE_DIR}/core/ico/row_convert.cpp)
set_source_files_properties(${VUZAZO_SIZE_SOURCES} PROPERTIES COMPILE_OPTIONS "-Os")
set_source_files_properties(${VUZAZO_PIXEL_LOOP_SOURCES} PROPERTIES COMPILE_OPTIONS "-O2")

# DADUVUV.dll is imported by ordinal only; the import library comes from a .def
# that names each function NONAME.
set(DADUVUV_IMPORT_LIB ${CMAKE_BINARY_DIR}/libdaduvuv_imports.a)
add_custom_command(OUTPUT ${DADUVUV_IMPORT_LIB}
  COMMAND ${CMAKE_DLLTOOL} -d ${PROJECT_SOURCE_DIR}/module/frame/daduvuv_imports.def -l ${DADUVUV_IMPORT_LIB}
  DEPENDS ${PROJECT_SOURCE_DIR}/module/frame/daduvuv_imports.def
  COMMENT "Import library for DADUVUV.dll (by ordinal)")
add_custom_target(daduvuv_imports DEPENDS ${DADUVUV_IMPORT_LIB})

# The module's Win32 glue, as a library of its own: the module links all of it,
# and the Wine tests of pieces that are not exported (the report, the dialog
# parameter table) link just those pieces.
file(GLOB VUZAZO_GLUE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/module/frame/*.cpp
  ${PROJECT_SOURCE_DIR}/module/icon_io/*.cpp
  ${PROJECT_SOURCE_DIR}/module/dialog_procs/*.cpp)
add_library(vuzazo_glue STATIC ${VUZAZO_GLUE_SOURCES})
target_include_directories(vuzazo_glue PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(vuzazo_glue PRIVATE ${VUZAZO_WARNINGS} -Os -fno-exceptions -fno-rtti ${VUZAZO_MODULE_SIZE_OPTIONS})
add_dependencies(vuzazo_glue daduvuv_imports)
target_link_libraries(vuzazo_glue PUBLIC vuzazo_core ${DADUVUV_IMPORT_LIB} gdi32 user32 kernel32)

# The string table, dialog templates and version resource, compiled into the
# module and into the tests that load strings without it.
set(VUZAZO_RESOURCES ${PROJECT_SOURCE_DIR}/module/resources/vuzazo.rc)
file(GLOB VUZAZO_RESOURCE_PARTS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/module/resources/*.rc ${PROJECT_SOURCE_DIR}/module/resources/*.h
  ${PROJECT_SOURCE_DIR}/core/interface/string_ids.h)
set_source_files_properties(${VUZAZO_RESOURCES} PROPERTIES OBJECT_DEPENDS "${VUZAZO_RESOURCE_PARTS}")

add_library(vuzazo_module SHARED ${VUZAZO_RESOURCES} ${PROJECT_SOURCE_DIR}/module/frame/exports.def)
set_target_properties(vuzazo_module PROPERTIES
  PREFIX "" OUTPUT_NAME VUZAZO SUFFIX ".fio" LINKER_LANGUAGE CXX)
target_include_directories(vuzazo_module PRIVATE ${PROJECT_SOURCE_DIR})
# Shipped stripped: the host needs the export and import tables, not our symbols.
target_link_options(vuzazo_module PRIVATE ${VUZAZO_STATIC_RUNTIME} -Wl,--gc-sections -s)
vuzazo_fixed_timestamp(vuzazo_module)
# The entry point is the module's own DllMain, which only records the instance:
# the module has no static constructors, thread-local data or exit handlers, so
# the C runtime's start-up code (pseudo-relocations, TLS callbacks, the exit
# table) would only take room. The check after the link keeps it so: a static
# constructor would otherwise never run.
target_link_options(vuzazo_module PRIVATE -nostartfiles -Wl,-e,_DllMain@12)
# Nothing in the module unwinds: it is built without exceptions and starts without
# the C runtime's start-up code, which is what would register unwind tables. The
# libgcc objects still bring theirs (.eh_frame, 2 KiB the module
# never reads), and ld keeps every such section, so they are dropped after the link
# (objcopy writes the same fixed time stamp).
# The size budget is checked then too: the host is an old program, and the module
# stays under 88 KiB.
add_custom_command(TARGET vuzazo_module POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VUZAZO_SOURCE_DATE_EPOCH}
    ${CMAKE_OBJCOPY} --remove-section=.eh_fram $<TARGET_FILE:vuzazo_module>
  COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:vuzazo_module> -DOBJDUMP=${CMAKE_OBJDUMP}
    -DMAX_BYTES=90112 -P ${PROJECT_SOURCE_DIR}/cmake/check_module.cmake
  VERBATIM)
# The whole glue: nothing refers to DllMain or the exports but the entry point and
# the .def file; --gc-sections then drops what the exports never reach.
target_link_libraries(vuzazo_module PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vuzazo_glue>")

add_subdirectory(tools)

# GoogleTest cross-built from the Debian source package.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${VUZAZO_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_subdirectory(tests/wine)

add_subdirectory(bench)
