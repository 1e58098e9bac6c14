// test_root_solution.cpp - the knapsack heuristic against enumeration and
// dynamic programming (always within the capacity, never above the optimum,
// signed data), and the root-solution brancher inside whole models with side
// constraints under every search engine: the optimum stays that of
// enumeration, and a root solution that holds is the first solution found;
// in satisfaction models, every solution is found exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <gecode/int.hh>
#include <gecode/minimodel.hh>
#include <gecode/search.hh>

#include "gecode/gecode.h"

// Gecode 6.2 never frees the state of a Gecode::Rnd (used by restarts).
extern "C" const char* __lsan_default_suppressions() { return "leak:Gecode::Rnd::Rnd\n"; }

namespace {

using namespace Gecode;

// Narrows each value to int, so callers must keep weights and profits within int; the ranges drawn
// in these tests are far smaller.
IntArgs args(const std::vector<long long>& v) {
  IntArgs a;
  for (long long x : v) a << static_cast<int>(x);
  return a;
}

// --- the heuristic ------------------------------------------------------------------
// Best profit of a 0/1 point within the capacity, by enumeration; false when none.
bool enumerate(const std::vector<long long>& w, const std::vector<long long>& p, long long c,
               long long& best) {
  // Tries all 2^n subsets, which is why callers keep n small: 12 items make 4096 masks.
  const int n = static_cast<int>(w.size());
  // A separate flag is needed because with signed profits the optimum can be zero or negative, so
  // no starting value of best could mean "none yet". When nothing fits, best is left as the caller
  // set it.
  bool any = false;
  for (long long mask = 0; mask < (1LL << n); ++mask) {
    long long load = 0, profit = 0;
    for (int i = 0; i < n; ++i)
      if (mask >> i & 1) load += w[i], profit += p[i];
    if (load <= c && (!any || profit > best)) best = profit, any = true;
  }
  return any;
}

// Needs a capacity of at least 0 and positive weights, since both index the table. The zeros at
// the start make best[r] the best profit with a load of at most r, not exactly r. The inner loop
// runs downwards so that an item is counted once: with w = 3, p = 5, c = 6, r = 6 reads best[3]
// while it is still 0 and gets 5; running upwards it would read 5 and get 10.
long long dynamicOptimum(const std::vector<long long>& w, const std::vector<long long>& p,
                         long long c) {
  std::vector<long long> best(static_cast<std::size_t>(c + 1), 0);
  for (std::size_t i = 0; i < w.size(); ++i)
    for (long long r = c; r >= w[i]; --r)
      best[static_cast<std::size_t>(r)] =
          std::max(best[static_cast<std::size_t>(r)], best[static_cast<std::size_t>(r - w[i])] + p[i]);
  return best[static_cast<std::size_t>(c)];
}

// Recomputes load and profit from the 0/1 values instead of relying on the reported totals, so a
// heuristic whose sums drift from its assignment is caught. A fatal assertion leaves this helper
// only; the caller goes on with its next line.
void expectConsistent(const twinsieve::KnapsackHeuristicResult& s, const std::vector<long long>& w,
                      const std::vector<long long>& p, long long c, const std::string& where) {
  ASSERT_EQ(s.values.size(), w.size()) << where;
  long long load = 0, profit = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    ASSERT_TRUE(s.values[i] == 0 || s.values[i] == 1) << where;
    if (s.values[i]) load += w[i], profit += p[i];
  }
  ASSERT_EQ(load, s.load) << where;
  ASSERT_EQ(profit, s.profit) << where;
  ASSERT_LE(load, c) << where;
}

