# The Windows builds, 32-bit and 64-bit: the real Windows API and DirectSound.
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

# orvane.dll: imports only KERNEL32, msvcrt and dsound; exports CreateOrvane.
add_library(orvane SHARED $<TARGET_OBJECTS:orvane_objects> engine/dll_main.cpp engine/orvane.def)
target_include_directories(orvane PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(orvane PRIVATE tremor_static sndfile dsound)
target_link_options(orvane PRIVATE -static-libgcc -static-libstdc++)
set_target_properties(orvane PROPERTIES PREFIX "" OUTPUT_NAME orvane)

# The plays a game waits for, timed on the system's DirectSound
# (scripts/bench-windows.sh); it loads whichever orvane.dll it is given.
add_executable(replay_win32 bench/replay_win32.cpp)
target_include_directories(replay_win32 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_options(replay_win32 PRIVATE -static -static-libgcc -static-libstdc++)
set_target_properties(replay_win32 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

if(ORVANE_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
