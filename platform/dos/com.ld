/* A .COM program: one segment, loaded at offset 100h behind the program segment prefix.
   Linked as ELF so that --gc-sections works, then copied out as a flat binary. */

OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Fields of the program segment prefix that DOS builds at offset 0 of our segment. */
psp_memory_top = 0x02;
psp_command_tail = 0x80;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Nothing runs static constructors here; the ASSERT below keeps it empty. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  file_end = .;
  .bss (NOLOAD) : {
    bss_start = .;
    *(.bss .bss.* COMMON)
    bss_end = .;
  }
  /DISCARD/ : {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
    *(.fini_array .fini_array.* .dtors .dtors.*)
  }
}

ASSERT(SIZEOF(.init_array) == 0, "static constructors would never run in a .COM program")
ASSERT(file_end - 0x100 <= com_size_limit, "the .COM program is larger than its size limit")
ASSERT(bss_end <= 0xC000, "uninitialised data leaves too little room for the stack")
