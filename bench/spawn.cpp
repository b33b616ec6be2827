// tolvex_spawn REPORT-FD PROGRAM ARGS...: starts PROGRAM from a process small enough not to count.
// Linux carries the peak resident set of a forking process over exec into the child's figure, so the
// driver (a Python process of several megabytes) cannot start the program itself and trust wait4. This
// launcher writes to REPORT-FD "start <monotonic ns> pid <pid>" just before the program starts and, when it
// has ended, "end <maxrss kB> <utime us> <stime us> <voluntary> <involuntary> <status> <minor faults>
// <major faults>", and exits 0.
// Only the C library is used, so the launcher itself stays near one megabyte.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int report = std::atoi(argv[1]);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const pid_t pid = vfork();
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  if (pid < 0) return 1;
  dprintf(report, "start %lld pid %d\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, pid);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) return 1;
  const auto micros = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000LL + t.tv_usec; };
  dprintf(report, "end %ld %lld %lld %ld %ld %d %ld %ld\n", usage.ru_maxrss, micros(usage.ru_utime),
          micros(usage.ru_stime), usage.ru_nvcsw, usage.ru_nivcsw, status, usage.ru_minflt, usage.ru_majflt);
  return 0;
}
