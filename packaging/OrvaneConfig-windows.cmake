# Orvane's CMake package in the Windows kit. Orvane::orvane is bin/orvane.dll
# with include/ and the import library the host's linker takes: orvane.lib for
# MSVC-style linkers (cl, clang-cl, lld-link), liborvane.dll.a for mingw-w64.
# Found from this file's own place, wherever the kit is unpacked.
get_filename_component(_orvane_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET Orvane::orvane)
  add_library(Orvane::orvane SHARED IMPORTED)
  if(MINGW)
    set(_orvane_import_library "${_orvane_prefix}/lib/liborvane.dll.a")
  else()
    set(_orvane_import_library "${_orvane_prefix}/lib/orvane.lib")
  endif()
  set_target_properties(Orvane::orvane PROPERTIES
    IMPORTED_LOCATION "${_orvane_prefix}/bin/orvane.dll"
    IMPORTED_IMPLIB "${_orvane_import_library}"
    INTERFACE_INCLUDE_DIRECTORIES "${_orvane_prefix}/include")
  unset(_orvane_import_library)
endif()
unset(_orvane_prefix)
