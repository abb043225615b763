/*
 * Takes one key code, prints the greeting, then takes another.
 */
#include <stdio.h>

#include "console.h"

static const char greeting[] = "My First Program";

int main() {
  getch();
  printf(greeting);
  // A first key that sends two codes satisfies this wait too.
  getch();
}
