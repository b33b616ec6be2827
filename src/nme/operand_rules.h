#pragma once
// The rules for what an operator types as a channel, a name or a search text, shared by the command line and
// the lists that apply and edit take, so that both accept the same and refuse in the same words. Each rule
// gives the value, or why it is refused in a message that begins with `where` ("CHANNELS.NME: ").
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nme/channel_set.h"

namespace tolvex::nme {

// The one wording of the channels a command takes, from `lowest` (0 or 1): "channels are 1 to 6,144".
std::string ChannelRange(int lowest);

struct Refused {
  std::string message;
};

// A channel number as typed: plain decimal digits only. Nothing for anything else.
std::optional<long long> DecimalNumber(std::string_view text);

// One channel, `lowest` (0 or 1) to 6144, a refusal wording the range from `lowest`. "-1" is a channel out of
// range, not something else.
std::variant<int, Refused> ChannelNumber(const std::string& where, std::string_view typed, int lowest);
// Channels: one (12), a range (1-100), or a list of both (3,7,12-15); added to `channels`.
std::optional<Refused> ChannelList(const std::string& where, std::string_view typed, int lowest, ChannelSet& channels);

// A new name typed in UTF-8, each character a code page 437 glyph: its bytes, by the record's name rule.
std::variant<std::string, Refused> NewName(const std::string& where, std::string_view typed);
// A text to look for in names, typed in UTF-8: its code page 437 bytes.
std::variant<std::string, Refused> SearchText(const std::string& where, std::string_view typed);
// Text typed in UTF-8, each character the glyph of a code page 437 byte other than zero: those bytes. `what`
// names it in a refusal ("the name"); `why` ends the refusal of a character.
std::variant<std::string, Refused> GlyphBytes(const std::string& where, std::string_view typed, std::string_view what,
                                              std::string_view why = {});

// Outside text in quotes, fit for a terminal.
std::string Quoted(std::string_view text);
// A character for a message: "€" (U+20AC), or the code alone for one that would not show.
std::string CharacterNamed(char32_t c);

}  // namespace tolvex::nme
