#pragma once
// The code-page tables as ICU's converters give them (see
// codepage_build.cpp). Not linked into the program: the build runs it once
// and compiles the result in.

#include <memory>

#include "platform/codepage_tables.h"

namespace larkspire::codepage_detail {

// Abort with a message when ICU lacks a converter: tables without it would
// turn text into "?" and escapes.
std::unique_ptr<Cp932Tables> BuildCp932Tables();
std::unique_ptr<JisTables> BuildJisTables(const Cp932Tables& cp932);

}  // namespace larkspire::codepage_detail
