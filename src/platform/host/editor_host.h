#pragma once
// The operator's editor run on a file, as crontab -e and visudo run theirs, and what a program needs
// around it: the environment's choice of editor, a private file to edit, the operator's answer to a
// question, and the signals that would end the program held as news meanwhile, so that it can tidy up
// before it ends by one.
#include <optional>
#include <string>

#include <signal.h>

namespace tolvex::platform {

// How a run of the editor ended.
struct EditorEnd {
  enum class Kind {
    Exited,       // number: the exit status
    Killed,       // number: the signal that ended the editor
    NotStarted,   // number: the errno of the failed start
    Interrupted,  // number: the signal that came to this program; it was passed on, and the editor waited for
  };
  Kind kind = Kind::NotStarted;
  int number = 0;
};

// A line the operator typed.
struct Reply {
  enum class Kind { Line, End, Interrupted };  // Interrupted: `signal` came meanwhile
  Kind kind = Kind::End;
  std::string line;  // without its end
  int signal = 0;
};

class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // An environment variable's value; nothing when it is not set.
  virtual std::optional<std::string> Variable(const std::string& name) = 0;
  // A new file that only the user may read and write (mode 600), in $TMPDIR or else /tmp, its name `stem`
  // and unique letters: fd or -errno; `path` receives the name.
  virtual int CreatePrivateFile(const std::string& stem, std::string& path) = 0;
  // From Watch until Unwatch, SIGHUP, SIGINT, SIGQUIT and SIGTERM (those not ignored) wait instead of
  // ending the program, to be told by RunEditor, ReadReply or Unwatch.
  virtual void Watch() = 0;
  // The first of them that arrived and was not told yet, 0 for none; from now on they act again.
  virtual int Unwatch() = 0;
  // Runs `command` through the shell with `path` as its one argument ("$1"), so that the shell never reads
  // the name, and waits for it to end. Meanwhile SIGINT and SIGQUIT are the editor's (the terminal sends
  // them to it), and SIGHUP and SIGTERM are passed on to it and make the end Interrupted. A signal that came
  // before is told at once, and no editor is started.
  virtual EditorEnd RunEditor(const std::string& command, const std::string& path) = 0;
  // A line from standard input; End at its end; Interrupted by any of the signals watched.
  virtual Reply ReadReply() = 0;
};

// The real thing, over POSIX: posix_spawn of /bin/sh, the signals read from a signalfd.
class PosixEditorHost : public EditorHost {
 public:
  PosixEditorHost() = default;
  ~PosixEditorHost() override;
  PosixEditorHost(const PosixEditorHost&) = delete;
  PosixEditorHost& operator=(const PosixEditorHost&) = delete;

  std::optional<std::string> Variable(const std::string& name) override;
  int CreatePrivateFile(const std::string& stem, std::string& path) override;
  void Watch() override;
  int Unwatch() override;
  EditorEnd RunEditor(const std::string& command, const std::string& path) override;
  Reply ReadReply() override;
  // The first signal told by any of the above, 0 for none: the one the program ends by once it has tidied up.
  int Told() const { return told_; }

 private:
  int Tell(int number) {
    if (told_ == 0) told_ = number;
    return number;
  }
  // A signal watched that arrived, 0 for none; waits for one when `wait`.
  int Arrived(bool wait);

  bool watching_ = false;
  sigset_t watched_{};
  sigset_t previousMask_{};  // the mask before Watch, which the editor gets
  int signals_ = -1;         // the signalfd of the watched signals
  int pending_ = 0;          // one told by nobody yet
  int told_ = 0;
};

}  // namespace tolvex::platform
