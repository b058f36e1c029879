# The Windows builds, 32-bit and 64-bit: the real Windows API and DirectSound.

# Reproducible binaries: no build paths in them (the source, build and
# decoder folders are mapped to relative ones) and no link time stamp in the
# PE header. Set before any target so that the decoders get them too.
# Debug information in every build type, for the DLL's separate debug file
# (it changes no code).
foreach(lang C CXX)
  string(APPEND CMAKE_${lang}_FLAGS " -g -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=./"
         " -ffile-prefix-map=${CMAKE_BINARY_DIR}/=./build/"
         " -ffile-prefix-map=${ORVANE_DECODER_SOURCES}/=./decoder-sources/")
endforeach()
target_link_libraries(orvane_objects PUBLIC dsound)
target_link_libraries(orvane_core PUBLIC dsound)

# libsndfile from Debian's verified source, the version Linux uses, linked
# in statically and built without its external codec libraries.
foreach(off ENABLE_EXTERNAL_LIBS ENABLE_MPEG BUILD_SHARED_LIBS BUILD_PROGRAMS BUILD_EXAMPLES BUILD_TESTING
        BUILD_REGTEST ENABLE_CPACK ENABLE_PACKAGE_CONFIG INSTALL_PKGCONFIG_MODULE INSTALL_MANPAGES)
  set(${off} OFF CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${ORVANE_DECODER_SOURCES}/libsndfile ${CMAKE_BINARY_DIR}/libsndfile EXCLUDE_FROM_ALL)
target_compile_options(sndfile PRIVATE -w)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  # Float samples are scaled in SSE2 arithmetic, as on x86-64: the x87 unit's
  # wider intermediates round some of them one step apart.
  target_compile_options(sndfile PRIVATE -msse2 -mfpmath=sse)
endif()
target_link_libraries(orvane_objects PUBLIC sndfile)
target_link_libraries(orvane_core PUBLIC sndfile)

# orvane.dll: imports only KERNEL32, msvcrt and dsound; exports CreateOrvane;
# carries a version resource.
# libsndfile builds with -msse2 on both (its ENABLE_SSE2 is on by default).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(ORVANE_CPU_REQUIREMENT "Any x86-64 processor (all have the SSE2 that libsndfile inside is built with).")
  set(ORVANE_ARCH_NAME "64-bit")
  set(ORVANE_DLLTOOL_MACHINE i386:x86-64)
else()
  set(ORVANE_CPU_REQUIREMENT "An x86 processor with SSE2 (Pentium 4, Athlon 64 or later): libsndfile inside is built with it.")
  set(ORVANE_ARCH_NAME "32-bit")
  set(ORVANE_DLLTOOL_MACHINE i386)
endif()
configure_file(packaging/orvane_version.rc.in ${CMAKE_BINARY_DIR}/orvane_version.rc @ONLY)
add_library(orvane SHARED $<TARGET_OBJECTS:orvane_objects> engine/dll_main.cpp engine/orvane.def
            ${CMAKE_BINARY_DIR}/orvane_version.rc)
target_include_directories(orvane PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(orvane PRIVATE tremor_static sndfile dsound)
target_link_options(orvane PRIVATE -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)
set_target_properties(orvane PROPERTIES PREFIX "" OUTPUT_NAME orvane)

# The import library for hosts built with the platform's own compiler (the
# mingw one, liborvane.dll.a, is not marked safe for /SAFESEH on 32-bit),
# made from the same .def by llvm-dlltool.
find_program(ORVANE_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/orvane.lib
  COMMAND ${ORVANE_DLLTOOL} -m ${ORVANE_DLLTOOL_MACHINE} -D orvane.dll
          -d ${CMAKE_CURRENT_SOURCE_DIR}/engine/orvane.def -l ${CMAKE_BINARY_DIR}/orvane.lib
  DEPENDS engine/orvane.def VERBATIM)
add_custom_target(orvane_msvc_import_library ALL DEPENDS ${CMAKE_BINARY_DIR}/orvane.lib)

# The DLL's debug information, kept apart: debug/orvane.dll.debug, which the
# installed DLL names in its .gnu_debuglink (with the file's CRC) once
# --strip has taken the debug sections out of it.
add_custom_command(TARGET orvane POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:orvane> ${CMAKE_BINARY_DIR}/orvane.dll.debug VERBATIM)

# The example's sound, made by our own small program on the build machine.
find_program(ORVANE_BUILD_CC NAMES cc gcc REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/examples/click.wav
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/examples
  COMMAND ${ORVANE_BUILD_CC} -std=c99 -o ${CMAKE_BINARY_DIR}/example_sound ${CMAKE_CURRENT_SOURCE_DIR}/packaging/example_sound.c
  COMMAND ${CMAKE_BINARY_DIR}/example_sound ${CMAKE_BINARY_DIR}/examples/click.wav
  DEPENDS packaging/example_sound.c VERBATIM)
add_custom_target(orvane_example_sound ALL DEPENDS ${CMAKE_BINARY_DIR}/examples/click.wav)

# cmake --install (with --strip for a package): the DLL and its debug file,
# the header, the .def, both import libraries, the CMake package and the .pc,
# the example, the guide, README and CHANGELOG, and the licences of our code
# and of the libraries linked into the DLL.
install(TARGETS orvane RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(FILES ${CMAKE_BINARY_DIR}/orvane.dll.debug DESTINATION debug)
install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.gnu_debuglink
    \"--add-gnu-debuglink=\${CMAKE_INSTALL_PREFIX}/debug/orvane.dll.debug\" \"\${CMAKE_INSTALL_PREFIX}/bin/orvane.dll\"
  COMMAND_ERROR_IS_FATAL ANY)")
install(FILES engine/IOrvane.h DESTINATION include)
install(FILES engine/orvane.def ${CMAKE_BINARY_DIR}/orvane.lib DESTINATION lib)
install(FILES packaging/OrvaneConfig-windows.cmake DESTINATION lib/cmake/Orvane RENAME OrvaneConfig.cmake)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OrvaneConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/OrvaneConfigVersion.cmake DESTINATION lib/cmake/Orvane)
configure_file(packaging/orvane-windows.pc.in ${CMAKE_BINARY_DIR}/orvane.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/orvane.pc DESTINATION lib/pkgconfig)
# The example asks for this version of the package.
configure_file(packaging/examples/CMakeLists.txt.in ${CMAKE_BINARY_DIR}/examples/CMakeLists.txt @ONLY)
install(FILES packaging/examples/play_click.cpp packaging/examples/play_click.rc
  ${CMAKE_BINARY_DIR}/examples/CMakeLists.txt ${CMAKE_BINARY_DIR}/examples/click.wav DESTINATION examples)
configure_file(packaging/README-Windows.txt.in ${CMAKE_BINARY_DIR}/README-Windows.txt @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/README-Windows.txt README.md CHANGELOG.md DESTINATION .)
# The README points into docs/: its pages come along.
install(DIRECTORY docs/ DESTINATION docs FILES_MATCHING PATTERN "*.md")
include(${CMAKE_CURRENT_LIST_DIR}/notices.cmake)

# The plays a game waits for, timed on the system's DirectSound
# (scripts/bench-windows.sh); it loads whichever orvane.dll it is given.
add_executable(replay_win32 bench/replay_win32.cpp)
target_include_directories(replay_win32 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_options(replay_win32 PRIVATE -static -static-libgcc -static-libstdc++)
set_target_properties(replay_win32 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# orvane-info.exe and orvane-play.exe, installed to bin/.
add_subdirectory(tools)

if(ORVANE_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
