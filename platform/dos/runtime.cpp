// Standard output of a .COM program: the buffering chosen at start-up, printf, and the
// exit that writes out what is buffered. All output goes through one buffer and one write
// path; a failed or short write is remembered and decides the exit status.

#include <stdio.h>

#include "dos.h"

extern "C" {
extern char bss_end[];                       // first byte past uninitialised data
extern const unsigned short psp_memory_top;  // segment just past the memory we own
}

namespace {

constexpr unsigned short stdout_buffer_size = 512;
// Kept free below the stack when the buffer is placed past .bss.
constexpr unsigned short stack_reserve = 1024;

struct output_stream {
  char *buffer;  // the stdout buffer, or a printf call's own while unbuffered
  unsigned short size;
  unsigned short length;
  unsigned short count;  // characters this printf call produced
  bool buffered;
  bool failed;
};

output_stream out;

void write_out() {
  if (out.length == 0) return;
  registers r = {0x4000, 1, out.length, offset_of(out.buffer)};
  // Fewer bytes written than asked means the disk is full.
  if (dos_call(r) || r.ax != out.length) out.failed = true;
  out.length = 0;
}

void put(char c) {
  if (out.length == out.size) write_out();
  out.buffer[out.length++] = c;
  ++out.count;
}

void put_number(unsigned value, unsigned base) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0);
  while (count > 0) put(digits[--count]);
}

// Paragraphs of memory from the start of our segment to the end of the block DOS gave us;
// a .COM program can be loaded into less than 64 KiB (the start-up then puts the stack at
// the top of the block).
unsigned short owned_paragraphs() {
  unsigned short code_segment;
  asm("movw %%cs, %0" : "=r"(code_segment));
  return psp_memory_top - code_segment;
}

}  // namespace

extern "C" {

// Standard output on a character device is written at once; anything else is buffered,
// the buffer taking the memory past .bss when the block DOS gave us holds it as well as
// the stack.
void apply_stdout_rule() {
  if (handle_is_device(1)) return;
  unsigned needed = offset_of(bss_end) + stdout_buffer_size + stack_reserve;
  if (owned_paragraphs() >= needed / 16 + 1) {
    out.buffer = bss_end;
    out.size = stdout_buffer_size;
    out.buffered = true;
  }
}

int printf(const char *format, ...) {
  // Unbuffered, one call's output is collected here and goes out in one write.
  char call_buffer[80];
  if (!out.buffered) {
    out.buffer = call_buffer;
    out.size = sizeof call_buffer;
  }
  bool failed_before = out.failed;
  out.failed = false;
  out.count = 0;

  __builtin_va_list args;
  __builtin_va_start(args, format);
  for (const char *p = format; *p != '\0'; ++p) {
    if (*p != '%' || p[1] == '\0') {
      put(*p);
      continue;
    }
    switch (*++p) {
      case 'c':
        put(static_cast<char>(__builtin_va_arg(args, int)));
        break;
      case 's':
        for (const char *text = __builtin_va_arg(args, const char *); *text != '\0'; ++text) {
          put(*text);
        }
        break;
      case 'd': {
        int value = __builtin_va_arg(args, int);
        if (value < 0) put('-');
        put_number(value < 0 ? 0u - static_cast<unsigned>(value) : value, 10);
        break;
      }
      case 'u':
        put_number(__builtin_va_arg(args, unsigned), 10);
        break;
      case 'x':
        put_number(__builtin_va_arg(args, unsigned), 16);
        break;
      default:  // "%%", or text that is not a conversion, shown as written
        if (*p != '%') put('%');
        put(*p);
        break;
    }
  }
  __builtin_va_end(args);

  if (!out.buffered) {
    write_out();
    out.buffer = nullptr;  // the call's own buffer goes with the call
  }
  int result = out.failed ? -1 : out.count;
  out.failed = out.failed || failed_before;
  return result;
}

[[noreturn]] void exit(int status) {
  write_out();
  end_process(out.failed ? 1 : static_cast<unsigned char>(status));
}

// The compiler may call these for copies and fills of its own.
void *memset(void *destination, int value, unsigned long count) {
  auto *bytes = static_cast<unsigned char *>(destination);
  while (count-- != 0) *bytes++ = static_cast<unsigned char>(value);
  return destination;
}

void *memcpy(void *destination, const void *source, unsigned long count) {
  auto *to = static_cast<unsigned char *>(destination);
  const auto *from = static_cast<const unsigned char *>(source);
  while (count-- != 0) *to++ = *from++;
  return destination;
}

}  // extern "C"
