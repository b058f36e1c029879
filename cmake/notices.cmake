# Installs Orvane's licence, THIRD-PARTY.md (the notice of the libraries the
# binaries hold, which names each file installed here) and the licence texts
# and notices those libraries ask to be passed on, copied at install time
# from the verified sources and, for the parts of GCC and the mingw-w64
# runtime a DLL links statically, from Debian's copyright files of those
# packages. Nothing third-party is kept in the repository.
#   Linux:   share/doc/orvane/ (with the changelog), texts in licenses/ there;
#   Windows: licenses/ of the package, with SOURCE.txt: where the source
#            package is and how to relink the DLL.
if(WIN32)
  set(ORVANE_DOC_DIR licenses)
  set(ORVANE_LICENCE_DIR licenses)
else()
  set(ORVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orvane)
  set(ORVANE_LICENCE_DIR ${ORVANE_DOC_DIR}/licenses)
  install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${ORVANE_DOC_DIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md DESTINATION ${ORVANE_DOC_DIR})

# Pairs of the file a library's source or package holds and its installed name.
set(notices
  ${ORVANE_DECODER_SOURCES}/libvorbisidec/COPYING libvorbisidec-COPYING
  ${ORVANE_DECODER_SOURCES}/libogg/COPYING libogg-COPYING)
if(WIN32)
  # libsndfile is compiled in whole: its ALAC codec is under Apache 2.0, its
  # GSM 6.10 codec's notice asks to be kept, Sun asks for credit for the
  # G.72x codecs, and Debian's copyright file gives each file's terms. The
  # DLL also links GCC's runtime (libgcc, libstdc++: the GPL with the GCC
  # Runtime Library Exception) and the mingw-w64 runtime's startup, printf
  # and maths code (ZPL 2.1, Lucent's and others' notices), whose terms
  # Debian's copyright files hold in full.
  set(ORVANE_GCC_COPYRIGHT /usr/share/doc/gcc-mingw-w64-base/copyright CACHE FILEPATH
    "Debian's copyright file of the mingw-w64 GCC (its runtime libraries' licence)")
  string(REPLACE "_" "-" mingw_arch ${CMAKE_SYSTEM_PROCESSOR})
  set(ORVANE_MINGW_COPYRIGHT /usr/share/doc/mingw-w64-${mingw_arch}-dev/copyright CACHE FILEPATH
    "Debian's copyright file of the mingw-w64 runtime the DLL links")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/SOURCE.txt.in ${CMAKE_BINARY_DIR}/SOURCE.txt @ONLY)
  list(APPEND notices
    ${ORVANE_DECODER_SOURCES}/libsndfile/COPYING libsndfile-COPYING
    ${ORVANE_DECODER_SOURCES}/libsndfile-debian/debian/copyright libsndfile-copyright
    ${ORVANE_DECODER_SOURCES}/libsndfile/src/ALAC/LICENSE libsndfile-ALAC-LICENSE
    ${ORVANE_DECODER_SOURCES}/libsndfile/src/GSM610/COPYRIGHT libsndfile-GSM610-COPYRIGHT
    ${ORVANE_DECODER_SOURCES}/libsndfile/src/G72x/README.original libsndfile-G72x-README
    ${ORVANE_GCC_COPYRIGHT} gcc-runtime-copyright
    ${ORVANE_MINGW_COPYRIGHT} mingw-w64-runtime-copyright
    ${CMAKE_BINARY_DIR}/SOURCE.txt SOURCE.txt)
endif()
while(notices)
  list(POP_FRONT notices file name)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "no licence text at ${file} (for ${ORVANE_LICENCE_DIR}/${name})")
  endif()
  install(FILES ${file} DESTINATION ${ORVANE_LICENCE_DIR} RENAME ${name})
endwhile()
