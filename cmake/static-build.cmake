# Builds greet and keygreet linked statically against musl, in a sub-build that uses the
# musl toolchain, whenever musl-gcc is there. They land in bin/static beside the programs
# linked dynamically against the system's C library.
find_program(GREET_MUSL_GCC musl-gcc)
if(GREET_MUSL_GCC)
  set(have_musl ON)
else()
  set(have_musl OFF)
endif()
option(GREET_BUILD_STATIC "Build greet and keygreet statically linked against musl" ${have_musl})
# What cmake --install and the packages install: the static programs where they are built;
# a distribution that prefers its shared C library turns this off.
option(GREET_INSTALL_STATIC "Install the static programs rather than the dynamic ones"
       ${GREET_BUILD_STATIC})
if(GREET_BUILD_STATIC AND NOT GREET_MUSL_GCC)
  message(FATAL_ERROR "GREET_BUILD_STATIC needs musl-gcc (Debian's musl-tools)")
endif()
if(GREET_INSTALL_STATIC AND NOT GREET_BUILD_STATIC)
  message(FATAL_ERROR "GREET_INSTALL_STATIC needs GREET_BUILD_STATIC (and musl-gcc)")
endif()

set(GREET_STATIC_PROGRAM_DIR ${GREET_PROGRAM_DIR}/static)
set(GREET_STATIC_HELPER_DIR ${PROJECT_BINARY_DIR}/static/helpers)
if(GREET_BUILD_STATIC)
  set(static_build_type ${CMAKE_BUILD_TYPE})
  if(NOT static_build_type)
    set(static_build_type Release)
  endif()
  add_sub_build(
    static musl ${static_build_type} -DGREET_PROGRAM_DIR=${GREET_STATIC_PROGRAM_DIR}
    -DGREET_HELPER_DIR=${GREET_STATIC_HELPER_DIR} -DGREET_BUILD_BENCHMARKS=${GREET_BUILD_BENCHMARKS})
endif()
