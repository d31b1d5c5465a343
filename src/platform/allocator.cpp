#include "platform/allocator.h"

#include <cstdlib>  // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace larkspire {

void TuneAllocator() {
#if defined(__GLIBC__)
  // 32 MiB is the largest threshold glibc accepts on 64-bit systems.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  // The heap grows once now by kHugeHeap, kept (the trim threshold is
  // higher), and that part may be backed by huge pages: a run fills fresh
  // memory it touches once, and on a virtual machine each small page's
  // fault costs microseconds.
  constexpr std::size_t kHugeHeap = std::size_t{64} << 20;
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  mallopt(M_TOP_PAD, static_cast<int>(kHugeHeap));
  if (void* grow = std::malloc(std::size_t{1} << 20)) {
    const auto at = reinterpret_cast<std::uintptr_t>(grow);
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    // Only where the block came from the break-grown heap.
    if (at < end && end - at <= kHugeHeap + (std::size_t{2} << 20)) {
      const std::uintptr_t from = (at + kHugePage - 1) & ~(kHugePage - 1);
      const std::uintptr_t to = end & ~(kHugePage - 1);
      if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    std::free(grow);
  }
  mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#endif
}

}  // namespace larkspire
