// A component loaded with dlopen: it registers its module with
// KRT_MODULEDLL and allocates objects of its own types; the program keeps
// some of them, cuts the component loose, unloads it and goes on using them
// (component/host.c, run as a child).
#include <gtest/gtest.h>

#include <string>

#include "child.h"
#include "component/Shapes.h"

namespace {

// The areas of the squares among the shapes with ids from `first` up in
// steps of `step`, as the component builds them.
std::string area(int first, int step) {
  int sum = 0;
  for (int id = first; id < Shapes_COUNT; id += step)
    if (id % 3 == 0) sum += Shapes_SIDE_OF(id) * Shapes_SIDE_OF(id);
  return std::to_string(sum);
}

std::string sides() {
  int sum = 0;
  for (int id = 0; id < Shapes_COUNT; id += 3) sum += Shapes_SIDE_OF(id);
  return std::to_string(sum);
}

TEST(ComponentPrograms, ObjectsOutliveTheirUnloadedComponent) {
  ChildResult r = run_program("component_host");
  const std::string all = area(0, 1), count = std::to_string(Shapes_COUNT);
  EXPECT_EQ(r.out,
            "registered Shapes: Label Shape Square\n"
            "the copies name copies: yes\n"
            "collected: " + count + " shapes intact, area " + all + "\n"
            "defragmented: " + count + " shapes intact, area " + all + ", objects moved\n"
            "methods: area " + all + ", sides " + sides() + "\n"
            "unloaded\n"
            "square: size 20, level 1, name \"\", 2 methods, base size 12, module \"\", magic valid\n"
            "IS Shape 1, IS Square 1; a plain shape IS Square 0\n"
            "guards: passes, passes; exact guard against Shape traps 16\n"
            "collected: " + count + " shapes intact, area " + all + "\n"
            "released 4 objects\n"
            "every other dropped, defragmented: " + std::to_string(Shapes_COUNT / 2) +
                " shapes intact, area " + area(1, 2) + ", objects moved\n"
            "calling a method of an unloaded type\n"
            "\n#RTS: unhandled exception #21: call to unloaded DLL\n");
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

}  // namespace
