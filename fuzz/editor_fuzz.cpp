// The whole editor on the virtual front: random files and random commands, ended by ESC, by F10 and N, or
// by F10 and Y. After ESC or N every file is byte-identical; after Y each file differs from its original
// only in the records of channels whose change flag has that file's bit, each such record being that
// half of the entry as the table held it when the update question was asked.
//
// Input: a flags byte (bit 0 comparison mode, bits 1-2 the ending, bits 3-4 the screen's rows), each
// file as a length word and its bytes, then the commands. Every command is complete (an edit field is
// always closed by ENTER or ESC) and every key comes 3 seconds after the one before, later than any pause
// ends, so that the ending always reaches the editor's loop.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "channels/channel_table.h"
#include "fuzz_input.h"
#include "memory_host.h"
#include "platform/pc/keystroke.h"
#include "run/change_flags.h"
#include "support/pc_keys.h"
#include "support/virtual_run.h"

namespace {

namespace keys = tolvex::testing::keys;
using tolvex::fuzzing::FuzzInput;
using tolvex::fuzzing::MemoryHost;
using tolvex::fuzzing::Require;
using tolvex::platform::Keystroke;
using tolvex::platform::KeystrokeForCharacter;

constexpr std::size_t kRecord = tolvex::channels::kRecordBytes;
constexpr double kKeyGap = 3.0;
constexpr std::size_t kMostCommands = 400;
constexpr std::size_t kLongestFile = 1500;

enum class Ending { Escape, No, Yes };

// A character the edit field takes as text: ENTER and ESC would end it early.
std::uint8_t FieldCharacter(std::uint8_t c) { return c == 13 || c == 27 ? 'X' : c; }

std::vector<Keystroke> Commands(FuzzInput& in) {
  static constexpr Keystroke kMoves[] = {
      keys::Up,       keys::Down,    keys::PageUp,     keys::PageDown,     keys::Home,     keys::End,
      keys::Tab,      keys::Left,    keys::Right,      keys::Delete,       keys::CtrlLeft, keys::CtrlRight,
      keys::CtrlHome, keys::CtrlEnd, keys::CtrlPageUp, keys::CtrlPageDown, keys::ShiftTab, keys::Backspace};
  std::vector<Keystroke> out;
  for (std::size_t n = 0; n < kMostCommands && !in.Empty(); ++n) {
    const std::uint8_t c = in.Byte();
    if (c < 128) {
      out.push_back(kMoves[c % std::size(kMoves)]);
    } else if (c < 224) {
      // Ins, then the field's keys (text, Backspace, Left, Del), then ENTER or ESC.
      out.push_back(keys::Insert);
      const std::size_t typed = in.Byte() % 14u;
      for (std::size_t i = 0; i < typed; ++i) {
        const std::uint8_t k = in.Byte();
        if (k == 0) out.push_back(keys::Left);
        else if (k == 1) out.push_back(keys::Delete);
        else out.push_back(KeystrokeForCharacter(FieldCharacter(k)));
      }
      out.push_back((in.Byte() & 1) != 0 ? keys::Enter : keys::Escape);
    } else {
      // Any other character key: the editor has no command for it.
      const std::uint8_t k = in.Byte();
      out.push_back(KeystrokeForCharacter(k == 27 ? 'q' : k));
    }
  }
  return out;
}

// The original with each changed record replaced by its half of the entry; a record beyond the end
// extends the file, the gap holding zero bytes, unless it is to be unassigned, as it reads already.
std::string Expected(std::string bytes, int bit, const tolvex::run::ChangeFlagTable& flags,
                     const std::map<int, std::string>& entries) {
  for (const auto& [channel, entry] : entries) {
    if ((flags[static_cast<std::size_t>(channel)] & bit) == 0) continue;
    const std::size_t at = static_cast<std::size_t>(channel) * kRecord;
    const std::string half = entry.substr(bit == 1 ? 0 : kRecord, kRecord);
    if (bytes.size() < at + kRecord && half.find_first_not_of('\0') == std::string::npos) continue;
    if (bytes.size() < at + kRecord) bytes.resize(at + kRecord, '\0');
    bytes.replace(at, kRecord, half);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t flags = in.Byte();
  const bool compare = (flags & 1) != 0;
  const Ending ending = (flags >> 1 & 3) == 0 ? Ending::Escape : (flags >> 1 & 3) == 1 ? Ending::No : Ending::Yes;
  static constexpr int kRows[] = {25, 25, 43, 50};
  const int rows = kRows[flags >> 3 & 3];
  const std::string one = in.Bytes(in.Word() % kLongestFile);
  const std::string two = compare ? in.Bytes(in.Word() % kLongestFile) : std::string();
  const std::vector<Keystroke> commands = Commands(in);

  MemoryHost host;
  host.Put("ONE.NME", one);
  if (compare) host.Put("TWO.NME", two);
  tolvex::testing::VirtualRun run({.rows = rows, .host = &host});
  for (const Keystroke& key : commands) run.Front().Press(key, kKeyGap);
  if (ending == Ending::Escape) {
    run.Front().Press(keys::Escape, kKeyGap);
  } else {
    run.Front().Press(keys::F10, kKeyGap);
    run.Front().Press(KeystrokeForCharacter(ending == Ending::No ? 'n' : 'Y'), kKeyGap);
  }

  // At the update question only the answer is left: keep the changed entries as the table has them.
  std::map<int, std::string> entries;
  bool asked = false;
  run.Front().beforeWait = [&](std::optional<double> until) {
    if (until || run.Front().KeysLeft() != 1 || ending == Ending::Escape) return;
    asked = true;
    const auto& changeFlags = run.State().run.ChangeFlags;
    for (std::size_t channel = 1; channel < changeFlags.size(); ++channel)
      if (changeFlags[channel] != 0)
        entries[static_cast<int>(channel)] = run.EntryOf(static_cast<std::int16_t>(channel));
  };

  int status = -1;
  try {
    status = run.Run(compare ? "one.nme two.nme" : "one.nme");
  } catch (const tolvex::platform::ScriptExhausted&) {
    Require(false, "the run waited for a key the commands did not leave for it");
  }
  Require(status == 0, "exit status");
  Require(host.OpenCount() == 0, "a file stayed open");

  const auto& changeFlags = run.State().run.ChangeFlags;
  Require(changeFlags[0] == 0, "channel 0 was changed");
  bool changed = false;
  for (const std::int16_t flag : changeFlags) {
    Require((flag & ~(compare ? 3 : 1)) == 0, "a change flag with a bit of no file");
    changed = changed || flag != 0;
  }
  Require(asked == (changed && ending != Ending::Escape),
          "the update question came when it should not, or the reverse");

  std::string closing = "TOLVEX operation cancelled at your request - exiting.";
  if (ending != Ending::Escape && !changed) closing = "No entries were changed ... normal exit.";
  if (ending == Ending::No && changed) closing = "Changes were NOT saved, at your request";
  if (ending == Ending::Yes && changed) closing = "Files have been updated.";
  Require(run.Row(13).find(closing) != std::string::npos, "the closing message");

  const bool written = ending == Ending::Yes && changed;
  Require(host.Bytes("ONE.NME") == (written ? Expected(one, 1, changeFlags, entries) : one), "file 1");
  if (compare) Require(host.Bytes("TWO.NME") == (written ? Expected(two, 2, changeFlags, entries) : two), "file 2");
  return 0;
}
