/*
 * Takes one command line from parsing to exit status: a misuse is answered at once, otherwise the
 * command's handler runs, and both streams are flushed before the status is returned.
 */
#include "nme/nme.h"

#include <exception>
#include <new>
#include <variant>

#include "nme/arguments.h"
#include "nme/command_table.h"
#include "nme/failure.h"
#include "nme/usage.h"

namespace tolvex::nme {
namespace {

int Run(Io& io, const Request& request) {
  if (request.command) return request.command->handler(io, request);
  // Without a command the version wins over the usage.
  io.out << (request.Has(kVersion) ? VersionText() : UsageText());
  return kSuccess;
}

}  // namespace

int Main(std::span<const std::string_view> arguments, Io& io) {
  auto parsed = ParseArguments(arguments);
  if (const Misuse* misuse = std::get_if<Misuse>(&parsed)) {
    // An empty message asks for the usage on standard output, still with status 2.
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
  // Buffered output may fail only at this flush, so an error here replaces even a handler's
  // success with status 2.
  if (const int error = io.out.Flush(); error != 0) {
    io.err << "nme: the output cannot be written: " << HostErrorText(error) << '\n';
    status = kTrouble;
  }
  io.err.Flush();
  return status;
}

}  // namespace tolvex::nme
