# add_sub_build(NAME TOOLCHAIN BUILD_TYPE [-DVAR=VALUE...]): builds this same project again
# in build/NAME with cmake/TOOLCHAIN-toolchain.cmake, as the target NAME, every time the
# main build runs. The programs land in GREET_PROGRAM_DIR unless the arguments say
# otherwise; the main build's BUILD_TESTING goes with them.
include(ExternalProject)
function(add_sub_build name toolchain build_type)
  ExternalProject_Add(
    ${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/${name}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${toolchain}-toolchain.cmake
               -DCMAKE_BUILD_TYPE=${build_type}
               -DGREET_WARNINGS_AS_ERRORS=${GREET_WARNINGS_AS_ERRORS}
               -DGREET_PROGRAM_DIR=${GREET_PROGRAM_DIR}
               -DBUILD_TESTING=${BUILD_TESTING}
               ${ARGN}
    INSTALL_COMMAND ""
    BUILD_ALWAYS TRUE
    USES_TERMINAL_BUILD TRUE)
endfunction()
