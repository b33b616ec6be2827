// The terminal's input bytes as PC keystrokes: every case fed whole, a byte at a time and in random
// chunks, with the escape delay passing (Flush) only where the case says so.
#include "platform/terminal/key_decoder.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "support/key_printers.h"

namespace tolvex::platform {
namespace {

using K = TerminalKey;
// These are bits of the PC shift state, not the modifier numbers that terminals send, which are
// one more than a different set of bits. ESC[1;5D has parameter 5, meaning Ctrl alone, and is
// expected as 0x04; ESC[1;3A has 3, meaning Alt, and is expected as 0x08; ESC[1;8D has all three
// and is expected as 0x0E.
constexpr std::uint8_t kShift = 0x02, kCtrl = 0x04, kAlt = 0x08;

// The inner braces are the character and scan code pair, the outer value adds the shift state.
// Character 0 means that only the scan code tells the key, so Key(0, 72) is the Up arrow while
// Key('8', 72) is the keypad's 8 on the same scan code. Characters typed beyond ASCII are expected
// with scan code 0, as Key(130, 0) for an accented e.
constexpr PcKey Key(std::uint8_t character, std::uint8_t scan, std::uint8_t shift = 0) {
  // The shift state takes no part in choosing the character or scan code: a case must give the
  // code the PC has for the combination. Ctrl+Left is Key(0, 115, kCtrl), not Left's 75 with the
  // Ctrl bit added, whereas Shift+Left does keep 75.
  return {{character, scan}, shift};
}
// A typed character that code page 437 cannot hold.
constexpr PcKey kOutside{kOutsideCodePage, 0};

// The span borrows the characters, so the text must outlive it. The length comes from the view and
// not from a terminator, which lets a NUL byte be fed. A view made from a bare literal still stops
// at the first NUL, so the Ctrl+2 case gives its length of 1 explicitly.
std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// ---- Terminals and locales. ----

KeyDecoderOptions Utf8() { return {}; }

// ISO 8859-1: the upper half is U+00A0 to U+00FF; its C1 controls are no characters to type.
KeyDecoderOptions Latin1() {
  // Starts from the defaults, so no key is described and the options differ from Utf8() only in
  // how bytes of 0x80 and above are read.
  KeyDecoderOptions options;
  // With this off, each high byte is a character by itself: C5 A1 is expected as two keys here,
  // but as one character outside the code page on a UTF-8 terminal.
  options.utf8 = false;
  // The index is the byte less 0x80, and in this locale the code point equals the byte. Index 0x69
  // stands for byte 0xE9 and gets U+00E9, expected as code 130. The loop starts at 0x20 and leaves
  // bytes 0x80 to 0x9F at their default, which the case feeding 0x9B expects to give no key.
  for (std::size_t i = 0x20; i < 0x80; ++i) options.highBytes[i] = static_cast<char32_t>(0x80 + i);
  return options;
}

// Puts the pairs into otherwise default options, so the locale stays UTF-8. The order of the pairs
// is kept and matters: of two pairs with the same sequence, the earlier one is expected to win.
KeyDecoderOptions Described(std::vector<std::pair<std::string, TerminalKey>> described) {
  KeyDecoderOptions options;
  options.described = std::move(described);
  return options;
}

// Descriptions of our own that say what the decoder would read otherwise, or cannot be taken.
KeyDecoderOptions Peculiar() {
  // The described_* cases at the end of the table go through these entries. ESC[A is made Down, so
  // it must give scan code 80, and with another ESC before it Alt+Down, 160: the described key
  // takes the modifier, not the key that the shape of the bytes suggests. ESC[B is named F4 and
  // then F5, and must give 62, which is F4.
  return Described({
      {"\033[99~", K::F1},     // a sequence the decoder does not know
      {"\033[A", K::Down},     // one it reads otherwise
      {"\033\t", K::BackTab},  // the Linux console's back-tab, otherwise Alt+TAB
      {"\033Ox", K::F10},      // vt100 names its keypad's keys as function keys
      {"\b", K::Left},         // old terminals' Left arrow
      {"a", K::F2},            // would keep the letter from being typed: not taken
      {"\033", K::F3},         // would keep ESC from being the ESC key: not taken
      {"\033[B", K::F4},       // named twice: the first stands
      {"\033[B", K::F5},
  });
}

// What some real descriptions name (infocmp -x): each capability by the name in TerminfoKeyNames(), its
// string, and the PC keystroke that the key is.
struct Named {
  // A view without a copy, so it has to point at text that lives as long as the program; the
  // literals below do. FromDescription() matches it by exact spelling, upper and lower case
  // included.
  std::string_view capability;
  std::string sequence;
  PcKey key;
};
using Description = std::vector<Named>;
// The cursor keys are in their application form, ESC O and a letter. Two capabilities, kri and
// kUP, share ESC[1;2A, which does no harm because both stand for Shift+Up. The keypad's centre key
// appears twice with scan code 76: kb2 carries the character '5', kbeg carries none, so a
// comparison by scan code alone would not tell them apart.
const Description kXterm = {
    {"kcuu1", "\033OA", Key(0, 72)},
    {"kcud1", "\033OB", Key(0, 80)},
    {"kcub1", "\033OD", Key(0, 75)},
    {"kcuf1", "\033OC", Key(0, 77)},
    {"khome", "\033OH", Key(0, 71)},
    {"kend", "\033OF", Key(0, 79)},
    {"kent", "\033OM", Key(13, 224)},
    {"kbs", "\177", Key(8, 14)},
    {"kcbt", "\033[Z", Key(0, 15, kShift)},
    {"kich1", "\033[2~", Key(0, 82)},
    {"kdch1", "\033[3~", Key(0, 83)},
    {"kpp", "\033[5~", Key(0, 73)},
    {"knp", "\033[6~", Key(0, 81)},
    {"kf1", "\033OP", Key(0, 59)},
    {"kf4", "\033OS", Key(0, 62)},
    {"kf5", "\033[15~", Key(0, 63)},
    {"kf10", "\033[21~", Key(0, 68)},
    {"kf12", "\033[24~", Key(0, 134)},
    {"ka1", "\033Ow", Key('7', 71)},
    {"ka3", "\033Oy", Key('9', 73)},
    {"kb2", "\033Ou", Key('5', 76)},
    {"kc1", "\033Oq", Key('1', 79)},
    {"kc3", "\033Os", Key('3', 81)},
    {"kbeg", "\033OE", Key(0, 76)},
    {"ka2", "\033Ox", Key('8', 72)},
    {"kpADD", "\033Ok", Key('+', 78)},
    {"kpDOT", "\033On", Key('.', 83)},
    {"kpZRO", "\033Op", Key('0', 82)},
    {"kLFT", "\033[1;2D", Key(0, 75, kShift)},
    {"kri", "\033[1;2A", Key(0, 72, kShift)},
    {"kind", "\033[1;2B", Key(0, 80, kShift)},
    {"kUP", "\033[1;2A", Key(0, 72, kShift)},
    {"kDC", "\033[3;2~", Key(0, 83, kShift)},
    {"kHOM3", "\033[1;3H", Key(0, 151, kAlt)},
    {"kUP5", "\033[1;5A", Key(0, 141, kCtrl)},
    {"kLFT5", "\033[1;5D", Key(0, 115, kCtrl)},
    {"kNXT5", "\033[6;5~", Key(0, 118, kCtrl)},
    {"kIC5", "\033[2;5~", Key(0, 146, kCtrl)},
};
// Here modifiers are in the last byte instead of a parameter: a small letter or $ for Shift, ^ or
// ESC O with a small letter for Ctrl. ESC[3$ is Shift+Del and ESC[3^ is Ctrl+Del. Home and End
// each have two names with different sequences, khome with kfnd and kend with kslt, and both names
// of a pair must lead to the same PC key.
const Description kRxvtUnicode = {
    {"kcuu1", "\033[A", Key(0, 72)},         {"kcub1", "\033[D", Key(0, 75)},
    {"khome", "\033[7~", Key(0, 71)},        {"kend", "\033[8~", Key(0, 79)},
    {"kfnd", "\033[1~", Key(0, 71)},         {"kslt", "\033[4~", Key(0, 79)},
    {"kf1", "\033[11~", Key(0, 59)},         {"kf10", "\033[21~", Key(0, 68)},
    {"kent", "\033OM", Key(13, 224)},        {"ka1", "\033Ow", Key('7', 71)},
    {"kLFT", "\033[d", Key(0, 75, kShift)},  {"kRIT", "\033[c", Key(0, 77, kShift)},
    {"kUP", "\033[a", Key(0, 72, kShift)},   {"kDN", "\033[b", Key(0, 80, kShift)},
    {"kHOM", "\033[7$", Key(0, 71, kShift)}, {"kDC", "\033[3$", Key(0, 83, kShift)},
    {"kUP5", "\033Oa", Key(0, 141, kCtrl)},  {"kDN5", "\033Ob", Key(0, 145, kCtrl)},
    {"kLFT5", "\033Od", Key(0, 115, kCtrl)}, {"kHOM5", "\033[7^", Key(0, 119, kCtrl)},
    {"kDC5", "\033[3^", Key(0, 147, kCtrl)}, {"kNXT5", "\033[6^", Key(0, 118, kCtrl)},
};
// Two of these differ from what the decoder reads without a description. ESC TAB is Alt+TAB by
// default but Shift+TAB here, and ESC[G gives the keypad's centre without a character by default
// but '5' here. They show that the description takes precedence over the reading by shape.
const Description kLinux = {
    {"kcbt", "\033\t", Key(0, 15, kShift)},
    {"kb2", "\033[G", Key('5', 76)},
    {"kf1", "\033[[A", Key(0, 59)},
    {"kf5", "\033[[E", Key(0, 63)},
    {"khome", "\033[1~", Key(0, 71)},
    {"kend", "\033[4~", Key(0, 79)},
    {"kbs", "\177", Key(8, 14)},
};

// 8-bit terminals name their keys with C1 controls: CSI as 0x9B, SS3 as 0x8F.
const Description kXterm8Bit = {
    {"kcuu1", "\217A", Key(0, 72)},  {"kcud1", "\217B", Key(0, 80)},        {"kcub1", "\217D", Key(0, 75)},
    {"kcuf1", "\217C", Key(0, 77)},  {"khome", "\2331~", Key(0, 71)},       {"kend", "\2334~", Key(0, 79)},
    {"kich1", "\2332~", Key(0, 82)}, {"kdch1", "\2333~", Key(0, 83)},       {"kpp", "\2335~", Key(0, 73)},
    {"knp", "\2336~", Key(0, 81)},   {"kf1", "\23311~", Key(0, 59)},        {"kf10", "\23321~", Key(0, 68)},
    {"kent", "\217M", Key(13, 224)}, {"kcbt", "\233Z", Key(0, 15, kShift)}, {"kbs", "\177", Key(8, 14)},
};
// An octal escape takes at most three digits, so "\23321~" is the byte 0x9B followed by the text
// 21~. The description mixes both forms: F1 has the seven-bit ESC O P while the others begin with
// the single byte 0x9B, so one decoder must take both. Backspace is Ctrl+H here, not DEL.
const Description kVt220EightBit = {
    {"kcuu1", "\233A", Key(0, 72)},  {"kcub1", "\233D", Key(0, 75)}, {"khome", "\233H", Key(0, 71)},
    {"kfnd", "\2331~", Key(0, 71)},  {"kf1", "\033OP", Key(0, 59)},  {"kf10", "\23321~", Key(0, 68)},
    {"kich1", "\2332~", Key(0, 82)}, {"kbs", "\b", Key(8, 14)},
};
// The VT52 names its F1 as ESC P, which would otherwise begin a device control string.
const Description kVt52 = {{"kf1", "\033P", Key(0, 59)},
                           {"kf2", "\033Q", Key(0, 60)},
                           {"kcuu1", "\033A", Key(0, 72)},
                           {"kcub1", "\033D", Key(0, 75)}};

// Builds the options as if the terminal's description had been read: it keeps the sequences and
// takes the key from the decoder's own table of names. The key in each Named entry is not used
// here, so it stays an independent expectation for the tests to compare with.
KeyDecoderOptions FromDescription(const Description& description) {
  KeyDecoderOptions options;
  // The outer loop goes over the decoder's table, so the pairs come out in that table's order, not
  // in the order of the description. This decides which name stands first when two share a
  // sequence, as kri and kUP do. A capability missing from the table is passed over silently; the
  // test of real descriptions checks for that separately.
  for (const TerminfoKey& named : TerminfoKeyNames())
    for (const Named& each : description)
      if (each.capability == named.name) options.described.emplace_back(each.sequence, named.key);
  return options;
}

// ---- The table. ----

// Plain data, so that the table below is laid down as it is, without code to build it.
struct Case {
  // The label also becomes the test's name, so it must be unique in the table and made of letters,
  // digits and underscores only; GoogleTest refuses anything else.
  const char* label;
  // An initializer_list only points at its elements. Those arrays live as long as kCases, so
  // copies of a Case remain valid while the program runs; a Case filled from a temporary list
  // inside a function would not. The same holds for the expected keys.
  std::initializer_list<std::string_view> segments;  // the escape delay passes after each
  // The complete result in order over all segments, with nothing more allowed. An empty list is a
  // real expectation: ESC[1;5 followed by the delay must give no key at all.
  std::initializer_list<PcKey> expected;
  // A function and not a value, called anew for each decoding, so no run shares options with
  // another. It is called only when a test runs, by which time the descriptions above have been
  // built. Lambdas without captures convert to this type, so a case can name its terminal in
  // place.
  KeyDecoderOptions (*options)() = Utf8;
};

// A count of zero or less gives an empty string.
std::string Repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Long inputs, made once.
const std::string kLongParameters = "\033[" + Repeated("1", 200) + "Ax";
// One hundred empty parameters and then a carriage return, which cannot belong to the sequence.
// The length must not make the decoder lose its place: the return still cuts the sequence and
// counts as Enter, and the x after it is typed.
const std::string kLongParametersCut = "\033[" + Repeated(";", 100) + "\rx";
// There is no final byte, so only the delay can end this one. Its case then feeds "5" as a second
// segment and expects a typed digit; had the sequence survived the delay, the 5 would be one more
// parameter byte.
const std::string kLongParametersUnfinished = "\033[" + Repeated("2", 100);
// Zeros before the 1: a key, were it not longer than any key can be.
const std::string kOverlongKey = "\033[" + Repeated("0", 100) + "1;5Dx";
// Combines two ways of discarding input: the overlong control sequence is cut by the ESC of a
// report, and the report must still be recognized and passed over up to its BEL. If that ESC were
// lost with the digits, the report's text would come out as typing.
const std::string kLongParametersThenAReport = "\033[" + Repeated("2", 100) + "\033]11;rgb:0/0/0\007a";
// Only the plain letter is expected at the end, with neither an ESC key nor Alt. Compare a single
// ESC before the letter, which makes Alt+A, and two or three followed by the delay, which make
// Alt+ESC.
const std::string kManyEscapes = Repeated("\033", 256) + "a";
// 0xFE begins no UTF-8 character, and 0x80 and 0xBF can only continue one, so all 300 bytes are
// invalid wherever the input is split. The letter shows that the decoder is ready again at once.
const std::string kGarbageBytes = Repeated("\xFE\x80\xBF", 100) + "a";

// Every case must give the same keys however its segments are split, so behaviour that depends on
// where a read ends belongs in a test of its own. Views of the long strings are stored here, so
// those strings must be defined earlier in the file, or they would not be built yet. A hexadecimal
// escape takes in as many hex digits as follow it, which is why literals are split before letters
// such as a to f: "\x80" "a" is two bytes, "\x80a" would be one oversized escape.
const Case kCases[] = {
    // Typed characters, as the PC gives them.
    {"letter", {"a"}, {Key('a', 30)}},
    {"capital", {"Y"}, {Key('Y', 21)}},
    {"digit", {"7"}, {Key('7', 8)}},
    {"blank", {" "}, {Key(' ', 57)}},
    {"return", {"\r"}, {Key(13, 28)}},
    {"line_feed_is_enter", {"\n"}, {Key(13, 28)}},
    {"del_is_backspace", {"\177"}, {Key(8, 14)}},
    {"ctrl_h_is_backspace", {"\b"}, {Key(8, 14)}},
    {"tab", {"\t"}, {Key(9, 15)}},
    {"nul_is_ctrl_2", {std::string_view("\0", 1)}, {Key(0, 3, kCtrl)}},
    {"ctrl_c", {"\003"}, {Key(3, 46, kCtrl)}},
    {"text_in_order", {"ab\r"}, {Key('a', 30), Key('b', 48), Key(13, 28)}},
    // UTF-8.
    {"accented_letter", {"\xC3\xA9"}, {Key(130, 0)}},
    {"box_glyph", {"\xE2\x95\x90"}, {Key(205, 0)}},
    {"sharp_s", {"\xC3\x9F"}, {Key(225, 0)}},
    {"euro_not_in_the_code_page",
     {"\xE2\x82\xAC"
      "a"},
     {kOutside, Key('a', 30)}},
    {"emoji_not_in_the_code_page",
     {"\xF0\x9F\x98\x80"
      "a"},
     {kOutside, Key('a', 30)}},
    {"arrow_glyph_is_not_escape",
     {"\xE2\x86\x90"
      "a"},
     {kOutside, Key('a', 30)}},
    {"note_glyph_is_not_enter",
     {"\xE2\x99\xAA"
      "a"},
     {kOutside, Key('a', 30)}},
    {"house_glyph_is_code_127_not_del",
     {"\xE2\x8C\x82"
      "a"},
     {Key(127, 0), Key('a', 30)}},
    {"stray_continuation",
     {"\x80"
      "a"},
     {Key('a', 30)}},
    {"byte_no_character_begins_with",
     {"\xFF"
      "b"
      "\xF8"
      "c"},
     {Key('b', 48), Key('c', 46)}},
    {"overlong_two_bytes",
     {"\xC0\xAF"
      "c"},
     {Key('c', 46)}},
    {"overlong_three_bytes",
     {"\xE0\x80\xAF"
      "d"},
     {Key('d', 32)}},
    {"overlong_four_bytes",
     {"\xF0\x8F\xBF\xBF"
      "d"},
     {Key('d', 32)}},
    {"surrogate",
     {"\xED\xA0\x80"
      "e"},
     {Key('e', 18)}},
    {"beyond_unicode",
     {"\xF4\x90\x80\x80"
      "f"},
     {Key('f', 33)}},
    {"cut_short_by_a_letter",
     {"\xC3"
      "a"},
     {Key('a', 30)}},
    {"cut_short_by_a_character",
     {"\xE2\x95"
      "\xC3\xA9"},
     {Key(130, 0)}},
    {"cut_short_by_escape", {"\xE2\033[A"}, {Key(0, 72)}},
    {"cut_short_by_the_delay", {"\xE2\x82", "a"}, {Key('a', 30)}},
    {"eight_bit_meta_is_invalid",
     {"\xE1\xE1\xE1"
      "x"},
     {Key('x', 45)}},
    // A single-byte locale.
    {"latin1_letter", {"\xE9"}, {Key(130, 0)}, Latin1},
    {"latin1_eight_bit_meta_is_a_letter", {"\xE1\xE1\xE1"}, {Key(160, 0), Key(160, 0), Key(160, 0)}, Latin1},
    {"latin1_not_in_the_code_page",
     {"\xA4"
      "a"},
     {kOutside, Key('a', 30)},
     Latin1},
    {"latin1_undefined_byte",
     {"\x9B"
      "a"},
     {Key('a', 30)},
     Latin1},
    {"latin1_is_not_utf8", {"\xC5\xA1"}, {Key(143, 0), Key(173, 0)}, Latin1},
    {"utf8_is_not_latin1",
     {"\xC5\xA1"
      "a"},
     {kOutside, Key('a', 30)}},
    // Cursor keys in both modes, Home and End in all their spellings.
    {"up", {"\033[A"}, {Key(0, 72)}},
    {"down", {"\033[B"}, {Key(0, 80)}},
    {"right", {"\033[C"}, {Key(0, 77)}},
    {"left", {"\033[D"}, {Key(0, 75)}},
    {"up_application", {"\033OA"}, {Key(0, 72)}},
    {"left_application", {"\033OD"}, {Key(0, 75)}},
    {"home_cursor", {"\033[H"}, {Key(0, 71)}},
    {"end_cursor", {"\033[F"}, {Key(0, 79)}},
    {"home_application", {"\033OH"}, {Key(0, 71)}},
    {"end_application", {"\033OF"}, {Key(0, 79)}},
    {"home_vt220", {"\033[1~"}, {Key(0, 71)}},
    {"end_vt220", {"\033[4~"}, {Key(0, 79)}},
    {"home_rxvt", {"\033[7~"}, {Key(0, 71)}},
    {"end_rxvt", {"\033[8~"}, {Key(0, 79)}},
    {"insert", {"\033[2~"}, {Key(0, 82)}},
    {"delete", {"\033[3~"}, {Key(0, 83)}},
    {"page_up", {"\033[5~"}, {Key(0, 73)}},
    {"page_down", {"\033[6~"}, {Key(0, 81)}},
    {"back_tab", {"\033[Z"}, {Key(0, 15, kShift)}},
    // Function keys: vt100, vt220 and Linux console forms.
    {"f1_vt100", {"\033OP"}, {Key(0, 59)}},
    {"f4_vt100", {"\033OS"}, {Key(0, 62)}},
    {"f1_vt220", {"\033[11~"}, {Key(0, 59)}},
    {"f5", {"\033[15~"}, {Key(0, 63)}},
    {"f6", {"\033[17~"}, {Key(0, 64)}},
    {"f10", {"\033[21~"}, {Key(0, 68)}},
    {"f11", {"\033[23~"}, {Key(0, 133)}},
    {"f12", {"\033[24~"}, {Key(0, 134)}},
    {"f1_linux", {"\033[[A"}, {Key(0, 59)}},
    {"f5_linux", {"\033[[E"}, {Key(0, 63)}},
    // Ctrl forms: xterm, then rxvt.
    {"ctrl_left", {"\033[1;5D"}, {Key(0, 115, kCtrl)}},
    {"ctrl_right", {"\033[1;5C"}, {Key(0, 116, kCtrl)}},
    {"ctrl_end", {"\033[1;5F"}, {Key(0, 117, kCtrl)}},
    {"ctrl_page_down", {"\033[6;5~"}, {Key(0, 118, kCtrl)}},
    {"ctrl_home", {"\033[1;5H"}, {Key(0, 119, kCtrl)}},
    {"ctrl_page_up", {"\033[5;5~"}, {Key(0, 132, kCtrl)}},
    {"ctrl_up", {"\033[1;5A"}, {Key(0, 141, kCtrl)}},
    {"ctrl_down", {"\033[1;5B"}, {Key(0, 145, kCtrl)}},
    {"ctrl_insert", {"\033[2;5~"}, {Key(0, 146, kCtrl)}},
    {"ctrl_delete", {"\033[3;5~"}, {Key(0, 147, kCtrl)}},
    {"ctrl_shift_left", {"\033[1;6D"}, {Key(0, 115, kShift | kCtrl)}},
    {"rxvt_ctrl_left", {"\033Od"}, {Key(0, 115, kCtrl)}},
    {"rxvt_ctrl_right", {"\033Oc"}, {Key(0, 116, kCtrl)}},
    {"rxvt_ctrl_up", {"\033Oa"}, {Key(0, 141, kCtrl)}},
    {"rxvt_ctrl_down", {"\033Ob"}, {Key(0, 145, kCtrl)}},
    {"rxvt_ctrl_home", {"\033[7^"}, {Key(0, 119, kCtrl)}},
    {"rxvt_ctrl_end", {"\033[8^"}, {Key(0, 117, kCtrl)}},
    {"rxvt_ctrl_page_up", {"\033[5^"}, {Key(0, 132, kCtrl)}},
    {"rxvt_ctrl_page_down", {"\033[6^"}, {Key(0, 118, kCtrl)}},
    {"rxvt_ctrl_delete", {"\033[3^"}, {Key(0, 147, kCtrl)}},
    {"rxvt_ctrl_shift_delete", {"\033[3@"}, {Key(0, 147, kShift | kCtrl)}},
    {"old_xterm_ctrl_left", {"\033O5D"}, {Key(0, 115, kCtrl)}},
    // Shift forms act as the plain key, with Shift in the shift state.
    {"shift_up", {"\033[1;2A"}, {Key(0, 72, kShift)}},
    {"shift_left", {"\033[1;2D"}, {Key(0, 75, kShift)}},
    {"shift_end", {"\033[1;2F"}, {Key(0, 79, kShift)}},
    {"shift_delete", {"\033[3;2~"}, {Key(0, 83, kShift)}},
    {"shift_page_up", {"\033[5;2~"}, {Key(0, 73, kShift)}},
    {"rxvt_shift_up", {"\033[a"}, {Key(0, 72, kShift)}},
    {"rxvt_shift_down", {"\033[b"}, {Key(0, 80, kShift)}},
    {"rxvt_shift_right", {"\033[c"}, {Key(0, 77, kShift)}},
    {"rxvt_shift_left", {"\033[d"}, {Key(0, 75, kShift)}},
    {"rxvt_shift_insert", {"\033[2$"}, {Key(0, 82, kShift)}},
    {"rxvt_shift_delete", {"\033[3$"}, {Key(0, 83, kShift)}},
    {"rxvt_shift_page_up", {"\033[5$"}, {Key(0, 73, kShift)}},
    {"rxvt_shift_page_down", {"\033[6$"}, {Key(0, 81, kShift)}},
    {"rxvt_shift_home", {"\033[7$"}, {Key(0, 71, kShift)}},
    {"rxvt_shift_end", {"\033[8$"}, {Key(0, 79, kShift)}},
    // Alt forms: the PC's own codes, which the editor has no command for.
    {"alt_up", {"\033[1;3A"}, {Key(0, 152, kAlt)}},
    {"alt_down", {"\033[1;3B"}, {Key(0, 160, kAlt)}},
    {"alt_left", {"\033[1;3D"}, {Key(0, 155, kAlt)}},
    {"alt_right", {"\033[1;3C"}, {Key(0, 157, kAlt)}},
    {"alt_home", {"\033[1;3H"}, {Key(0, 151, kAlt)}},
    {"alt_end", {"\033[1;3F"}, {Key(0, 159, kAlt)}},
    {"alt_page_up", {"\033[5;3~"}, {Key(0, 153, kAlt)}},
    {"alt_page_down", {"\033[6;3~"}, {Key(0, 161, kAlt)}},
    {"alt_insert", {"\033[2;3~"}, {Key(0, 162, kAlt)}},
    {"alt_delete", {"\033[3;3~"}, {Key(0, 163, kAlt)}},
    {"shift_alt_up", {"\033[1;4A"}, {Key(0, 152, kShift | kAlt)}},
    {"ctrl_alt_left", {"\033[1;7D"}, {Key(0, 155, kCtrl | kAlt)}},
    {"all_three_left", {"\033[1;8D"}, {Key(0, 155, kShift | kCtrl | kAlt)}},
    {"meta_is_alt", {"\033[1;9A"}, {Key(0, 152, kAlt)}},
    // Function keys with modifiers are other keys: Shift+F10 is not F10.
    {"shift_f1", {"\033[1;2P"}, {Key(0, 84, kShift)}},
    {"old_shift_f1", {"\033O2P"}, {Key(0, 84, kShift)}},
    {"shift_f10", {"\033[21;2~"}, {Key(0, 93, kShift)}},
    {"ctrl_f10", {"\033[21;5~"}, {Key(0, 103, kCtrl)}},
    {"alt_f10", {"\033[21;3~"}, {Key(0, 113, kAlt)}},
    {"ctrl_f12", {"\033[24;5~"}, {Key(0, 138, kCtrl)}},
    {"rxvt_ctrl_f1", {"\033[11^"}, {Key(0, 94, kCtrl)}},
    // The keypad in application mode, as the PC's keypad with Num Lock on.
    {"keypad_0", {"\033Op"}, {Key('0', 82)}},
    {"keypad_1", {"\033Oq"}, {Key('1', 79)}},
    {"keypad_2", {"\033Or"}, {Key('2', 80)}},
    {"keypad_3", {"\033Os"}, {Key('3', 81)}},
    {"keypad_4_has_the_scan_of_left", {"\033Ot"}, {Key('4', 75)}},
    {"keypad_5", {"\033Ou"}, {Key('5', 76)}},
    {"keypad_6", {"\033Ov"}, {Key('6', 77)}},
    {"keypad_7", {"\033Ow"}, {Key('7', 71)}},
    {"keypad_8_has_the_scan_of_up", {"\033Ox"}, {Key('8', 72)}},
    {"keypad_9", {"\033Oy"}, {Key('9', 73)}},
    {"keypad_point_has_the_scan_of_del", {"\033On"}, {Key('.', 83)}},
    {"keypad_enter", {"\033OM"}, {Key(13, 224)}},
    {"keypad_plus", {"\033Ok"}, {Key('+', 78)}},
    {"keypad_minus", {"\033Om"}, {Key('-', 74)}},
    {"keypad_star", {"\033Oj"}, {Key('*', 55)}},
    {"keypad_slash", {"\033Oo"}, {Key('/', 53)}},
    {"keypad_equals", {"\033OX"}, {Key('=', 13)}},
    {"keypad_centre_xterm", {"\033[E"}, {Key(0, 76)}},
    {"keypad_centre_application", {"\033OE"}, {Key(0, 76)}},
    {"keypad_centre_linux", {"\033[G"}, {Key(0, 76)}},
    // st's editing keys outside keypad transmit mode.
    {"st_delete", {"\033[P"}, {Key(0, 83)}},
    {"st_insert", {"\033[4h"}, {Key(0, 82)}},
    {"st_ctrl_delete", {"\033[M"}, {Key(0, 147, kCtrl)}},
    {"st_ctrl_end", {"\033[J"}, {Key(0, 117, kCtrl)}},
    {"st_shift_home", {"\033[2J"}, {Key(0, 71, kShift)}},
    // A lone ESC, and only a lone ESC, is the ESC key.
    {"escape", {"\033"}, {Key(27, 1)}},
    {"escape_twice_with_the_delay_between", {"\033", "\033"}, {Key(27, 1), Key(27, 1)}},
    {"escape_escape_is_alt_escape", {"\033\033"}, {Key(0, 1, kAlt)}},
    {"escape_then_a_key_later", {"\033", "a"}, {Key(27, 1), Key('a', 30)}},
    // ESC before a key is that key with Alt.
    {"alt_letter", {"\033a"}, {Key(0, 30, kAlt)}},
    {"alt_capital", {"\033X"}, {Key(0, 45, kAlt)}},
    {"alt_digit", {"\0331"}, {Key(0, 120, kAlt)}},
    {"alt_zero", {"\0330"}, {Key(0, 129, kAlt)}},
    {"alt_minus", {"\033-"}, {Key(0, 130, kAlt)}},
    {"alt_equals", {"\033="}, {Key(0, 131, kAlt)}},
    {"alt_shifted_digit", {"\033!"}, {Key(0, 120, kAlt)}},
    {"alt_comma", {"\033,"}, {Key(0, 51, kAlt)}},
    {"alt_blank", {"\033 "}, {Key(' ', 57, kAlt)}},
    {"alt_enter", {"\033\r"}, {Key(0, 28, kAlt)}},
    {"alt_tab", {"\033\t"}, {Key(0, 165, kAlt)}},
    {"alt_backspace", {"\033\177"}, {Key(0, 14, kAlt)}},
    {"alt_ctrl_letter_is_nothing",
     {"\033\001"
      "a"},
     {Key('a', 30)}},
    {"alt_accented_letter_is_nothing",
     {"\033\xC3\xA9"
      "a"},
     {Key('a', 30)}},
    {"alt_invalid_byte_is_nothing",
     {"\033\xFF"
      "a"},
     {Key('a', 30)}},
    {"alt_cut_character_keeps_what_follows",
     {"\033\xC3"
      "a"},
     {Key('a', 30)}},
    {"alt_bracket_alone", {"\033["}, {Key(0, 26, kAlt)}},
    {"alt_o_alone", {"\033O"}, {Key(0, 24, kAlt)}},
    {"alt_bracket_cut_by_enter", {"\033[\r"}, {Key(0, 26, kAlt), Key(13, 28)}},
    {"rxvt_alt_up", {"\033\033[A"}, {Key(0, 152, kAlt)}},
    {"rxvt_alt_f1", {"\033\033[11~"}, {Key(0, 104, kAlt)}},
    {"rxvt_alt_insert", {"\033\033[2~"}, {Key(0, 162, kAlt)}},
    {"rxvt_alt_ctrl_left", {"\033\033Od"}, {Key(0, 155, kCtrl | kAlt)}},
    {"alt_keypad_digit_is_nothing",
     {"\033\033Op"
      "a"},
     {Key('a', 30)}},
    {"alt_keypad_enter", {"\033\033OM"}, {Key(0, 166, kAlt)}},
    {"alt_back_tab", {"\033\033[Z"}, {Key(0, 165, kShift | kAlt)}},
    {"alt_alt_escape", {"\033\033\033"}, {Key(0, 1, kAlt)}},
    // Unknown sequences are dropped whole; a byte that cannot belong to one cuts it off and counts.
    {"unknown_numbered_key", {"\033[99~x"}, {Key('x', 45)}},
    {"unknown_ss3",
     {"\033Oz"
      "a"},
     {Key('a', 30)}},
    {"unknown_linux",
     {"\033[[Z"
      "a"},
     {Key('a', 30)}},
    {"private_reply",
     {"\033[?1;2c"
      "a"},
     {Key('a', 30)}},
    {"focus_report",
     {"\033[I\033[O"
      "a"},
     {Key('a', 30)}},
    {"three_parameters",
     {"\033[1;5;2D"
      "a"},
     {Key('a', 30)}},
    {"sub_parameters",
     {"\033[1:5D"
      "a"},
     {Key('a', 30)}},
    {"modifier_out_of_range",
     {"\033[1;17D\033[1;0D"
      "a"},
     {Key('a', 30)}},
    {"bracketed_paste", {"\033[200~hi\033[201~"}, {Key('h', 35), Key('i', 23)}},
    {"cut_by_escape", {"\033[1;\033[A"}, {Key(0, 72)}},
    {"cut_by_return", {"\033[1\r"}, {Key(13, 28)}},
    {"cut_by_a_character", {"\033[1;5\xC3\xA9"}, {Key(130, 0)}},
    {"alt_o_cut_by_del", {"\033O\177"}, {Key(0, 24, kAlt), Key(8, 14)}},
    {"begun_sequence_dropped_by_the_delay", {"\033[1;5"}, {}},
    {"begun_linux_dropped_by_the_delay", {"\033[["}, {}},
    {"what_follows_the_delay_is_afresh", {"\033[1;5", "D"}, {Key('D', 32)}},
    // Floods: nothing grows, and what follows is taken.
    {"long_parameters", {kLongParameters}, {Key('x', 45)}},
    {"long_parameters_cut", {kLongParametersCut}, {Key(13, 28), Key('x', 45)}},
    {"long_parameters_then_the_delay", {kLongParametersUnfinished, "5"}, {Key('5', 6)}},
    {"many_escapes", {kManyEscapes}, {Key('a', 30)}},
    {"garbage_bytes", {kGarbageBytes}, {Key('a', 30)}},
    {"overlong_key_dropped_whole", {kOverlongKey}, {Key('x', 45)}},
    // Control strings (terminal reports) are passed over whole, up to BEL or ST, in every state.
    {"osc_to_bel", {"\033]11;rgb:0/0/0\007a"}, {Key('a', 30)}},
    {"osc_to_st", {"\033]11;rgb:0000/0000/0000\033\\a"}, {Key('a', 30)}},
    {"dcs", {"\033P1$r0m\033\\a"}, {Key('a', 30)}},
    {"apc", {"\033_Gi=31;OK\033\\a"}, {Key('a', 30)}},
    {"pm", {"\033^note\033\\a"}, {Key('a', 30)}},
    {"sos", {"\033Xstart\033\\a"}, {Key('a', 30)}},
    {"string_with_characters", {"\033]2;z\xC3\xBCrich \r\t\007a"}, {Key('a', 30)}},
    // On a UTF-8 terminal 0x9C is a byte of a character (here the quotes), not the C1 string terminator.
    {"string_with_0x9c_in_a_character", {"\033]2;\xE2\x80\234bc\xE2\x80\235\007a"}, {Key('a', 30)}},
    {"string_across_the_delay", {"\033]11;rgb:0", "/0/0\007a"}, {Key('a', 30)}},
    {"string_end_across_the_delay", {"\033P1$r0m\033", "\\a"}, {Key('a', 30)}},
    {"string_cancelled", {"\033]11;x\030a"}, {Key('a', 30)}},
    {"string_substituted", {"\033]11;x\032a"}, {Key('a', 30)}},
    {"string_cut_by_a_key", {"\033]11;rgb\033[A"}, {Key(0, 72)}},
    {"string_after_a_lone_escape", {"\033\033]11;x\007a"}, {Key('a', 30)}},
    {"string_cuts_a_control_sequence", {"\033[1;\033]11;x\007a"}, {Key('a', 30)}},
    {"string_cuts_a_single_shift", {"\033O\033]11;x\007a"}, {Key(0, 24, kAlt), Key('a', 30)}},
    {"string_cuts_a_linux_key", {"\033[[\033]11;x\007a"}, {Key('a', 30)}},
    {"string_cuts_an_own_sequence", {"\033[4\033]11;x\007a"}, {Key('a', 30)}},
    {"string_cuts_a_character", {"\xE2\x82\033]11;x\007a"}, {Key('a', 30)}},
    {"string_after_long_parameters", {kLongParametersThenAReport}, {Key('a', 30)}},
    {"string_inside_a_string", {"\033]0;t\033]11;x\007b"}, {Key('b', 48)}},
    {"string_in_a_single_byte_locale", {"\033]11;rgb:0/0/0\007a"}, {Key('a', 30)}, Latin1},
    {"two_strings_then_a_key", {"\033]10;x\007\033]11;y\033\\\033OA"}, {Key(0, 72)}},
    // An introducer alone at the delay is the Alt key typed.
    {"alt_bracket_close_alone", {"\033]", "a"}, {Key(0, 27, kAlt), Key('a', 30)}},
    {"alt_capital_p_alone", {"\033P"}, {Key(0, 25, kAlt)}},
    {"alt_underscore_alone", {"\033_"}, {Key(0, 130, kAlt)}},
    // 8-bit terminals: the C1 forms of what they name, of the sequences read by their shape, of their reports.
    {"c1_up", {"\217A"}, {Key(0, 72)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_left", {"\217D"}, {Key(0, 75)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_f10", {"\23321~"}, {Key(0, 68)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_insert", {"\2332~"}, {Key(0, 82)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_keypad_enter", {"\217M"}, {Key(13, 224)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_ctrl_left_by_shape", {"\2331;5D"}, {Key(0, 115, kCtrl)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_keypad_by_shape", {"\217p"}, {Key('0', 82)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_unknown_dropped_whole", {"\23399~a"}, {Key('a', 30)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_alone_is_nothing", {"\233", "a"}, {Key('a', 30)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_cut_by_a_key", {"\2331;\217B"}, {Key(0, 80)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_text_still_typed", {"a\xC3\xA9\r"}, {Key('a', 30), Key(130, 0), Key(13, 28)},
     [] { return FromDescription(kXterm8Bit); }},
    {"c1_osc", {"\23511;rgb:0/0/0\234a"}, {Key('a', 30)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_osc_to_bel", {"\23511;rgb:0/0/0\007a"}, {Key('a', 30)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_dcs", {"\2201$r0m\234a"}, {Key('a', 30)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_apc", {"\237Gi=1;OK\234a"}, {Key('a', 30)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_pm", {"\236note\234a"}, {Key('a', 30)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_seven_bit_string", {"\033]11;x\033\\a"}, {Key('a', 30)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_string_cut_by_a_key", {"\2350;t\2332~"}, {Key(0, 82)}, [] { return FromDescription(kXterm8Bit); }},
    {"c1_string_across_the_delay", {"\23511;rgb", ":0/0/0\234a"}, {Key('a', 30)},
     [] { return FromDescription(kXterm8Bit); }},
    {"vt220_8bit_up", {"\233A"}, {Key(0, 72)}, [] { return FromDescription(kVt220EightBit); }},
    {"vt220_8bit_find_is_home", {"\2331~"}, {Key(0, 71)}, [] { return FromDescription(kVt220EightBit); }},
    {"vt220_8bit_seven_bit_f1", {"\033OP"}, {Key(0, 59)}, [] { return FromDescription(kVt220EightBit); }},
    {"vt220_8bit_f10", {"\23321~"}, {Key(0, 68)}, [] { return FromDescription(kVt220EightBit); }},
    {"vt220_8bit_in_latin1", {"\2332~\xE9"}, {Key(0, 82), Key(130, 0)},
     [] {
       // An 8-bit terminal in a single-byte locale puts both uses of the high bytes in one input:
       // 0x9B must open the sequence for Insert, and 0xE9 must be typed as code 130. The described
       // keys come first and the locale is laid over them, since Latin1() would return options
       // with no description.
       KeyDecoderOptions options = FromDescription(kVt220EightBit);
       options.utf8 = false;
       // Bytes 0x80 to 0x9F are again left without a character, so the control bytes of the
       // described sequences do not compete with letters of the locale.
       for (std::size_t i = 0x20; i < 0x80; ++i) options.highBytes[i] = static_cast<char32_t>(0x80 + i);
       return options;
     }},
    // A described key of the shape of a string introducer stays the key.
    {"vt52_f1_is_not_a_string", {"\033Pa"}, {Key(0, 59), Key('a', 30)}, [] { return FromDescription(kVt52); }},
    // Sequences the description names take precedence; it cannot take typing or ESC away.
    {"described_unknown_sequence", {"\033[99~"}, {Key(0, 59)}, Peculiar},
    {"described_over_own_reading", {"\033[A"}, {Key(0, 80)}, Peculiar},
    {"described_linux_back_tab", {"\033\t"}, {Key(0, 15, kShift)}, Peculiar},
    {"described_over_the_keypad", {"\033Ox"}, {Key(0, 68)}, Peculiar},
    {"described_control_character", {"\b"}, {Key(0, 75)}, Peculiar},
    {"described_with_alt", {"\033\033[A"}, {Key(0, 160, kAlt)}, Peculiar},
    {"described_first_naming_stands", {"\033[B"}, {Key(0, 62)}, Peculiar},
    {"described_letter_not_taken", {"a"}, {Key('a', 30)}, Peculiar},
    {"described_escape_not_taken", {"\033"}, {Key(27, 1)}, Peculiar},
    {"described_own_reading_stays", {"\033[C"}, {Key(0, 77)}, Peculiar},
    // Real descriptions.
    {"xterm_keypad_corner", {"\033Ow"}, {Key('7', 71)}, [] { return FromDescription(kXterm); }},
    {"xterm_keypad_arrow", {"\033Ox"}, {Key('8', 72)}, [] { return FromDescription(kXterm); }},
    {"xterm_keypad_enter", {"\033OM"}, {Key(13, 224)}, [] { return FromDescription(kXterm); }},
    {"xterm_scroll_back_is_shift_up", {"\033[1;2A"}, {Key(0, 72, kShift)}, [] { return FromDescription(kXterm); }},
    {"xterm_begin", {"\033OE"}, {Key(0, 76)}, [] { return FromDescription(kXterm); }},
    {"urxvt_shift_left", {"\033[d"}, {Key(0, 75, kShift)}, [] { return FromDescription(kRxvtUnicode); }},
    {"urxvt_ctrl_up", {"\033Oa"}, {Key(0, 141, kCtrl)}, [] { return FromDescription(kRxvtUnicode); }},
    {"urxvt_keypad_arrow", {"\033Ox"}, {Key('8', 72)}, [] { return FromDescription(kRxvtUnicode); }},
    {"urxvt_find_is_home", {"\033[1~"}, {Key(0, 71)}, [] { return FromDescription(kRxvtUnicode); }},
    {"linux_back_tab", {"\033\t"}, {Key(0, 15, kShift)}, [] { return FromDescription(kLinux); }},
    {"linux_keypad_centre", {"\033[G"}, {Key('5', 76)}, [] { return FromDescription(kLinux); }},
    {"linux_f5", {"\033[[E"}, {Key(0, 63)}, [] { return FromDescription(kLinux); }},
};

// How a segment is cut into Feed() calls. No mode joins two segments, because the delay lies
// between them.
enum class Chunking { Whole, ByteByByte, Random };

// Runs a case through a new decoder and gives back all its keys, so nothing left from one run can
// reach the next. The seed matters only for random pieces. The trouble text is written when
// something is wrong and otherwise left alone, so the caller must pass in an empty string.
std::vector<PcKey> Decode(const Case& c, Chunking chunking, unsigned seed, std::string& trouble) {
  KeyDecoder decoder(c.options());
  std::mt19937 random(seed);
  std::vector<PcKey> keys;
  // One list of keys collects the output of all segments, since Feed() and Flush() add to its end.
  // That is what lets a case compare its whole result in order.
  for (const std::string_view segment : c.segments) {
    const auto bytes = BytesOf(segment);
    // An empty segment makes no Feed() call but still has its Flush(). Each piece holds at least
    // one byte, so the loop comes to its end.
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t size = bytes.size() - at;
      if (chunking == Chunking::ByteByByte) size = 1;
      // Pieces of one to six bytes, limited to what is left: with 3 bytes remaining and 5 drawn,
      // the piece is 3. The limit is needed because a subspan longer than the rest is undefined.
      // The generator's numbers are fixed by the standard but the distribution's are not, so one
      // seed may cut differently with another standard library.
      if (chunking == Chunking::Random) size = std::min(size, std::uniform_int_distribution<std::size_t>(1, 6)(random));
      decoder.Feed(bytes.subspan(at, size), keys);
      at += size;
    }
    // The delay passes once per segment and not once per piece. ESC and a in one segment are Alt+A
    // even when fed a byte at a time, since no Flush() comes between them; as two segments they
    // are the ESC key and then a typed a.
    decoder.Flush(keys);
    // After the delay nothing may be left that time could still settle. This holds even when a
    // segment ends inside a control string: the string stays open, but it waits for its terminator
    // and so does not count as waiting.
    if (decoder.Waiting()) trouble = "still waiting after the delay";
  }
  return keys;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would show the parameter as raw bytes of the object.
void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

// The fixture holds no state; it only ties the tests to Case as their parameter.
class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

// A terminal's bytes can arrive split at any point, so a sequence must not depend on arriving in
// one read. Feeding single bytes puts a break at every possible place, while random pieces also
// mix breaks with several bytes in one call.
TEST_P(KeyDecoderTable, GivesTheKeysInEveryChunking) {
  const Case& c = GetParam();
  // The seed is ignored by the first two runs. The random seeds are fixed, so a failure returns
  // when the test is run again with the same library.
  const std::pair<Chunking, unsigned> runs[] = {{Chunking::Whole, 0},  {Chunking::ByteByByte, 0},
                                                {Chunking::Random, 1}, {Chunking::Random, 2},
                                                {Chunking::Random, 3}, {Chunking::Random, 4}};
  for (const auto& [chunking, seed] : runs) {
    // The trace lasts for one turn of the loop and is added to any failure in it, which tells
    // which of the six runs went wrong.
    SCOPED_TRACE(chunking == Chunking::Whole        ? std::string("fed whole")
                 : chunking == Chunking::ByteByByte ? std::string("fed a byte at a time")
                                                    : "fed in random pieces, seed " + std::to_string(seed));
    // Declared inside the loop because Decode() does not clear it; a text left from one run would
    // otherwise fail all the runs after it.
    std::string trouble;
    EXPECT_EQ(Decode(c, chunking, seed, trouble), std::vector<PcKey>(c.expected));
    EXPECT_EQ(trouble, "");
  }
}

// Gives each case its label as a name in place of a number, so one case can be run alone, for
// example as Bytes/KeyDecoderTable.GivesTheKeysInEveryChunking/ctrl_left.
INSTANTIATE_TEST_SUITE_P(Bytes, KeyDecoderTable, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.label); });

// ---- Around the table. ----

// Sequences that terminals send for keys, whatever their description says (the Ctrl forms above all,
// which few descriptions carry).
struct KnownSequence {
  // Must be a complete sequence beginning with ESC: the test that uses it lets no delay pass, and
  // it replaces the first byte by the word ESC in its messages.
  std::string_view sequence;
  PcKey key;
};
// Each entry has to give exactly one key as soon as its last byte is fed. A sequence that needs
// the delay to be settled, such as a lone ESC, cannot stand here.
constexpr KnownSequence kKnownSequences[] = {
    // xterm and its followers: Ctrl forms carry the modifier 5.
    {"\033[1;5D", Key(0, 115, kCtrl)},
    {"\033[1;5C", Key(0, 116, kCtrl)},
    {"\033[1;5H", Key(0, 119, kCtrl)},
    {"\033[1;5F", Key(0, 117, kCtrl)},
    {"\033[5;5~", Key(0, 132, kCtrl)},
    {"\033[6;5~", Key(0, 118, kCtrl)},
    // rxvt.
    {"\033Od", Key(0, 115, kCtrl)},
    {"\033Oc", Key(0, 116, kCtrl)},
    {"\033[7^", Key(0, 119, kCtrl)},
    {"\033[8^", Key(0, 117, kCtrl)},
    {"\033[5^", Key(0, 132, kCtrl)},
    {"\033[6^", Key(0, 118, kCtrl)},
    // Home and End in their many spellings (vt220 Find/Select, rxvt, cursor and keypad modes).
    {"\033[1~", Key(0, 71)},
    {"\033[4~", Key(0, 79)},
    {"\033[7~", Key(0, 71)},
    {"\033[8~", Key(0, 79)},
    {"\033OH", Key(0, 71)},
    {"\033OF", Key(0, 79)},
    {"\033[H", Key(0, 71)},
    {"\033[F", Key(0, 79)},
    // Arrows in both cursor-key modes.
    {"\033[A", Key(0, 72)},
    {"\033[B", Key(0, 80)},
    {"\033[C", Key(0, 77)},
    {"\033[D", Key(0, 75)},
    {"\033OA", Key(0, 72)},
    {"\033OB", Key(0, 80)},
    {"\033OC", Key(0, 77)},
    {"\033OD", Key(0, 75)},
    // Shift+TAB as xterm, tmux and screen send it.
    {"\033[Z", Key(0, 15, kShift)},
    // The editing block.
    {"\033[2~", Key(0, 82)},
    {"\033[3~", Key(0, 83)},
    {"\033[5~", Key(0, 73)},
    {"\033[6~", Key(0, 81)},
    // Function keys: vt100 keypad forms, vt220 forms, and the Linux console's F1 to F5.
    {"\033OP", Key(0, 59)},
    {"\033OQ", Key(0, 60)},
    {"\033OR", Key(0, 61)},
    {"\033OS", Key(0, 62)},
    {"\033[11~", Key(0, 59)},
    {"\033[12~", Key(0, 60)},
    {"\033[13~", Key(0, 61)},
    {"\033[14~", Key(0, 62)},
    {"\033[15~", Key(0, 63)},
    {"\033[17~", Key(0, 64)},
    {"\033[18~", Key(0, 65)},
    {"\033[19~", Key(0, 66)},
    {"\033[20~", Key(0, 67)},
    {"\033[21~", Key(0, 68)},
    {"\033[23~", Key(0, 133)},
    {"\033[24~", Key(0, 134)},
};

// No Flush() is called, so the keys must come from the bytes alone; a decoder that held a finished
// sequence until the delay would fail here although it passes the table above.
TEST(KeyDecoder, KnowsTheSequencesTerminalsSendWithoutADescription) {
  // Default options, so nothing is described. One decoder serves all the sequences, and a leftover
  // from one would spoil the next.
  KeyDecoder decoder({});
  for (const KnownSequence& known : kKnownSequences) {
    // The first byte is cut off and written as a word, since a raw ESC in the message could be
    // acted on by the terminal that shows it. Ctrl+Left appears as ESC[1;5D.
    SCOPED_TRACE("ESC" + std::string(known.sequence.substr(1)));
    std::vector<PcKey> keys;
    decoder.Feed(BytesOf(known.sequence), keys);
    EXPECT_FALSE(decoder.Waiting());
    // An ASSERT and not an EXPECT, because the next line reads the first element. Failing here
    // ends the test, and the sequences after this one are not tried.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], known.key);
  }
}

// Joins the two sides of a description: the names must be known to the decoder's table, and the
// sequences must give the keys written in the lists above. Since FromDescription() takes the key
// from that table, a wrong key there shows up as a difference here.
TEST(KeyDecoder, ReadsWhatRealDescriptionsNameAsTheyNameIt) {
  const std::pair<const char*, const Description*> descriptions[] = {
      {"xterm", &kXterm},           {"rxvt-unicode", &kRxvtUnicode},  {"linux", &kLinux},
      {"xterm 8-bit", &kXterm8Bit}, {"vt220 8-bit", &kVt220EightBit}, {"vt52", &kVt52}};
  const auto names = TerminfoKeyNames();
  for (const auto& [terminal, description] : descriptions) {
    // One decoder for each terminal, given the whole description, so its sequences are tried
    // beside each other and not one by one. A clash between two names of the same terminal would
    // then show.
    KeyDecoder decoder(FromDescription(*description));
    for (const Named& named : *description) {
      SCOPED_TRACE(std::string(terminal) + " " + std::string(named.capability));
      // A name the table does not take would leave the sequence to the reading by shape.
      EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const TerminfoKey& k) {
        // Checked apart from the key because many sequences would be read correctly by shape
        // alone: with kcuu1 misspelt, ESC[A would still give Up and the comparison below would
        // pass.
        return k.name == named.capability;
      })) << "not a capability the front takes";
      std::vector<PcKey> keys;
      decoder.Feed(BytesOf(named.sequence), keys);
      // Settles whatever the decoder may still hold as the beginning of something longer, so that
      // the comparison sees the final result and the next name starts afresh.
      decoder.Flush(keys);
      // Compares the whole list, so a second key given beside the right one fails as well.
      EXPECT_EQ(keys, std::vector<PcKey>{named.key});
    }
  }
}

// 0xE1 begins a UTF-8 character of three bytes and cannot continue one. Each new 0xE1 therefore
// ends the unfinished character before it, which is dropped without a key, and begins another.
TEST(KeyDecoder, ThreeInvalidHighBytesOneAtATimeGiveNoKeyAndEndNothing) {
  KeyDecoder decoder({});
  std::vector<PcKey> keys;
  for (int i = 0; i < 3; ++i) {
    decoder.Feed(BytesOf("\xE1"), keys);
    EXPECT_TRUE(keys.empty());
  }
  // A UTF-8 lead byte waits for the rest of its character; the delay settles it.
  EXPECT_TRUE(decoder.Waiting());
  // The third byte is still an unfinished character here. The delay must drop it without giving a
  // key, unlike a lone ESC, which the delay turns into one.
  decoder.Flush(keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(decoder.Waiting());
  // Down must be the only key, which shows that the dropped bytes left nothing behind that could
  // join the sequence.
  decoder.Feed(BytesOf("\033[B"), keys);
  EXPECT_EQ(keys, std::vector<PcKey>{Key(0, 80)});
}

// Waiting() tells whether the delay still has something to decide. It must be true for begun keys
// and characters and false for finished ones, and also false inside a control string, where time
// settles nothing.
TEST(KeyDecoder, WaitsOnlyWhileBytesCanStillMakeAKey) {
  KeyDecoder decoder({});
  std::vector<PcKey> keys;
  // ESC ] alone belongs in this list although it can begin a string: until something follows, it
  // may also be Alt+] typed, and only the delay can tell. With a byte of the string after it, as
  // in the next list, that doubt is gone.
  for (const std::string_view begun : {"\033", "\033[", "\033[1;", "\033O", "\033]", "\xC3", "\xF0\x9F\x98"}) {
    decoder.Feed(BytesOf(begun), keys);
    EXPECT_TRUE(decoder.Waiting()) << begun.size();
    // Ends each beginning before the next is fed; otherwise they would run together into one
    // input. The keys this gives, such as ESC for the first, are not looked at.
    decoder.Flush(keys);
    EXPECT_FALSE(decoder.Waiting());
  }
  // A string begun waits for its end, not for the delay: nothing is left to settle by time.
  for (const std::string_view begun : {"\033]11;rgb:0", "\033P1$r0m\033"}) {
    decoder.Feed(BytesOf(begun), keys);
    EXPECT_FALSE(decoder.Waiting()) << begun.size();
    // BEL ends the string, which Flush() would not do. If the last one stayed open, the letter fed
    // next would be passed over as part of it and the count at the end would fall short.
    decoder.Feed(BytesOf("\007"), keys);
  }
  // Removes the keys that the delays above produced, so the count covers only the next input.
  keys.clear();
  decoder.Feed(BytesOf("a\033[A\xC3\xA9\033Ow"), keys);
  EXPECT_FALSE(decoder.Waiting());
  // The four are the letter a, Up from ESC[A, the accented e from its two bytes, and the keypad's
  // 7 from ESC O w. Nothing waits after them because each is complete with its last byte.
  EXPECT_EQ(keys.size(), 4u);
}

// Whatever state 100,000 mixed bytes leave the decoder in, the next proper key must be read
// correctly. The keys made on the way are not checked.
TEST(KeyDecoder, ARandomFloodHoldsLittleAndLeavesTheDecoderReady) {
  KeyDecoder decoder({});
  std::mt19937 random(7);
  std::vector<PcKey> keys;
  std::string flood(100'000, '\0');
  // Mostly the bytes of sequences, so that many begin and few end.
  static constexpr std::string_view kBytes = "\033\033\033[[O;;1234567890\xC3\xE2\x80\xBF\xFF$^@~ABDPx\r";
  // Bytes that appear more than once in the list are drawn more often: ESC stands there three
  // times among 33, so about every eleventh byte begins something new and cuts off what went
  // before.
  for (char& b : flood) b = kBytes[std::uniform_int_distribution<std::size_t>(0, kBytes.size() - 1)(random)];
  // Reads of 97 bytes fall at places unrelated to the sequences. The last is shorter, 90 bytes
  // after 1030 full ones, and substr() limits it to what is left.
  for (std::size_t at = 0; at < flood.size(); at += 97) {
    decoder.Feed(BytesOf(std::string_view(flood).substr(at, 97)), keys);
  }
  // Settles a begun key, but not a control string, which ESC P in the flood may have opened. Such
  // a string is cut by the ESC[ of the key fed below, so Page Down must come through in either
  // state.
  decoder.Flush(keys);
  keys.clear();
  decoder.Feed(BytesOf("\033[6~"), keys);
  EXPECT_EQ(keys, std::vector<PcKey>{Key(0, 81)});
}

// A letter and a combining mark after it in one read (a paste from macOS) are the one character of code page
// 437 they make; a mark that comes in a later read, one after another key, or one that makes no character
// of the code page is a character of its own, outside the code page.
TEST(KeyDecoder, ALetterAndAMarkInOneReadAreTheCharacterTheyMake) {
  // These cases cannot stand in the table above, because their result depends on where a read
  // ends: fed a byte at a time, e and the acute give two keys, but in one read they give one.
  const struct {
    const char* what;
    // Each element is one Feed() call with no delay after it, unlike the segments of a Case, which
    // are each followed by Flush().
    std::vector<std::string_view> reads;
    // In the word, the mark joins only the e just before it, which gives C, a, f, code 130 and the
    // exclamation mark. With a second acute the first has already been used up, so the second
    // stands alone outside the code page.
    std::vector<PcKey> expected;
  } cases[] = {
      {"e and the acute", {"e\xCC\x81"}, {Key(130, 0)}},
      {"in a word", {"Cafe\xCC\x81!"}, {Key('C', 46), Key('a', 30), Key('f', 33), Key(130, 0), Key('!', 2)}},
      {"a capital", {"E\xCC\x81"}, {Key(144, 0)}},
      {"after a key", {"\033[Ae\xCC\x81"}, {Key(0, 72), Key(130, 0)}},
      {"the mark in the next read", {"e", "\xCC\x81"}, {Key('e', 18), kOutside}},
      {"the mark's bytes split between reads", {"e\xCC", "\x81"}, {Key('e', 18), kOutside}},
      {"no character of the code page", {"o\xCC\x83"}, {Key('o', 24), kOutside}},
      {"a second mark", {"e\xCC\x81\xCC\x81"}, {Key(130, 0), kOutside}},
      {"a mark alone", {"\xCC\x81"}, {kOutside}},
      {"after Alt and the letter", {"\033e\xCC\x81"}, {Key(0, 18, kAlt), kOutside}},
      {"after a control string", {"e\033]0;x\007\xCC\x81"}, {Key('e', 18), kOutside}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder({});
    std::vector<PcKey> keys;
    // No delay passes between the reads, so it is the end of Feed() itself that separates letter
    // and mark. When the mark's two bytes are split between reads, the e is already given after
    // the first, and the mark completed by the second comes too late to join it.
    for (const std::string_view read : c.reads) decoder.Feed(BytesOf(read), keys);
    decoder.Flush(keys);
    EXPECT_EQ(keys, c.expected) << c.what;
  }
}

// Character 27 in a key must mean that ESC was pressed. The only permitted source is a lone ESC
// when the delay passes, since an ESC met while feeding may still begin a sequence or be Alt.
TEST(KeyDecoder, NeverGivesTheEscapeCharacterButForALoneEscAtTheDelay) {
  KeyDecoder decoder({});
  std::mt19937 random(11);
  // The list includes the three bytes of the left arrow, U+2190, whose glyph has code 27 in code
  // page 437. Typed as a character it must come out as one outside the code page, or it would be
  // taken for the ESC key.
  static constexpr std::string_view kBytes = "\033\033\033[O1;~A\r\t\177 a\xE2\x86\x90\xC3";
  std::vector<PcKey> keys;
  // The decoder is kept through all the rounds, so each chunk is also a check that the Flush()
  // before it left nothing behind.
  for (int round = 0; round < 2000; ++round) {
    std::string chunk(std::uniform_int_distribution<std::size_t>(1, 8)(random), '\0');
    for (char& b : chunk) b = kBytes[std::uniform_int_distribution<std::size_t>(0, kBytes.size() - 1)(random)];
    // The Flush() of the round before may rightly have given an ESC key; left in the list, it
    // would fail the check on what Feed() gives.
    keys.clear();
    decoder.Feed(BytesOf(chunk), keys);
    for (const PcKey& key : keys) ASSERT_NE(key.key.character, 27) << "while feeding";
    // Leaves only what the delay itself gives, so the ESC key's place can be checked against the
    // end of the list.
    keys.clear();
    // Two ESCs waiting together give Alt+ESC, whose character is 0 and which is therefore not
    // found by the search below.
    decoder.Flush(keys);
    // What waits at the delay is one begun key: a lone ESC gives one ESC key, and nothing comes after it.
    const auto escape = std::find_if(keys.begin(), keys.end(), [](const PcKey& k) { return k.key.character == 27; });
    if (escape != keys.end()) {
      // The first ESC found must also be the last key, which rules out both a second ESC and any
      // other key after it. If the chunk left no lone ESC, nothing is found and there is nothing
      // to check.
      EXPECT_EQ(escape + 1, keys.end());
    }
  }
}

}  // namespace
}  // namespace tolvex::platform
