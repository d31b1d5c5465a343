# Warnings for our own targets, applied through an interface target.
add_library(larkspire_warnings INTERFACE)
add_library(larkspire::warnings ALIAS larkspire_warnings)
target_compile_options(larkspire_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wunused -Woverloaded-virtual -Wconversion -Wnull-dereference
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(LARKSPIRE_WARNINGS_AS_ERRORS)
  target_compile_options(larkspire_warnings INTERFACE -Werror)
endif()
