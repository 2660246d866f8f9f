// TAxisGeometry against a plain model that sums sizes one by one, through random
// operations in both its forms (uniform and with per-entry sizes), and on a
// million entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "calcora/ui/axis_geometry.h"

namespace calcora {
namespace {

// The obvious implementation: a vector of sizes, every query a loop.
struct TModel {
  std::vector<int> sizes;
  int defaultSize;
  int line = 1;

  int Extent(std::size_t i) const { return sizes[i] > 0 ? sizes[i] + line : 0; }
  std::int64_t Offset(std::size_t i) const {
    std::int64_t sum = 0;
    for (std::size_t k = 0; k < i && k < sizes.size(); ++k) sum += Extent(k);
    return sum;
  }
  Longint IndexAt(std::int64_t pos) const {
    std::int64_t start = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      if (pos >= start && pos < start + Extent(k)) return static_cast<Longint>(k);
      start += Extent(k);
    }
    return -1;
  }
  void Move(std::size_t from, std::size_t to) {
    const int moved = sizes[from];
    sizes.erase(sizes.begin() + static_cast<std::ptrdiff_t>(from));
    sizes.insert(sizes.begin() + static_cast<std::ptrdiff_t>(to), moved);
  }
};

void ExpectSame(const TAxisGeometry& geo, const TModel& model) {
  ASSERT_EQ(geo.Count(), static_cast<Longint>(model.sizes.size()));
  for (std::size_t i = 0; i <= model.sizes.size(); ++i)
    ASSERT_EQ(geo.Offset(static_cast<Longint>(i)), model.Offset(i)) << "offset " << i;
  for (std::size_t i = 0; i < model.sizes.size(); ++i) ASSERT_EQ(geo.Size(static_cast<Longint>(i)), model.sizes[i]);
  const std::int64_t total = model.Offset(model.sizes.size());
  for (std::int64_t pos = -1; pos <= total; ++pos)
    ASSERT_EQ(geo.IndexAt(pos), model.IndexAt(pos)) << "position " << pos;
  for (Longint i = -1; i <= geo.Count(); ++i) {
    Longint next = -1, prev = -1;
    for (Longint k = std::max<Longint>(i, 0); k < geo.Count() && next < 0; ++k)
      if (model.sizes[static_cast<std::size_t>(k)] > 0) next = k;
    for (Longint k = std::min<Longint>(i, geo.Count() - 1); k >= 0 && prev < 0; --k)
      if (model.sizes[static_cast<std::size_t>(k)] > 0) prev = k;
    ASSERT_EQ(geo.NextShown(i), next) << "next shown from " << i;
    ASSERT_EQ(geo.PrevShown(i), prev) << "previous shown from " << i;
  }
}

TEST(AxisGeometry, RandomOperationsMatchTheModel) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 40; ++round) {
    TAxisGeometry geo(5, 30);
    TModel model{std::vector<int>(30, 5), 5};
    for (int op = 0; op < 60; ++op) {
      const Longint count = geo.Count();
      const auto pick = [&] { return static_cast<Longint>(random() % static_cast<unsigned>(count)); };
      switch (random() % 10) {
        case 0: case 1: case 2: case 3: {  // sizes, hidden ones (0) often
          const Longint i = pick();
          const int size = static_cast<int>(random() % 4) * 3;
          geo.SetSize(i, size);
          model.sizes[static_cast<std::size_t>(i)] = size;
          break;
        }
        case 4: case 5: {
          const Longint from = pick(), to = pick();
          geo.Move(from, to);
          model.Move(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
          break;
        }
        case 6: case 7: {  // grow by a few (one by one) or many (rebuild), or shrink
          const Longint n = std::max<Longint>(1, count + static_cast<Longint>(random() % 60) - 25);
          geo.SetCount(n);
          model.sizes.resize(static_cast<std::size_t>(n), model.defaultSize);
          break;
        }
        case 8: {
          const int line = static_cast<int>(random() % 3);
          geo.SetLineWidth(line);
          model.line = line;
          break;
        }
        default:
          if (random() % 4 == 0) {
            const int size = static_cast<int>(random() % 3) * 4;
            geo.SetDefaultSize(size);
            model.defaultSize = size;
            std::fill(model.sizes.begin(), model.sizes.end(), size);
          }
      }
      ExpectSame(geo, model);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(AxisGeometry, OutsideIndexesChangeNothing) {
  TAxisGeometry geo(24, 10);
  EXPECT_FALSE(geo.SetSize(-1, 5));
  EXPECT_FALSE(geo.SetSize(10, 5));
  EXPECT_FALSE(geo.SetSize(3, 24));  // same size: no change reported
  geo.Move(-1, 3);
  geo.Move(2, 10);
  EXPECT_EQ(geo.Size(10), 0);
  EXPECT_EQ(geo.Total(), 10 * 25);
  EXPECT_TRUE(geo.SetSize(3, -7));  // a negative size hides
  EXPECT_EQ(geo.Size(3), 0);
  EXPECT_FALSE(geo.Shown(3));
}

TEST(AxisGeometry, SizesNearTheIntLimitAreClampedAndSumWithoutOverflow) {
  constexpr int top = std::numeric_limits<int>::max();
  constexpr std::int64_t most = TAxisGeometry::MaxSize;
  // The uniform form, then the per-entry form, at the limits of size and line.
  TAxisGeometry uniform(top, 100'000);
  uniform.SetLineWidth(top);
  EXPECT_EQ(uniform.DefaultSize(), most);
  EXPECT_EQ(uniform.LineWidth(), most);
  EXPECT_EQ(uniform.Extent(5), 2 * most);
  EXPECT_EQ(uniform.Total(), 100'000 * 2 * most);
  EXPECT_EQ(uniform.IndexAt(uniform.Total() - 1), 99'999);

  TAxisGeometry dense(24, 100'000);
  for (Longint i : {0, 1, 50'000, 99'999}) EXPECT_TRUE(dense.SetSize(i, top - static_cast<int>(i)));
  EXPECT_EQ(dense.Size(1), most);
  EXPECT_TRUE(dense.SetSize(2, top));
  EXPECT_FALSE(dense.SetSize(2, top - 1)) << "both are the largest size";
  const std::int64_t total = 5 * (most + 1) + (100'000 - 5) * 25;
  EXPECT_EQ(dense.Total(), total);
  EXPECT_EQ(dense.IndexAt(dense.Offset(50'000) + most - 1), 50'000);
  dense.Move(99'999, 3);
  EXPECT_EQ(dense.Size(3), most);
  EXPECT_EQ(dense.Total(), total);
}

TEST(AxisGeometry, MillionEntriesWithSomeSizesChanged) {
  constexpr Longint n = 1'000'000;
  TAxisGeometry geo(24, n);
  EXPECT_EQ(geo.IndexAt(24LL * 25 + 3), 24);  // uniform form: plain arithmetic
  geo.SetSize(10, 100);
  geo.SetSize(500'000, 0);
  geo.SetSize(999'999, 50);
  // Entry i starts at 25 * i, plus 76 after entry 10, minus 25 after the hidden one,
  // plus 26 after the last.
  auto start = [](Longint i) -> std::int64_t {
    return 25LL * i + (i > 10 ? 76 : 0) - (i > 500'000 ? 25 : 0) + (i > 999'999 ? 26 : 0);
  };
  for (Longint i : {0, 10, 11, 499'999, 500'000, 500'001, 999'999, n})
    EXPECT_EQ(geo.Offset(i), start(i)) << i;
  EXPECT_EQ(geo.Total(), start(999'999) + 51);
  EXPECT_EQ(geo.IndexAt(start(11) - 1), 10);  // the line after entry 10
  EXPECT_EQ(geo.IndexAt(start(500'001)), 500'001);  // the hidden entry is passed over
  EXPECT_EQ(geo.IndexAt(start(500'000) - 1), 499'999);
  EXPECT_EQ(geo.IndexAt(geo.Total()), -1);
  EXPECT_EQ(geo.NextShown(500'000), 500'001);
  EXPECT_EQ(geo.PrevShown(500'000), 499'999);

  geo.Move(10, 999'998);  // the tall entry goes near the end, the others shift up
  EXPECT_EQ(geo.Size(999'998), 100);
  EXPECT_EQ(geo.Size(499'999), 0);
  EXPECT_EQ(geo.Size(10), 24);
  EXPECT_EQ(geo.Offset(999'998), 25LL * 999'998 - 25);
  geo.SetCount(n + 3);  // grows node by node
  EXPECT_EQ(geo.Offset(n + 3), 25LL * (n + 3) - 25 + 76 + 26);
  geo.SetCount(20);
  EXPECT_EQ(geo.Total(), 25LL * 20);
}

}  // namespace
}  // namespace calcora
