/* The same greeting from a minimal C program, built as greet is. */
#include <stdio.h>

int main(void) {
  printf("My first Program");
  return 0;
}
