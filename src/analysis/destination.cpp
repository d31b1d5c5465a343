/*
 * Maps a source path to its place below the destination by cutting the source folder off by length
 * and joining the rest as text, without touching the disk.
 */
#include "analysis/destination.h"

namespace larkspire {

namespace {

UStringView Relative(UStringView sourceFolder, UStringView sourcePath) {
  // The prefix is not compared, so the caller must pass a path that begins with the folder.
  UStringView relative = sourceFolder.size() < sourcePath.size() ? sourcePath.substr(sourceFolder.size()) : UStringView();
  if (!relative.empty() && relative.front() == u'/') relative.remove_prefix(1);
  return relative;
}

}  // namespace

std::string RelativeToSource(UStringView sourceFolder, UStringView sourcePath) {
  return TextToPath(Relative(sourceFolder, sourcePath));
}

std::string DestinationCopy(UStringView sourceFolder, UStringView destFolder, UStringView sourcePath) {
  const UStringView relative = Relative(sourceFolder, sourcePath);
  UStringView folder = destFolder;
  // "/out/" and "/out" both give "/out/a.c"; a root "/" becomes empty here and gets its slash back
  // below.
  if (!folder.empty() && folder.back() == u'/') folder.remove_suffix(1);
  UString copy;
  copy.reserve(folder.size() + 1 + relative.size());
  copy.append(folder);
  copy.push_back(u'/');
  copy.append(relative);
  return TextToPath(copy);
}

}  // namespace larkspire