TEST(Heuristic, FeasibleAndNeverAboveEnumerationOnSignedData) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    // The seed alone fixes the instance, so the seed in a failure message is enough to repeat it.
    // Adding or reordering draws changes the instances of all seeds.
    std::mt19937_64 rng(seed);
    auto uni = [&](long long lo, long long hi) {
      return std::uniform_int_distribution<long long>(lo, hi)(rng);
    };
    const int n = static_cast<int>(uni(0, 12));
    // About one instance in four has values in -3..3, which brings many ties and zeros.
    const long long range = uni(0, 3) == 0 ? 3 : 40;
    std::vector<long long> w, p;
    long long sum = 0;
    for (int i = 0; i < n; ++i) {
      w.push_back(uni(-range, range));
      p.push_back(uni(-range, range));
      sum += std::abs(w.back());
    }
    // The sum of absolute weights spans the loads that can be reached, and the capacity may fall
    // below the smallest of them. Weights 4 and -6 give sum 10 and a capacity in -7..7; at -7 no
    // subset fits, since the lowest load is -6. With no items, a negative capacity is infeasible
    // as well.
    const long long c = uni(-sum / 2 - 2, sum / 2 + 2);
    long long best = 0;
    const bool feasible = enumerate(w, p, c, best);
    const twinsieve::KnapsackHeuristicResult s = twinsieve::knapsackHeuristic(w, p, c);
    const std::string where = "seed " + std::to_string(seed);
    // Checked both ways: the heuristic must find a point whenever one exists and must not claim
    // one otherwise.
    ASSERT_EQ(s.found, feasible) << where;
    if (!feasible) continue;
    expectConsistent(s, w, p, c, where);
    ASSERT_LE(s.profit, best) << where;
  }
}

// Larger positive instances, where the core program matters: never above
// dynamic programming, and on the easy classes at or near it.
TEST(Heuristic, NeverAboveDynamicProgrammingOnLargerInstances) {
  // A family of random instances: n items with weights in 1..range, and profits tied to the
  // weights as correlation says.
  struct Class {
    const char* name;
    long long n, range;
    int correlation;  // 0 uncorrelated, 1 weakly, 2 strongly, 3 subset sum
  };
  const Class classes[] = {{"uncorrelated", 400, 100, 0}, {"weakly", 400, 100, 1},
                           {"strongly", 300, 100, 2},     {"subsetsum", 300, 1000, 3},
                           {"large", 1000, 100, 0}};
  for (const Class& k : classes)
    for (unsigned seed = 1; seed <= 10; ++seed) {
      // Adding n gives classes of different size different random streams; classes of equal size
      // start from the same one.
      std::mt19937_64 rng(seed * 7919u + static_cast<unsigned>(k.n));
      auto uni = [&](long long lo, long long hi) {
        return std::uniform_int_distribution<long long>(lo, hi)(rng);
      };
      std::vector<long long> w, p;
      long long sum = 0;
      for (long long i = 0; i < k.n; ++i) {
        const long long wi = uni(1, k.range);
        // Drawn for each class, even where a line below replaces it, so the draw count per item
        // does not depend on that replacement.
        long long pi = uni(1, k.range);
        // The profit stays within a tenth of the range of the weight and is lifted to at least 1:
        // at range 100, weight 4 with offset -9 gives -5, which becomes 1.
        if (k.correlation == 1) pi = std::max(1LL, wi + uni(-k.range / 10, k.range / 10));
        if (k.correlation == 2) pi = wi + k.range / 10;
        if (k.correlation == 3) pi = wi;
        w.push_back(wi);
        p.push_back(pi);
        sum += wi;
      }
      // Half the total weight keeps the dynamic program affordable: in the subset sum class the
      // sum is at most 300 * 1000, so its table has at most 150001 entries.
      const long long c = sum / 2;
      const twinsieve::KnapsackHeuristicResult s = twinsieve::knapsackHeuristic(w, p, c);
      const std::string where = std::string(k.name) + " seed " + std::to_string(seed);
      // The weights are positive and the capacity is not negative, so the empty set fits and a
      // result must exist.
      ASSERT_TRUE(s.found) << where;
      expectConsistent(s, w, p, c, where);
      ASSERT_LE(s.profit, dynamicOptimum(w, p, c)) << where;
      // Without core items this test would not reach the core program it is meant to cover.
      ASSERT_GT(s.coreItems, 0) << where;
    }
}

// --- the brancher in whole models ---------------------------------------------------
enum class Root { None, Knapsack, Given };
// Parallel4: twinsieve::parallelBAB with 4 threads.
enum class Engine { BAB, BABCommit1, RestartLuby, Parallel4 };

// A small random model. w, p and given have one entry per item; given is the point handed to the
// root brancher and need not satisfy the constraints.
struct Instance {
  std::vector<long long> w, p;
  long long capacity;
  std::vector<std::pair<int, int>> conflicts;  // x[i] + x[j] <= 1
  std::vector<int> given;                       // for Root::Given
  bool minimise;
};

