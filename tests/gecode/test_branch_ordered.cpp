// test_branch_ordered.cpp - the ordered item brancher against a plain
// enumeration: a depth-first search meets exactly the points it should (all
// of them, or those off their first values in at most d branched items) and
// in the order it should (first values first, items in the given order),
// with items fixed before the search passed over and items left out of the
// order never branched on.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include <gecode/int.hh>
#include <gecode/search.hh>

#include "gecode/branch/ordered.h"

namespace {

using namespace Gecode;

struct Case {
  int n;
  std::vector<int> order, first, fixed;  // fixed: -1 free, else the value fixed before branching
  int discrepancies;
};

class Items : public Space {
 public:
  BoolVarArray x;
  explicit Items(const Case& c) : x(*this, c.n, 0, 1) {
    for (int j = 0; j < c.n; ++j)
      if (c.fixed[j] >= 0) rel(*this, x[j], IRT_EQ, c.fixed[j]);
    twinsieve::detail::branchInOrder(*this, x, c.order, c.first, c.discrepancies);
  }
  Items(Items& o) : Space(o) { x.update(*this, o.x); }
  Space* copy() override { return new Items(*this); }
  // -1 for an item left free.
  std::vector<int> point() const {
    std::vector<int> v;
    for (int j = 0; j < x.size(); ++j) v.push_back(x[j].assigned() ? x[j].val() : -1);
    return v;
  }
};

// Every point the search should meet, in the order it should meet them.
std::vector<std::vector<int>> expected(const Case& c) {
  std::vector<int> branched;  // the free items in order
  for (int j : c.order)
    if (c.fixed[j] < 0) branched.push_back(j);
  const int k = static_cast<int>(branched.size());
  std::vector<std::vector<int>> out;
  // Bit b of mask (from the top): the b-th branched item off its first value.
  for (long mask = 0; mask < (1L << k); ++mask) {
    const int off = __builtin_popcountl(mask);
    if (c.discrepancies >= 0 && off > c.discrepancies) continue;
    std::vector<int> v(c.fixed);
    for (int b = 0; b < k; ++b) {
      const int j = branched[b];
      const int preferred = c.first.empty() ? 1 : c.first[j];
      v[j] = (mask >> (k - 1 - b) & 1) ? 1 - preferred : preferred;
    }
    out.push_back(v);
  }
  return out;
}

TEST(BranchInOrder, MeetsThePointsItShouldInOrder) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    Case c;
    c.n = std::uniform_int_distribution<int>(1, 8)(rng);
    c.order.resize(c.n);
    std::iota(c.order.begin(), c.order.end(), 0);
    std::shuffle(c.order.begin(), c.order.end(), rng);
    if (seed % 5 == 0) c.order.pop_back();  // an item never branched on
    if (seed % 3 != 0)
      for (int j = 0; j < c.n; ++j) c.first.push_back(static_cast<int>(rng() % 2));
    for (int j = 0; j < c.n; ++j) c.fixed.push_back(rng() % 4 == 0 ? static_cast<int>(rng() % 2) : -1);
    c.discrepancies = std::uniform_int_distribution<int>(-1, 3)(rng);

    Items root(c);
    DFS<Items> search(&root);
    std::vector<std::vector<int>> met;
    while (Items* s = search.next()) {
      met.push_back(s->point());
      delete s;
    }
    ASSERT_EQ(met, expected(c)) << "seed " << seed << ", n " << c.n << ", discrepancies "
                                << c.discrepancies;
  }
}

}  // namespace
