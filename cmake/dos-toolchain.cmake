# Real-mode DOS .COM programs from the system's g++. The code-generation flags are not set
# here but on the targets (platform/dos/CMakeLists.txt), where flags of a user's own
# (CMAKE_CXX_FLAGS) add to them instead of replacing them.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER g++)

# Nothing can be linked for the target, so compiler checks stop at the object file.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(GREET_PLATFORM dos CACHE STRING "Platform layer to build against" FORCE)
