// libFuzzer target of xrFName: the input chooses the platform syntax, the
// capacities of the three part arrays and the name, each array of exactly
// its size. Parts must agree with the model.
#include "lib/models.h"
#include "fuzz_input.h"
#include "krt_lib.h"

namespace {

const models::Platform kPlatforms[] = {
    {'/', '.', ':', false, false, false},
    {'\\', '.', ':', true, false, false},
    {']', '.', ':', false, true, false},
    {'/', '.', ':', false, false, true},
};

// The part as it must be copied into an array of cap characters.
bool agrees(const std::string &part, const HeapArray &got) {
  std::string want = part.substr(0, got.length);
  if (want.size() < got.length) want += '\0';
  return memcmp(got.data, want.data(), want.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput in{data, size};
  const models::Platform &p = kPlatforms[in.byte() % 4];
  models::use(p);
  const std::string caps = in.take(3) + std::string(3, '\0');
  HeapArray dir(std::string(1 + uint8_t(caps[0]) % 16, '~'));
  HeapArray base(std::string(1 + uint8_t(caps[1]) % 16, '~'));
  HeapArray ext(std::string(1 + uint8_t(caps[2]) % 16, '~'));
  const std::string name_bytes = in.take(64);
  HeapArray name(name_bytes);
  xrFName_FileNameParts r;
  xrFName_KRT_ParseFileName(name.data, name.length, &r);
  xrFName_KRT_SplitFileName(name.data, name.length, dir.data, dir.length, base.data, base.length,
                            ext.data, ext.length);
  const models::Split want = models::fname(models::str(name.whole()), p);
  if ((r.ok != 0) != want.ok || !agrees(want.dir, dir) || !agrees(want.base, base) || !agrees(want.ext, ext))
    abort();
  return 0;
}
