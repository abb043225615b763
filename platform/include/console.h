#ifndef CONSOLE_H
#define CONSOLE_H

// Waits until standard input has a code and takes exactly that one code, without echo.
// Control keys are ordinary codes (Ctrl+C is 3, Enter is 13); a key that sends several
// codes leaves the rest queued for the next call. Returns 0-255, or EOF (-1) where the
// platform can tell that standard input has ended.
//
// On a console, the first call puts it into the mode the wait needs, and it stays so until
// the program ends, when the mode found is put back: a key typed between two calls is
// queued silently for the next one rather than echoed or taken as a break.
int getch();

#endif
