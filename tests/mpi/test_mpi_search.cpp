// test_mpi_search.cpp - mpiDFS and mpiBAB across the ranks mpirun starts
// (tests/mpi/CMakeLists.txt runs it with several rank counts and
// transports): solution sets against enumeration, optima of maximising and
// minimising models against enumeration, the limits and the stop summed over
// the ranks, ranks holding different models, a root that fails.
// Every rank runs every case in the same order; the checks are made on rank
// 0, where solutions are reported, and on the result every rank returns.
#include <gtest/gtest.h>
#include <mpi.h>

#include <gecode/int.hh>
#include <gecode/minimodel.hh>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

#include "mpi/mpi_search.h"

using namespace Gecode;

// LeakSanitizer (asan preset): Open MPI keeps what MPI_Init allocates (its
// own and that of the plugins it loads) past MPI_Finalize.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libmpi.so\nleak:libopen-pal.so\nleak:libopen-rte.so\nleak:<unknown module>\n"
         "leak:libCoinUtils.so\nleak:libClp.so\n";
}

namespace {

int rank() {
  int r = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &r);
  return r;
}

struct Instance {
  std::vector<int> w, p;
  int capacity = 0;
};

// n items of weight and profit 1..40, the capacity between a quarter and
// three quarters of the weight.
Instance draw(std::uint64_t seed, int n) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> value(1, 40);
  Instance in;
  in.w.resize(static_cast<std::size_t>(n));
  in.p.resize(in.w.size());
  for (std::size_t i = 0; i < in.w.size(); ++i) {
    in.w[i] = value(rng);
    in.p[i] = value(rng);
  }
  const int total = std::accumulate(in.w.begin(), in.w.end(), 0);
  in.capacity = std::uniform_int_distribution<int>(total / 4, 3 * total / 4)(rng);
  return in;
}

// Packings within the capacity, profit maximised (twinsieve's propagator);
// items in the given order, 0 first, so that many solutions lie on the way.
class Packing : public IntMaximizeSpace {
 public:
  Packing(const Instance& in, int floor = 0)
      : x(*this, static_cast<int>(in.w.size()), 0, 1),
        load(*this, 0, in.capacity),
        profit(*this, floor, Int::Limits::max) {
    twinsieve::knapsack(*this, IntArgs(in.w), IntArgs(in.p), x, load, profit);
    branch(*this, x, BOOL_VAR_NONE(), BOOL_VAL_MIN());
  }
  Packing(Packing& s) : IntMaximizeSpace(s) {
    x.update(*this, s.x);
    load.update(*this, s.load);
    profit.update(*this, s.profit);
  }
  Space* copy() override { return new Packing(*this); }
  IntVar cost() const override { return profit; }
  unsigned mask() const {
    unsigned m = 0;
    for (int i = 0; i < x.size(); ++i)
      if (x[i].val()) m |= 1u << i;
    return m;
  }
  BoolVarArray x;
  IntVar load, profit;
};

// The lightest set of items whose profit reaches floor (Gecode's linear).
class Cover : public IntMinimizeSpace {
 public:
  Cover(const Instance& in, int floor) : x(*this, static_cast<int>(in.w.size()), 0, 1),
                                         weight(*this, 0, Int::Limits::max) {
    linear(*this, IntArgs(in.p), x, IRT_GQ, floor);
    linear(*this, IntArgs(in.w), x, IRT_EQ, weight);
    branch(*this, x, BOOL_VAR_NONE(), BOOL_VAL_MAX());
  }
  Cover(Cover& s) : IntMinimizeSpace(s) {
    x.update(*this, s.x);
    weight.update(*this, s.weight);
  }
  Space* copy() override { return new Cover(*this); }
  IntVar cost() const override { return weight; }
  BoolVarArray x;
  IntVar weight;
};

long long sum(const std::vector<int>& v, unsigned long long m) {
  long long s = 0;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (m >> i & 1u) s += v[i];  // at most 64 items
  return s;
}

// Every mask whose profit reaches floor within the capacity.
std::vector<unsigned> packings(const Instance& in, int floor) {
  std::vector<unsigned> all;
  for (unsigned m = 0; m < 1u << in.w.size(); ++m)
    if (sum(in.w, m) <= in.capacity && sum(in.p, m) >= floor) all.push_back(m);
  return all;
}

constexpr std::uint64_t kSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8};

// Clones at every node up to the root's alone (long rebuilds), with and
// without a clone left half way along them, by seed.
twinsieve::MpiOptions recomputation(std::uint64_t seed) {
  twinsieve::MpiOptions o;
  const unsigned int distances[] = {1, 3, 8, 64};
  const unsigned int adaptive[] = {1, 2, 1000};
  o.c_d = distances[seed % 4];
  o.a_d = adaptive[seed % 3];
  return o;
}

