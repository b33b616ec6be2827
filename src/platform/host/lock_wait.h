#pragma once
// How long a writer waits for the lock of a channel file that another program holds: ten seconds unless
// the operator says otherwise, with nme's --wait or with TOLVEX_LOCK_WAIT, which both programs read. The
// operator writes seconds; the programs count milliseconds.
#include <optional>
#include <string>
#include <string_view>

namespace tolvex::platform {

inline constexpr int kDefaultLockWaitMilliseconds = 10'000;
// A day: a longer wait is taken for a slip of the keyboard.
inline constexpr int kLongestLockWaitMilliseconds = 86'400'000;
inline constexpr std::string_view kLockWaitVariable = "TOLVEX_LOCK_WAIT";

// What a wait is to be, for the message that refuses another one.
inline constexpr std::string_view kLockWaitRule = "a number of seconds from 0 to 86400, such as 10 or 0.5";

// Seconds as the operator writes them ("10", "0", "0.2", ".5"): digits and at most one point, nothing
// else. A part of a millisecond counts as a whole one, so that only 0 means "do not wait". Nothing for any
// other text, or for more than a day.
std::optional<int> LockWaitOf(std::string_view seconds);

// A wait in seconds as the operator writes it: "10", "0.2".
std::string SecondsText(int milliseconds);
// A wait in words, for the messages: "10 seconds", "1 second", "0.2 seconds".
std::string SecondsWords(int milliseconds);

// TOLVEX_LOCK_WAIT as the environment holds it; nothing when it is unset or empty.
std::optional<std::string> LockWaitSetting();

}  // namespace tolvex::platform
