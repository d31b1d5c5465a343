#pragma once
// Helpers for the text tests: a fresh temporary folder and readable bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ustring.h"
#include "support/temp_dir.h"

namespace larkspire::test {

// The shared temporary folder, with a helper that writes a file into it.
class TempFolder {
 public:
  bool Ok() const { return !m_dir.Path().empty(); }
  // Writes `bytes` to `name` in the folder and returns its path.
  std::string Write(const std::string& name, std::string_view bytes) const {
    const std::string path = m_dir / name;
    testsupport::WriteBytes(path, std::string(bytes));
    return path;
  }
  const std::string& Path() const { return m_dir.Path(); }

 private:
  testsupport::TempDir m_dir;
};

using testsupport::Hex;

using testsupport::Units;

}  // namespace larkspire::test
