#pragma once
// The destination copy: where a listed file's converted or copied version
// is stored below the destination folder.

#include <string>

#include "platform/ustring.h"

namespace larkspire {

// The destination folder text with one trailing "/" removed (a root "/"
// stays as it is), one "/", and `sourcePath` without its first
// length(sourceFolder) characters and without a leading "/". So exactly one
// separator stands at the join whether or not either text ends or starts
// with one. `sourcePath` is expected to begin with `sourceFolder` (a
// check-list path); a shorter path gives an empty relative part. The
// result is a native path.
std::string DestinationCopy(UStringView sourceFolder, UStringView destFolder, UStringView sourcePath);
// The relative part alone: where the copy lies below the destination
// folder, as a native path (empty for the source folder itself).
std::string RelativeToSource(UStringView sourceFolder, UStringView sourcePath);

}  // namespace larkspire
