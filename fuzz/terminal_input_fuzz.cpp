// Raw terminal input through the key decoder into a whole run of the editor on the virtual front. The
// decoder never gives the ESC character while bytes are fed, only for a lone ESC when the escape delay
// passes (Flush), and waits for nothing after a Flush; the run
// ends only by ESC as character 27, by F10 (scan 68), or by the keys running out.
//
// Input: a flags byte (bit 0 comparison mode, bit 1 a single-byte locale, bit 2 xterm's description,
// bit 3 described sequences of the input's own), those sequences when bit 3 asks for them (a count,
// then each as a length, its bytes and a key), then chunks of terminal bytes: a header byte (bits 0-5
// the length, bit 6 the escape delay passing after the chunk) and the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "memory_host.h"
#include "platform/pc/keystroke.h"
#include "platform/terminal/key_decoder.h"
#include "support/virtual_run.h"

namespace {

namespace platform = tolvex::platform;
using tolvex::fuzzing::FuzzInput;
using tolvex::fuzzing::MemoryHost;
using tolvex::fuzzing::Require;

constexpr double kKeyGap = 3.0;  // later than any pause ends, so that every key reaches a key wait
constexpr std::size_t kMostKeys = 400;

std::string Records(std::initializer_list<const char*> names) {
  std::string bytes;
  for (const char* name : names) {
    std::string record(name);
    record.resize(11, '\0');
    bytes += record;
  }
  return bytes;
}

platform::KeyDecoderOptions Options(std::uint8_t flags, FuzzInput& in) {
  platform::KeyDecoderOptions options;
  const auto names = platform::TerminfoKeyNames();
  if ((flags & 2) != 0) {
    options.utf8 = false;
    for (std::size_t i = 0x20; i < 0x80; ++i) options.highBytes[i] = static_cast<char32_t>(0x80 + i);
  }
  if ((flags & 4) != 0) {
    static const std::pair<const char*, const char*> kXterm[] = {
        {"kcuu1", "\033OA"}, {"kcud1", "\033OB"}, {"kcub1", "\033OD"},    {"kcuf1", "\033OC"},  {"khome", "\033OH"},
        {"kend", "\033OF"},  {"kent", "\033OM"},  {"kbs", "\177"},        {"kf1", "\033OP"},    {"kf10", "\033[21~"},
        {"ka1", "\033Ow"},   {"kb2", "\033Ou"},   {"kLFT5", "\033[1;5D"}, {"kri", "\033[1;2A"}, {"kDC", "\033[3;2~"},
    };
    for (const auto& [name, sequence] : kXterm)
      for (const auto& named : names)
        if (named.name == name) options.described.emplace_back(sequence, named.key);
  }
  if ((flags & 8) != 0) {
    const std::size_t count = in.Byte() % 8u;
    for (std::size_t i = 0; i < count; ++i) {
      std::string sequence = in.Bytes(in.Byte() % 12u);
      options.described.emplace_back(std::move(sequence), names[in.Byte() % names.size()].key);
    }
  }
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t flags = in.Byte();
  const bool compare = (flags & 1) != 0;
  platform::KeyDecoder decoder(Options(flags, in));

  std::vector<platform::PcKey> keys;
  while (!in.Empty()) {
    const std::uint8_t header = in.Byte();
    const std::string chunk = in.Bytes(header & 0x3Fu);
    const std::size_t before = keys.size();
    decoder.Feed({reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()}, keys);
    for (std::size_t i = before; i < keys.size(); ++i)
      Require(keys[i].key.character != 27, "the ESC character while bytes were fed");
    if ((header & 0x40) != 0 || in.Empty()) {
      const std::size_t settled = keys.size();
      decoder.Flush(keys);
      Require(!decoder.Waiting(), "still waiting after the escape delay");
      for (std::size_t i = settled; i + 1 < keys.size(); ++i)
        Require(keys[i].key.character != 27, "the ESC character before the end of what the delay settled");
    }
  }
  if (keys.size() > kMostKeys) keys.resize(kMostKeys);

  MemoryHost host;
  host.Put("ONE.NME", Records({"", "GENERAL", "NEWS", "SYSOPS", "", "TECH"}));
  if (compare) host.Put("TWO.NME", Records({"", "GENERAL", "NEWZ", "", "CHAT"}));
  tolvex::testing::VirtualRun run({.host = &host});
  for (const platform::PcKey& key : keys) run.Front().Press(key.key, kKeyGap);

  // The number of keys taken when the editor had ended: the last of them ended it.
  const auto& editing = run.State().editing;
  std::size_t takenAtEnd = 0;
  run.Front().beforeWait = [&](std::optional<double>) {
    if (takenAtEnd == 0 && (editing.AbortRequested || editing.ExitRequested))
      takenAtEnd = keys.size() - run.Front().KeysLeft();
  };
  bool ranOut = false;
  try {
    Require(run.Run(compare ? "one.nme two.nme" : "one.nme") == 0, "exit status");
  } catch (const platform::ScriptExhausted&) {
    ranOut = true;
  }
  Require(host.OpenCount() == 0 || ranOut, "a file stayed open");
  if (!editing.AbortRequested && !editing.ExitRequested) {
    Require(ranOut, "the run ended without ESC, F10 or the keys running out");
    return 0;
  }
  if (takenAtEnd == 0) takenAtEnd = keys.size() - run.Front().KeysLeft();
  Require(takenAtEnd > 0, "the editor ended before any key");
  const platform::Keystroke& ending = keys[takenAtEnd - 1].key;
  if (editing.AbortRequested) Require(ending.character == 27, "the editor was left without the ESC character");
  if (editing.ExitRequested) Require(ending.scan == platform::scan::F10, "the editor was left without F10");
  return 0;
}