// Base is IntMaximizeSpace or IntMinimizeSpace, and branch and bound asks cost() for the value to
// improve, so one model serves both directions.
template <class Base>
class Model : public Base {
 public:
  // The capacity is enforced through the upper bound of load; no separate capacity row is posted.
  // The lower bounds stay at the integer limit because signed data allow negative sums.
  Model(const Instance& inst, Root root)
      : x(*this, static_cast<int>(inst.w.size()), 0, 1),
        load(*this, Int::Limits::min, static_cast<int>(inst.capacity)),
        profit(*this, Int::Limits::min, Int::Limits::max) {
    const IntArgs w = args(inst.w), p = args(inst.p);
    twinsieve::knapsack(*this, w, p, x, load, profit);
    for (const auto& c : inst.conflicts) rel(*this, x[c.first] + x[c.second] <= 1);
    // Gecode uses branchers in the order they are posted, so both root solution calls must come
    // before branch() below; posted after it, the point would no longer be tried first.
    if (root == Root::Knapsack) twinsieve::knapsackRootSolution(*this, w, p, x, load, profit);
    // The last argument carries the direction of the objective, so it must agree with the Base the
    // model is built on.
    if (root == Root::Given) twinsieve::rootSolution(*this, x, inst.given, profit, !inst.minimise);
    branch(*this, x, BOOL_VAR_NONE(), BOOL_VAL_MAX());
  }
  // Each variable must be updated here, or the clone would still refer to variables of the space
  // it was copied from.
  Model(Model& other) : Base(other) {
    x.update(*this, other.x);
    load.update(*this, other.load);
    profit.update(*this, other.profit);
  }
  Space* copy() override { return new Model(*this); }
  IntVar cost() const override { return profit; }
  BoolVarArray x;
  IntVar load, profit;
};

// The best objective of the whole model by enumeration; LLONG_MIN when none.
long long enumerateModel(const Instance& inst) {
  const int n = static_cast<int>(inst.w.size());
  long long best = LLONG_MIN;
  for (long long mask = 0; mask < (1LL << n); ++mask) {
    long long load = 0, profit = 0;
    bool ok = true;
    for (const auto& c : inst.conflicts) ok = ok && !((mask >> c.first & 1) && (mask >> c.second & 1));
    for (int i = 0; i < n; ++i)
      if (mask >> i & 1) load += inst.w[i], profit += inst.p[i];
    if (!ok || load > inst.capacity) continue;
    // Negating the profit when minimising lets a single maximum serve both directions: profits -4
    // and 3 with minimise give 4, for the set holding just the first item. searchModel negates the
    // same way, so the two results compare directly.
    const long long value = inst.minimise ? -profit : profit;
    best = std::max(best, value);
  }
  return best;
}

// The best objective found (as maximised) and the first solution's items.
template <class Base>
long long searchModel(const Instance& inst, Root root, Engine engine, std::vector<int>& first) {
  using M = Model<Base>;
  M* start = new M(inst, root);
  Search::Options o;
  // Stays LLONG_MIN when the engine finds nothing, the same value enumerateModel returns for an
  // infeasible instance.
  long long best = LLONG_MIN;
  first.clear();
  // Takes solutions from every engine. An empty first marks that none has been seen yet, which
  // works because drawModel gives at least one item. It holds no lock, so the parallel engine must
  // report its solutions one at a time.
  auto take = [&](const M& s) {
    if (first.empty())
      for (int i = 0; i < s.x.size(); ++i) first.push_back(s.x[i].val());
    const long long v = inst.minimise ? -s.profit.val() : s.profit.val();
    best = std::max(best, v);
  };
  // next() hands over ownership of each solution, so it is deleted once its values have been read.
  auto takeAll = [&](auto& e) {
    while (M* s = e.next()) {
      take(*s);
      delete s;
    }
  };
  if (engine == Engine::RestartLuby) {
    // Gecode 6.2's RBS leaks its stop object and the cutoff when the root
    // fails at once (rbs.hpp): such a root has no solution to search for.
    if (start->status() == SS_FAILED) {
      delete start;
      return best;
    }
    // Restarts after a number of failures that follows the Luby sequence times 4: 4, 4, 8, 4, 4,
    // 8, 16 and so on. The root brancher therefore has to work again from the root many times in
    // one search.
    o.cutoff = Search::Cutoff::luby(4);
    RBS<M, BAB> e(start, o);
    takeAll(e);
  } else if (engine == Engine::Parallel4) {
    twinsieve::ParallelOptions po;
    po.threads = 4;
    const twinsieve::ParallelResult r =
        twinsieve::parallelBAB(*start, [&](const Space& s) { take(static_cast<const M&>(s)); }, po);
    EXPECT_TRUE(r.complete());
  } else {
    // A commit distance of 1 stores a clone at every node, so the search does not rebuild nodes by
    // recommitting a chain of choices as it does with the default distance.
    if (engine == Engine::BABCommit1) o.c_d = 1;
    BAB<M> e(start, o);
    takeAll(e);
  }
  // The engines search a clone of the space they are given, so start still belongs to this
  // function, also after the early return's counterpart for restarts has been passed.
  delete start;
  return best;
}

