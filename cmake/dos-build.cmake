# Builds greet.com and keygreet.com beside the native programs, in a sub-build that uses
# the DOS toolchain, whenever the compiler can emit real-mode code.
include(CheckCXXSourceCompiles)

set(saved_target_type ${CMAKE_TRY_COMPILE_TARGET_TYPE})
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_REQUIRED_FLAGS "-m16 -march=i386 -fno-builtin")
check_cxx_source_compiles("int f() { return 0; }" GREET_COMPILER_HAS_M16)
unset(CMAKE_REQUIRED_FLAGS)
set(CMAKE_TRY_COMPILE_TARGET_TYPE ${saved_target_type})

option(GREET_BUILD_DOS "Build the DOS .COM programs too" ${GREET_COMPILER_HAS_M16})
if(GREET_BUILD_DOS AND NOT GREET_COMPILER_HAS_M16)
  message(FATAL_ERROR "GREET_BUILD_DOS needs a g++ that accepts -m16")
endif()

set(GREET_DOS_BINARY_DIR ${PROJECT_BINARY_DIR}/dos)
if(GREET_BUILD_DOS)
  add_sub_build(dos dos MinSizeRel)
endif()
