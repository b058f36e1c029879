# The integer Ogg Vorbis decoder and libogg, compiled from the source that
# scripts/fetch-tremor.sh verified, on every system. Defines tremor_static.
if(NOT EXISTS "${ORVANE_DECODER_SOURCES}/libvorbisidec/vorbisfile.c")
  message(FATAL_ERROR "No decoder sources in '${ORVANE_DECODER_SOURCES}': run "
    "scripts/fetch-tremor.sh ${ORVANE_DECODER_SOURCES} (or pass -DORVANE_DECODER_SOURCES=DIR)")
endif()
set(DECODER ${ORVANE_DECODER_SOURCES})
set(DECODER_INCLUDE ${CMAKE_BINARY_DIR}/decoder-include)

# Our change to the decoder (cmake/decoder.patch says what it does) is
# applied to a copy in the build tree; the verified source stays as fetched.
# Files are rewritten only when their text changes, so a new configure
# rebuilds nothing.
set(DECODER_PATCH ${CMAKE_CURRENT_LIST_DIR}/decoder.patch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DECODER_PATCH})
set(DECODER_WORK ${CMAKE_BINARY_DIR}/decoder-patch-work)
file(REMOVE_RECURSE ${DECODER_WORK})
file(COPY ${DECODER}/libvorbisidec DESTINATION ${DECODER_WORK} FILES_MATCHING PATTERN "*.[ch]")
execute_process(COMMAND patch -p1 -s -i ${DECODER_PATCH} WORKING_DIRECTORY ${DECODER_WORK}
  RESULT_VARIABLE patched)
if(NOT patched EQUAL 0)
  message(FATAL_ERROR "cmake/decoder.patch does not apply to the decoder sources in '${DECODER}'")
endif()
set(TREMOR_DIR ${CMAKE_BINARY_DIR}/decoder-patched)
file(GLOB decoder_files RELATIVE ${DECODER_WORK}/libvorbisidec ${DECODER_WORK}/libvorbisidec/*.[ch])
foreach(name ${decoder_files})
  configure_file(${DECODER_WORK}/libvorbisidec/${name} ${TREMOR_DIR}/${name} COPYONLY)
endforeach()

# Third-party code: built as its authors build it, without our warnings, and
# with signed overflow defined to wrap (-fwrapv). Crafted streams overflow
# the decoder's integer arithmetic: in its codebook setup (the count of
# quantised values) and in its fixed-point transforms. Wrapping keeps that
# from being undefined behaviour without a change to the decoder's source.
# On Linux -O3 decodes about a tenth faster than -O2 and gives the same bytes
# as the system's -O2 build (a test compares them); Windows keeps -O2.
if(WIN32)
  set(ORVANE_DECODER_FLAGS -O2 CACHE STRING "Optimisation flags for the decoder")
else()
  set(ORVANE_DECODER_FLAGS -O3 CACHE STRING "Optimisation flags for the decoder")
endif()
set(DECODER_FLAGS ${ORVANE_DECODER_FLAGS} -fsigned-char -DUSE_MEMORY_H -fwrapv -w)
if(ORVANE_SANITIZE OR ORVANE_FUZZ)
  # The decoder and libogg add zero to null pointers and shift bytes into
  # the sign bit of an int, which UBSan reports and every compiler we use
  # does as meant; the rest of the sanitizers stay on for them.
  list(APPEND DECODER_FLAGS -fno-sanitize=pointer-overflow,shift)
endif()

if(NOT WIN32)
  # What libogg's configure would write: on Windows its header needs none.
  file(WRITE ${DECODER_INCLUDE}/ogg/config_types.h
    "#ifndef __CONFIG_TYPES_H__\n#define __CONFIG_TYPES_H__\n#include <stdint.h>\n"
    "typedef int16_t ogg_int16_t;\ntypedef uint16_t ogg_uint16_t;\ntypedef int32_t ogg_int32_t;\n"
    "typedef uint32_t ogg_uint32_t;\ntypedef int64_t ogg_int64_t;\ntypedef uint64_t ogg_uint64_t;\n#endif\n")
endif()

add_library(ogg_static STATIC ${DECODER}/libogg/src/framing.c ${DECODER}/libogg/src/bitwise.c)
target_include_directories(ogg_static BEFORE PUBLIC ${DECODER_INCLUDE} ${DECODER}/libogg/include)
target_compile_options(ogg_static PRIVATE ${DECODER_FLAGS})

# The decoder's headers, under the tremor/ folder our code includes them from.
file(COPY ${TREMOR_DIR}/ivorbiscodec.h ${TREMOR_DIR}/ivorbisfile.h DESTINATION ${DECODER_INCLUDE}/tremor)
set(TREMOR_SOURCES mdct block window synthesis info floor1 floor0 vorbisfile res012 mapping0 registry
    codebook sharedbook)
list(TRANSFORM TREMOR_SOURCES PREPEND ${TREMOR_DIR}/)
list(TRANSFORM TREMOR_SOURCES APPEND .c)
add_library(tremor_static STATIC ${TREMOR_SOURCES})
target_include_directories(tremor_static BEFORE PUBLIC ${DECODER_INCLUDE} PRIVATE ${TREMOR_DIR})
target_compile_options(tremor_static PRIVATE ${DECODER_FLAGS})
target_link_libraries(tremor_static PUBLIC ogg_static)
