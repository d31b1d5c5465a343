// Leaks inside system libraries that no program of ours can free: fontconfig
// keeps caches for the life of the process. Read by LeakSanitizer only; in
// other builds nothing calls it. Compiled into every program that links the
// window layer (see CMakeLists.txt).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
