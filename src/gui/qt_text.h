#pragma once
// UI text between the models (UTF-16 std::u16string) and Qt (QString).
// Both are UTF-16: the code units are copied unchanged, so a lone surrogate
// that stands for an undecodable byte survives the trip.

#include <QString>

#include "platform/ustring.h"

namespace larkspire {

// The same code units as a QString (no byte-order mark handling, no checks).
inline QString ToQString(UStringView text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// The same code units as a UString.
inline UString FromQString(const QString& text) { return text.toStdU16String(); }

// A native path (bytes) as Qt's file APIs expect it, and back.
QString PathToQString(const std::string& path);
std::string PathFromQString(const QString& path);

}  // namespace larkspire