// Draws one instance from its seed. The draws are sequential, so changing their order or number
// changes what every seed stands for.
Instance drawModel(unsigned seed) {
  std::mt19937_64 rng(seed);
  auto uni = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  Instance inst;
  const int n = static_cast<int>(uni(1, 10));
  // One instance in three has weights and profits of either sign; the others have both in 1..30.
  const bool signedData = uni(0, 2) == 0;
  long long sum = 0;
  for (int i = 0; i < n; ++i) {
    inst.w.push_back(signedData ? uni(-20, 30) : uni(1, 30));
    inst.p.push_back(signedData ? uni(-20, 30) : uni(1, 30));
    sum += std::abs(inst.w.back());
    inst.given.push_back(static_cast<int>(uni(0, 1)));
  }
  // The range starts below zero, so that with positive weights some instances have no solution at
  // all and the engines must report none.
  inst.capacity = uni(-3, sum / 2 + 3);
  for (int k = static_cast<int>(uni(0, 3)); k > 0; --k) {
    const int i = static_cast<int>(uni(0, n - 1)), j = static_cast<int>(uni(0, n - 1));
    // A pair naming one item twice would read 2x <= 1 and forbid the item, so it is dropped; fewer
    // pairs than drawn may remain. Repeated pairs are kept.
    if (i != j) inst.conflicts.push_back({i, j});
  }
  inst.minimise = uni(0, 3) == 0;
  return inst;
}

// One row of the parameter table: which root point to use, which engine to run, and for how many
// seeds from 1 upwards.
struct BrancherCase {
  const char* name;
  Root root;
  Engine engine;
  unsigned instances;
};

class RootBranching : public ::testing::TestWithParam<BrancherCase> {};

