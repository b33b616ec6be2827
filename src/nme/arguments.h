#pragma once
// nme's command line taken apart by the command table (command_table.h): the command, its files and
// channels, the name or text in code page 437, and the options, every one checked against what the command
// takes. Options may stand anywhere; "--" ends them. Nothing here touches a file.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "nme/request.h"

namespace tolvex::nme {

// A command line that asks for nothing nme can do; the message says why. Without any argument at all the
// message is empty and the usage is the answer.
struct Misuse {
  std::string message;
};

std::variant<Request, Misuse> ParseArguments(std::span<const std::string_view> arguments);

}  // namespace tolvex::nme
