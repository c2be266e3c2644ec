// The disc rule shared by the imaging layer, the canvas and the segment test.
#include <gtest/gtest.h>

#include <cstdint>

#include <imaging/disco.h>

namespace {

TEST(Disco, IntegerSquareRootIsExactUpToTheSquareOfA32BitRadius) {
  // Around squares the double square root rounds across the integer; the largest is 2^62.
  for (const int64_t k : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{3037}, int64_t{94906265},
                          int64_t{2147483647}, int64_t{1} << 31}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(imaging::RaizEntera(k * k), k);
    if (k > 0) {
      EXPECT_EQ(imaging::RaizEntera(k * k - 1), k - 1);
    }
    if (k < (int64_t{1} << 31)) {
      EXPECT_EQ(imaging::RaizEntera(k * k + 2 * k), k);
    }
  }
}

TEST(Disco, RowsAndOutlineAreThoseOfTheDiscByBruteForce) {
  auto dentro = [](int64_t r, int64_t dx, int64_t dy) { return dx * dx + dy * dy <= r * r; };
  for (int64_t r = 0; r <= 30; ++r) {
    for (int64_t dy = -r - 2; dy <= r + 2; ++dy) {
      SCOPED_TRACE(testing::Message() << "r " << r << " dy " << dy);
      int64_t ancho = -1, borde = -1;
      for (int64_t dx = 0; dx <= r + 1; ++dx) {
        if (!dentro(r, dx, dy)) continue;
        ancho = dx;
        const bool contorno = !dentro(r, dx + 1, dy) || !dentro(r, dx - 1, dy) || !dentro(r, dx, dy + 1) ||
                              !dentro(r, dx, dy - 1);
        if (contorno && borde < 0) borde = dx;
      }
      ASSERT_EQ(imaging::SemiAnchoDisco(r, dy), ancho);
      if (ancho >= 0) {
        ASSERT_EQ(imaging::BordeDisco(r, dy), borde);
      }
    }
  }
}

}  // namespace