TEST_P(RootBranching, OptimumOfEnumerationAndRootSolutionFirst) {
  const BrancherCase c = GetParam();
  for (unsigned seed = 1; seed <= c.instances; ++seed) {
    Instance inst = drawModel(seed);
    // Must come before the enumeration, which reads the direction from the instance, and before
    // the choice of the model's base.
    if (c.root == Root::Knapsack) inst.minimise = false;  // the heuristic maximises profit
    const long long expected = enumerateModel(inst);
    std::vector<int> first;
    const long long got = inst.minimise
                              ? searchModel<IntMinimizeSpace>(inst, c.root, c.engine, first)
                              : searchModel<IntMaximizeSpace>(inst, c.root, c.engine, first);
    ASSERT_EQ(got, expected) << "seed " << seed;
    // The order of solutions is checked for plain BAB with a root point; the other combinations
    // are held to the optimum alone.
    if (c.engine != Engine::BAB || c.root == Root::None) continue;
    // A root assignment that satisfies the whole model is the first solution.
    std::vector<int> values = inst.given;
    if (c.root == Root::Knapsack) {
      // Computed without the conflicts, just as the model's knapsackRootSolution call gets none,
      // so the point may break a pair. The check below then expects nothing of it.
      values = twinsieve::knapsackHeuristic(inst.w, inst.p, inst.capacity).values;
      if (values.empty() || expected == LLONG_MIN) continue;
    }
    long long load = 0;
    bool ok = true;
    // Load and pairs are tested directly on the point, since satisfying the knapsack alone does
    // not make it a solution of the whole model.
    for (std::size_t i = 0; i < values.size(); ++i) load += values[i] ? inst.w[i] : 0;
    for (const auto& k : inst.conflicts) ok = ok && !(values[k.first] && values[k.second]);
    if (ok && load <= inst.capacity && !values.empty()) {
      // This holds however poor the point's profit is: branch and bound has no bound before its
      // first solution, so a feasible point cannot be cut off.
      ASSERT_EQ(first, values) << "seed " << seed;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engines, RootBranching,
    ::testing::Values(BrancherCase{"WithoutRoot", Root::None, Engine::BAB, 300},
                      BrancherCase{"KnapsackRoot", Root::Knapsack, Engine::BAB, 1500},
                      BrancherCase{"GivenRoot", Root::Given, Engine::BAB, 1500},
                      BrancherCase{"GivenRootCommit1", Root::Given, Engine::BABCommit1, 500},
                      BrancherCase{"KnapsackRootRestarts", Root::Knapsack, Engine::RestartLuby, 500},
                      BrancherCase{"GivenRootRestarts", Root::Given, Engine::RestartLuby, 500},
                      BrancherCase{"KnapsackRootThreads4", Root::Knapsack, Engine::Parallel4, 200},
                      BrancherCase{"GivenRootThreads4", Root::Given, Engine::Parallel4, 200}),
    [](const ::testing::TestParamInfo<BrancherCase>& info) { return std::string(info.param.name); });

// --- the implied count row ----------------------------------------------------------
class CountModel : public Space {
 public:
  // The same knapsack with or without the count row. lambda is assigned only when countRow is set;
  // otherwise the caller's value stays.
  CountModel(const std::vector<long long>& w, const std::vector<long long>& p, long long c,
             bool countRow, long long& lambda, const std::vector<std::pair<int, int>>& conflicts)
      : x(*this, static_cast<int>(w.size()), 0, 1), profit(*this, -100000, 100000) {
    linear(*this, args(w), x, IRT_LQ, static_cast<int>(c));
    linear(*this, args(p), x, IRT_EQ, profit);
    // Pairs from drawConflicts may name one item twice; the row then reads 2x <= 1 and fixes that
    // item at 0.
    for (const auto& k : conflicts) rel(*this, x[k.first] + x[k.second] <= 1);
    if (countRow)
      lambda = twinsieve::knapsackCardinalityRow(*this, w, p, x, c, profit, LLONG_MIN, conflicts);
    branch(*this, x, BOOL_VAR_NONE(), BOOL_VAL_MIN());
  }
  CountModel(CountModel& other) : Space(other) {
    x.update(*this, other.x);
    profit.update(*this, other.profit);
  }
  Space* copy() override { return new CountModel(*this); }
  BoolVarArray x;
  IntVar profit;
};

std::vector<std::vector<int>> countSolutions(const std::vector<long long>& w,
                                             const std::vector<long long>& p, long long c,
                                             bool countRow, long long& lambda,
                                             const std::vector<std::pair<int, int>>& conflicts = {}) {
  CountModel* root = new CountModel(w, p, c, countRow, lambda, conflicts);
  // The engine works on its own clone, so root can be deleted before the first next().
  DFS<CountModel> e(root);
  delete root;
  std::vector<std::vector<int>> out;
  while (CountModel* s = e.next()) {
    std::vector<int> v;
    for (int i = 0; i < s->x.size(); ++i) v.push_back(s->x[i].val());
    out.push_back(v);
    delete s;
  }
  // Sorting makes the lists comparable even if the row changes the order of the search. Duplicates
  // are kept, so a solution found twice still shows up as a difference.
  std::sort(out.begin(), out.end());
  return out;
}


// --- the brancher in satisfaction models ---------------------------------------------
// Every point of the instance's rows (capacity, conflicts) with profit at
// least threshold; with the root solution given first, then the items
// (BoolVar, or IntVar 0..1 for the other form of the nogood).
template <class Array>
class SatModel : public Space {
 public:
  // There is no objective, so the root point is posted through the overload of rootSolution that
  // takes neither a cost variable nor a direction. It again comes before branch(), so that its
  // brancher runs first.
  SatModel(const Instance& inst, long long threshold, bool root)
      : x(*this, static_cast<int>(inst.w.size()), 0, 1) {
    linear(*this, args(inst.w), x, IRT_LQ, static_cast<int>(inst.capacity));
    linear(*this, args(inst.p), x, IRT_GQ, static_cast<int>(threshold));
    for (const auto& c : inst.conflicts) rel(*this, x[c.first] + x[c.second] <= 1);
    if (root) twinsieve::rootSolution(*this, x, inst.given);
    // The test must be if constexpr: the Boolean and the integer selectors each fit just one array
    // type, and the branch not taken would not compile for the other.
    if constexpr (std::is_same<Array, BoolVarArray>::value) branch(*this, x, BOOL_VAR_NONE(), BOOL_VAL_MIN());
    else branch(*this, x, INT_VAR_NONE(), INT_VAL_MIN());
  }
  SatModel(SatModel& other) : Space(other) { x.update(*this, other.x); }
  Space* copy() override { return new SatModel(*this); }
  Array x;
};

// Returns the solutions in the order the engine found them, unsorted, because the caller checks
// the first one. With several threads that order is not fixed.
template <class Array>
std::vector<std::vector<int>> allSolutions(const Instance& inst, long long threshold, bool root,
                                           unsigned threads) {
  SatModel<Array>* start = new SatModel<Array>(inst, threshold, root);
  Search::Options o;
  o.threads = threads;
  DFS<SatModel<Array>> e(start, o);
  delete start;
  std::vector<std::vector<int>> out;
  while (SatModel<Array>* s = e.next()) {
    std::vector<int> v;
    for (int i = 0; i < s->x.size(); ++i) v.push_back(s->x[i].val());
    out.push_back(v);
    delete s;
  }
  return out;
}

// The brancher splits the space exactly: the same solutions, each once, as
// enumeration, whether or not the given point is one of them; with one
// thread a given point that is a solution comes first.
TEST(RootBranching, SatisfactionKeepsEverySolutionOnce) {
  // Counts how often the order check really ran, so that the test cannot pass by skipping it.
  int firstChecked = 0;
  for (unsigned seed = 1; seed <= 500; ++seed) {
    const Instance inst = drawModel(seed);
    const int n = static_cast<int>(inst.w.size());
    long long most = 0;
    for (long long v : inst.p) most += std::max(0LL, v);
    // The sum of the positive profits bounds any subset's profit, and the threshold is none, one
    // or two thirds of it. With most = 30, seeds 3, 4 and 5 give 0, 10 and 20. At a threshold of
    // 0, subsets with a negative total are still excluded.
    const long long threshold = static_cast<long long>(seed % 3) * most / 3;
    std::vector<std::vector<int>> expected;
    for (long long mask = 0; mask < (1LL << n); ++mask) {
      std::vector<int> v(static_cast<std::size_t>(n));
      long long load = 0, profit = 0;
      bool ok = true;
      for (int i = 0; i < n; ++i) {
        v[static_cast<std::size_t>(i)] = mask >> i & 1;
        if (v[static_cast<std::size_t>(i)]) load += inst.w[i], profit += inst.p[i];
      }
      for (const auto& c : inst.conflicts) ok = ok && !(v[c.first] && v[c.second]);
      if (ok && load <= inst.capacity && profit >= threshold) expected.push_back(v);
    }
    // binary_search needs sorted input, and so does the comparison with the sorted result below.
    std::sort(expected.begin(), expected.end());
    const bool givenSolves = std::binary_search(expected.begin(), expected.end(), inst.given);
    // Every fourth seed uses three threads, where the first solution reported is not determined,
    // so the order check is left to the others.
    const unsigned threads = seed % 4 == 0 ? 3 : 1;
    // Both array types run on the same instance and must yield the same set of points.
    for (bool ints : {false, true}) {
      std::vector<std::vector<int>> got =
          ints ? allSolutions<IntVarArray>(inst, threshold, true, threads)
               : allSolutions<BoolVarArray>(inst, threshold, true, threads);
      if (threads == 1 && givenSolves) {
        // front() on an empty vector is undefined, so emptiness has to be ruled out first.
        ASSERT_FALSE(got.empty()) << "seed " << seed;
        ASSERT_EQ(got.front(), inst.given) << "seed " << seed;
        ++firstChecked;
      }
      // Only now may the list be sorted; doing it earlier would destroy the order just checked.
      // Equality of the sorted lists also rules out duplicates, which a set would hide.
      std::sort(got.begin(), got.end());
      ASSERT_EQ(got, expected) << "seed " << seed << (ints ? " IntVar" : " BoolVar");
    }
  }
  // At most 750 checks are possible: 375 seeds run with one thread, each with two array types.
  EXPECT_GT(firstChecked, 50);
}

// Pairs of items that exclude each other: chains, stars and single pairs
// (parts the count enumerates) and, with many pairs, parts beyond its
// enumeration; some pairs repeat or name one item twice.
std::vector<std::pair<int, int>> drawConflicts(std::mt19937_64& rng, int n) {
  auto uni = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  std::vector<std::pair<int, int>> out;
  // Up to twice as many pairs as items; with one item, each pair drawn is the item with itself.
  for (int k = static_cast<int>(uni(0, 2 * n)); k > 0; --k)
    out.push_back({static_cast<int>(uni(0, n - 1)), static_cast<int>(uni(0, n - 1))});
  return out;
}

// The row is implied: every solution stays, on profits close to the weights
// (where it is posted) and on others, of either sign; with conflicts too,
// where it is posted when the pairs lower the count.
class CountRow : public ::testing::TestWithParam<bool> {};

TEST_P(CountRow, KeepsEverySolution) {
  const bool withConflicts = GetParam();
  long long posted = 0;
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    std::mt19937_64 rng(seed);
    auto uni = [&](long long lo, long long hi) {
      return std::uniform_int_distribution<long long>(lo, hi)(rng);
    };
    // Both models are searched for all their solutions, so the size stays small: 14 items have at
    // most 16384 subsets.
    const int n = static_cast<int>(uni(1, withConflicts ? 14 : 11));
    const long long shift = uni(-5, 20);
    std::vector<long long> w, p;
    long long sum = 0;
    for (int i = 0; i < n; ++i) {
      w.push_back(uni(1, 40));
      // About three quarters of the profits are the weight plus a shift common to the instance
      // plus 0 or 1; the rest are independent and may be negative. With shift 10, weight 7 gets
      // profit 17 or 18.
      p.push_back(uni(0, 3) == 0 ? uni(-30, 40) : w.back() + shift + uni(0, 1));
      sum += w.back();
    }
    const long long c = uni(0, sum);
    const std::vector<std::pair<int, int>> conflicts =
        withConflicts ? drawConflicts(rng, n) : std::vector<std::pair<int, int>>();
    // none only fills the reference parameter; the model without the row does not write to it.
    long long lambda = 0, none = 0;
    const auto with = countSolutions(w, p, c, true, lambda, conflicts);
    const auto without = countSolutions(w, p, c, false, none, conflicts);
    // The row may prune the search but must not remove a solution. Both lists are sorted, so this
    // compares the solution sets including repetitions.
    ASSERT_EQ(with, without) << "seed " << seed;
    // Adds 1 when lambda comes back positive, which is taken as the sign that a row was posted.
    posted += lambda > 0;
  }
  // Without this the test would pass trivially if the row were never posted. The parameter runs
  // separately, so each setting must get past 100 of its 1500 seeds.
  EXPECT_GT(posted, 100);
}

INSTANTIATE_TEST_SUITE_P(Conflicts, CountRow, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithPairs" : "WithoutPairs");
                         });

