// The address sanitizer's settings for the libFuzzer builds. Freed memory waits in a quarantine, so that a
// use after free is caught; by default it keeps 256 MB. Every input of a target frees a whole run's memory
// (the PC's, the files', nme's buffers), so each target filled it within a minute and then stood at 350 to
// 430 MB. A use after free comes within the input that freed the memory, which frees far less than this.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }
