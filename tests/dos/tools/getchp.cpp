// Calls getch three times and prints what each call returned, so that the tests see the
// codes themselves, the end of a redirected input included.

#include <stdio.h>

#include "console.h"

int main() {
  for (int i = 0; i < 3; ++i) printf("%d ", getch());
}
