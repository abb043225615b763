/* The least a Linux x86-64 program can do to print the greeting: one write system call
   and one exit, with no C library and no dynamic loader. */

static const char greeting[] = "My first Program";

void _start(void) {
  long result;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(1L), "D"(1L), "S"(greeting), "d"(sizeof greeting - 1)
                   : "rcx", "r11", "memory");
  __asm__ volatile("syscall" : : "a"(60L), "D"(0L) : "rcx", "r11", "memory");
  __builtin_unreachable();
}
