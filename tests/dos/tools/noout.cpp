// Closes standard output, then prints: the write fails, and the return code must say so.

#include <stdio.h>

#include "dos.h"

int main() {
  registers r = {0x3E00, 1, 0, 0};  // close handle 1
  dos_call(r);
  printf("lost");
}
