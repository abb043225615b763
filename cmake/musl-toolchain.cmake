# greet and keygreet linked statically against musl (Debian's musl-tools): programs of a
# few KiB that need no dynamic loader, start as fast as a process can, and run on any Linux
# of the same architecture whatever its C library. musl-gcc wraps the system's gcc, which
# compiles the C++ sources by their extension, against musl's headers only, and links
# without the C++ runtime, which the programs do not use.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER musl-gcc)
set(CMAKE_CXX_COMPILER musl-gcc)

set(GREET_STATIC_BUILD ON CACHE BOOL "Link statically, stripped: the musl build" FORCE)
