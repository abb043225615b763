/*
 * Prints a fixed greeting with no newline and reads no input.
 */
#include <stdio.h>

static const char greeting[] = "My first Program";

int main() { printf(greeting); }