TEST(MpiSearch, EverySolutionExactlyOnce) {
  for (std::uint64_t seed : kSeeds) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Instance in = draw(seed, 13);
    // A floor from the middle of the profits: some thousand solutions.
    const int floor = static_cast<int>(sum(in.p, ~0ull) / 3);
    Packing model(in, floor);
    std::vector<unsigned> found;
    twinsieve::MpiOptions o = recomputation(seed);
    o.subproblemsPerRank = seed % 2 ? 30 : 2;  // few: the rest by splits
    const twinsieve::MpiResult r = twinsieve::mpiDFS(
        model, [&](const Space& s) { found.push_back(static_cast<const Packing&>(s).mask()); }, o);
    EXPECT_TRUE(r.complete());
    if (rank() != 0) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, packings(in, floor));
    EXPECT_EQ(r.solutions, found.size());
  }
}

TEST(MpiSearch, OptimaOfMaximisingAndMinimisingModels) {
  for (std::uint64_t seed : kSeeds) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Instance in = draw(100 + seed, 18);
    long long bestProfit = 0, bestWeight = LLONG_MAX;
    const int floor = static_cast<int>(sum(in.p, ~0ull) / 2);
    for (unsigned m = 0; m < 1u << in.w.size(); ++m) {
      if (sum(in.w, m) <= in.capacity) bestProfit = std::max(bestProfit, sum(in.p, m));
      if (sum(in.p, m) >= floor) bestWeight = std::min(bestWeight, sum(in.w, m));
    }
    std::vector<long long> profits, weights;
    const twinsieve::MpiOptions o = recomputation(seed);
    Packing packing(in);
    const twinsieve::MpiResult a = twinsieve::mpiBAB(packing, [&](const Space& s) {
      const Packing& k = static_cast<const Packing&>(s);
      EXPECT_LE(sum(in.w, k.mask()), in.capacity);
      EXPECT_EQ(sum(in.p, k.mask()), k.profit.val());
      profits.push_back(k.profit.val());
    }, o);
    Cover cover(in, floor);
    const twinsieve::MpiResult b = twinsieve::mpiBAB(cover, [&](const Space& s) {
      weights.push_back(static_cast<const Cover&>(s).weight.val());
    }, o);
    EXPECT_TRUE(a.complete());
    EXPECT_TRUE(b.complete());
    if (rank() != 0) continue;
    ASSERT_FALSE(profits.empty());
    ASSERT_FALSE(weights.empty());
    EXPECT_EQ(profits.back(), bestProfit);
    EXPECT_EQ(weights.back(), bestWeight);
    // Strictly improving, as reported.
    EXPECT_TRUE(std::adjacent_find(profits.begin(), profits.end(), std::greater_equal<long long>()) ==
                profits.end());
    EXPECT_TRUE(std::adjacent_find(weights.begin(), weights.end(), std::less_equal<long long>()) ==
                weights.end());
    EXPECT_EQ(a.solutions, profits.size());
  }
}

// One rank searches the tree Gecode's branch and bound searches, node for
// node and propagation for propagation: the best cost reaches the clones on
// the stack (a subtree it closes fails once), and rebuilds clone as Gecode's
// do.
TEST(MpiSearch, OneRankSearchesGecodesTree) {
  int ranks = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  if (ranks != 1) return;
  for (std::uint64_t seed : kSeeds) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Instance in = draw(200 + seed, 22);
    const int floor = static_cast<int>(sum(in.p, ~0ull) / 2);
    const twinsieve::MpiOptions o = recomputation(seed);
    Search::Options g;
    g.c_d = o.c_d;
    g.a_d = o.a_d;
    Cover gecodes(in, floor), ours(in, floor);
    BAB<Cover> bab(&gecodes, g);
    while (Space* s = bab.next()) delete s;
    const twinsieve::MpiResult r = twinsieve::mpiBAB(ours, [](const Space&) {}, o);
    ASSERT_TRUE(r.complete());
    EXPECT_EQ(r.statistics.node, bab.statistics().node);
    EXPECT_EQ(r.statistics.fail, bab.statistics().fail);
    EXPECT_EQ(r.statistics.propagate, bab.statistics().propagate);
  }
}

