#pragma once
// TRowArena: the bump allocator behind the grid's row blocks. Blocks are
// carved from large chunks (backed by transparent huge pages where the
// system offers them), so a list of a million rows costs a few hundred
// page faults instead of tens of thousands and no per-block malloc header.
// Freed blocks are only counted; the owner compacts when the dead space
// outgrows the live data.

#include <cstddef>
#include <vector>

namespace larkspire {

class TRowArena {
 public:
  TRowArena() = default;
  TRowArena(const TRowArena&) = delete;
  TRowArena& operator=(const TRowArena&) = delete;
  TRowArena(TRowArena&& other) noexcept;
  TRowArena& operator=(TRowArena&& other) noexcept;
  ~TRowArena();

  // Blocks are 8-byte aligned: their sizes are rounded up to this.
  static constexpr std::size_t RoundUp(std::size_t bytes) { return (bytes + 7) & ~std::size_t{7}; }
  // `bytes` of uninitialised storage, 8-byte aligned (never null; throws
  // std::bad_alloc).
  unsigned char* Allocate(std::size_t bytes);
  // Gives back a block allocated with `bytes`: the last block allocated is
  // taken back at once (a row rewritten cell by cell reuses its place),
  // any other only counted as dead.
  void Release(unsigned char* block, std::size_t bytes);
  std::size_t LiveBytes() const { return m_live; }
  std::size_t DeadBytes() const { return m_dead; }
  // Bytes taken from the system.
  std::size_t ReservedBytes() const;

 private:
  struct Chunk {
    unsigned char* data;
    std::size_t size;
    bool mapped;
  };
  void Free();

  std::vector<Chunk> m_chunks;
  std::size_t m_used = 0;  // bytes used of the last chunk
  std::size_t m_live = 0, m_dead = 0;
};

}  // namespace larkspire
