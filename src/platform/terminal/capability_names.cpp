/*
 * Translates between the short names of terminal capabilities and their positions in three fixed
 * lists, one each for flags, numbers and strings. StandardCapabilities hands out a whole list, so
 * a position leads to a name; StandardCapability goes the other way through a hash table built
 * over the same list at compile time. Nothing here changes while the program runs, so there is no
 * set-up call and no order of calls to keep.
 */
#include "platform/terminal/capability_names.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tolvex::platform {
namespace {

// A name's place in the list is the number callers get, so the order is part of the contract: a
// name put in or taken out in the middle shifts the ones after it. One name too many does not
// compile, but one too few does, and leaves an empty name at the end.
constexpr std::array<std::string_view, kStandardFlags> kFlags = {
    "bw",   "am",   "xsb",   "xhp",  "xenl",  "eo",    "gn",   "hc",   "km",   "hs",   "in",
    "da",   "db",   "mir",   "msgr", "os",    "eslok", "xt",   "hz",   "ul",   "xon",  "nxon",
    "mc5i", "chts", "nrrmc", "npc",  "ndscr", "ccc",   "bce",  "hls",  "xhpa", "crxm", "daisy",
    "xvpa", "sam",  "cpix",  "lpix", "OTbs",  "OTns",  "OTnc", "OTMT", "OTNL", "OTpt", "OTxr",
};

// Positions count from 0 across the lines of the list: cols is 0, lines is 2, and colors, which
// opens the second line, is 13.
constexpr std::array<std::string_view, kStandardNumbers> kNumbers = {
    "cols",   "it",    "lines", "lm",    "xmc",   "pb",     "vt",     "wsl",   "nlab", "lh",   "lw",    "ma",   "wnum",
    "colors", "pairs", "ncv",   "bufsz", "spinv", "spinh",  "maddr",  "mjump", "mcs",  "mls",  "npins", "orc",  "orl",
    "orhi",   "orvi",  "cps",   "widcs", "btns",  "bitwin", "bitype", "OTug",  "OTdC", "OTdN", "OTdB",  "OTdT", "OTkn",
};

// The order cannot be worked out from the names: kf10 stands at 67, between kf1 at 66 and kf2 at
// 68, while kf11 and its followers come much later. Case matters too, as kbeg and kBEG are
// separate entries.
constexpr std::array<std::string_view, kStandardStrings> kStrings = {
    "cbt",   "bel",     "cr",    "csr",   "tbc",      "clear",  "el",    "ed",    "hpa",   "cmdch",   "cup",    "cud1",
    "home",  "civis",   "cub1",  "mrcup", "cnorm",    "cuf1",   "ll",    "cuu1",  "cvvis", "dch1",    "dl1",    "dsl",
    "hd",    "smacs",   "blink", "bold",  "smcup",    "smdc",   "dim",   "smir",  "invis", "prot",    "rev",    "smso",
    "smul",  "ech",     "rmacs", "sgr0",  "rmcup",    "rmdc",   "rmir",  "rmso",  "rmul",  "flash",   "ff",     "fsl",
    "is1",   "is2",     "is3",   "if",    "ich1",     "il1",    "ip",    "kbs",   "ktbc",  "kclr",    "kctab",  "kdch1",
    "kdl1",  "kcud1",   "krmir", "kel",   "ked",      "kf0",    "kf1",   "kf10",  "kf2",   "kf3",     "kf4",    "kf5",
    "kf6",   "kf7",     "kf8",   "kf9",   "khome",    "kich1",  "kil1",  "kcub1", "kll",   "knp",     "kpp",    "kcuf1",
    "kind",  "kri",     "khts",  "kcuu1", "rmkx",     "smkx",   "lf0",   "lf1",   "lf10",  "lf2",     "lf3",    "lf4",
    "lf5",   "lf6",     "lf7",   "lf8",   "lf9",      "rmm",    "smm",   "nel",   "pad",   "dch",     "dl",     "cud",
    "ich",   "indn",    "il",    "cub",   "cuf",      "rin",    "cuu",   "pfkey", "pfloc", "pfx",     "mc0",    "mc4",
    "mc5",   "rep",     "rs1",   "rs2",   "rs3",      "rf",     "rc",    "vpa",   "sc",    "ind",     "ri",     "sgr",
    "hts",   "wind",    "ht",    "tsl",   "uc",       "hu",     "iprog", "ka1",   "ka3",   "kb2",     "kc1",    "kc3",
    "mc5p",  "rmp",     "acsc",  "pln",   "kcbt",     "smxon",  "rmxon", "smam",  "rmam",  "xonc",    "xoffc",  "enacs",
    "smln",  "rmln",    "kbeg",  "kcan",  "kclo",     "kcmd",   "kcpy",  "kcrt",  "kend",  "kent",    "kext",   "kfnd",
    "khlp",  "kmrk",    "kmsg",  "kmov",  "knxt",     "kopn",   "kopt",  "kprv",  "kprt",  "krdo",    "kref",   "krfr",
    "krpl",  "krst",    "kres",  "ksav",  "kspd",     "kund",   "kBEG",  "kCAN",  "kCMD",  "kCPY",    "kCRT",   "kDC",
    "kDL",   "kslt",    "kEND",  "kEOL",  "kEXT",     "kFND",   "kHLP",  "kHOM",  "kIC",   "kLFT",    "kMSG",   "kMOV",
    "kNXT",  "kOPT",    "kPRV",  "kPRT",  "kRDO",     "kRPL",   "kRIT",  "kRES",  "kSAV",  "kSPD",    "kUND",   "rfi",
    "kf11",  "kf12",    "kf13",  "kf14",  "kf15",     "kf16",   "kf17",  "kf18",  "kf19",  "kf20",    "kf21",   "kf22",
    "kf23",  "kf24",    "kf25",  "kf26",  "kf27",     "kf28",   "kf29",  "kf30",  "kf31",  "kf32",    "kf33",   "kf34",
    "kf35",  "kf36",    "kf37",  "kf38",  "kf39",     "kf40",   "kf41",  "kf42",  "kf43",  "kf44",    "kf45",   "kf46",
    "kf47",  "kf48",    "kf49",  "kf50",  "kf51",     "kf52",   "kf53",  "kf54",  "kf55",  "kf56",    "kf57",   "kf58",
    "kf59",  "kf60",    "kf61",  "kf62",  "kf63",     "el1",    "mgc",   "smgl",  "smgr",  "fln",     "sclk",   "dclk",
    "rmclk", "cwin",    "wingo", "hup",   "dial",     "qdial",  "tone",  "pulse", "hook",  "pause",   "wait",   "u0",
    "u1",    "u2",      "u3",    "u4",    "u5",       "u6",     "u7",    "u8",    "u9",    "op",      "oc",     "initc",
    "initp", "scp",     "setf",  "setb",  "cpi",      "lpi",    "chr",   "cvr",   "defc",  "swidm",   "sdrfq",  "sitm",
    "slm",   "smicm",   "snlq",  "snrmq", "sshm",     "ssubm",  "ssupm", "sum",   "rwidm", "ritm",    "rlm",    "rmicm",
    "rshm",  "rsubm",   "rsupm", "rum",   "mhpa",     "mcud1",  "mcub1", "mcuf1", "mvpa",  "mcuu1",   "porder", "mcud",
    "mcub",  "mcuf",    "mcuu",  "scs",   "smgb",     "smgbp",  "smglp", "smgrp", "smgt",  "smgtp",   "sbim",   "scsd",
    "rbim",  "rcsd",    "subcs", "supcs", "docr",     "zerom",  "csnm",  "kmous", "minfo", "reqmp",   "getm",   "setaf",
    "setab", "pfxl",    "devt",  "csin",  "s0ds",     "s1ds",   "s2ds",  "s3ds",  "smglr", "smgtb",   "birep",  "binel",
    "bicr",  "colornm", "defbi", "endbi", "setcolor", "slines", "dispc", "smpch", "rmpch", "smsc",    "rmsc",   "pctrm",
    "scesc", "scesa",   "ehhlm", "elhlm", "elohlm",   "erhlm",  "ethlm", "evhlm", "sgr1",  "slength", "OTi2",   "OTrs",
    "OTnl",  "OTbc",    "OTko",  "OTma",  "OTG2",     "OTG3",   "OTG1",  "OTG4",  "OTGR",  "OTGL",    "OTGU",   "OTGD",
    "OTGH",  "OTGV",    "OTGC",  "meml",  "memu",     "box1",
};

// Each name's position, found through a table of slots filled when the program is built: a name hashes to
// its first slot, and a taken slot passes it on to the next.
template <std::size_t N, std::size_t Slots>
struct Positions {
  // A power of two lets `& (Slots - 1)` stand for the remainder of a division. With at least twice
  // as many slots as names, half of them or more stay empty, which keeps the chains short and
  // makes sure that a search for an unknown name meets an empty slot and ends.
  static_assert((Slots & (Slots - 1)) == 0 && Slots >= 2 * N);
  // Only referred to, not copied, so the list must live as long as the table; the lists above last
  // for the whole run.
  const std::array<std::string_view, N>& names;
  // Holds a position in `names`, or -1 for an empty slot.
  std::array<std::int16_t, Slots> slots;

