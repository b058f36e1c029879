# The 32-bit Windows build: the real Windows API and DirectSound, and the
# integer Ogg Vorbis decoder compiled from the source that
# scripts/fetch-tremor.sh verified.
set(ORVANE_DECODER_SOURCES "" CACHE PATH "Folder filled by scripts/fetch-tremor.sh")
if(NOT EXISTS "${ORVANE_DECODER_SOURCES}/libvorbisidec/vorbisfile.c")
  message(FATAL_ERROR "Run scripts/fetch-tremor.sh DIR and pass -DORVANE_DECODER_SOURCES=DIR")
endif()
set(DECODER ${ORVANE_DECODER_SOURCES})

# Third-party code: built as its authors build it, without our warnings.
set(DECODER_FLAGS -O2 -fsigned-char -DUSE_MEMORY_H -w)
add_library(ogg_static STATIC ${DECODER}/libogg/src/framing.c ${DECODER}/libogg/src/bitwise.c)
target_include_directories(ogg_static PUBLIC ${DECODER}/libogg/include)
target_compile_options(ogg_static PRIVATE ${DECODER_FLAGS})

# The decoder's headers, under the tremor/ folder our code includes them from.
set(DECODER_INCLUDE ${CMAKE_BINARY_DIR}/decoder-include)
file(COPY ${DECODER}/libvorbisidec/ivorbiscodec.h ${DECODER}/libvorbisidec/ivorbisfile.h
     DESTINATION ${DECODER_INCLUDE}/tremor)
set(TREMOR_SOURCES mdct block window synthesis info floor1 floor0 vorbisfile res012 mapping0 registry
    codebook sharedbook)
list(TRANSFORM TREMOR_SOURCES PREPEND ${DECODER}/libvorbisidec/)
list(TRANSFORM TREMOR_SOURCES APPEND .c)
add_library(tremor_static STATIC ${TREMOR_SOURCES})
target_include_directories(tremor_static PUBLIC ${DECODER_INCLUDE} PRIVATE ${DECODER}/libvorbisidec)
target_compile_options(tremor_static PRIVATE ${DECODER_FLAGS})
target_link_libraries(tremor_static PUBLIC ogg_static)

target_link_libraries(orvane_objects PUBLIC tremor_static dsound)
target_link_libraries(orvane_core PUBLIC tremor_static dsound)

# orvane.dll: imports only KERNEL32, msvcrt and dsound; exports CreateOrvane.
add_library(orvane SHARED $<TARGET_OBJECTS:orvane_objects> engine/dll_main.cpp engine/orvane.def)
target_include_directories(orvane PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(orvane PRIVATE tremor_static dsound)
target_link_options(orvane PRIVATE -static-libgcc -static-libstdc++)
set_target_properties(orvane PROPERTIES PREFIX "" OUTPUT_NAME orvane)

if(ORVANE_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
