/* tolvex_timer: times whole-program runs from outside, in rounds, pinned to one processor, with nothing
 * between the clock and the program but this small static C program.
 *
 *   tolvex_timer [--cpu N] [--rounds R] PLAN
 *
 * PLAN has one program a line, its fields separated by tabs:
 *   NAME  KIND  DIRECTORY  TYPED  QUIT  MARKER  PROGRAM  ARGS...
 * KIND is "screen" (a pseudo-terminal of 80 x 25; the time to the first complete screen), "run" (standard
 * input and output /dev/null; the time to the program's end) or "signal=MS" (a pseudo-terminal; SIGTERM
 * MS milliseconds after the start, the time from the signal to the end). TYPED is what waits in the
 * terminal before the program starts and QUIT the keys that end it, each sent once the output has been
 * quiet for 20 ms; MARKER, text that the first screen holds; all three in hexadecimal, keys separated by
 * commas, "-" for none. The environment is ours.
 *
 * A screen is complete when as many bytes have arrived as in the settled first screen of a calibration run
 * made before the rounds (read until the marker has come and 0.3 s pass without output); a run that stops
 * short of it counts to its last byte once the marker has come and 50 ms pass without output, and says so. Every round
 * runs each program once, in the plan's order, reversed every other round. Each run prints one line: run NAME ROUND
 * MILLISECONDS BYTES TARGET MINOR-FAULTS MAJOR-FAULTS MAX-RSS-KB WAIT-STATUS COMPLETE Both this program and the one it
 * starts run on processor N: the clock is read when the program has written and waits, as a person's terminal would see
 * it. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { kMostPrograms = 32, kMostArgs = 32, kMostKeys = 8, kKeyBytes = 64 };
enum Kind { kScreen, kRun, kSignal };

struct Bytes {
  unsigned char data[kKeyBytes];
  size_t length;
};

struct Program {
  char* name;
  enum Kind kind;
  int signalAfterMs;
  char* directory;
  struct Bytes typed;
  struct Bytes quit[kMostKeys];
  int quitCount;
  struct Bytes marker;
  char* argv[kMostArgs + 1];
  long target;  // bytes of the settled first screen
};

struct Outcome {
  double ms;
  long bytes;
  int complete;
  int status;
  struct rusage usage;
};

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

static int ParseHex(const char* text, size_t length, struct Bytes* out) {
  out->length = 0;
  if (length == 1 && text[0] == '-') return 0;
  if (length % 2 != 0 || length / 2 > kKeyBytes) return -1;
  for (size_t i = 0; i < length; i += 2) {
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return -1;
    out->data[out->length++] = (unsigned char)(high * 16 + low);
  }
  return 0;
}

static int ParseKeys(const char* text, struct Program* p) {
  p->quitCount = 0;
  if (strcmp(text, "-") == 0) return 0;
  for (const char* at = text; *at != '\0' && p->quitCount < kMostKeys;) {
    const char* comma = strchr(at, ',');
    const size_t length = comma ? (size_t)(comma - at) : strlen(at);
    if (ParseHex(at, length, &p->quit[p->quitCount++]) != 0) return -1;
    at += length + (comma ? 1 : 0);
  }
  return 0;
}

static int ParseLine(char* line, struct Program* p) {
  char* fields[kMostArgs + 6];
  int count = 0;
  for (char* field = strtok(line, "\t\n"); field != NULL && count < kMostArgs + 5; field = strtok(NULL, "\t\n"))
    fields[count++] = field;
  if (count < 7) return -1;
  memset(p, 0, sizeof *p);
  p->name = strdup(fields[0]);
  if (strcmp(fields[1], "screen") == 0) p->kind = kScreen;
  else if (strcmp(fields[1], "run") == 0) p->kind = kRun;
  else if (strncmp(fields[1], "signal=", 7) == 0) p->kind = kSignal, p->signalAfterMs = atoi(fields[1] + 7);
  else return -1;
  p->directory = strdup(fields[2]);
  if (ParseHex(fields[3], strlen(fields[3]), &p->typed) != 0 || ParseKeys(fields[4], p) != 0 ||
      ParseHex(fields[5], strlen(fields[5]), &p->marker) != 0)
    return -1;
  for (int i = 6; i < count; ++i) p->argv[i - 6] = strdup(fields[i]);
  p->argv[count - 6] = NULL;
  return 0;
}

static int PidFd(pid_t pid) { return (int)syscall(SYS_pidfd_open, pid, 0); }

// What the program wrote to its terminal since its start, as far as it fits (for finding the marker).
static char output[1 << 20];
static size_t outputLength;

// Reads what the terminal holds; returns the bytes read, -1 once the program has gone.
static long Drain(int master) {
  static char buffer[65536];
  long total = 0;
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      total += n;
      const size_t kept = (size_t)n < sizeof output - outputLength ? (size_t)n : sizeof output - outputLength;
      memcpy(output + outputLength, buffer, kept);
      outputLength += kept;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return total;
    return total > 0 ? total : -1;  // EIO or end: nobody holds the terminal any more
  }
}

// Reads until `quietMs` pass without output (or the program goes, or `limitMs` pass). Counts into *bytes
// and the time of the last byte into *last.
// Waits up to `waitMs` for output and reads what came, counting it into *bytes and the time of its
// arrival into *last: 1 when the terminal was read, 0 when nothing came in time, -1 once the program has
// gone.
static int ReadFor(int master, double waitMs, long* bytes, double* last) {
  for (;;) {
    struct pollfd watched = {master, POLLIN, 0};
    const int ready = poll(&watched, 1, (int)(waitMs + 0.999));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    const long n = Drain(master);
    if (n < 0) return -1;
    if (n > 0) *bytes += n, *last = Now();
    return 1;
  }
}

static void ReadUntilQuiet(int master, double quietMs, double limitMs, long* bytes, double* last) {
  const double deadline = Now() + limitMs;
  for (;;) {
    const double now = Now();
    double wait = *last + quietMs - now;
    if (now + wait > deadline) wait = deadline - now;
    if (wait <= 0 || ReadFor(master, wait, bytes, last) <= 0) return;
  }
}

// Waits for the program's end, reading what it still writes; kills it after `limitMs`.
static void EndOf(pid_t pid, int pidfd, int master, double limitMs, struct Outcome* out) {
  const double deadline = Now() + limitMs;
  int killed = 0;
  for (;;) {
    const pid_t ended = wait4(pid, &out->status, WNOHANG, &out->usage);
    if (ended == pid || (ended < 0 && errno != EINTR)) return;
    const double left = deadline - Now();
    if (left <= 0 && !killed) kill(pid, SIGKILL), killed = 1;
    struct pollfd watched[2] = {{pidfd, POLLIN, 0}, {master, POLLIN, 0}};
    if (poll(watched, master >= 0 ? 2 : 1, left > 0 ? (int)(left + 0.999) : 100) < 0 && errno != EINTR) return;
    if (master >= 0 && watched[1].revents != 0 && Drain(master) < 0) master = -1;
  }
}

static pid_t Start(const struct Program* p, int slave) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (slave >= 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0), dup2(slave, 1), dup2(slave, 2);
  } else {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0), dup2(null, 1);
  }
  for (int fd = 3; fd < 64; ++fd) close(fd);
  if (chdir(p->directory) != 0) _exit(126);
  execvp(p->argv[0], p->argv);
  _exit(127);
}

static int OpenTerminal(int* slave) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  *slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (*slave < 0) return -1;
  const struct winsize size = {25, 80, 0, 0};
  ioctl(*slave, TIOCSWINSZ, &size);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  return master;
}

static int MarkerSeen(const struct Program* p) {
  return p->marker.length == 0 || memmem(output, outputLength, p->marker.data, p->marker.length) != NULL;
}

static void Once(struct Program* p, double settleMs, struct Outcome* out) {
  memset(out, 0, sizeof *out);
  outputLength = 0;
  int slave = -1, master = -1;
  if (p->kind != kRun) {
    master = OpenTerminal(&slave);
    if (master < 0) {
      perror("tolvex_timer: pseudo-terminal");
      exit(1);
    }
    // Waiting in the terminal before the start, and not echoed (an echo would count as output).
    struct termios mode;
    tcgetattr(slave, &mode);
    mode.c_lflag &= ~(tcflag_t)ECHO;
    tcsetattr(slave, TCSANOW, &mode);
    if (p->typed.length > 0 && write(master, p->typed.data, p->typed.length) < 0) exit(1);
  }
  const double started = Now();
  const pid_t pid = Start(p, slave);
  if (pid < 0) {
    perror("tolvex_timer: fork");
    exit(1);
  }
  if (slave >= 0) close(slave);
  const int pidfd = PidFd(pid);
  if (p->kind == kRun) {
    EndOf(pid, pidfd, -1, 600e3, out);
    out->ms = Now() - started;
    out->complete = 1;
  } else if (p->kind == kSignal) {
    double last = started;
    ReadUntilQuiet(master, p->signalAfterMs, p->signalAfterMs, &out->bytes, &last);
    const double sent = Now();
    kill(pid, SIGTERM);
    EndOf(pid, pidfd, master, 10e3, out);
    out->ms = Now() - sent;
    out->complete = 1;
  } else {
    double last = started;
    const long target = settleMs > 0 ? 0 : p->target;
    const double deadline = started + 30e3;
    // To the target's last byte; without a target (the calibration), until the output settles.
    while (target == 0 || out->bytes < target) {
      const double now = Now();
      const double quiet =
          out->bytes == 0 || !MarkerSeen(p) ? deadline - now : last + (settleMs > 0 ? settleMs : 50) - now;
      if (quiet <= 0 || now >= deadline || ReadFor(master, quiet, &out->bytes, &last) <= 0) break;
    }
    out->ms = last - started;
    out->complete = target == 0 || out->bytes >= target;
    // What comes after the screen, untimed, then the keys that end the program.
    ReadUntilQuiet(master, 20, 1000, &out->bytes, &last);
    for (int k = 0; k < p->quitCount; ++k) {
      if (write(master, p->quit[k].data, p->quit[k].length) < 0) break;
      double quietFrom = Now();
      long ignored = 0;
      ReadUntilQuiet(master, 20, 1000, &ignored, &quietFrom);
    }
    EndOf(pid, pidfd, master, 3e3, out);
  }
  if (pidfd >= 0) close(pidfd);
  if (master >= 0) close(master);
}

static void Report(const struct Program* p, int round, const struct Outcome* o) {
  printf("run %s %d %.4f %ld %ld %ld %ld %ld %d %d\n", p->name, round, o->ms, o->bytes, p->target, o->usage.ru_minflt,
         o->usage.ru_majflt, o->usage.ru_maxrss, o->status, o->complete);
  fflush(stdout);
}

int main(int argc, char** argv) {
  int cpu = -1, rounds = 20;
  const char* planPath = NULL;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--cpu") == 0 && i + 1 < argc) cpu = atoi(argv[++i]);
    else if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = atoi(argv[++i]);
    else planPath = argv[i];
  }
  if (planPath == NULL) {
    fprintf(stderr, "usage: tolvex_timer [--cpu N] [--rounds R] PLAN\n");
    return 2;
  }
  FILE* plan = fopen(planPath, "r");
  if (plan == NULL) {
    perror(planPath);
    return 2;
  }
  static struct Program programs[kMostPrograms];
  int count = 0;
  static char line[8192];
  while (count < kMostPrograms && fgets(line, sizeof line, plan) != NULL) {
    if (line[0] == '#' || line[0] == '\n') continue;
    if (ParseLine(line, &programs[count]) != 0) {
      fprintf(stderr, "tolvex_timer: cannot read the plan's line %d\n", count + 1);
      return 2;
    }
    ++count;
  }
  fclose(plan);
  if (cpu >= 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET((size_t)cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) perror("tolvex_timer: processor");
  }
  signal(SIGPIPE, SIG_IGN);
  struct Outcome outcome;
  for (int i = 0; i < count; ++i) {
    if (programs[i].kind != kScreen) continue;
    Once(&programs[i], 300, &outcome);  // the calibration: the settled screen's bytes, and a warm start
    programs[i].target = outcome.bytes;
    printf("target %s %ld\n", programs[i].name, outcome.bytes);
  }
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < count; ++k) {
      const int i = round % 2 == 0 ? k : count - 1 - k;
      Once(&programs[i], 0, &outcome);
      Report(&programs[i], round, &outcome);
    }
  }
  return 0;
}
