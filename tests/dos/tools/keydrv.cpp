// Key driver: runs a program on the console with keys queued in advance, and records what
// it showed at each keyboard read and at its end.
//
//   KEYDRV REPORT [/S] PROGRAM [KEY...]
//
// Each KEY is four hex digits, scan code then character code (1E61 is 'a', 4800 is Up),
// put into the BIOS keyboard buffer before PROGRAM starts. REPORT receives a run_report.
// /S loads PROGRAM into a memory block too small for a standard-output buffer, with memory
// of the driver's above it filled with a pattern, to see whether PROGRAM wrote there.

#include "dos.h"
#include "report.h"

extern "C" {
extern const unsigned char psp_command_tail[128];  // length byte, text, CR

void save_screen(screen_record *record);
void install_hooks();
void remove_hooks();

struct [[gnu::packed]] exec_parameters {
  unsigned short environment;  // 0: a copy of ours
  unsigned short tail_offset, tail_segment;
  unsigned short fcb1_offset, fcb1_segment;
  unsigned short fcb2_offset, fcb2_segment;
};
unsigned run_program(const char *path, const exec_parameters *parameters);
void fill_memory(unsigned short segment, unsigned short paragraphs);
unsigned count_changed(unsigned short segment, unsigned short paragraphs);

// Filled by the hooks.
unsigned char key_wait_count;
screen_record key_wait_screens[max_key_waits];
unsigned short stdout_write_count;
unsigned short key_wait_writes[max_key_waits];
}

namespace {

run_report report;
const char empty_tail[] = {0, '\r'};

// Copies the next blank-separated word of the command tail into `word`.
const char *next_word(const char *p, const char *end, char *word, unsigned size) {
  while (p < end && *p == ' ') ++p;
  unsigned length = 0;
  for (; p < end && *p != ' '; ++p) {
    if (length + 1 < size) word[length++] = *p;
  }
  word[length] = '\0';
  return p;
}

unsigned hex_value(const char *text) {
  unsigned value = 0;
  for (; *text != '\0'; ++text) {
    char c = *text;
    unsigned digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + digit;
  }
  return value;
}

unsigned short code_segment() {
  unsigned short segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

void write_report(const char *name) {
  registers r = {0x3C00, 0, 0, offset_of(name)};  // create, normal attributes
  if (dos_call(r)) return;
  unsigned short handle = r.ax;
  r = {0x4000, handle, sizeof report, offset_of(&report)};
  dos_call(r);
  r = {0x3E00, handle, 0, 0};
  dos_call(r);
}

// The memory above the child's block: the first 64 KiB of it, all that a .COM program
// that takes its block for a whole segment could reach.
struct guard_block {
  unsigned short segment = 0;
  unsigned short paragraphs = 0;
};

// Leaves free only a block of `paragraphs` (less what EXEC takes from it for the child's
// environment), with memory of ours above it: a .COM program loaded there still finds RAM
// at the top of its 64 KiB segment. Returns that memory of ours.
guard_block leave_small_block(unsigned short paragraphs) {
  registers r = {0x4800, paragraphs, 0, 0};
  if (dos_call(r)) return {};
  unsigned short small_block = r.ax;
  r = {0x4800, 0xFFFF, 0, 0};  // fails, and tells the largest block left
  dos_call(r);
  unsigned short largest = r.bx;
  r = {0x4800, largest, 0, 0};
  if (dos_call(r)) return {};
  guard_block guard = {r.ax, largest < 0x1000 ? largest : static_cast<unsigned short>(0x1000)};
  // Free the small block. DOS takes its segment in ES, which intcall leaves alone.
  r = {0x4900, 0, 0, 0};
  asm volatile("pushw %%es; movw %1, %%es; int $0x21; popw %%es"
               : "+a"(r.ax)
               : "r"(small_block)
               : "cc", "memory");
  return guard;
}

}  // namespace

int main() {
  const char *tail = reinterpret_cast<const char *>(psp_command_tail + 1);
  const char *end = tail + psp_command_tail[0];
  char report_name[16], program[16], key[8];
  tail = next_word(tail, end, report_name, sizeof report_name);
  tail = next_word(tail, end, program, sizeof program);
  bool small_memory = program[0] == '/' && (program[1] | 0x20) == 's';
  if (small_memory) tail = next_word(tail, end, program, sizeof program);

  // A .COM program owns all memory; keep 64 KiB (our segment and stack) for the child.
  registers r = {0x4A00, 0x1000, 0, 0};
  dos_call(r);
  guard_block guard;
  if (small_memory) {
    guard = leave_small_block(0x90);
    fill_memory(guard.segment, guard.paragraphs);
  }

  for (;;) {
    tail = next_word(tail, end, key, sizeof key);
    if (key[0] == '\0') break;
    r = {0x0500, 0, static_cast<unsigned short>(hex_value(key)), 0};
    intcall<0x16>(r);
  }

  r = {0x0003, 0, 0, 0};  // 80x25 colour text, screen cleared, cursor home
  intcall<0x10>(r);

  unsigned short segment = code_segment();
  exec_parameters parameters = {0, offset_of(empty_tail), segment, 0x5C, segment, 0x6C, segment};
  install_hooks();
  report.exec_error = run_program(program, &parameters);
  remove_hooks();
  report.guard_bytes_changed = count_changed(guard.segment, guard.paragraphs);

  r = {0x4D00, 0, 0, 0};
  dos_call(r);
  report.return_code = r.ax;
  save_screen(&report.at_end);
  report.key_waits = key_wait_count;
  report.stdout_writes = stdout_write_count;
  for (int i = 0; i < max_key_waits; ++i) {
    report.at_wait[i] = key_wait_screens[i];
    report.stdout_writes_at_wait[i] = key_wait_writes[i];
  }

  // Codes still queued, read through DOS: after a program takes the 0 of an extended key,
  // its scan code waits in DOS, no longer in the BIOS buffer.
  while (report.queued_count < max_queued_codes) {
    r = {0x0B00, 0, 0, 0};  // standard input status
    dos_call(r);
    if ((r.ax & 0xFF) == 0) break;
    r = {0x0700, 0, 0, 0};
    dos_call(r);
    report.queued[report.queued_count++] = static_cast<unsigned char>(r.ax);
  }

  write_report(report_name);
}
