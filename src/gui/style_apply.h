#pragma once
// Visual styles for the whole application: a style record becomes Qt's
// Fusion style with a palette made of the record's colours; the system
// record brings back the platform's own style and palette.

#include <QPalette>

#include "app/styles.h"

namespace larkspire {

// Remembers the platform's style; call once before any style is applied.
void RememberSystemStyle();

// The palette of a (non-system) style record.
QPalette PaletteOf(const TStylePalette& style);

// Restyles every window of the application; nullptr does nothing.
void ApplyStyle(const TStylePalette* style);

}  // namespace larkspire
