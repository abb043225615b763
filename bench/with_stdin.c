/* with_stdin FILE PROGRAM [ARGUMENT...]: runs PROGRAM with standard input from FILE, so
   that a benchmark can time a program reading a file without a shell in between. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 3) return 127;
  int input = open(argv[1], O_RDONLY);
  if (input < 0 || dup2(input, STDIN_FILENO) < 0) return 127;
  close(input);
  execv(argv[2], argv + 2);
  return 127;
}
