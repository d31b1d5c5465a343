#pragma once
// Pieces shared by the file calls of this layer (files.cpp, folder_tree.cpp).

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/files.h"

namespace larkspire::files_detail {

// Writes all of `bytes`, retrying short writes; false with errno set.
bool WriteAll(int fd, std::string_view bytes);
// A fresh hidden name for the temporary file of a write to file `name`:
// ".NAME.larkspire-XXXXXXXXXXXXXXXX.tmp".
std::string TempName(const std::string& name);
// The same beside `path`, in its folder.
std::string TempNameBeside(const std::string& path);

// The temporary files being written right now, for a signal handler to
// remove. A slot is claimed by setting its state to 1 (being filled), then
// 2 (holds a name); the handler only reads slots in state 2.
struct TPendingSlot;
// Registers `name` (a full path) as pending while it lives.
class TPendingTemp {
 public:
  explicit TPendingTemp(const std::string& name);
  ~TPendingTemp();
  TPendingTemp(const TPendingTemp&) = delete;
  TPendingTemp& operator=(const TPendingTemp&) = delete;

 private:
  TPendingSlot* m_slot = nullptr;
};

// `path` is the temporary file of a write going on in this process now.
bool IsPendingTemp(const std::string& path);

// Hands the bytes of `produce` to `fd`: 0, or the errno of what failed.
int ProduceInto(int fd, const TByteSource& produce);
// 0666 less the creation mask.
mode_t NewFileMode();
void SetError(TIoError* error, const std::string& path, int code);

}  // namespace larkspire::files_detail
