#pragma once
// Text encoded by the C library's iconv, not by our codecs: the expected
// bytes of a test come from somewhere else than the code under test.

#include <iconv.h>

#include <stdexcept>
#include <string>

namespace larkspire::testsupport {

// `in` (in `from`) as `to`; the output starts and ends in the initial shift
// state, as a line of an ISO-2022-JP file does.
inline std::string IconvBytes(const char* to, const char* from, std::string in) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  std::string out(in.size() * 4 + 16, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  std::size_t inLeft = in.size(), outLeft = out.size();
  const std::size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  ::iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv failed");
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace larkspire::testsupport
