#ifndef DOS_H
#define DOS_H

// Real-mode interrupt calls. Every BIOS and DOS service goes through intcall, so the
// register conventions live in one place. The code runs with CS = DS = ES = SS, as DOS
// starts a .COM program, so an offset into our data is a complete address for DOS.

struct registers {
  unsigned short ax, bx, cx, dx;
};

// Calls interrupt `vector` with the registers given and leaves in them what the service
// returned. Returns the carry flag: set, for DOS, when the call failed (code in ax).
template <unsigned char vector>
inline bool intcall(registers &r) {
  bool carry;
  asm volatile("int %[vector]"
               : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
               : [vector] "i"(vector)
               : "memory");
  return carry;
}

inline bool dos_call(registers &r) { return intcall<0x21>(r); }

// The offset of an object in our one segment, as DX or BX take it.
inline unsigned short offset_of(const void *p) {
  return static_cast<unsigned short>(reinterpret_cast<unsigned long>(p));
}

// Whether `handle` is a character device (INT 21h 4400h, bit 7 of the device information);
// anything else, a file above all, is read and written as a file.
inline bool handle_is_device(unsigned short handle) {
  registers r = {0x4400, handle, 0, 0};
  return !dos_call(r) && (r.dx & 0x80) != 0;
}

// Ends the process with return code `code` (INT 21h function 4Ch).
[[noreturn]] inline void end_process(unsigned char code) {
  registers r = {static_cast<unsigned short>(0x4C00 | code), 0, 0, 0};
  dos_call(r);
  __builtin_unreachable();
}

#endif
