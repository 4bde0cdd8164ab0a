// The operating-system memory layer: word clearing, queries and limits, the
// allocation wrappers, the block manager, and the page-protected blocks
// (whose faults are probed in a child program).
#include <gtest/gtest.h>
#include <malloc.h>
#include <string.h>

#include <vector>

#include "child.h"
#include "krt_memory.h"

namespace {

TEST(OsMem, ZeroMemClearsExactlyNWords) {
  struct {
    uint32_t offset, n;  // in words, into a 10-word buffer
  } const cases[] = {{1, 0}, {1, 1}, {1, 3}, {0, 10}, {9, 1}, {4, 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " n " << c.n);
    uint32_t words[10];
    memset(words, 0xab, sizeof words);
    KRT_ZEROMEM(words + c.offset, c.n);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(words);
    for (uint32_t i = 0; i < sizeof words; i++) {
      const bool cleared = i >= 4 * c.offset && i < 4 * (c.offset + c.n);
      ASSERT_EQ(bytes[i], cleared ? 0 : 0xab) << "byte " << i;
    }
  }
  KRT_ZEROMEM(nullptr, 0);  // nothing to write, nothing touched
}

TEST(OsMem, QueriesAndLimits) {
  EXPECT_EQ(KRT_GetAvailablePhysicalMemory(), 0xFFFFFFFFu);
  for (uint32_t before : {0u, 5u, 0x40000000u, 0xFFFFFFFFu}) {
    uint32_t limit = before;
    KRT_SetSystemDependentHeapLimit(&limit);
    EXPECT_EQ(limit, 1073741824u);
  }
  KRT_InitMem();
  KRT_InitHeap();
  KRT_DestroyHeap();
}

TEST(OsMem, AllocationWrappers) {
  void *(*const allocators[])(uint32_t) = {KRT_malloc, KRT_gmalloc, KRT_AllocMem};
  for (auto allocate : allocators) {
    for (uint32_t size : {1u, 12u, 4096u, 100000u}) {
      char *p = static_cast<char *>(allocate(size));
      ASSERT_NE(p, nullptr);
      EXPECT_GE(malloc_usable_size(p), size);
      memset(p, 0x11, size);
      if (allocate == KRT_gmalloc) KRT_gfree(p);
      else KRT_free(p);
    }
  }
  KRT_free(nullptr);
  KRT_gfree(nullptr);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer reports instead of returning NIL
  EXPECT_EQ(KRT_malloc(0xFFFFFFF0u), nullptr);
  EXPECT_EQ(KRT_gmalloc(0xFFFFFFF0u), nullptr);
  EXPECT_EQ(KRT_AllocMem(0xFFFFFFF0u), nullptr);
#endif
}

// Three blocks of `size` bytes: distinct, and writable to their last byte
// (the sanitizer build catches a short block).
void expect_blocks_of(uint32_t size) {
  SCOPED_TRACE(size);
  void *blocks[3];
  for (int n = 0; n < 3; n++) {
    blocks[n] = xrBlockManager_alloc();
    ASSERT_NE(blocks[n], nullptr);
    EXPECT_GE(malloc_usable_size(blocks[n]), size);
    memset(blocks[n], n, size);
  }
  EXPECT_NE(blocks[0], blocks[1]);
  EXPECT_NE(blocks[1], blocks[2]);
  for (void *b : blocks) xrBlockManager_free(b);
}

TEST(OsMem, BlockManagerHandsOutBlocksOfTheSetSize) {
  xrBlockManager_BEGIN();
  xrBlockManager_BEGIN();
  expect_blocks_of(16384);  // until a size is set: what the local heaps need
  for (uint32_t size : {8u, 100u, 65536u, 16384u}) {
    xrBlockManager_init(size);
    expect_blocks_of(size);
  }
  xrBlockManager_exit();
}

// Ranges that cannot be reserved give NIL, and freeAll then has nothing to
// give back.
TEST(OsMem, BallsThatCannotBeReserved) {
  struct {
    uint32_t n, s;
  } const cases[] = {
      {65536, 65536},        // 2^32: does not fit in 32 bits
      {2, 0x80000000u},      // the same, the other way round
      {0xFFFFFFFFu, 16384},  // far beyond
      {0, 16384},            // nothing to reserve
      {4, 0},
      {1, 0xFFFFF000u},      // fits, but not in a 32-bit address space
  };
  for (const auto &c : cases) {
    EXPECT_EQ(KRT_initBalls(c.n, c.s), nullptr) << c.n << " x " << c.s;
    KRT_freeAll();
  }
}

TEST(OsMem, BallsOpenAndCloseBlocks) {
  ChildResult r = run_program("balls");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "aligned: yes\n"
            "before alloc: fault fault\n"
            "alloc returns the block: yes\n"
            "after alloc: ok ok\n"
            "neighbours: fault fault fault fault\n"
            "after free: fault fault\n"
            "held before freeAll: 16\n"
            "held after freeAll: 0\n");
}

}  // namespace
