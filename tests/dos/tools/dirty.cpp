// Leaves a known pattern in the memory above it, where the next program's uninitialised
// data will lie, to show that a program does not rely on DOS clearing memory.

extern "C" char bss_end[];

int main() {
  unsigned stack;
  asm("movl %%esp, %0" : "=r"(stack));
  for (volatile char *p = bss_end; reinterpret_cast<unsigned long>(p) + 256 < stack; ++p) {
    *p = static_cast<char>(0xA5);
  }
}
