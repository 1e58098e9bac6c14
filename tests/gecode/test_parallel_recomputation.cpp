// test_parallel_recomputation.cpp - twinsieve's parallel search under every
// kind of recomputation (a clone at every node, at long intervals, with and
// without clones half way along rebuilds): one worker searches Gecode's own
// tree at Gecode's cost, node for node and propagation for propagation; with
// several threads, every solution exactly once, and the optima of maximising
// and minimising models whose many improving solutions tighten the bound on
// the clones the workers rebuild from, against enumeration. A failure names
// its seed.
#include <gtest/gtest.h>

#include <gecode/int.hh>
#include <gecode/minimodel.hh>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <type_traits>
#include <vector>

#include "bench/gen/generator.h"
#include "gecode/gecode.h"
#include "gecode/search/parallel_workers.h"

namespace {

using namespace Gecode;

struct Instance {
  std::vector<int> w, p;
  int capacity = 0;
};

// n uncorrelated items of weight and profit 1..40, the capacity a quarter,
// a half or three quarters of the weight.
Instance draw(std::uint64_t seed, int n) {
  kpgen::Recipe r;
  r.n = n;
  r.range = 40;
  r.series = 3;
  r.h = static_cast<long long>(seed % 3) + 1;
  r.seed = seed;
  const kpgen::Instance k = kpgen::generate(r);
  return Instance{std::vector<int>(k.weights.begin(), k.weights.end()),
                  std::vector<int>(k.profits.begin(), k.profits.end()),
                  static_cast<int>(k.capacity)};
}

long long sum(const std::vector<int>& v, unsigned m) {
  long long s = 0;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (m >> i & 1u) s += v[i];
  return s;
}

// Packings within the capacity whose profit reaches floor: the profit
// maximised, items left out first (the bound rises in many small steps), or
// the weight minimised, items taken first (it falls in many small steps).
template <class Objective>
class Packing : public Objective {
 public:
  static constexpr bool maximize = std::is_same<Objective, IntMaximizeSpace>::value;
  Packing(const Instance& in, int floor)
      : x(*this, static_cast<int>(in.w.size()), 0, 1), cost_(*this, 0, Int::Limits::max) {
    linear(*this, IntArgs(in.w), x, IRT_LQ, in.capacity);
    linear(*this, IntArgs(in.p), x, IRT_GQ, floor);
    linear(*this, IntArgs(maximize ? in.p : in.w), x, IRT_EQ, cost_);
    branch(*this, x, BOOL_VAR_NONE(), maximize ? BOOL_VAL_MIN() : BOOL_VAL_MAX());
  }
  Packing(Packing& s) : Objective(s) {
    x.update(*this, s.x);
    cost_.update(*this, s.cost_);
  }
  Space* copy() override { return new Packing(*this); }
  IntVar cost() const override { return cost_; }
  // The items taken, as bits.
  unsigned mask() const {
    unsigned m = 0;
    for (int i = x.size(); i-- > 0;) m = m << 1 | static_cast<unsigned>(x[i].val());
    return m;
  }
  BoolVarArray x;
  IntVar cost_;
};
using MaxProfit = Packing<IntMaximizeSpace>;
using MinWeight = Packing<IntMinimizeSpace>;

// The recomputation and the threads of a seed: a clone at every node, up to
// the root's alone (rebuilds as long as the tree is deep), rebuilds that
// always, usually or never leave a clone half way.
twinsieve::ParallelOptions recomputation(std::uint64_t seed) {
  static const unsigned int distances[] = {1, 3, 8, 64};
  static const unsigned int adaptive[] = {1, 2, 1000};
  twinsieve::ParallelOptions o;
  o.c_d = distances[seed % 4];
  o.a_d = adaptive[seed % 3];
  o.threads = seed % 2 ? 4 : 2;
  return o;
}

long long cost(const Instance& in, bool maximize, unsigned m) {
  return maximize ? sum(in.p, m) : sum(in.w, m);
}

template <class Model>
void sameAsGecode(const Instance& in, int floor, const twinsieve::ParallelOptions& o, bool dfs) {
  Search::Options g;
  g.c_d = o.c_d;
  g.a_d = o.a_d;
  Model gecodes(in, floor), ours(in, floor);
  Search::Statistics expected;
  twinsieve::ParallelResult r;
  const auto none = [](const Space&) {};
  if (dfs) {
    DFS<Model> e(&gecodes, g);
    while (Space* s = e.next()) delete s;
    expected = e.statistics();
    r = twinsieve::workers::dfs(ours, none, o);
  } else {
    BAB<Model> e(&gecodes, g);
    while (Space* s = e.next()) delete s;
    expected = e.statistics();
    r = twinsieve::workers::bab(
        ours, [](Space& s) { return static_cast<Model&>(s).cost(); }, Model::maximize, none, o);
  }
  EXPECT_TRUE(r.complete());
  EXPECT_EQ(r.statistics.node, expected.node);
  EXPECT_EQ(r.statistics.fail, expected.fail);
  EXPECT_EQ(r.statistics.propagate, expected.propagate);
}

// One worker steals nothing: its tree is Gecode's, and so is every clone,
// so the bound reaches the stored clones as in Gecode (a subtree it closes
// fails once) and every rebuild propagates where Gecode's does.
TEST(ParallelRecomputation, OneWorkerSearchesGecodesTree) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {  // every recomputation once
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Instance in = draw(200 + seed, 18);
    twinsieve::ParallelOptions o = recomputation(seed);
    o.threads = 1;
    const int half = static_cast<int>(sum(in.p, ~0u) / 2);
    sameAsGecode<MaxProfit>(in, half, o, true);
    sameAsGecode<MaxProfit>(in, 0, o, false);
    sameAsGecode<MinWeight>(in, half / 2, o, false);
  }
}

