#pragma once
// The ways a run ends. None of them returns: each ends in Shutdown, which unwinds the whole run back to
// its caller by throwing RunEnded, so that a run can execute in-process and hand its outcome back. (The
// run's ordinary end carries out the same steps and returns instead: unwinding is for the fatal exits.)
namespace tolvex::run {

struct RunEnded {
  int exitStatus = 0;
};

class Exits {
 public:
  virtual ~Exits() = default;
  [[noreturn]] virtual void ECodeErrorExit() = 0;
  [[noreturn]] virtual void ErrorReportExit() = 0;
  // The far heap did not shrink as asked: "Unable to use Setmem", then Shutdown without a pause.
  [[noreturn]] virtual void SetmemExit() = 0;
  [[noreturn]] virtual void Shutdown() = 0;
};

}  // namespace tolvex::run
