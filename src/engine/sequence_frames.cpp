#include "engine/sequence_frames.h"

#include <mutex>
#include <new>

namespace tz {

namespace {

constexpr std::size_t kLine = 64;
constexpr std::size_t kClasses = 16;  // frames up to 1 KiB are pooled
constexpr std::size_t kFramesPerBlock = 32;
constexpr std::size_t kWarmClasses = 8;  // up to 512 bytes

struct FreeFrame {
  FreeFrame* next;
};

struct FramePool {
  std::mutex mutex;
  FreeFrame* free[kClasses] = {};
  void* blocks = nullptr;  // kept for the life of the process, linked through their first line

  // Lays out a block of frames of class c.
  void grow(std::size_t c) {
    const std::size_t size = (c + 1) * kLine;
    auto* block =
        static_cast<char*>(::operator new (kLine + size * kFramesPerBlock, std::align_val_t{kLine}));
    *reinterpret_cast<void**>(block) = blocks;
    blocks = block;
    block += kLine;
    for (std::size_t i = kFramesPerBlock; i-- > 0;) {
      auto* f = reinterpret_cast<FreeFrame*>(block + i * size);
      f->next = free[c];
      free[c] = f;
    }
  }
  // The common sizes are there from the first sequence (in the menu): the first aim in a
  // level does not allocate.
  FramePool() {
    for (std::size_t c = 0; c < kWarmClasses; ++c) grow(c);
  }
};

// Never destroyed: a sequence may be given back during static destruction.
FramePool& pool() {
  static FramePool* p = new FramePool;
  return *p;
}

std::size_t classOf(std::size_t bytes) { return (bytes + kLine - 1) / kLine - 1; }

}  // namespace

void* takeSequenceFrame(std::size_t bytes) {
  const std::size_t c = classOf(bytes);
  if (c >= kClasses) return ::operator new (bytes, std::align_val_t{kLine});
  FramePool& p = pool();
  std::lock_guard lock(p.mutex);
  // A block at once: the first frame of a size costs one allocation, the next 31 none.
  if (!p.free[c]) p.grow(c);
  FreeFrame* f = p.free[c];
  p.free[c] = f->next;
  return f;
}

void giveBackSequenceFrame(void* frame, std::size_t bytes) {
  const std::size_t c = classOf(bytes);
  if (c >= kClasses) {
    ::operator delete (frame, std::align_val_t{kLine});
    return;
  }
  FramePool& p = pool();
  std::lock_guard lock(p.mutex);
  auto* f = static_cast<FreeFrame*>(frame);
  f->next = p.free[c];
  p.free[c] = f;
}

}  // namespace tz
