#include "platform/host/editor_host.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/host/held_signals.h"

extern char** environ;

namespace tolvex::platform {
namespace {

// The next signal a signalfd holds, 0 when it holds none (or cannot be read).
int TakeSignal(int fd) {
  signalfd_siginfo info{};
  const ssize_t n = read(fd, &info, sizeof info);
  return n == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

// Waits until `fd` can be read; false when the wait failed for good.
bool WaitFor(int fd) {
  pollfd one{fd, POLLIN, 0};
  for (;;) {
    const int ready = poll(&one, 1, -1);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// SIGCHLD as news while the editor runs: blocked, read from a signalfd of its own, and not ignored (an
// ignored SIGCHLD would leave no child to wait for); all as it was afterwards.
class ChildNews {
 public:
  ChildNews() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGCHLD);
    sigprocmask(SIG_BLOCK, &set_, &previousMask_);
    struct sigaction deflt {};
    deflt.sa_handler = SIG_DFL;
    sigemptyset(&deflt.sa_mask);
    sigaction(SIGCHLD, &deflt, &previousAction_);
    fd_ = signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
  }
  ~ChildNews() {
    if (fd_ >= 0) close(fd_);
    sigaction(SIGCHLD, &previousAction_, nullptr);
    sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
  }
  ChildNews(const ChildNews&) = delete;
  ChildNews& operator=(const ChildNews&) = delete;
  int Fd() const { return fd_; }

 private:
  sigset_t set_{};
  sigset_t previousMask_{};
  struct sigaction previousAction_ {};
  int fd_ = -1;
};

}  // namespace

PosixEditorHost::~PosixEditorHost() {
  if (watching_) Unwatch();
}

std::optional<std::string> PosixEditorHost::Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

int PosixEditorHost::CreatePrivateFile(const std::string& stem, std::string& path) {
  const std::optional<std::string> directory = Variable("TMPDIR");
  std::string name = (directory && !directory->empty() ? *directory : std::string("/tmp")) + "/" + stem + ".XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -errno;
  // mkostemp makes it so already; said again in case a C library does not.
  if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
    const int error = errno;
    close(fd);
    unlink(name.c_str());
    return -error;
  }
  path = name;
  return fd;
}

void PosixEditorHost::Watch() {
  if (watching_) return;
  sigemptyset(&watched_);
  // A signal ignored from the start stays ignored: it is no news.
  for (const int number : TerminatingSignals())
    if (!Ignored(number)) sigaddset(&watched_, number);
  if (sigprocmask(SIG_BLOCK, &watched_, &previousMask_) != 0) return;
  signals_ = signalfd(-1, &watched_, SFD_CLOEXEC | SFD_NONBLOCK);
  watching_ = true;
  pending_ = 0;
}

int PosixEditorHost::Unwatch() {
  if (!watching_) return 0;
  int first = Arrived(false);
  // Every other one that came is taken too: it is told by the first.
  while (signals_ >= 0 && TakeSignal(signals_) != 0) {
  }
  if (signals_ >= 0) close(signals_);
  signals_ = -1;
  watching_ = false;
  sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
  return first;
}

int PosixEditorHost::Arrived(bool wait) {
  if (pending_ != 0) return Tell(std::exchange(pending_, 0));
  if (signals_ < 0) return 0;
  for (;;) {
    if (const int number = TakeSignal(signals_); number != 0) return Tell(number);
    if (!wait || !WaitFor(signals_)) return 0;
  }
}

EditorEnd PosixEditorHost::RunEditor(const std::string& command, const std::string& path) {
  if (const int early = Arrived(false); early != 0) return {EditorEnd::Kind::Interrupted, early};
  ChildNews children;

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The editor gets the signal mask the program had before it watched.
  sigset_t mask = watching_ ? previousMask_ : sigset_t{};
  if (!watching_) sigprocmask(SIG_BLOCK, nullptr, &mask);
  sigdelset(&mask, SIGCHLD);
  posix_spawnattr_setsigmask(&attributes, &mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  // "$1" is the file: the shell reads the command, never the name. The shell gives its place to the
  // editor, so that a signal passed on reaches the editor itself.
  std::string script = "exec " + command + " \"$1\"";
  std::vector<char*> argv = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),         script.data(),
                             const_cast<char*>("sh"),      const_cast<char*>(path.c_str()), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawn(&child, "/bin/sh", nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return {EditorEnd::Kind::NotStarted, spawned};

  int interrupted = 0;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) {
      if (interrupted != 0) return {EditorEnd::Kind::Interrupted, Tell(interrupted)};
      if (WIFSIGNALED(status)) return {EditorEnd::Kind::Killed, WTERMSIG(status)};
      return {EditorEnd::Kind::Exited, WEXITSTATUS(status)};
    }
    if (ended < 0 && errno != EINTR) return {EditorEnd::Kind::NotStarted, errno};
    // Nothing to do until a child changes or a signal comes.
    std::array<pollfd, 2> ready = {{{children.Fd(), POLLIN, 0}, {signals_, POLLIN, 0}}};
    if (poll(ready.data(), signals_ >= 0 ? 2 : 1, -1) < 0 && errno != EINTR)
      return {EditorEnd::Kind::NotStarted, errno};
    while (TakeSignal(children.Fd()) != 0) {
    }
    if (signals_ < 0) continue;
    for (int number = TakeSignal(signals_); number != 0; number = TakeSignal(signals_)) {
      if (number == SIGINT || number == SIGQUIT) continue;  // the editor's, from the terminal
      if (interrupted == 0) interrupted = number;
      kill(child, number);
    }
  }
}

Reply PosixEditorHost::ReadReply() {
  Reply reply;
  for (;;) {
    if (const int number = Arrived(false); number != 0) return {Reply::Kind::Interrupted, {}, number};
    std::array<pollfd, 2> ready = {{{STDIN_FILENO, POLLIN, 0}, {signals_, POLLIN, 0}}};
    if (poll(ready.data(), signals_ >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return reply;
    }
    if (signals_ >= 0 && (ready[1].revents & POLLIN) != 0) continue;  // told at the top
    char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return reply.line.empty() ? reply : Reply{Reply::Kind::Line, reply.line, 0};
    if (c == '\n') {
      reply.kind = Reply::Kind::Line;
      return reply;
    }
    reply.line += c;
  }
}

}  // namespace tolvex::platform
