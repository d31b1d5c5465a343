#pragma once
// The tests' temporary folder with a path that ends in "/", for tests that
// join names to it directly.

#include <string>

#include "support/temp_dir.h"

namespace larkspire::testing {

class TempFolder {
 public:
  // The folder, ending with "/".
  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + name; }

 private:
  testsupport::TempDir m_dir;
  std::string m_path = m_dir.Path() + "/";
};

using testsupport::ReadBytes;
using testsupport::WriteBytes;

}  // namespace larkspire::testing
