#pragma once
// The words for a channel that two sides changed differently since their common base: what each side holds,
// as nme list shows names, and where.
#include <initializer_list>
#include <string>
#include <string_view>

namespace tolvex::nme {

// What one side holds, and where ("here", "in the base").
struct ConflictSide {
  std::string_view held;
  std::string_view where;
};

// What sides hold is a name (code page 437; empty for unassigned), or with `records` a record as a file holds
// it (empty for none, beyond the file's end; fewer than 11 bytes for the piece at its end). Where two sides
// differ in bytes that their names do not show, each side's bytes follow in hexadecimal.
// "\"JAZZ\" here, unassigned in the other, \"NEWS\" in the base"
std::string ConflictWords(std::initializer_list<ConflictSide> sides, bool records);

}  // namespace tolvex::nme
