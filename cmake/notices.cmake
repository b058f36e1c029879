# Installs Orvane's licence, the notice of the libraries its binaries hold,
# the changelog, and those libraries' licence texts, copied at install time
# from the verified sources (nothing third-party is kept in the repository).
# share/doc/orvane/licenses/<library>-COPYING; libsndfile's only where it is
# compiled in (Windows).
set(ORVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orvane)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${ORVANE_DOC_DIR})
set(ORVANE_STATIC_LICENCES libvorbisidec libogg)
if(WIN32)
  list(APPEND ORVANE_STATIC_LICENCES libsndfile)
endif()
foreach(library ${ORVANE_STATIC_LICENCES})
  if(NOT EXISTS ${ORVANE_DECODER_SOURCES}/${library}/COPYING)
    message(FATAL_ERROR "no licence text at ${ORVANE_DECODER_SOURCES}/${library}/COPYING")
  endif()
  install(FILES ${ORVANE_DECODER_SOURCES}/${library}/COPYING
    DESTINATION ${ORVANE_DOC_DIR}/licenses RENAME ${library}-COPYING)
endforeach()
