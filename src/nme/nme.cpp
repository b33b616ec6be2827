/*
 * Takes one command line from its arguments to an exit status: parsing gives a Request or a
 * Misuse, the lock wait is settled, and the command's handler runs. A Failure or exhausted memory
 * thrown by the handler ends here as a message on err and kTrouble. Main flushes out before err,
 * so that a failed write of the output can still be reported.
 */
#include "nme/nme.h"

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <variant>

#include "nme/arguments.h"
#include "nme/command_table.h"
#include "nme/failure.h"
#include "nme/operand_rules.h"
#include "nme/usage.h"
#include "platform/host/lock_wait.h"

namespace tolvex::nme {
namespace {

// The wait for another program's lock, for the commands that take one: --wait, else TOLVEX_LOCK_WAIT,
// else the default. A setting that cannot be read is refused rather than guessed at.
std::optional<Misuse> TakeLockWait(const Request& request, Io& io) {
  if (request.command == nullptr || (request.command->options & kWait) == 0) return std::nullopt;
  // Zero counts as a wait that was given; only a negative value falls through to the setting.
  if (request.waitMilliseconds >= 0) {
    io.lockWaitMilliseconds = request.waitMilliseconds;
  } else if (io.lockWaitSetting) {
    const std::optional<int> wait = platform::LockWaitOf(*io.lockWaitSetting);
    if (!wait) {
      return Misuse{std::string(platform::kLockWaitVariable) + " is " + Quoted(*io.lockWaitSetting) + ", not " +
                    std::string(platform::kLockWaitRule)};
    }
    io.lockWaitMilliseconds = *wait;
  }
  return std::nullopt;
}

int Run(Io& io, const Request& request) {
  if (request.command) return request.command->handler(io, request);
  io.out << (request.Has(kVersion) ? VersionText() : UsageText());
  return kSuccess;
}

}  // namespace

int Main(std::span<const std::string_view> arguments, Io& io) {
  auto parsed = ParseArguments(arguments);
  if (const Request* request = std::get_if<Request>(&parsed)) {
    // A refused setting replaces the request and leaves by the same path as a misuse found in
    // parsing. The assignment destroys what `request` points to, so nothing may use it afterwards.
    if (auto misuse = TakeLockWait(*request, io)) parsed = std::move(*misuse);
  }
  if (const Misuse* misuse = std::get_if<Misuse>(&parsed)) {
    // A Misuse without a message is answered with the usage on out, yet still ends in kTrouble.
    if (misuse->message.empty()) io.out << UsageText();
    else io.err << "nme: " << misuse->message << '\n';
    io.out.Flush();
    io.err.Flush();
    return kTrouble;
  }
  int status = kTrouble;
  try {
    status = Run(io, std::get<Request>(parsed));
  } catch (const Failure& failure) {
    io.err << "nme: " << failure.message << '\n';
    status = kTrouble;
  } catch (const std::bad_alloc&) {
    io.err << "nme: out of memory\n";
    status = kTrouble;
  }
  // Lost output turns even a handler's success into kTrouble.
  if (const int error = io.out.Flush(); error != 0) {
    io.err << "nme: the output cannot be written: " << HostErrorText(error) << '\n';
    status = kTrouble;
  }
  io.err.Flush();
  return status;
}

}  // namespace tolvex::nme
