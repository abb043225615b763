# Real-mode DOS .COM programs from the system's g++: -m16 emits 32-bit code with operand
# and address-size prefixes, so the programs need a 386 or later.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER g++)

# Nothing can be linked for the target, so compiler checks stop at the object file.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# -march=i386: Debian's compiler otherwise assumes an i686 and emits cmov.
# -nostdinc: only the runtime's own headers exist for this target.
# -fno-builtin rather than -ffreestanding: the runtime provides what the programs call, and
# a hosted compilation keeps main's implied "return 0" (falling off a freestanding main is
# undefined, and the compiler may then drop the return altogether).
# -mregparm=3 -mpreferred-stack-boundary=2 -fomit-frame-pointer: arguments in EAX, EDX and
# ECX, no stack realignment and no frame pointer, which matter in a program of a few
# hundred bytes. Assembly routines called from C++ take their arguments the same way.
set(dos_code_flags
    "-m16 -march=i386 -mregparm=3 -mpreferred-stack-boundary=2 -fomit-frame-pointer\
 -fno-builtin -nostdinc -fno-pie -fno-pic -fno-stack-protector -fcf-protection=none\
 -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT
    "${dos_code_flags} -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables\
 -fno-threadsafe-statics -fno-use-cxa-atexit")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--gc-sections\
 -Wl,--build-id=none -Wl,--no-warn-rwx-segments")

set(GREET_PLATFORM dos CACHE STRING "Platform layer to build against" FORCE)