// A search far too long to finish: every limit ends it, counted over the
// ranks, and says which; nothing claims completeness.
TEST(MpiSearch, LimitsHoldAcrossRanks) {
  const Instance in = draw(7, 30);
  struct Case {
    const char* name;
    twinsieve::ParallelEnd end;
  };
  const Case cases[] = {{"nodes", twinsieve::ParallelEnd::NodeLimit},
                        {"failures", twinsieve::ParallelEnd::FailLimit},
                        {"solutions", twinsieve::ParallelEnd::SolutionLimit},
                        {"time", twinsieve::ParallelEnd::TimeLimit},
                        {"stop on the last rank", twinsieve::ParallelEnd::Stopped}};
  int ranks = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    twinsieve::MpiOptions o;
    unsigned long long asked = 0;
    switch (c.end) {
      case twinsieve::ParallelEnd::NodeLimit: o.nodeLimit = 2000; break;
      case twinsieve::ParallelEnd::FailLimit: o.failLimit = 500; break;
      case twinsieve::ParallelEnd::SolutionLimit: o.solutionLimit = 25; break;
      case twinsieve::ParallelEnd::TimeLimit: o.timeLimitMs = 200; break;
      default:
        o.stop = [&asked, ranks] { return rank() == ranks - 1 && ++asked > 300; };
        break;
    }
    // All packings of 30 items: hundreds of millions; under a floor on the
    // profit some branches fail.
    Packing model(in, c.end == twinsieve::ParallelEnd::FailLimit ? static_cast<int>(sum(in.p, ~0ull) / 3) : 0);
    unsigned long long reported = 0;
    const twinsieve::MpiResult r =
        twinsieve::mpiDFS(model, [&](const Space&) { ++reported; }, o);
    EXPECT_EQ(r.end, c.end);
    EXPECT_FALSE(r.complete());
    if (c.end == twinsieve::ParallelEnd::NodeLimit) {
      EXPECT_LE(r.statistics.node, o.nodeLimit);
    }
    if (c.end == twinsieve::ParallelEnd::FailLimit) {
      EXPECT_LE(r.statistics.fail, o.failLimit);
    }
    if (rank() == 0) {
      EXPECT_EQ(reported, r.solutions);
    }
    if (c.end == twinsieve::ParallelEnd::SolutionLimit) {
      EXPECT_EQ(r.solutions, o.solutionLimit);
    }
  }
}

TEST(MpiSearch, RanksWithDifferentModelsAreRefused) {
  Packing model(draw(9, rank() == 1 ? 11 : 10));
  int ranks = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  if (ranks == 1) return;
  EXPECT_THROW(twinsieve::mpiBAB(model, [](const Space&) {}), twinsieve::MpiError);
}

// An exception on one rank (the callback's on rank 0, the stop's on the
// last rank) ends the run on every rank: there it is thrown again, on the
// others MpiError.
TEST(MpiSearch, AnErrorOnOneRankEndsEveryRank) {
  int ranks = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  for (const int thrower : {0, ranks - 1}) {
    SCOPED_TRACE(testing::Message() << "thrown on rank " << thrower);
    // Gecode's linear alone on 60 items: a proof far too long to end first.
    const Instance in = draw(11, 60);
    Cover model(in, static_cast<int>(sum(in.p, ~0ull) / 2));
    twinsieve::MpiOptions o;
    unsigned long long asked = 0;
    if (thrower != 0)
      o.stop = [&asked, thrower] {
        if (rank() == thrower && ++asked > 200) throw std::runtime_error("stop");
        return false;
      };
    bool own = false, mpi = false;
    try {
      twinsieve::mpiBAB(model, [thrower](const Space&) {
        if (thrower == 0) throw std::runtime_error("solution");
      }, o);
    } catch (const std::runtime_error&) {
      own = true;
    } catch (const twinsieve::MpiError&) {
      mpi = true;
    }
    EXPECT_EQ(own, rank() == thrower);
    EXPECT_EQ(mpi, rank() != thrower);
  }
}

TEST(MpiSearch, FailedRootIsCompleteWithoutSolutions) {
  Instance in = draw(10, 10);
  Packing model(in, static_cast<int>(sum(in.p, ~0ull) + 1));
  unsigned long long reported = 0;
  const twinsieve::MpiResult r = twinsieve::mpiBAB(model, [&](const Space&) { ++reported; });
  EXPECT_TRUE(r.complete());
  EXPECT_EQ(r.solutions, 0u);
  EXPECT_EQ(reported, 0u);
}

}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  testing::InitGoogleTest(&argc, argv);
  // One report, from rank 0; the others' failures still fail mpirun.
  if (rank() != 0) {
    testing::TestEventListeners& l = testing::UnitTest::GetInstance()->listeners();
    delete l.Release(l.default_result_printer());
  }
  const int status = RUN_ALL_TESTS();
  MPI_Finalize();
  return status;
}