// With conflicts the heuristic's assignment holds every pair and the
// capacity, and never passes the enumerated optimum under the pairs.
TEST(Heuristic, HoldsTheConflictsAndNeverAboveEnumeration) {
  // Counts the seeds where the heuristic meets the optimum, so that a valid but poor answer, such
  // as the empty set each time, does not pass.
  long long reached = 0;
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    std::mt19937_64 rng(seed);
    auto uni = [&](long long lo, long long hi) {
      return std::uniform_int_distribution<long long>(lo, hi)(rng);
    };
    const int n = static_cast<int>(uni(1, 14));
    std::vector<long long> w, p;
    long long sum = 0;
    for (int i = 0; i < n; ++i) {
      w.push_back(uni(1, 40));
      // Half of the profits are the weight plus 10, the others independent in -10..40, so items
      // worth leaving out occur too.
      p.push_back(uni(0, 1) ? w.back() + 10 : uni(-10, 40));
      sum += w.back();
    }
    const long long c = uni(0, sum);
    const std::vector<std::pair<int, int>> conflicts = drawConflicts(rng, n);
    long long best = LLONG_MIN;
    for (long long mask = 0; mask < (1LL << n); ++mask) {
      long long load = 0, profit = 0;
      bool ok = true;
      // A pair naming one item twice tests the same bit on both sides, so it forbids that item;
      // the check on the heuristic's values below treats it the same way.
      for (const auto& k : conflicts) ok = ok && !((mask >> k.first & 1) && (mask >> k.second & 1));
      for (int i = 0; i < n; ++i)
        if (mask >> i & 1) load += w[i], profit += p[i];
      if (ok && load <= c) best = std::max(best, profit);
    }
    const twinsieve::KnapsackHeuristicResult s = twinsieve::knapsackHeuristic(w, p, c, conflicts);
    const std::string where = "seed " + std::to_string(seed);
    ASSERT_TRUE(s.found) << where;  // the empty set fits
    expectConsistent(s, w, p, c, where);
    for (const auto& k : conflicts) ASSERT_FALSE(s.values[k.first] && s.values[k.second]) << where;
    ASSERT_LE(s.profit, best) << where;
    reached += s.profit == best;
  }
  // Over half of the 2000 seeds must reach the optimum; the heuristic is not required to do so on
  // any particular one.
  EXPECT_GT(reached, 1000);
}

