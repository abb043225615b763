#ifndef REPORT_H
#define REPORT_H

// What the key driver records of one run, written to its report file as it is laid out
// here. The DOSBox tests read the same layout.

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;
constexpr int max_key_waits = 4;
constexpr int max_queued_codes = 16;

struct [[gnu::packed]] screen_record {
  unsigned char cursor_column;
  unsigned char cursor_row;
  char text[screen_columns * screen_rows];  // the characters of the text screen, row by row
};

struct [[gnu::packed]] run_report {
  unsigned char key_waits;  // keyboard reads seen (INT 16h functions 00h and 10h)
  unsigned char queued_count;
  unsigned short exec_error;               // 0, or the DOS error code of EXEC
  unsigned short return_code;              // INT 21h 4Dh: AL the child's code, AH how it ended
  unsigned int guard_bytes_changed;        // with /S: bytes of the memory above the child's
                                           // block that no longer hold the guard pattern
  unsigned char queued[max_queued_codes];  // codes still waiting after the child ended
  unsigned short stdout_writes;            // the child's writes to handle 1
  unsigned short stdout_writes_at_wait[max_key_waits];  // made before each keyboard read
  screen_record at_wait[max_key_waits];                 // the screen as each keyboard read began
  screen_record at_end;
};

#endif
