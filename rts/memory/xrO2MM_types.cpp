// What registration and the first use of a type descriptor check of the
// type information that generated code emits: module descriptors, type
// descriptors and pointer-layout scripts. A mistake there ends, without
// these checks, in a fault far from its cause, a collection that never
// ends, or live objects freed; here it ends the program with one line
// naming the module, the type and the script item.
//
// Always checked, at registration: a module registered twice, records in
// read-only data, each descriptor's own fields. In the checked mode also
// the scripts, and every descriptor that KRT_NEW, KRT_NEW_OPEN and the
// guards meet for the first time, and KRT_NEW's size.
#include <stdio.h>

#include "xrChecked.h"
#include "xrO2MM.h"

using namespace krt;

namespace {

// ---- Names in messages: a name when it can be read, else an address ----

const char *module_name(const KRT_ModuleDesc *m, char *out) {
  if (m == nullptr) return "(no module)";
  if (checked::readable(m, sizeof *m) && m->name != nullptr) {
    size_t n = 0;
    while (n < 64 && checked::readable(m->name + n, 1) && m->name[n] != '\0') n++;
    if (n > 0) {
      snprintf(out, 96, "%.*s", int(n), m->name);
      return out;
    }
  }
  snprintf(out, 96, "(module descriptor at %p)", static_cast<const void *>(m));
  return out;
}

// "type T (module M)", the words every message about a descriptor starts with.
struct TypeWords {
  char text[200];
  TypeWords(const KRT_TD *td, const KRT_ModuleDesc *m) {
    char type[96], module[96];
    snprintf(text, sizeof text, "type %s (module %s)", checked::type_name(td, type), module_name(m, module));
  }
};

bool is_descriptor(const KRT_TD *td) {
  return td != nullptr && checked::readable(td, sizeof *td) && td->magic == KRT_TD_MAGIC;
}

// ---- Descriptors remembered as checked: a fixed table, nothing allocated ----

constexpr uint32_t SEEN_SIZE = 4096;  // a power of 2
const KRT_TD *seen[SEEN_SIZE];

uint32_t seen_slot(const KRT_TD *td) { return (uint32_t(uintptr_t(td)) >> 3) * 2654435761u >> 20; }

bool was_seen(const KRT_TD *td) {
  for (uint32_t i = seen_slot(td), n = 0; n < SEEN_SIZE; i = (i + 1) & (SEEN_SIZE - 1), n++) {
    if (seen[i] == td) return true;
    if (seen[i] == nullptr) return false;
  }
  return false;
}

// A full table remembers no more: those descriptors are checked at each use.
void remember(const KRT_TD *td) {
  for (uint32_t i = seen_slot(td), n = 0; n < SEEN_SIZE; i = (i + 1) & (SEEN_SIZE - 1), n++) {
    if (seen[i] == td) return;
    if (seen[i] == nullptr) {
      seen[i] = td;
      return;
    }
  }
}

// ---- A descriptor's own fields ----

// The fields registration and the collector rely on. `m` is the module that
// registers the descriptor, or the one it names.
void check_fields(const KRT_TD *td, const KRT_ModuleDesc *m) {
  const TypeWords w(td, m);
  if (!checked::readable(td, sizeof *td)) checked::fail("%s: the type descriptor cannot be read", w.text);
  if (td->magic != KRT_TD_MAGIC)
    checked::fail("%s: magic is 0x%08x, not KRT_TD_MAGIC (0x93678150)", w.text, unsigned(td->magic));
  if (td->offsets == nullptr)
    checked::fail("%s: offsets is NULL (a record without pointers has the script {KRT_TAG_END})", w.text);
  if (td->actual == nullptr) checked::fail("%s: actual is NULL (it must be the descriptor itself)", w.text);
  const int level = td->level;
  if (level < 0 || level > 15) checked::fail("%s: level %d is beyond the base table (levels 0 to 15)", w.text, level);
  // A component's copy names the original, whose actual it is.
  const KRT_TD *self = td->base[level];
  if (self != td && !(is_descriptor(self) && self->actual == td))
    checked::fail("%s: base[%d] (its level) is not the descriptor itself", w.text, level);
  for (int i = 0; i < level; i++) {
    const KRT_TD *b = td->base[i];
    if (!is_descriptor(b) || b->level != i)
      checked::fail("%s: base[%d] is not a type descriptor of level %d (the base type's table is not copied)",
                    w.text, i, i);
  }
}

// ---- Scripts (the grammar is beside KRT_TAG_* in krt_heap.h) ----

// Where a script belongs: a type's script of records of `size` bytes, or a
// module's globals script (`globals`), whose positions are addresses.
struct ScriptOwner {
  const char *words;  // "type T (module M)" or "module M"
  bool globals;
  uint32_t size;
};

struct ScriptReader {
  const ScriptOwner &owner;
  const uint32_t *s;
  uint32_t word = 0;  // the word being read
  uint32_t item = 0;  // the item it belongs to
  uint32_t item_word = 0;