// A choice archived and rebuilt (by a search in another process, say) keeps
// its alternatives and, committed in a clone, gives the same root point.
TEST(RootBranching, ChoiceSurvivesItsArchive) {
  // Weights 3 and 4, profits 2 and 5, capacity 5, no conflicts. The given point takes the second
  // item alone: its load 4 fits and its profit 5 passes the threshold of 0.
  Instance inst{{3, 4}, {2, 5}, 5, {}, {0, 1}, false};
  SatModel<BoolVarArray> m(inst, 0, true);
  // status() has to come first: Gecode allows choice() only on a space that is stable and still
  // has a brancher with work to do, and clone() below needs a stable space too.
  ASSERT_EQ(m.status(), SS_BRANCH);
  const Choice* c = m.choice();
  ASSERT_EQ(c->alternatives(), 2u);  // the point was proven a solution
  Archive a;
  c->archive(a);
  SatModel<BoolVarArray>* clone = static_cast<SatModel<BoolVarArray>*>(m.clone());
  // Rebuilt by the clone from the archive alone. The clone carries the same branchers as m, which
  // is what lets it read and commit a choice m made.
  const Choice* rebuilt = clone->choice(a);
  ASSERT_EQ(rebuilt->alternatives(), c->alternatives());
  clone->commit(*rebuilt, 0);
  // commit() does not propagate, so status() must run before the variables are read. Alternative 0
  // has to lead to the given point, x = (0, 1).
  ASSERT_NE(clone->status(), SS_FAILED);
  EXPECT_TRUE(clone->x[0].zero());
  EXPECT_TRUE(clone->x[1].one());
  // Choices and clones belong to the caller; m itself lives on the stack.
  delete rebuilt;
  delete clone;
  delete c;
}

// Both overloads of rootSolution must refuse the same two mistakes on a model with two items: a
// point with one value, and a point holding a 2.
TEST(RootBranching, BadInput) {
  Instance inst{{3, 4}, {2, 5}, 5, {}, {0, 1}, false};
  Model<IntMaximizeSpace> m(inst, Root::None);
  EXPECT_THROW(twinsieve::rootSolution(m, m.x, {1}, m.profit, true), Int::ArgumentSizeMismatch);
  EXPECT_THROW(twinsieve::rootSolution(m, m.x, {1, 2}, m.profit, true), Int::NotZeroOne);
  EXPECT_THROW(twinsieve::rootSolution(m, m.x, {1}), Int::ArgumentSizeMismatch);
  EXPECT_THROW(twinsieve::rootSolution(m, m.x, {0, 2}), Int::NotZeroOne);
}

}  // namespace
