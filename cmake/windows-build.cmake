# Builds greet.exe and keygreet.exe beside the native programs, in a sub-build that uses
# the mingw-w64 toolchain, whenever the cross compiler is there.
find_program(GREET_MINGW_CXX x86_64-w64-mingw32-g++)
if(GREET_MINGW_CXX)
  set(have_mingw ON)
else()
  set(have_mingw OFF)
endif()
option(GREET_BUILD_WINDOWS "Build the Windows .exe programs too" ${have_mingw})
if(GREET_BUILD_WINDOWS AND NOT GREET_MINGW_CXX)
  message(FATAL_ERROR "GREET_BUILD_WINDOWS needs x86_64-w64-mingw32-g++ (Debian's "
                      "g++-mingw-w64-x86-64-posix)")
endif()

set(GREET_WINDOWS_BINARY_DIR ${PROJECT_BINARY_DIR}/windows)
if(GREET_BUILD_WINDOWS)
  add_sub_build(windows windows MinSizeRel)
endif()
