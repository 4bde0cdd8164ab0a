// Pointer-layout scripts as the compiler writes them, built by name instead
// of as raw words (the grammar is beside KRT_TAG_* in krt_heap.h):
//
//   static Script node = Script().pointer(offsetof(Node, next)).end();
//   make_type_desc(Node_td, "Node", sizeof(Node), node.data());
//
//   static Script globals = GlobalsScript().pointers(&g[0], &g[N - 1]).end();
//
// In a type's script a position is the field's byte offset plus 4; in a
// module's script it is the global's address. The builder adds the 4 here
// and nowhere else. A script must outlive the descriptor that names it, and
// stays writable: registering a module rewrites the descriptors it names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "krt_heap.h"

class Script {
 public:
  Script() : bias_(4) {}

  // One pointer field at byte offset `at`.
  Script &pointer(uint32_t at) { return put({place(at)}); }
  // An array of pointers from the element at `first` to the one at `last`.
  Script &pointers(uint32_t first, uint32_t last) { return put({KRT_TAG_ARR, place(last), place(first)}); }
  // An embedded record of type `td` at `at`.
  Script &record(const KRT_TD *td, uint32_t at) { return put({KRT_TAG_REC, word(td), place(at)}); }
  // An array of records of type `td` from the one at `first` to the one at `last`.
  Script &records(const KRT_TD *td, uint32_t first, uint32_t last) {
    return put({KRT_TAG_ARR, place(last), KRT_TAG_REC, word(td), place(first)});
  }
  Script &end() { return put({KRT_TAG_END}); }

  uint32_t *data() { return words_.data(); }
  const std::vector<uint32_t> &words() const { return words_; }

 protected:
  explicit Script(uint32_t bias) : bias_(bias) {}
  static uint32_t word(const void *p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
  uint32_t place(uint32_t at) const { return at + bias_; }
  Script &put(std::initializer_list<uint32_t> w) {
    words_.insert(words_.end(), w);
    return *this;
  }

 private:
  uint32_t bias_;
  std::vector<uint32_t> words_;
};

// A module's script: positions are the addresses of its globals.
class GlobalsScript : public Script {
 public:
  GlobalsScript() : Script(0) {}
  GlobalsScript &pointer(const void *global) { return as(Script::pointer(word(global))); }
  GlobalsScript &pointers(const void *first, const void *last) {
    return as(Script::pointers(word(first), word(last)));
  }
  GlobalsScript &record(const KRT_TD *td, const void *global) { return as(Script::record(td, word(global))); }
  GlobalsScript &records(const KRT_TD *td, const void *first, const void *last) {
    return as(Script::records(td, word(first), word(last)));
  }
  GlobalsScript &end() { return as(Script::end()); }

 private:
  static GlobalsScript &as(Script &s) { return static_cast<GlobalsScript &>(s); }
};
