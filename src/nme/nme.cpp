#include "nme/nme.h"

#include <exception>
#include <new>
#include <variant>

#include "nme/arguments.h"
#include "nme/failure.h"
#include "nme/read_commands.h"
#include "nme/usage.h"
#include "nme/write_commands.h"

namespace tolvex::nme {
namespace {

int Run(Io& io, const Request& request) {
  switch (request.command) {
    case Command::Help: io.out << UsageText(); return kSuccess;
    case Command::Version: io.out << VersionText(); return kSuccess;
    case Command::List: return RunList(io, request);
    case Command::Diff: return RunDiff(io, request);
    case Command::Get: return RunGet(io, request);
    case Command::Find: return RunFind(io, request);
    case Command::Set:
    case Command::Clear: return RunSetOrClear(io, request);
    case Command::Copy: return RunCopy(io, request);
  }
  return kTrouble;
}

}  // namespace

int Main(std::span<const std::string_view> arguments, Io& io) {
  auto parsed = ParseArguments(arguments);
  if (const Misuse* misuse = std::get_if<Misuse>(&parsed)) {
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
  if (!io.out.Flush()) {
    io.err << "nme: the output cannot be written\n";
    status = kTrouble;
  }
  io.err.Flush();
  return status;
}

}  // namespace tolvex::nme
