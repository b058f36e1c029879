# The Windows builds, 32-bit and 64-bit: the real Windows API and DirectSound.
target_link_libraries(orvane_objects PUBLIC dsound)
target_link_libraries(orvane_core PUBLIC dsound)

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
