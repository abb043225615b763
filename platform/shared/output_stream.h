#ifndef OUTPUT_STREAM_H
#define OUTPUT_STREAM_H

// Standard output as the programs' printf sees it, where the platform's C library stream
// is not used (output_stream.cpp): printf itself, one 512-byte buffer when standard output
// is not a character device, one write path, every failure remembered, and at exit a flush
// and the status that says whether everything written arrived (0, or 1).
//
// What each platform provides: whether standard output is a character device, and the
// write path, which writes all of `text` to standard output or returns false.

#include <stddef.h>

bool stdout_is_device();
bool write_to_stdout(const char *text, size_t size);

#endif
