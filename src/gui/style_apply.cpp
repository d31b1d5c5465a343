/*
 * Switches the application between the platform's look and Fusion coloured from a style record.
 * ApplyStyle first secures the platform style's name, then sets style and palette, and lastly
 * gives the existing grids their own colours. The remembered name is the only state kept here, and
 * it has to be taken before the first setStyle.
 */
#include "gui/style_apply.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "gui/grid_view.h"

namespace larkspire {

namespace {

// An empty name means that nothing has been remembered yet.
QString& SystemStyleName() {
  static QString name;
  return name;
}

// fromRgb ignores the alpha byte, so the colour is opaque: 0x204060 gives red 32, green 64, blue
// 96.
QColor Rgb(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

// The grids draw their fixed cells and lines in the style's own colours.
void ColourGrids(const TStylePalette* style) {
  // Reaches hidden grids too, but a grid built later stays uncoloured until the next ApplyStyle.
  for (QWidget* widget : QApplication::allWidgets()) {
    auto* table = qobject_cast<GridView*>(widget);
    if (!table) continue;
    if (!style || style->system) {
      // An empty palette sets no role, so the grid follows the application's palette again.
      table->setPalette(QPalette());
      continue;
    }
    // Only these two roles are overridden; the others still come from the application. Button
    // differs here because PaletteOf fills it with the push button colour.
    QPalette palette;
    palette.setColor(QPalette::Button, Rgb(style->fixedCell));
    palette.setColor(QPalette::Mid, Rgb(style->gridLine));
    table->setPalette(palette);
  }
}

}  // namespace

void RememberSystemStyle() {
  // Only the first call stores a name; a later one would otherwise record Fusion as the system
  // style.
  if (SystemStyleName().isEmpty()) SystemStyleName() = QApplication::style()->name();
}

QPalette PaletteOf(const TStylePalette& style) {
  QPalette palette;
  const QColor window = Rgb(style.window);
  const QColor windowText = Rgb(style.windowText);
  const QColor text = Rgb(style.text);
  const QColor buttonText = Rgb(style.buttonText);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, windowText);
  palette.setColor(QPalette::Base, Rgb(style.base));
  palette.setColor(QPalette::AlternateBase, Rgb(style.alternateBase));
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, Rgb(style.button));
  palette.setColor(QPalette::ButtonText, buttonText);
  palette.setColor(QPalette::Highlight, Rgb(style.highlight));
  palette.setColor(QPalette::HighlightedText, Rgb(style.highlightedText));
  palette.setColor(QPalette::ToolTipBase, Rgb(style.base));
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, windowText.darker(150));
  palette.setColor(QPalette::Link, Rgb(style.highlight));
  palette.setColor(QPalette::BrightText, Qt::red);
  // The bevel shades derive from the button colour: a brightness of 100 gives 150 for Light, 125
  // for Midlight and 50 for Dark.
  palette.setColor(QPalette::Light, Rgb(style.button).lighter(150));
  palette.setColor(QPalette::Midlight, Rgb(style.button).lighter(125));
  palette.setColor(QPalette::Mid, Rgb(style.gridLine));
  palette.setColor(QPalette::Dark, Rgb(style.button).darker(200));
  palette.setColor(QPalette::Shadow, Qt::black);
  // Disabled controls: their text halfway to the background.
  const auto halfway = [](const QColor& a, const QColor& b) {
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
  };
  // These must follow the calls above, which set a role for all colour groups and would overwrite
  // the disabled shades. Channels of 240 and 41 meet at 140, rounded down.
  palette.setColor(QPalette::Disabled, QPalette::WindowText, halfway(windowText, window));
  palette.setColor(QPalette::Disabled, QPalette::Text, halfway(text, Rgb(style.base)));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, halfway(buttonText, Rgb(style.button)));
  return palette;
}

void ApplyStyle(const TStylePalette* style) {
  if (!style) return;
  RememberSystemStyle();
  if (style->system) {
    QApplication::setStyle(QStyleFactory::create(SystemStyleName()));
    // Must come after setStyle, as the standard palette is asked of the style now in force.
    QApplication::setPalette(QApplication::style()->standardPalette());
  } else {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(PaletteOf(*style));
  }
  ColourGrids(style);
}

}  // namespace larkspire
