// FormatMessage, which fills the "%s" of the message table.
#include "forms/messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace larkspire {
namespace {

TEST(FormatMessage, FillsEachPlaceholderInOrder) {
  const struct {
    const char16_t* format;
    std::vector<UStringView> args;
    const char16_t* expected;
  } cases[] = {
      {u"%s :ファイルが開けませんでした。", {u"/a/b.c"}, u"/a/b.c :ファイルが開けませんでした。"},
      {u"%s \n更新日 %s \nサイズ %s", {u"f", u"2024/01/02 03:04:05", u"12"}, u"f \n更新日 2024/01/02 03:04:05 \nサイズ 12"},
      {u"no placeholder", {u"dropped"}, u"no placeholder"},     // an argument without a "%s"
      {u"%s and %s", {u"one"}, u"one and %s"},                  // a "%s" without an argument
      {u"%s-%s", {u"%s", u"b"}, u"%s-b"},                       // arguments are never searched
      {u"%%s", {u"x"}, u"%x"},                                  // no escapes: "%s" wherever it stands
      {u"", {u"x"}, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.format));
    UString got;
    switch (c.args.size()) {
      case 1: got = FormatMessage(c.format, {c.args[0]}); break;
      case 2: got = FormatMessage(c.format, {c.args[0], c.args[1]}); break;
      default: got = FormatMessage(c.format, {c.args[0], c.args[1], c.args[2]}); break;
    }
    EXPECT_EQ(ToUtf8(got), ToUtf8(c.expected));
  }
}

}  // namespace
}  // namespace larkspire
