/*
 * Hands out blocks by advancing an offset in the newest chunk and adds a chunk when a block does
 * not fit. m_used describes only that chunk, so the unused tail of an earlier one is not
 * revisited. Release steps the offset back for the block at its end; other blocks move from live
 * to dead, and their memory stays reserved until the arena is destroyed or assigned over.
 */
#include "platform/row_arena.h"

#include <algorithm>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace larkspire {

namespace {

constexpr std::size_t kFirstChunk = 64 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kLargestChunk = 4 * kHugePage;

}  // namespace

TRowArena::TRowArena(TRowArena&& other) noexcept
    : m_chunks(std::move(other.m_chunks)),
      m_used(std::exchange(other.m_used, 0)),
      m_live(std::exchange(other.m_live, 0)),
      m_dead(std::exchange(other.m_dead, 0)) {
  other.m_chunks.clear();
}

TRowArena& TRowArena::operator=(TRowArena&& other) noexcept {
  if (this != &other) {
    // Every block of the old arena ends here, so TRowStore::Clear copies the live ones out before
    // assigning.
    Free();
    m_chunks = std::move(other.m_chunks);
    other.m_chunks.clear();
    m_used = std::exchange(other.m_used, 0);
    m_live = std::exchange(other.m_live, 0);
    m_dead = std::exchange(other.m_dead, 0);
  }
  return *this;
}

TRowArena::~TRowArena() { Free(); }

void TRowArena::Free() {
  for (const Chunk& chunk : m_chunks) {
#ifdef __linux__
    if (chunk.mapped) {
      ::munmap(chunk.data, chunk.size);
      continue;
    }
#endif
    delete[] chunk.data;
  }
  m_chunks.clear();
  m_used = 0;
}

void TRowArena::Release(unsigned char* block, std::size_t bytes) {
  bytes = RoundUp(bytes);
  m_live -= bytes;
  // With m_used at 96, a 24-byte block is taken back only if it starts at offset 72 of the last
  // chunk.
  if (!m_chunks.empty() && m_used >= bytes && block == m_chunks.back().data + (m_used - bytes)) {
    m_used -= bytes;
    return;
  }
  m_dead += bytes;
}

std::size_t TRowArena::ReservedBytes() const {
  std::size_t total = 0;
  for (const Chunk& chunk : m_chunks) total += chunk.size;
  return total;
}

unsigned char* TRowArena::Allocate(std::size_t bytes) {
  bytes = RoundUp(bytes);
  if (!m_chunks.empty() && m_chunks.back().size - m_used >= bytes) {
    unsigned char* block = m_chunks.back().data + m_used;
    m_used += bytes;
    m_live += bytes;
    return block;
  }
  // Chunks double up to the largest size; a block bigger than that gets a
  // chunk of its own size.
  const std::size_t previous = m_chunks.empty() ? kFirstChunk / 2 : m_chunks.back().size;
  // Sizes run 64 KiB, 128 KiB and so on to 8 MiB; after a 20 MiB block the next chunk is 8 MiB
  // again.
  const std::size_t size = std::max(std::min(previous * 2, kLargestChunk), bytes);
  Chunk chunk{nullptr, size, false};
#ifdef __linux__
  if (size >= kHugePage) {
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    ::madvise(data, size, MADV_HUGEPAGE);
    // The flag makes Free use munmap, as delete[] must not see mapped memory.
    chunk = {static_cast<unsigned char*>(data), size, true};
  }
#endif
  if (!chunk.data) chunk.data = new unsigned char[size];
  m_chunks.push_back(chunk);
  m_used = bytes;
  m_live += bytes;
  return chunk.data;
}

}  // namespace larkspire
