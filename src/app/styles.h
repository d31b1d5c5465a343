#pragma once
// The visual styles: named palettes the window applies by name. The system
// style is the plain look of the platform and carries no palette.

#include <cstdint>
#include <vector>

#include "platform/ustring.h"

namespace larkspire {

// Colours as 0xRRGGBB.
struct TStylePalette {
  const char16_t* name;
  bool system;               // the platform's own look: the colours are unused
  std::uint32_t window;      // window and dialog background
  std::uint32_t windowText;  // labels, check boxes
  std::uint32_t base;        // edit fields, memos, grid cells
  std::uint32_t alternateBase;
  std::uint32_t text;        // text in edit fields, memos, grid cells
  std::uint32_t button;
  std::uint32_t buttonText;
  std::uint32_t highlight;   // selection
  std::uint32_t highlightedText;
  std::uint32_t fixedCell;   // fixed rows and columns of the grids
  std::uint32_t gridLine;
};

// Every style, the system style first, then the program's own.
const std::vector<TStylePalette>& StylePalettes();
// The style of that exact name (letter case counts); nullptr when none.
const TStylePalette* FindStyle(UStringView name);

}  // namespace larkspire
