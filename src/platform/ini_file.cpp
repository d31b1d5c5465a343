// PLACEHOLDER: replaced by the real INI reader and writer.
#include "platform/ini_file.h"

namespace larkspire {

TIniFile::TIniFile(std::string path) : m_path(std::move(path)) {}
UString TIniFile::ReadString(UStringView, UStringView, UStringView fallback) const { return UString(fallback); }
void TIniFile::WriteString(UStringView, UStringView, UStringView) {}
void TIniFile::DeleteKey(UStringView, UStringView) {}
void TIniFile::EraseSection(UStringView) {}
std::vector<UString> TIniFile::ReadSections() const { return {}; }
std::vector<UString> TIniFile::ReadSectionKeys(UStringView) const { return {}; }
void TIniFile::Load() const {}
void TIniFile::Save() {}

}  // namespace larkspire
