#include <gtest/gtest.h>
#include "krt_rts.h"
TEST(Console, Dec) { char b[16]; uint32_t p = 0; KRT_DecToStr(b, &p, 12); KRT_DecToStr(b, &p, 345); EXPECT_EQ(std::string(b, p), "12345"); }
