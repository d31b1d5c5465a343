// Leaks inside system libraries that the tests cannot free (fontconfig keeps
// caches for the life of the process).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
