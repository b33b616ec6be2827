#include "nme/usage.h"

#ifndef TOLVEX_VERSION
#error "the build names the project's version"
#endif

namespace tolvex::nme {

std::string_view UsageText() {
  return "usage: nme COMMAND ARGUMENTS [OPTIONS]\n"
         "The CHANNELS.NME files of TOLVEX from the shell, read and written by the editor's rules.\n"
         "\n"
         "  nme list FILE [--all] [--json]      the named channels: number, a tab, the name\n"
         "  nme diff FILE1 FILE2 [--json | -q]  the channels whose names differ: number, name 1, name 2\n"
         "  nme get FILE N                      the name of channel N (an empty line when unassigned)\n"
         "  nme find FILE TEXT [--exact] [--json]\n"
         "                                      the channels whose names hold TEXT, in any case\n"
         "  nme set FILE N NAME                 gives channel N the name NAME\n"
         "  nme clear FILE N                    leaves channel N unassigned\n"
         "  nme copy FROM TO N...               copies the names of channels N... from FROM into TO\n"
         "  nme copy FROM TO --differing        copies every name that diff shows\n"
         "\n"
         "  --all            list: also the unassigned channels and channel 0\n"
         "  --json           a JSON array instead of lines\n"
         "  -q, --quiet      diff: print nothing, only the exit status\n"
         "  --exact          find: the whole name, upper and lower case as typed\n"
         "  -n, --dry-run    set, clear, copy: show what would be written, write nothing\n"
         "  --backup         set, clear, copy: copy the file to FILE.BAK first (never over one)\n"
         "  --backup=force   the same, replacing an old FILE.BAK\n"
         "  --               what follows is no option (a NAME that starts with -)\n"
         "  -h, --help       this text\n"
         "  --version        the version\n"
         "\n"
         "Channels are 1 to 6,144. NAME: 1 to 10 characters of code page 437, no blanks, typed in UTF-8.\n"
         "Exit status: 0 done (diff: the same, find: found), 1 diff: they differ, find: none, 2 trouble.\n";
}

std::string_view VersionText() { return "nme " TOLVEX_VERSION "\n"; }

}  // namespace tolvex::nme