  [[noreturn]] void fail(const char *what, uint32_t a = 0, uint32_t b = 0) {
    char text[200];
    snprintf(text, sizeof text, what, unsigned(a), unsigned(b));
    checked::fail("%s, %s script item %u (word %u): %s", owner.words, owner.globals ? "globals" : "pointer-layout",
                  unsigned(item), unsigned(item_word), text);
  }

  uint32_t next() {
    if (!checked::readable(&s[word], 4))
      fail(word == 0 ? "the script cannot be read" : "the script runs into memory that cannot be read (no KRT_TAG_END?)");
    return s[word++];
  }

  // A place of `bytes` bytes at position p.
  void place(uint32_t p, uint32_t bytes) {
    if (owner.globals) {
      if (!checked::writable(reinterpret_cast<void *>(p)))
        fail("0x%x is not the address of writable data (a globals script holds addresses, not offsets)", p);
      return;
    }
    if (p < 4) fail("position %u lies before the record (a position is the field's offset + 4)", p);
    if (uint64_t(p) - 4 + bytes > owner.size)
      fail("position %u lies beyond the record's size %u (a wrong size, or no KRT_TAG_END)", p, owner.size);
  }

  const KRT_TD *record_type() {
    const KRT_TD *td = reinterpret_cast<const KRT_TD *>(next());
    if (td == nullptr) fail("KRT_TAG_REC names no type descriptor (NULL)");
    if (!is_descriptor(td)) fail("KRT_TAG_REC names 0x%x, which is not a type descriptor", uint32_t(uintptr_t(td)));
    return td;
  }

  void array(uint32_t first, uint32_t last, uint32_t size) {
    if (last < first) fail("the array's last element comes before its first (first and last swapped?)");
    if (size != 0 && (last - first) % size != 0)
      fail("the array's first and last elements lie %u bytes apart, not a multiple of the element size %u",
           last - first, size);
  }

  void read() {
    for (;; item++) {
      item_word = word;
      const uint32_t w = next();
      if (w == KRT_TAG_END) return;
      if (w == KRT_TAG_REC) {
        const KRT_TD *td = record_type();
        place(next(), td->size);
      } else if (w == KRT_TAG_ARR) {
        const uint32_t last = next();
        const uint32_t third = next();
        if (third == KRT_TAG_REC) {
          const KRT_TD *td = record_type();
          const uint32_t first = next();
          array(first, last, td->size);
          place(first, td->size);
          place(last, td->size);
        } else {
          array(third, last, 4);
          place(third, 4);
          place(last, 4);
        }
      } else {
        place(w, 4);
      }
    }
  }
};

void check_script(const uint32_t *s, const ScriptOwner &owner) {
  ScriptReader{owner, s}.read();
}

void check_type_script(const KRT_TD *td, const KRT_ModuleDesc *m) {
  const TypeWords w(td, m);
  check_script(td->offsets, ScriptOwner{w.text, false, td->size});
}

bool is_registered(const KRT_ModuleDesc *md) {
  for (const KRT_ModuleDesc *m = KRT_MODULES; m != nullptr; m = m->next)
    if (m == md) return true;
  return false;
}

}  // namespace

