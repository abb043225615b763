# cmake -DFILE=PATH [-DLIMIT=BYTES] -P print-size.cmake: prints the size of a built
# program, and fails when it is over LIMIT.
file(SIZE "${FILE}" size)
get_filename_component(name "${FILE}" NAME)
message(STATUS "${name}: ${size} bytes")
if(LIMIT AND size GREATER LIMIT)
  message(FATAL_ERROR "${name} is ${size} bytes, over its limit of ${LIMIT}")
endif()
