// Calls getch the number of times given and prints each result, one per line, so that the
// tests can see exactly which codes it returns.

#include <stdio.h>
#include <stdlib.h>

#include "console.h"

int main(int argc, char **argv) {
  int calls = argc > 1 ? atoi(argv[1]) : 1;
  for (int i = 0; i < calls; ++i) printf("%d\n", getch());
}
