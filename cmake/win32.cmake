# Win32 lane: the shipped module VUZAZO.fio, the stand-in host pieces and the Wine
# tests, all built with mingw-w64 for i686 and run under Wine.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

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
# Optimisation, by one rule: the module's code is compiled for size (-Os), for it
# runs once per file, per picture or per dialog, where small beats fast; the loops
# over every pixel keep their speed.
# - core/image/ is pixels: its files run at -O2 (without -O3's unrolled and
#   vectorised copies), all but those that read a picture's headers and chain its
#   stages, once a picture, which are -Os: VUZAZO_IMAGE_ONCE_SOURCES below.
# - the icon layer's one pixel loop, the row conversion (core/ico/row_convert.cpp),
#   runs at -O3: its word-at-a-time masks and nibble tables were written and
#   measured at that level, the build type's own before the rest went to -Os.
# - libdeflate's inflate at -O2 (above), the glue at -Os (below).
set(VUZAZO_IMAGE_ONCE_SOURCES
  ${PROJECT_SOURCE_DIR}/core/image/colour_reduction.cpp
  ${PROJECT_SOURCE_DIR}/core/image/png_inflate.cpp
  ${PROJECT_SOURCE_DIR}/core/image/png_layout.cpp
  ${PROJECT_SOURCE_DIR}/core/image/png_reader.cpp
  ${PROJECT_SOURCE_DIR}/core/image/true_colour.cpp)
set(VUZAZO_ROW_CONVERSION_SOURCE ${PROJECT_SOURCE_DIR}/core/ico/row_convert.cpp)
file(GLOB VUZAZO_PIXEL_LOOP_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/core/image/*.cpp)
list(REMOVE_ITEM VUZAZO_PIXEL_LOOP_SOURCES ${VUZAZO_IMAGE_ONCE_SOURCES})
set(VUZAZO_SIZE_SOURCES ${VUZAZO_CORE_SOURCES})
list(REMOVE_ITEM VUZAZO_SIZE_SOURCES ${VUZAZO_PIXEL_LOOP_SOURCES} ${VUZAZO_ROW_CONVERSION_SOURCE})
set_source_files_properties(${VUZAZO_SIZE_SOURCES} PROPERTIES COMPILE_OPTIONS "-Os")
set_source_files_properties(${VUZAZO_PIXEL_LOOP_SOURCES} PROPERTIES COMPILE_OPTIONS "-O2")
set_source_files_properties(${VUZAZO_ROW_CONVERSION_SOURCE} PROPERTIES COMPILE_OPTIONS "-O3")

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

vuzazo_add_googletest()

add_subdirectory(tests/wine)

add_subdirectory(bench)