constexpr int kItems = 16;
constexpr std::uint64_t kSeeds = 24;

TEST(ParallelRecomputation, EverySolutionExactlyOnce) {
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Instance in = draw(seed, kItems);
    const int floor = static_cast<int>(sum(in.p, ~0u) / 4);
    std::set<unsigned> expected;
    for (unsigned m = 0; m < 1u << kItems; ++m)
      if (sum(in.w, m) <= in.capacity && sum(in.p, m) >= floor) expected.insert(m);
    MaxProfit root(in, floor);
    std::multiset<unsigned> found;
    const twinsieve::ParallelResult r = twinsieve::parallelDFS(root, [&](const Space& s) {
      found.insert(static_cast<const MaxProfit&>(s).mask());
    }, recomputation(seed));
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(std::set<unsigned>(found.begin(), found.end()), expected);
    EXPECT_EQ(found.size(), expected.size()) << "a solution reported twice";
  }
}

// Reported solutions: each a packing, each strictly better than the one
// before, the last the best that enumeration finds (none when there is none).
template <class Model>
void optimum(const Instance& in, int floor, const twinsieve::ParallelOptions& o) {
  const bool maximize = Model::maximize;
  long long best = maximize ? LLONG_MIN : LLONG_MAX;
  for (unsigned m = 0; m < 1u << in.w.size(); ++m)
    if (sum(in.w, m) <= in.capacity && sum(in.p, m) >= floor)
      best = maximize ? std::max(best, cost(in, true, m)) : std::min(best, cost(in, false, m));
  std::vector<long long> costs;
  Model root(in, floor);
  const twinsieve::ParallelResult r = twinsieve::parallelBAB(root, [&](const Space& s) {
    const Model& k = static_cast<const Model&>(s);
    EXPECT_LE(sum(in.w, k.mask()), in.capacity);
    EXPECT_GE(sum(in.p, k.mask()), floor);
    EXPECT_EQ(k.cost().val(), cost(in, maximize, k.mask()));
    const long long c = k.cost().val();
    if (!costs.empty()) {
      EXPECT_TRUE(maximize ? c > costs.back() : c < costs.back()) << c << " after " << costs.back();
    }
    costs.push_back(c);
  }, o);
  EXPECT_TRUE(r.complete());
  if (best == LLONG_MIN || best == LLONG_MAX) {
    EXPECT_TRUE(costs.empty());
  } else {
    ASSERT_FALSE(costs.empty());
    EXPECT_EQ(costs.back(), best);
  }
}

TEST(ParallelRecomputation, OptimaOfMaximisingAndMinimisingModels) {
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Instance in = draw(100 + seed, kItems);
    const twinsieve::ParallelOptions o = recomputation(seed);
    optimum<MaxProfit>(in, 0, o);
    optimum<MinWeight>(in, static_cast<int>(sum(in.p, ~0u) / 4), o);
  }
}

}  // namespace
