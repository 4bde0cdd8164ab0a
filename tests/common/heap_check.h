// The object heap seen from outside: a walk of every block through the
// core's lists that checks the heap's invariants and answers where an object
// lies, so that tests state what they expect of the heap instead of
// recomputing how the allocator places things.
//
// What a sound heap looks like between two calls of the run-time:
//   - the block lists are circular and doubly linked; every block carries the
//     magic word and its list's class, is in one list only, and (small and
//     normal blocks) knows which list holds it;
//   - a normal block is tiled exactly by objects and free runs, a small block
//     by slots of its class up to its frontier, and every header's distance
//     leads back to its block; a large block holds one object;
//   - each block's `avail` is what the walk finds free; a small block's free
//     list holds exactly its free slots; a small block is in the f list
//     exactly when it has room;
//   - the objects found add up to KRT_usedmem bytes and KRT_objects objects;
//   - KRT_busymem is the bytes of the blocks on the lists and of the local
//     heaps' blocks; every byte the core maps is in a block on a list, in a
//     spare block or in the unused rest of the chunk it mapped last;
//   - no object carries `mark`, `moved` or `ambiguous`: those live only
//     during a collection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "krt_heap.h"

// One object or free place found by the walk.
struct HeapPlace {
  const KRT_ObjHeader *header;
  xrMM_Block *block;
  uint32_t size_class;  // 0 normal, 1..20 small, xrMM_LARGE_CLASS
  uint32_t size;        // bytes, header included (a large object's too)
  bool free;            // a free slot or free run
};

// A snapshot of the heap, taken when it is made; it describes the heap until
// the next allocation or collection.
class HeapView {
 public:
  HeapView();
  // The first broken invariant, described; empty when the heap is sound.
  const std::string &problem() const { return problem_; }
  // The place whose data starts at `data` (a pointer as a program holds it),
  // or nullptr when no object or free place starts there.
  const HeapPlace *find(const void *data) const;
  // Is `data` an object the heap still holds (neither free nor given back)?
  bool allocated(const void *data) const;
  uint32_t objects() const { return objects_; }
  uint64_t bytes() const { return bytes_; }

 private:
  std::vector<HeapPlace> places_;  // in ascending address order
  std::string problem_;
  uint32_t objects_ = 0;
  uint64_t bytes_ = 0;
};

// The first broken invariant of the heap now; empty when it is sound, so a
// test says EXPECT_EQ(check_heap(), "").
std::string check_heap();

// One collection cycle, as a program asks for it (KRT_COLLECTOR_PROC), then
// check_heap(): where a test collects, it says
// EXPECT_EQ(collect_and_check(), "").
std::string collect_and_check();

// Bytes the heap gave the object at `data`, header included, read from its
// header (a large object's from its block). No walk: fit for every object.
uint32_t heap_object_bytes(const void *data);

// Shorthands for one question at a time (each walks the whole heap).
bool heap_holds(const void *data);
// The place of the object at `data`; size_class and block are those of the
// block it lies in. Fails the current test when there is none.
HeapPlace heap_place(const void *data);
