/*
 * Builds a message by copying the stretches of the format between placeholders and putting the
 * arguments in the gaps.
 */
#include "forms/messages.h"

namespace larkspire {

UString FormatMessage(UStringView format, std::initializer_list<UStringView> args) {
  UString out;
  auto next = args.begin();
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = format.find(u"%s", pos);
    if (at == UStringView::npos || next == args.end()) break;
    out.append(format.substr(pos, at - pos));
    out.append(*next++);
    // Steps over the two characters of "%s".
    pos = at + 2;
  }
  out.append(format.substr(pos));
  return out;
}

}  // namespace larkspire
