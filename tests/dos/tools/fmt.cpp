// Prints each conversion of the runtime's printf, then the count that each call returned.

#include <stdio.h>

// Two of the calls show how text that is not a conversion comes out.
#pragma GCC diagnostic ignored "-Wformat"

int main() {
  int counts[4];
  counts[0] = printf("[%d|%d|%d|%d]", 0, 42, -42, -2147483647 - 1);
  counts[1] = printf("[%u|%u|%x|%x]", 0u, 4294967295u, 0xBEEFu, 0u);
  counts[2] = printf("[%c%c|%s|%s|%%|%q]", 'M', 'y', "first", "");
  counts[3] = printf("[trailing %");
  printf(" %d %d %d %d", counts[0], counts[1], counts[2], counts[3]);
}
