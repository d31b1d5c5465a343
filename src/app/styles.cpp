#include "app/styles.h"

namespace larkspire {

const std::vector<TStylePalette>& StylePalettes() {
  // name, system, window, windowText, base, alternateBase, text, button,
  // buttonText, highlight, highlightedText, fixedCell, gridLine
  static const std::vector<TStylePalette> styles = {
      {u"System", true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      // Warm dark brown with gold accents: the start style.
      {u"Auric", false, 0x2B2118, 0xEEDFC0, 0x1F1812, 0x281F17, 0xF2E6CC, 0x3D2F21, 0xF4D27A, 0xC9A227, 0x1A140E,
       0x4A3A28, 0x5C4A33},
      // Neutral charcoal for long sessions in a dark room.
      {u"Carbon", false, 0x2D2D30, 0xDCDCDC, 0x1E1E1E, 0x252526, 0xE8E8E8, 0x3E3E42, 0xF1F1F1, 0x3A7BD5, 0xFFFFFF,
       0x333337, 0x46464A},
      // Cool light blue on white.
      {u"Glacier", false, 0xEAF1F8, 0x1B2A3A, 0xFFFFFF, 0xF3F7FB, 0x111B26, 0xD5E3F0, 0x1B2A3A, 0x4A90D9, 0xFFFFFF,
       0xDCE7F2, 0xB8CADB},
      // Muted green, medium contrast.
      {u"Moss", false, 0x2F3A2C, 0xE1E8D5, 0x252E23, 0x2B3528, 0xEAF0DF, 0x44523F, 0xEEF3E4, 0x8DB255, 0x17200F,
       0x3A4836, 0x55634F},
  };
  return styles;
}

const TStylePalette* FindStyle(UStringView name) {
  for (const auto& style : StylePalettes())
    if (name == style.name) return &style;
  return nullptr;
}

}  // namespace larkspire
