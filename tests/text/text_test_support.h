#pragma once
// Helpers for the text tests: the temporary folder and readable bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ustring.h"
#include "support/temp_dir.h"

namespace larkspire::test {

using testsupport::TempDir;
using testsupport::Hex;

using testsupport::Units;

}  // namespace larkspire::test
