#ifndef OUTPUT_STREAM_H
#define OUTPUT_STREAM_H

// Standard output as the programs' printf sees it, where the platform's C library stream
// is not used: one 512-byte buffer when standard output is not a character device, one
// write path, and every failure remembered for the exit status.

#include <stddef.h>

namespace output_stream {

// Chosen at start-up: fully buffered, or one write for each printf call.
void set_buffered(bool buffered);
// One printf call's text: written at once or buffered. Returns `length`, or -1 when
// writing it failed.
int put_formatted(const char *text, size_t length);
// Writes out what is buffered; false when anything written since the start failed.
bool flush_and_check();

}  // namespace output_stream

// The write path, provided by the platform: writes all of `text` to standard output, or
// returns false.
bool write_to_stdout(const char *text, size_t size);

#endif
