/* The physical floor of the start-up figure: what any program must pay to show the editor's first screen.
 * tolvex_floor_physical SCREEN FILE...: starts (a static binary: no loader), reads each channel file with
 * one read, reads the prepared screen (the bytes TOLVEX itself sends for its first screen in this terminal
 * type) with one read, writes it with one write and ends. C library only. */
#include <fcntl.h>
#include <unistd.h>

static char screen[64 * 1024];
static char file[128 * 1024];

static long ReadWhole(const char* name, char* into, unsigned long size) {
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const long n = (long)read(fd, into, size);
  close(fd);
  return n;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  for (int i = 2; i < argc; ++i)
    if (ReadWhole(argv[i], file, sizeof file) < 0) return 1;
  const long length = ReadWhole(argv[1], screen, sizeof screen);
  if (length <= 0) return 1;
  return write(STDOUT_FILENO, screen, (unsigned long)length) == length ? 0 : 1;
}