  consteval explicit Positions(const std::array<std::string_view, N>& named) : names(named), slots() {
    slots.fill(-1);
    for (std::size_t i = 0; i < N; ++i) {
      // If two names both hash to slot 127 of 128, the first takes 127 and the second wraps round
      // to slot 0, provided that is free. Names are entered in list order, so of two equal names
      // the search would find the earlier one.
      std::size_t slot = CapabilityHash(names[i]) & (Slots - 1);
      while (slots[slot] >= 0) slot = (slot + 1) & (Slots - 1);
      slots[slot] = static_cast<std::int16_t>(i);
    }
  }
  int Find(std::string_view name) const {
    // Walks the same slots in the same order as the constructor did, so an empty slot proves that
    // the name was never entered. The names themselves must be compared, because a chain can also
    // hold names that hash elsewhere.
    for (std::size_t slot = CapabilityHash(name) & (Slots - 1); slots[slot] >= 0; slot = (slot + 1) & (Slots - 1))
      if (names[static_cast<std::size_t>(slots[slot])] == name) return slots[slot];
    return -1;
  }
};

// The slot counts are chosen by hand: 128 serves up to 64 names and 1024 up to 512, and a list
// that outgrows its table stops the build at the assertion.
constexpr Positions<kStandardFlags, 128> kFlagPositions(kFlags);
constexpr Positions<kStandardNumbers, 128> kNumberPositions(kNumbers);
constexpr Positions<kStandardStrings, 1024> kStringPositions(kStrings);

}  // namespace

std::span<const std::string_view> StandardCapabilities(CapabilityKind kind) {
  switch (kind) {
    case CapabilityKind::Flag: return kFlags;
    case CapabilityKind::Number: return kNumbers;
    // Strings are answered after the switch, so that the function returns a list on each path,
    // even for a value outside the three kinds.
    case CapabilityKind::String: break;
  }
  return kStrings;
}

// Gives the index into StandardCapabilities of the same kind, or -1 for a name that this kind does
// not have: am is 1 among the flags but -1 among the strings. A position therefore means nothing
// without its kind.
int StandardCapability(CapabilityKind kind, std::string_view name) {
  switch (kind) {
    case CapabilityKind::Flag: return kFlagPositions.Find(name);
    case CapabilityKind::Number: return kNumberPositions.Find(name);
    case CapabilityKind::String: break;
  }
  return kStringPositions.Find(name);
}

}  // namespace tolvex::platform