namespace krt::xrO2MM::check {

void module(KRT_ModuleDesc *md) {
  char name[96];
  if (md == nullptr) checked::fail("a module registers with no module descriptor (NULL)");
  if (!checked::readable(md, sizeof *md))
    checked::fail("the module descriptor at %p cannot be read", static_cast<void *>(md));
  if (is_registered(md)) checked::fail("module %s is registered twice", module_name(md, name));
  if (!checked::writable(md))
    checked::fail("module %s: its descriptor is in read-only data (registration links it)", module_name(md, name));
  uint32_t count = 0;
  for (KRT_TD *t = md->types; t != nullptr; t = t->next) {
    const TypeWords w(t, md);
    if (!checked::readable(t, sizeof *t)) checked::fail("%s: the type descriptor cannot be read", w.text);
    if (!checked::writable(t))
      checked::fail("%s: the descriptor is in read-only data (registration fixes it up)", w.text);
    check_fields(t, md);
    if (++count > 65536) checked::fail("module %s: its type list does not end (a loop through next?)", module_name(md, name));
  }
  if (!checked::on) return;
  if (md->offs != nullptr) {
    char words[110];
    snprintf(words, sizeof words, "module %s", module_name(md, name));
    check_script(md->offs, ScriptOwner{words, true, 0});
  }
  for (KRT_TD *t = md->types; t != nullptr; t = t->next) {
    if (t->module != nullptr && t->module != md) {
      const TypeWords w(t, md);
      char other[96];
      checked::fail("%s: its descriptor names module %s as its own", w.text, module_name(t->module, other));
    }
    check_type_script(t, md);
    remember(t);
  }
}

// A descriptor that an entry meets: checked the first time, then remembered.
void type(const char *entry, const KRT_TD *td) {
  if (td == nullptr) checked::fail("%s: the type descriptor is NULL", entry);
  if (was_seen(td)) return;
  if (td == reinterpret_cast<const KRT_TD *>(&krt_td_null))
    checked::fail("%s: the descriptor at %p is the variable krt_td_null, not the descriptor it holds "
                  "(&krt_td_null in place of krt_td_null)", entry, static_cast<const void *>(td));
  if (!is_descriptor(td)) {
    char type[96];
    checked::fail("%s: %s is not a type descriptor (its magic is not KRT_TD_MAGIC)", entry, checked::type_name(td, type));
  }
  const KRT_ModuleDesc *m = td->module;
  if (m != nullptr && !checked::readable(m, sizeof *m)) {
    const TypeWords w(td, m);
    checked::fail("%s: %s: its module descriptor cannot be read", entry, w.text);
  }
  check_fields(td, m);
  check_type_script(td, m);
  // Registration fixes up the types of a module's list only; a type left out
  // of a registered module's list is never fixed up.
  if (m != nullptr && is_registered(m)) {
    bool listed = false;
    uint32_t n = 0;
    for (const KRT_TD *t = m->types; t != nullptr && !listed && n < 65536; t = t->next, n++) listed = t == td;
    if (!listed) {
      const TypeWords w(td, m);
      checked::fail("%s: %s is not in its module's type list", entry, w.text);
    }
  }
  remember(td);
}

void new_object(const KRT_TD *td, uint32_t size) {
  type("KRT_NEW", td);
  // A record, or an array of such records: the collector scans the object
  // as its size divided by the descriptor's.
  if (td != krt_td_null && (size == 0 || td->size == 0 || size % td->size != 0)) {
    const TypeWords w(td, td->module);
    checked::fail("KRT_NEW: size %u is not a whole number of records of the size %u of %s", unsigned(size),
                  unsigned(td->size), w.text);
  }
}

void open_array(const KRT_TD *td, uint32_t elem_size) {
  type("KRT_NEW_OPEN", td);
  if (td != krt_td_null && elem_size != td->size) {
    const TypeWords w(td, td->module);
    checked::fail("KRT_NEW_OPEN: element size %u differs from the size %u of %s", unsigned(elem_size),
                  unsigned(td->size), w.text);
  }
}

}  // namespace krt::xrO2MM::check
