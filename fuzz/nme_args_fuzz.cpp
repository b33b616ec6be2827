// nme's command line, whole runs of it: arbitrary arguments against two channel files in memory.
// - Parsing: a request that is taken holds channels in range, a set name that the record rule takes and a
//   find text that is not empty; anything else is misuse, and then no file changes.
// - Every run ends with 0, 1 or 2; its output and messages hold no control byte but line ends and tabs,
//   and every message is a line of its own that begins with "nme: ".
// - Files change only in whole records of channels 1 to 6144, each written as a valid name or as zeros;
//   a file grows only up to the end of a record written; bytes between are zero. Reading commands and dry
//   runs change nothing.
//
// Input: which of four images each file holds (a byte each), the number of arguments, then each argument
// as a length byte and its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "channels/channel_record.h"
#include "fuzz_input.h"
#include "memory_host.h"
#include "nme/arguments.h"
#include "nme/command_table.h"
#include "nme_run.h"

namespace {

using tolvex::fuzzing::FuzzInput;
using tolvex::fuzzing::MemoryHost;
using tolvex::fuzzing::Require;
namespace channels = tolvex::channels;
namespace nme = tolvex::nme;

constexpr std::size_t kRecord = channels::kRecordBytes;

std::string Image(std::uint8_t which) {
  std::string bytes;
  const auto add = [&](std::string_view name) { bytes += channels::RecordOf(name); };
  switch (which % 4) {
    case 0: break;  // empty
    case 1:         // three records and four bytes
      add("ZERO"), add("NEWS"), add("");
      bytes += "ABCD";
      break;
    case 2:  // names with every kind of byte, one without any zero
      add(""), add("Z\x81rich"), add("A\x07\x1b["), add("\\\"x"), add("TENCHARSXY");
      bytes += "ELEVENBYTES";
      for (int k = 6; k < 40; ++k) add(k % 3 ? "CH" + std::to_string(k) : "");
      break;
    default:  // beyond the editor's last channel
      bytes.assign(6146 * kRecord, '\0');
      bytes.replace(6144 * kRecord, 4, "LAST");
      bytes.replace(6145 * kRecord, 6, "BEYOND");
      break;
  }
  return bytes;
}

bool AllZero(std::string_view bytes) { return bytes.find_first_not_of('\0') == std::string_view::npos; }

bool ChangesAreRecords(const std::string& before, const std::string& after) {
  if (after.size() < before.size()) return false;
  std::size_t lastWritten = 0;
  for (std::size_t at = 0; at < after.size(); at += kRecord) {
    const std::string_view now = std::string_view(after).substr(at, kRecord);
    const std::string_view then =
        at < before.size() ? std::string_view(before).substr(at, kRecord) : std::string_view();
    // Unchanged, or what stood there kept and zeros after it: the gap before a record written beyond the end.
    if (now.substr(0, then.size()) == then && AllZero(now.substr(then.size()))) continue;
    if (now.size() < kRecord) return false;  // a torn record
    const std::size_t channel = at / kRecord;
    if (channel == 0 || channel > static_cast<std::size_t>(channels::kLastChannel)) return false;
    const std::string name = channels::RecordName(now);
    if (std::string(now) != channels::RecordOf(name)) return false;
    if (!name.empty() && channels::NameFaultOf(name)) return false;
    lastWritten = at + kRecord;
  }
  // A file grows only to the end of the last record written.
  return after.size() == before.size() || (after.size() == lastWritten && lastWritten > before.size());
}

void RequireClean(const std::string& text, const char* what) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    Require(byte >= 0x20 || byte == '\n' || byte == '\t', what);
    Require(byte != 0x7F, what);
    // No C1 control in UTF-8 either.
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<std::uint8_t>(text[i + 1]);
      Require(next < 0x80 || next > 0x9F, what);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::string one = Image(in.Byte()), two = Image(in.Byte());
  const std::size_t count = in.Byte() % 8u;
  std::vector<std::string> arguments;
  for (std::size_t i = 0; i < count; ++i) arguments.push_back(in.Bytes(in.Byte() % 40u));
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());

  const auto parsed = nme::ParseArguments(views);
  bool writes = false;
  if (const auto* request = std::get_if<nme::Request>(&parsed); request && request->command) {
    const nme::Command& command = *request->command;
    for (const int channel : request->channels) {
      Require(channel >= (command.name == "get" ? 0 : 1), "a channel below the range");
      Require(channel <= channels::kLastChannel, "a channel above the range");
    }
    for (std::size_t i = 1; i < request->channels.size(); ++i)
      Require(request->channels[i - 1] < request->channels[i], "channels out of order or twice");
    if (command.name == "set") Require(!channels::NameFaultOf(request->name), "a set name the rule refuses");
    if (command.name == "find") Require(!request->text.empty(), "an empty find text");
    const bool target = std::any_of(command.operands.begin(), command.operands.end(),
                                    [](const nme::Operand& o) { return o.kind == nme::OperandKind::Target; });
    writes = target && !request->Has(nme::kDryRun);
  }

  MemoryHost host;
  host.Put("A.NME", one);
  host.Put("B.NME", two);
  const auto [status, out, err] = tolvex::fuzzing::RunNme(host, views);
  Require(status >= 0 && status <= 2, "an exit status other than 0, 1 and 2");
  RequireClean(out, "a control byte in the output");
  RequireClean(err, "a control byte in a message");
  std::istringstream messages(err);
  for (std::string line; std::getline(messages, line);)
    Require(line.rfind("nme: ", 0) == 0, "a message without nme: in front");
  Require(err.empty() || err.back() == '\n', "a message without its line end");
  Require(host.OpenCount() == 0, "a file left open");

  const std::string& afterOne = host.Bytes("A.NME");
  const std::string& afterTwo = host.Bytes("B.NME");
  if (!writes) {
    Require(afterOne == one && afterTwo == two, "a file changed by a command that does not write");
    return 0;
  }
  Require(ChangesAreRecords(one, afterOne), "file A changed other than in whole records");
  Require(ChangesAreRecords(two, afterTwo), "file B changed other than in whole records");
  return 0;
}
