#ifndef STDIO_H
#define STDIO_H

// The part of <stdio.h> that this DOS runtime provides.

#define EOF (-1)

extern "C" {
// Literal text and the conversions %%, %c, %s, %d, %u and %x. Returns the number of
// characters, or -1 when writing them failed.
int printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
}

#endif
