// test_gecode_knapsack.cpp - the Gecode knapsack constraint against Gecode's
// own linear model and against dynamic programming: every solution of random
// small instances (signed data, random sum domains, Boolean and 0/1 integer
// items, repeated variables), optima under every search engine (depth-first,
// branch and bound, commit distance 1, restarts, twinsieve's parallel search
// with 2-8 threads, also on one core; every solution under the parallel
// search too), the exact tie a rounded bound loses, and bad input.
//
// TWINSIEVE_GECODE_SCALE (default 1) multiplies the random instance counts for
// longer offline runs; a failure prints the seed of its instance.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gecode/int.hh>
#include <gecode/minimodel.hh>
#include <gecode/search.hh>

#include "bench/gen/generator.h"
#include "gecode/gecode.h"
#include "twinsieve/twinsieve.h"

// Gecode 6.2 never frees the state of a Gecode::Rnd (used by restarts).
extern "C" const char* __lsan_default_suppressions() { return "leak:Gecode::Rnd::Rnd\n"; }

namespace {

using namespace Gecode;

// Unset, non-numeric, zero and negative values all give 1: atoll returns 0 for text that is no
// number, and the last line turns anything below 1 into 1. A bad setting therefore cannot bring
// the instance counts to zero and let the random tests pass without testing.
long long scale() {
  const char* env = std::getenv("TWINSIEVE_GECODE_SCALE");
  const long long s = env ? std::atoll(env) : 1;
  return s > 0 ? s : 1;
}

// One random or hand-written problem. w, p and alias run in parallel and must have the same
// length; the sums' domains are the two closed intervals minus their holes.
struct Instance {
  std::vector<int> w, p;
  int loadMin, loadMax, profitMin, profitMax;
  std::vector<int> loadHoles, profitHoles;  // values removed from the domains
  std::vector<int> alias;  // item i uses the variable of item alias[i] (alias[i] <= i)
};

// Gecode's IntArgs(std::vector) reads element 0 of an empty vector.
IntArgs args(const std::vector<int>& v) {
  // Appending one by one leaves a for an empty v as an empty array, which matters because
  // randomSmall may draw zero items.
  IntArgs a;
  for (int x : v) a << x;
  return a;
}

// LinearOnly is the reference. Ours shows both lost and surplus solutions. Under LinearAndOurs the
// linear propagators still reject wrong assignments, so what can show there is a solution that was
// wrongly removed.
enum class Propagation { LinearOnly, Ours, LinearAndOurs };
enum class Items { Bool, Int };

// One model for every test: items x (with aliases), the two sums, and the
// propagation asked for.
class Model : public IntMaximizeSpace {
 public:
  // All n variables are created, but items holds the aliased ones: alias {0, 1, 0} gives the items
  // x0, x1, x0. x2 then occurs in no constraint and takes both values in the solutions, in the
  // same way under each propagation, so the sets stay comparable.
  Model(const Instance& inst, Propagation prop, Items kind) : load(*this, inst.loadMin, inst.loadMax),
        profit(*this, inst.profitMin, inst.profitMax) {
    const int n = static_cast<int>(inst.w.size());
    // The holes go in before the constraint is posted, so it starts from domains with gaps. A hole
    // in a one-value domain fails the space, and the instance then has no solutions in any of the
    // models.
    for (int v : inst.loadHoles) rel(*this, load, IRT_NQ, v);
    for (int v : inst.profitHoles) rel(*this, profit, IRT_NQ, v);
    IntArgs w = args(inst.w), p = args(inst.p);
    if (kind == Items::Bool) {
      bx = BoolVarArray(*this, n, 0, 1);
      BoolVarArgs items;
      for (int i = 0; i < n; ++i) items << bx[inst.alias[i]];
      if (prop != Propagation::Ours) {
        linear(*this, w, items, IRT_EQ, load);
        linear(*this, p, items, IRT_EQ, profit);
      }
      if (prop != Propagation::LinearOnly) twinsieve::knapsack(*this, w, p, items, load, profit);
      // Branching is on the declared variables, not on items, so a repeated variable is decided
      // once and an unused one is still given a value.
      branch(*this, bx, BOOL_VAR_NONE(), BOOL_VAL_MAX());
    } else {
      ix = IntVarArray(*this, n, 0, 1);
      IntVarArgs items;
      for (int i = 0; i < n; ++i) items << ix[inst.alias[i]];
      if (prop != Propagation::Ours) {
        linear(*this, w, items, IRT_EQ, load);
        linear(*this, p, items, IRT_EQ, profit);
      }
      if (prop != Propagation::LinearOnly) twinsieve::knapsack(*this, w, p, items, load, profit);
      branch(*this, ix, INT_VAR_NONE(), INT_VAL_MAX());
    }
    // solution() reads val(), which throws on an unassigned variable. These branchers also expose
    // weak propagation: if the items are fixed but a sum is not, the search lists its remaining
    // values and the surplus solutions differ from the reference.
    branch(*this, load, INT_VAL_MIN());
    branch(*this, profit, INT_VAL_MIN());
  }
  // Each variable member has to be updated here, or the clone would keep referring to variables of
  // the space it was copied from. One of bx and ix is empty, depending on the kind of items.
  Model(Model& other) : IntMaximizeSpace(other) {
    bx.update(*this, other.bx);
    ix.update(*this, other.ix);
    load.update(*this, other.load);
    profit.update(*this, other.profit);
  }
  Space* copy() override { return new Model(*this); }
  IntVar cost() const override { return profit; }

  // The order is items in declaration order, then load, then profit. As one of the two arrays is
  // empty, Boolean and integer models give vectors of the same shape, and one expected set can
  // serve both.
  std::vector<int> solution() const {
    std::vector<int> s;
    for (int i = 0; i < bx.size(); ++i) s.push_back(bx[i].val());
    for (int i = 0; i < ix.size(); ++i) s.push_back(ix[i].val());
    s.push_back(load.val());
    s.push_back(profit.val());
    return s;
  }

  BoolVarArray bx;
  IntVarArray ix;
  IntVar load, profit;
};

// Pins the calling thread, and the threads it starts, to the first core it may
// run on, so that the parallel search's workers preempt each other; undone at
// the end of the scope.
class OneCore {
 public:
  // active ends up true just when the old mask was read and the new one set, because the
  // destructor restores the mask on that condition. If either call fails, the test goes on
  // unpinned.
  explicit OneCore(bool on) : active(on) {
    if (!active || sched_getaffinity(0, sizeof before, &before) != 0) {
      active = false;
      return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    // The first core of the current mask is taken rather than core 0, which the process may not be
    // allowed to use.
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &before)) {
        CPU_SET(c, &one);
        break;
      }
    active = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OneCore() {
    if (active) sched_setaffinity(0, sizeof before, &before);
  }
  // A copy would restore the old mask when it is destroyed, ending the pinning while the first
  // object is still in scope.
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;

 private:
  bool active;
  cpu_set_t before;
};

// With threads > 1, twinsieve's parallel search, which must report each
// solution exactly once and end complete.
std::set<std::vector<int>> allSolutions(const Instance& inst, Propagation prop, Items kind,
                                        unsigned int threads = 1) {
  // The set hides duplicates and order, so sequential and parallel runs can be compared directly;
  // the parallel branch has to check for duplicates separately.
  std::set<std::vector<int>> out;
  Model* root = new Model(inst, prop, kind);
  if (threads > 1) {
    twinsieve::ParallelOptions o;
    o.threads = threads;
    bool twice = false;
    const twinsieve::ParallelResult r = twinsieve::parallelDFS(*root, [&](const Space& s) {
      // The insertion stands before the ||, since with twice tested first every solution after a
      // duplicate would be skipped. The callback writes out and twice without a lock, so it relies
      // on parallelDFS calling it for one solution at a time.
      twice = !out.insert(static_cast<const Model&>(s).solution()).second || twice;
    }, o);
    EXPECT_FALSE(twice) << "a solution reported twice";
    EXPECT_TRUE(r.complete());
    // out holds distinct solutions, so a count that includes repeats or unreported solutions
    // differs from its size.
    EXPECT_EQ(r.solutions, out.size());
    // parallelDFS takes root by reference, and it stays the caller's to delete after the search
    // has returned.
    delete root;
    return out;
  }
  Search::Options o;
  DFS<Model> engine(root, o);
  // The engine searches its own clone of root, the default in Search::Options, so root can go
  // before the first next(). Each space that next() returns belongs to the caller.
  delete root;
  while (Model* s = engine.next()) {
    out.insert(s->solution());
    delete s;
  }
  return out;
}

// The order of the draws is part of what a seed means: adding, removing or moving a call to uni
// changes the instances that earlier failure messages name by their seed.
Instance randomSmall(std::mt19937_64& rng) {
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Instance inst;
  const int n = uni(0, 9);
  const int range = uni(0, 3) == 0 ? 3 : 30;  // small ranges give many ties
  // The sums of the negative and of the positive values, which enclose whatever a choice of items
  // can reach. Weights -4, 3 and 5 give wNeg = -4 and wPos = 8.
  long long wNeg = 0, wPos = 0, pNeg = 0, pPos = 0;
  for (int i = 0; i < n; ++i) {
    inst.w.push_back(uni(-range, range));
    inst.p.push_back(uni(-range, range));
    (inst.w.back() < 0 ? wNeg : wPos) += inst.w.back();
    (inst.p.back() < 0 ? pNeg : pPos) += inst.p.back();
    // About one item in six draws an alias, possibly itself. The alias is not followed further:
    // with {0, 0, 1} item 1 uses x0 and item 2 uses x1, although item 1 is aliased.
    inst.alias.push_back(uni(0, 5) == 0 ? uni(0, i) : i);
  }
  // Domains that cut through the reachable sums, sometimes beyond them.
  auto within = [&](long long lo, long long hi, int& a, int& b) {
    // For reachable sums -4..8 both ends are drawn from -7..11, so the domain may cut through the
    // sums or miss them altogether, and instances without a solution occur too.
    a = uni(static_cast<int>(lo) - 3, static_cast<int>(hi) + 3);
    b = uni(static_cast<int>(lo) - 3, static_cast<int>(hi) + 3);
    if (a > b) std::swap(a, b);
    // A quarter of the time each end is moved clear of the sums, to -9 or 13 in that example, so
    // that it does not bind. Both values lie outside the range drawn from, so a <= b still holds
    // after the swap above.
    if (uni(0, 3) == 0) a = static_cast<int>(lo) - 5;
    if (uni(0, 3) == 0) b = static_cast<int>(hi) + 5;
  };
  within(wNeg, wPos, inst.loadMin, inst.loadMax);
  within(pNeg, pPos, inst.profitMin, inst.profitMax);
  // Holes are drawn from inside the finished domain, so this has to follow within. The same value
  // may be drawn twice, which has no further effect.
  for (int k = uni(0, 2); k > 0; --k) inst.loadHoles.push_back(uni(inst.loadMin, inst.loadMax));
  for (int k = uni(0, 2); k > 0; --k)
    inst.profitHoles.push_back(uni(inst.profitMin, inst.profitMax));
  return inst;
}

// The holes are not printed; the seed shown beside this text rebuilds them through randomSmall.
std::string describe(const Instance& inst) {
  std::string s = "w/p/alias:";
  for (std::size_t i = 0; i < inst.w.size(); ++i)
    s += " " + std::to_string(inst.w[i]) + "/" + std::to_string(inst.p[i]) + "/" +
         std::to_string(inst.alias[i]);
  s += " load " + std::to_string(inst.loadMin) + ".." + std::to_string(inst.loadMax);
  s += " profit " + std::to_string(inst.profitMin) + ".." + std::to_string(inst.profitMax);
  return s;
}

// --- every solution ----------------------------------------------------------------
struct SetCase {
  // Becomes the suffix of the test's name, so it must be unique within the suite and made of
  // letters and digits, as GoogleTest requires.
  const char* name;
  Propagation prop;
  Items kind;
  unsigned int threads;
  long long instances;
  bool oneCore = false;
};

class SolutionSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(SolutionSets, SameAsLinearOnRandomInstances) {
  const SetCase c = GetParam();
  const long long count = c.instances * scale();
  for (long long k = 0; k < count; ++k) {
    // The seed depends on k alone, so all cases meet the same instances in the same order, and a
    // case with 300 sees the first 300 of one with 4000.
    const std::uint64_t seed = 7919u * static_cast<std::uint64_t>(k) + 17u;
    std::mt19937_64 rng(seed);
    const Instance inst = randomSmall(rng);
    const auto expected = allSolutions(inst, Propagation::LinearOnly, c.kind);
    // Declared after the reference run, so the pinning covers just the run under test, and it is
    // undone at the end of each iteration. The threads have to start after it to inherit the mask.
    OneCore pin(c.oneCore);
    const auto got = allSolutions(inst, c.prop, c.kind, c.threads);
    ASSERT_EQ(got, expected) << "seed " << seed << " " << describe(inst);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Propagators, SolutionSets,
    ::testing::Values(SetCase{"OursBool", Propagation::Ours, Items::Bool, 1, 4000},
                      SetCase{"OursInt", Propagation::Ours, Items::Int, 1, 4000},
                      SetCase{"LinearAndOursBool", Propagation::LinearAndOurs, Items::Bool, 1, 4000},
                      // Spaces that move between threads meet Twinsieves that served others.
                      SetCase{"OursBoolThreads2", Propagation::Ours, Items::Bool, 2, 300},
                      SetCase{"OursIntThreads4", Propagation::Ours, Items::Int, 4, 300},
                      SetCase{"OursBoolThreads8", Propagation::Ours, Items::Bool, 8, 300},
                      SetCase{"OursBoolThreads4OneCore", Propagation::Ours, Items::Bool, 4, 300,
                              true}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

// --- optima ----------------------------------------------------------------------------
// Dynamic programming over the capacity with items of negative weight
// complemented (y = 1 - x); feasible is false when no choice respects the
// capacity.
long long dynamicOptimum(const std::vector<long long>& w, const std::vector<long long>& p,
                         long long capacity, bool& feasible) {
  // Taking all negative weights first is the base; complementing then means putting one back. With
  // w = {-3, 2}, p = {-1, 4} and capacity 1, cap becomes 4 and base -1, and the items become (3,
  // 1) and (2, 4). The best within 4 is 4, so the result is 3: both items taken, load -1.
  long long cap = capacity, base = 0;
  for (std::size_t i = 0; i < w.size(); ++i)
    if (w[i] < 0) cap -= w[i], base += p[i];
  // cap is the room left at the smallest possible load. Below zero, even that load exceeds the
  // capacity, and the returned 0 means nothing without this flag.
  feasible = cap >= 0;
  if (!feasible) return 0;
  // best[c] is the highest profit with load at most c, not exactly c, which is why zeros are a
  // valid start and the answer can be read at cap alone.
  std::vector<long long> best(static_cast<std::size_t>(cap) + 1, 0);
  for (std::size_t i = 0; i < w.size(); ++i) {
    const bool flip = w[i] < 0;
    const long long wi = flip ? -w[i] : w[i], pi = flip ? -p[i] : p[i];
    // After complementing, no weight is negative, so an item without profit can only use up room.
    if (pi <= 0) continue;
    // Going down keeps best[c - wi] at its value from before this item, so the item is counted at
    // most once. An item of weight 0 is also added once to each entry.
    for (long long c = cap; c >= wi; --c) best[c] = std::max(best[c], best[c - wi] + pi);
  }
  return base + best[static_cast<std::size_t>(cap)];
}

// DFSAtOptimum: depth-first search for a solution of profit at least the
// optimum (one must exist) and for one above it (none may).
// Parallel: twinsieve's parallel branch and bound, whose solutions must
// strictly improve and whose search must end complete.
enum class Engine { DFSAtOptimum, BAB, BABCommit1, RestartLuby, Parallel };

// Decreasing efficiency, value 1 first, as a user would branch.
class OptModel : public IntMaximizeSpace {
 public:
  // The capacity is simply the upper end of load's domain, so no separate row is posted. profitMin
  // is the threshold with which DFSAtOptimum asks for a solution at or above a given profit.
  OptModel(const kpgen::Instance& inst, int profitMin)
      : x(*this, static_cast<int>(inst.size()), 0, 1),
        load(*this, Int::Limits::min, static_cast<int>(inst.capacity)),
        profit(*this, profitMin, Int::Limits::max) {
    IntArgs w, p;
    for (long long i = 0; i < inst.size(); ++i) {
      w << static_cast<int>(inst.weights[i]);
      p << static_cast<int>(inst.profits[i]);
    }
    twinsieve::knapsack(*this, w, p, x, load, profit);
    // Only x is branched on. The constraint itself must fix load and profit once all items are
    // decided, since solve reads profit.val().
    branch(*this, x, BOOL_VAR_NONE(), BOOL_VAL_MAX());
  }
  OptModel(OptModel& other) : IntMaximizeSpace(other) {
    x.update(*this, other.x);
    load.update(*this, other.load);
    profit.update(*this, other.profit);
  }
  Space* copy() override { return new OptModel(*this); }
  // IntMaximizeSpace uses this after each solution to demand a strictly greater profit, which is
  // what drives BAB and the restarts.
  IntVar cost() const override { return profit; }
  BoolVarArray x;
  IntVar load, profit;
};

// The best profit found, or LLONG_MIN when there is no solution.
long long solve(const kpgen::Instance& inst, Engine engine, int profitMin = Int::Limits::min,
                unsigned int threads = 1) {
  OptModel* root = new OptModel(inst, profitMin);
  Search::Options o;
  o.threads = 1;
  // Stands for no solution. It lies below any profit an IntVar can hold, so it cannot be mistaken
  // for a real optimum.
  long long best = LLONG_MIN;
  // Takes ownership of s. The maximum is kept rather than the last value, so the result does not
  // depend on the order in which an engine returns solutions.
  auto take = [&](OptModel* s) {
    best = std::max(best, static_cast<long long>(s->profit.val()));
    delete s;
  };
  switch (engine) {
    case Engine::DFSAtOptimum: {
      DFS<OptModel> e(root, o);
      // One solution is enough: the test asks whether one exists above the threshold, not which is
      // best.
      if (OptModel* s = e.next()) take(s);
      break;
    }
    case Engine::BAB:
    case Engine::BABCommit1: {
      // Distance 1 keeps a clone at each choice, so the propagator's copying is exercised far more
      // than with the default, which recomputes from clones further apart.
      if (engine == Engine::BABCommit1) o.c_d = 1;
      BAB<OptModel> e(root, o);
      while (OptModel* s = e.next()) take(s);
      break;
    }
    case Engine::RestartLuby: {
      // Restarts come after a number of failures following the Luby sequence times 8, that is 8,
      // 8, 16, 8, 8, 16, 32, so even small instances can restart.
      o.cutoff = Search::Cutoff::luby(8);
      RBS<OptModel, BAB> e(root, o);
      while (OptModel* s = e.next()) take(s);
      break;
    }
    case Engine::Parallel: {
      twinsieve::ParallelOptions po;
      po.threads = threads;
      // best is updated inside the callback, so each report is compared with the one before it; a
      // solution of equal profit fails the check. The first report always passes against
      // LLONG_MIN.
      const twinsieve::ParallelResult r = twinsieve::parallelBAB(*root, [&](const Space& s) {
        const long long v = static_cast<const OptModel&>(s).profit.val();
        EXPECT_GT(v, best) << "a reported solution that does not improve";
        best = v;
      }, po);
      EXPECT_TRUE(r.complete());
      break;
    }
  }
  delete root;
  return best;
}

struct OptCase {
  const char* name;
  Engine engine;
  long long instances;  // per class
  unsigned int threads = 1;
  bool oneCore = false;
};

class Optima : public ::testing::TestWithParam<OptCase> {};

// seed is an output, for the failure message. The recipe depends on k alone, so an instance can be
// drawn again from the number printed.
kpgen::Instance drawInstance(long long k, std::uint64_t& seed) {
  // knapsolve's signed distribution, the literature classes at small n, and
  // signed literature-like data with negative items.
  static const kpgen::InstanceClass classes[] = {
      kpgen::InstanceClass::Knapsolve,       kpgen::InstanceClass::Uncorrelated,
      kpgen::InstanceClass::WeaklyCorrelated, kpgen::InstanceClass::StronglyCorrelated,
      kpgen::InstanceClass::InverseStronglyCorrelated,
      kpgen::InstanceClass::AlmostStronglyCorrelated, kpgen::InstanceClass::SubsetSum,
      kpgen::InstanceClass::UncorrelatedSimilarWeights};
  const int kinds = static_cast<int>(sizeof classes / sizeof classes[0]);
  seed = 1000003u * static_cast<std::uint64_t>(k) + 11u;
  kpgen::Recipe r;
  // k cycles through the eight classes, so 1500 instances give 187 or 188 of each.
  r.kind = classes[k % kinds];
  r.seed = seed;
  // Between 8 and 20 items. For k = 0 the seed is 11, which gives n = 19 and h = 2.
  r.n = 8 + static_cast<long long>(seed % 13);
  // The range changes after each full cycle of classes: k = 0..7 use 1000, k = 8..15 use 100, so
  // each class is met with both.
  r.range = (k / kinds) % 2 ? 100 : 1000;
  r.series = 5;
  r.h = 1 + static_cast<long long>(seed % 5);
  return kpgen::generate(r);
}

TEST_P(Optima, EqualDynamicProgramming) {
  const OptCase c = GetParam();
  const long long count = c.instances * scale();
  for (long long k = 0; k < count; ++k) {
    std::uint64_t seed = 0;
    const kpgen::Instance inst = drawInstance(k, seed);
    bool feasible = false;
    const long long expected = dynamicOptimum(inst.weights, inst.profits, inst.capacity, feasible);
    if (c.engine == Engine::DFSAtOptimum) {
      // Handled first because expected is a meaningless 0 here and must not become a threshold.
      if (!feasible) {
        ASSERT_EQ(solve(inst, c.engine), LLONG_MIN) << "seed " << seed << " instance " << k;
        continue;
      }
      const int at = static_cast<int>(expected);
      // Two searches enclose the optimum: the first fails if the propagator prunes the optimal
      // solution, which lies exactly on the threshold, and the second if it accepts a profit that
      // cannot be reached. A missing solution is LLONG_MIN and fails the first check as well.
      ASSERT_GE(solve(inst, c.engine, at), expected) << "seed " << seed << " instance " << k;
      ASSERT_EQ(solve(inst, c.engine, at + 1), LLONG_MIN) << "seed " << seed << " instance " << k;
      continue;
    }
    OneCore pin(c.oneCore);
    const long long got = solve(inst, c.engine, Int::Limits::min, c.threads);
    if (!feasible)
      ASSERT_EQ(got, LLONG_MIN) << "seed " << seed << " instance " << k;
    else
      ASSERT_EQ(got, expected) << "seed " << seed << " instance " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, Optima,
                         ::testing::Values(OptCase{"DepthFirstAtOptimum", Engine::DFSAtOptimum, 1500},
                                           OptCase{"BranchAndBound", Engine::BAB, 1500},
                                           OptCase{"CommitDistance1", Engine::BABCommit1, 1000},
                                           OptCase{"RestartsLuby", Engine::RestartLuby, 1000},
                                           OptCase{"Parallel2", Engine::Parallel, 300, 2},
                                           OptCase{"Parallel4", Engine::Parallel, 300, 4},
                                           OptCase{"Parallel8", Engine::Parallel, 300, 8},
                                           OptCase{"Parallel4OneCore", Engine::Parallel, 300, 4,
                                                   true}),
                         [](const ::testing::TestParamInfo<OptCase>& info) {
                           return std::string(info.param.name);
                         });

// --- the parallel search's limits ---------------------------------------------------------
// Depth-first: 16 items of weight and profit 1, every subset a solution, far
// more than any limit here lets through. Branch and bound: a strongly
// correlated knapsack whose proof takes many nodes and failures.
struct LimitCase {
  const char* name;
  unsigned int threads;
  twinsieve::ParallelEnd end;
};

// 16 items of weight and profit 1, no capacity to speak of: 2^16 solutions.
std::unique_ptr<Model> everySubsetOf16() {
  Instance inst;
  inst.w.assign(16, 1);
  inst.p.assign(16, 1);
  for (int i = 0; i < 16; ++i) inst.alias.push_back(i);
  inst.loadMin = inst.profitMin = 0;
  inst.loadMax = inst.profitMax = 16;
  return std::unique_ptr<Model>(new Model(inst, Propagation::Ours, Items::Bool));
}

class ParallelLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ParallelLimits, StopTheSearchAndSaySo) {
  const LimitCase c = GetParam();
  twinsieve::ParallelOptions o;
  o.threads = c.threads;
  switch (c.end) {
    case twinsieve::ParallelEnd::SolutionLimit: o.solutionLimit = 10; break;
    case twinsieve::ParallelEnd::NodeLimit: o.nodeLimit = 50; break;
    case twinsieve::ParallelEnd::FailLimit: o.failLimit = 5; break;
    case twinsieve::ParallelEnd::TimeLimit: o.timeLimitMs = 1; break;
    case twinsieve::ParallelEnd::Stopped: {  // a signal's flag, set after some nodes
      auto calls = std::make_shared<std::atomic<int>>(0);
      o.stop = [calls] { return ++*calls > 200; };
      break;
    }
    case twinsieve::ParallelEnd::Complete: break;
  }
  if (c.end != twinsieve::ParallelEnd::FailLimit) {  // no failures in this model
    std::unique_ptr<Model> root = everySubsetOf16();
    std::set<std::vector<int>> seen;
    const twinsieve::ParallelResult r = twinsieve::parallelDFS(*root, [&](const Space& s) {
      EXPECT_TRUE(seen.insert(static_cast<const Model&>(s).solution()).second);
    }, o);
    EXPECT_EQ(r.end, c.end);
    EXPECT_FALSE(r.complete());
    EXPECT_EQ(r.solutions, seen.size());
    EXPECT_LT(seen.size(), 65536u / 2);
    if (c.end == twinsieve::ParallelEnd::SolutionLimit) {
      EXPECT_EQ(r.solutions, 10u);
    }
  }
  if (c.end != twinsieve::ParallelEnd::TimeLimit) {  // 1 ms might hold this proof
    kpgen::Recipe recipe;
    recipe.kind = kpgen::InstanceClass::StronglyCorrelated;
    recipe.n = 60;
    recipe.range = 10000;
    const kpgen::Instance inst = kpgen::generate(recipe);
    std::unique_ptr<OptModel> root(new OptModel(inst, Int::Limits::min));
    o.solutionLimit = std::min<unsigned long long>(o.solutionLimit, 1);
    unsigned long long reported = 0;
    const twinsieve::ParallelResult r =
        twinsieve::parallelBAB(*root, [&](const Space&) { ++reported; }, o);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.solutions, reported);
    if (c.end == twinsieve::ParallelEnd::NodeLimit) {
      EXPECT_LE(r.statistics.node, 50u + c.threads);  // each thread's last node
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ParallelLimits,
    ::testing::Values(LimitCase{"Solutions1", 1, twinsieve::ParallelEnd::SolutionLimit},
                      LimitCase{"Solutions4", 4, twinsieve::ParallelEnd::SolutionLimit},
                      LimitCase{"Nodes1", 1, twinsieve::ParallelEnd::NodeLimit},
                      LimitCase{"Nodes4", 4, twinsieve::ParallelEnd::NodeLimit},
                      LimitCase{"Fails4", 4, twinsieve::ParallelEnd::FailLimit},
                      LimitCase{"Time4", 4, twinsieve::ParallelEnd::TimeLimit},
                      LimitCase{"Stopped1", 1, twinsieve::ParallelEnd::Stopped},
                      LimitCase{"Stopped4", 4, twinsieve::ParallelEnd::Stopped}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// No search thread can have its stack (the address space is full but for a
// little heap): the call throws ThreadsUnavailable instead of aborting. In a
// child, whose address space alone is limited.
TEST(ParallelThreads, NoneStartsThrows) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "ASan's shadow memory needs more address space than any limit here";
#endif
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::unique_ptr<Model> root = everySubsetOf16();
    unsigned long long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t full = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1u << 20);
    const rlimit limit{full, full};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    twinsieve::ParallelOptions o;
    o.threads = 4;
    try {
      twinsieve::parallelDFS(*root, [](const Space&) {}, o);
    } catch (const twinsieve::ThreadsUnavailable&) {
      _exit(3);
    } catch (...) {
      _exit(4);
    }
    _exit(0);
  }
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
  EXPECT_EQ(WEXITSTATUS(raw), 3);  // 0: threads started; 4: another exception
}

// --- the relaxation alone -----------------------------------------------------------------
class RelaxModel : public Space {
 public:
  // Without capacityRow the capacity is left to the relaxation alone.
  RelaxModel(const Instance& inst, bool ours, bool capacityRow = true)
      : x(*this, static_cast<int>(inst.w.size()), 0, 1),
        profit(*this, inst.profitMin, inst.profitMax) {
    // Of the load's domain only loadMax is used; loadMin, the holes and the aliases play no part
    // in this model. The linear profit row is always posted, because the relaxation prunes by
    // profit but is not relied on to define it.
    IntArgs w = args(inst.w), p = args(inst.p);
    if (capacityRow) linear(*this, w, x, IRT_LQ, inst.loadMax);
    linear(*this, p, x, IRT_EQ, profit);
    if (ours) {
      // The relaxation takes 64-bit data, unlike the linear rows, so the int vectors are widened.
      std::vector<long long> wl(inst.w.begin(), inst.w.end()), pl(inst.p.begin(), inst.p.end());
      twinsieve::knapsackRelaxation(*this, wl, pl, x, inst.loadMax, profit);
    }
    branch(*this, x, BOOL_VAR_NONE(), BOOL_VAL_MIN());
  }
  RelaxModel(RelaxModel& other) : Space(other) {
    x.update(*this, other.x);
    profit.update(*this, other.profit);
  }
  Space* copy() override { return new RelaxModel(*this); }
  BoolVarArray x;
  IntVar profit;
};

// The vectors hold the items alone, as the profit row makes profit a function of them. With ours
// and capacityRow both false nothing would enforce the capacity.
std::set<std::vector<int>> relaxSolutions(const Instance& inst, bool ours,
                                          bool capacityRow = true) {
  std::set<std::vector<int>> out;
  RelaxModel* root = new RelaxModel(inst, ours, capacityRow);
  DFS<RelaxModel> engine(root);
  delete root;
  while (RelaxModel* s = engine.next()) {
    std::vector<int> v;
    for (int i = 0; i < s->x.size(); ++i) v.push_back(s->x[i].val());
    out.insert(v);
    delete s;
  }
  return out;
}

TEST(Relaxation, SameSolutionsAsLinear) {
  const long long count = 1500 * scale();
  for (long long k = 0; k < count; ++k) {
    const std::uint64_t seed = 104729u * static_cast<std::uint64_t>(k) + 5u;
    std::mt19937_64 rng(seed);
    Instance inst = randomSmall(rng);
    ASSERT_EQ(relaxSolutions(inst, true), relaxSolutions(inst, false))
        << "seed " << seed << " " << describe(inst);
  }
}

// --- the exact tie -----------------------------------------------------------------------
// Items A (22, 30) and B (11, 15) have efficiency 15/11. At capacity 11 the
// relaxation takes 11/22 of A: exactly 15, which 11 * (30.0 / 22.0) rounds to
// 14.999999999999998. The one solution of profit 15 (B alone) lies on the
// bound: a bound compared or floored in doubles loses it. The full constraint
// never reaches the relaxation here (its sums already exclude A), so the
// relaxation alone is posted, with the profit row and no capacity row.
TEST(ExactTie, SolutionAtTheBoundIsKept) {
  Instance inst;
  inst.w = {22, 11};
  inst.p = {30, 15};
  inst.alias = {0, 1};
  inst.loadMin = 0;
  inst.loadMax = 11;
  inst.profitMin = 15;
  inst.profitMax = 100;
  const std::set<std::vector<int>> expected = {{0, 1}};
  // Without a capacity row the relaxation has to reject {1, 0} with load 22 and {1, 1} with load
  // 33 by itself, while the profit row rules out {0, 0}.
  EXPECT_EQ(relaxSolutions(inst, true, false), expected);
  for (Items kind : {Items::Bool, Items::Int})
    EXPECT_EQ(allSolutions(inst, Propagation::Ours, kind),
              (std::set<std::vector<int>>{{0, 1, 11, 15}}));
  // With a loose threshold the bound itself becomes profit.max.
  inst.profitMin = 0;
  // Only the root is propagated, with no search. The profit row alone would allow up to 30 + 15 =
  // 45, so a maximum of 15 must come from the relaxation's bound.
  RelaxModel root(inst, true, false);
  ASSERT_NE(root.status(), SS_FAILED);
  EXPECT_EQ(root.profit.max(), 15);
}

// --- bad input ------------------------------------------------------------------------------
class Plain : public Space {
 public:
  // A bare space for posting and calling status(). It has no variable members to update, so the
  // tests read their variables from this space itself and not from a clone.
  Plain() {}
  Plain(Plain& other) : Space(other) {}
  Space* copy() override { return new Plain(*this); }
};

TEST(BadInput, ExceptionsOfGecode) {
  Plain home;
  BoolVarArgs x(home, 3, 0, 1);
  IntVar load(home, -100, 100), profit(home, -100, 100);
  EXPECT_THROW(twinsieve::knapsack(home, IntArgs({1, 2}), IntArgs({1, 2, 3}), x, load, profit),
               Int::ArgumentSizeMismatch);
  EXPECT_THROW(twinsieve::knapsack(home, IntArgs({1, 2, 3}), IntArgs({1, 2}), x, load, profit),
               Int::ArgumentSizeMismatch);
  // Each value is legal by itself; it is the sum of two that leaves the integer range, so the
  // check has to be made on sums and not on single coefficients.
  const int big = Int::Limits::max;
  EXPECT_THROW(twinsieve::knapsack(home, IntArgs({big, big, 1}), IntArgs({1, 2, 3}), x, load,
                                   profit),
               Int::OutOfLimits);
  EXPECT_THROW(twinsieve::knapsack(home, IntArgs({1, 2, 3}), IntArgs({-big, -big, 0}), x, load,
                                   profit),
               Int::OutOfLimits);
  IntVarArgs y(home, 3, 0, 1);
  y[1] = IntVar(home, 0, 2);
  EXPECT_THROW(twinsieve::knapsack(home, IntArgs({1, 2, 3}), IntArgs({1, 2, 3}), y, load, profit),
               Int::NotZeroOne);
  // The second domain breaks the 0/1 rule from below, the first did from above. y keeps this
  // variable for the relaxation's own check further down.
  y[1] = IntVar(home, -1, 0);
  EXPECT_THROW(twinsieve::knapsack(home, IntArgs({1, 2, 3}), IntArgs({1, 2, 3}), y, load, profit),
               Int::NotZeroOne);
  EXPECT_THROW(twinsieve::knapsackRelaxation(home, {1, 2}, {1, 2, 3}, x, 10, profit),
               Int::ArgumentSizeMismatch);
  // 2^62 + 2^62 is 2^63, one more than a long long can hold, so the limit must be detected without
  // first forming that sum in 64 bits.
  EXPECT_THROW(
      twinsieve::knapsackRelaxation(home, {1LL << 62, 1LL << 62, 1}, {1, 2, 3}, x, 10, profit),
      Int::OutOfLimits);
  EXPECT_THROW(twinsieve::knapsackRelaxation(home, {1, 2, 3}, {1, 2, 3}, y, 10, profit),
               Int::NotZeroOne);
  // All the refused calls used the same space: a post function must throw before it changes
  // anything, and not fail the space instead.
  EXPECT_FALSE(home.failed());
}

TEST(BadInput, SumDomainsThatCannotHoldTheSumsFail) {
  // Items 1, 2 and 3 give sums 0..6. Weights equal profits, so in the last case a load of at most
  // 2 allows a profit of at most 2, not 5; that case alone needs the two sums taken together.
  struct Case {
    const char* name;
    int loadMin, loadMax, profitMin, profitMax;
  } cases[] = {
      {"load above every sum", 7, 10, -100, 100},
      {"load below every sum", -10, -1, -100, 100},
      {"profit above every sum", -100, 100, 10, 20},
      {"profit out of reach within the capacity", 0, 2, 5, 6},
  };
  for (const Case& c : cases) {
    Plain* home = new Plain;
    BoolVarArgs x(*home, 3, 0, 1);
    IntVar load(*home, c.loadMin, c.loadMax), profit(*home, c.profitMin, c.profitMax);
    twinsieve::knapsack(*home, IntArgs({1, 2, 3}), IntArgs({1, 2, 3}), x, load, profit);
    // Failure must come from posting and propagation alone, since no branching follows.
    EXPECT_EQ(home->status(), SS_FAILED) << c.name;
    delete home;
  }
}

TEST(BadInput, RelaxationCapacityAtTheEndsOfTheRange) {
  struct Case {
    const char* name;
    long long capacity;
    bool solvable;
  } cases[] = {{"LLONG_MIN", LLONG_MIN, false}, {"LLONG_MAX", LLONG_MAX, true}};
  for (const Case& c : cases) {
    Plain* home = new Plain;
    BoolVarArgs x(*home, 3, 0, 1);
    IntVar profit(*home, 0, 100);
    linear(*home, IntArgs({4, 5, 6}), x, IRT_EQ, profit);
    // The absolute weights add up to exactly 2^62. The smallest load is -2^61 + 7, so LLONG_MIN is
    // out of reach, while for LLONG_MAX the capacity minus that load does not fit in 64 bits;
    // there all three items fit and the profit is 4 + 5 + 6 = 15.
    twinsieve::knapsackRelaxation(*home, {1LL << 61, -(1LL << 61) + 7, 7}, {4, 5, 6}, x, c.capacity,
                                  profit);
    if (c.solvable) {
      ASSERT_NE(home->status(), SS_FAILED) << c.name;
      EXPECT_EQ(profit.max(), 15) << c.name;
    } else {
      EXPECT_EQ(home->status(), SS_FAILED) << c.name;
    }
    delete home;
  }
}

TEST(BadInput, RepeatedVariableIsMerged) {
  // x0 appears twice: load = 3*x0 + 2*x1, profit = 5*x0 + x1.
  Instance inst;
  // Items 0 and 2 share x0, so their data add up to weight 3 and profit 5. Taking x0 and x1
  // together would load 5, above the 4 allowed, which is why no expected vector starts with 1, 1.
  inst.w = {1, 2, 2};
  inst.p = {2, 1, 3};
  inst.alias = {0, 1, 0};
  inst.loadMin = 0;
  inst.loadMax = 4;
  inst.profitMin = 0;
  inst.profitMax = 100;
  for (Items kind : {Items::Bool, Items::Int}) {
    // x2 is declared but not used: both of its values appear.
    const std::set<std::vector<int>> expected = {{0, 0, 0, 0, 0}, {0, 0, 1, 0, 0},
                                                 {0, 1, 0, 2, 1}, {0, 1, 1, 2, 1},
                                                 {1, 0, 0, 3, 5}, {1, 0, 1, 3, 5}};
    EXPECT_EQ(allSolutions(inst, Propagation::Ours, kind), expected);
  }
}

TEST(BadInput, AssignedAndEmptyItemLists) {
  Plain* home = new Plain;
  BoolVarArgs none;
  IntVar load(*home, -5, 5), profit(*home, -5, 5);
  twinsieve::knapsack(*home, IntArgs(), IntArgs(), none, load, profit);
  // SS_SOLVED says that propagation is done and no brancher is left, not that variables are
  // assigned. The values are therefore read afterwards: an empty sum must have been fixed to 0.
  ASSERT_EQ(home->status(), SS_SOLVED);
  EXPECT_EQ(load.val(), 0);
  EXPECT_EQ(profit.val(), 0);
  BoolVarArgs fixed;
  // No item is left to decide, so posting or the first propagation has to settle the sums: 3 * 1 +
  // 4 * 0 = 3 and -2 * 1 + 1 * 0 = -2.
  fixed << BoolVar(*home, 1, 1) << BoolVar(*home, 0, 0);
  IntVar l2(*home, -5, 5), p2(*home, -5, 5);
  twinsieve::knapsack(*home, IntArgs({3, 4}), IntArgs({-2, 1}), fixed, l2, p2);
  ASSERT_EQ(home->status(), SS_SOLVED);
  EXPECT_EQ(l2.val(), 3);
  EXPECT_EQ(p2.val(), -2);
  delete home;
}

// --- the numeric limits ----------------------------------------------------------------
// Each post function at the core's limit (the absolute values of the
// weights, or of the profits, adding up to 2^62) and one unit beyond it:
// the solutions at the limit are those of enumeration, beyond it the post
// function throws Int::OutOfLimits. Under the sanitizer preset every
// overflow on the way is fatal.
class LimitSpace : public Space {
 public:
  BoolVarArray x;
  IntVar profit;
  // Posts nothing itself: the test adds the profit row, the assignments and the constraint from
  // outside, in the order it needs, and the brancher last.
  LimitSpace(int n, int profitMin, int profitMax) : x(*this, n, 0, 1), profit(*this, profitMin, profitMax) {}
  LimitSpace(LimitSpace& o) : Space(o) {
    x.update(*this, o.x);
    profit.update(*this, o.profit);
  }
  Space* copy() override { return new LimitSpace(*this); }
};

TEST(NumericLimits, PostFunctionsAtAndBeyondTheLimit) {
  const long long L = Twinsieve::sumLimit;
  enum class Post { Relaxation, CardinalityRow };
  struct Case {
    const char* name;
    Post post;
    std::vector<long long> w, p;
    std::vector<int> assigned;  // -1 free, else assigned before posting
    long long capacity;
    bool beyond;  // OutOfLimits expected
  } cases[] = {
      {"the reported fault: -2^62 assigned, capacity LLONG_MAX", Post::Relaxation, {-L, 1}, {3, 5},
       {1, -1}, LLONG_MAX, true},
      {"-2^62 + 1 assigned, capacity LLONG_MAX", Post::Relaxation, {-L + 1, 1}, {3, 5}, {1, -1},
       LLONG_MAX, false},
      {"-2^62 + 1 assigned, capacity LLONG_MIN", Post::Relaxation, {-L + 1, 1}, {3, 5}, {1, -1},
       LLONG_MIN, false},
      {"-2^62 + 2 assigned, room for nothing more", Post::Relaxation, {-L + 2, 1, 1}, {3, 5, 1},
       {1, -1, -1}, -L + 2, false},
      {"-2^62 + 2 assigned, room for one more", Post::Relaxation, {-L + 2, 1, 1}, {3, 5, 1},
       {1, -1, -1}, -L + 3, false},
      {"2^62 free, capacity 2^62", Post::Relaxation, {L, 0}, {2, 1}, {-1, -1}, L, false},
      {"2^62 free, capacity 2^62 - 1", Post::Relaxation, {L, 0}, {2, 1}, {-1, -1}, L - 1, false},
      {"mixed signs at the limit", Post::Relaxation, {L / 2, -(L / 2) + 1, 1}, {4, 5, 6}, {-1, 0, -1},
       L / 2 - 1, false},
      {"mixed signs beyond", Post::Relaxation, {L / 2, -(L / 2), 1}, {4, 5, 6}, {-1, -1, -1}, 0, true},
      {"profits beyond", Post::Relaxation, {1, 1}, {L, 1}, {-1, -1}, 1, true},
      {"row at the limit", Post::CardinalityRow, {L / 4, L / 4, L / 4, L / 4 - 3, 1, 1, 1},
       {9, 9, 9, 9, 8, 8, 8}, {-1, -1, -1, -1, -1, -1, -1}, L / 2, false},
      {"row beyond", Post::CardinalityRow, {L / 2, L / 2, 1}, {3, 2, 1}, {-1, -1, -1}, L / 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.w.size());
    // Every point that meets the row, as 0/1 vectors.
    std::set<std::vector<int>> expected;
    for (int mask = 0; mask < (1 << n); ++mask) {
      std::vector<int> v(n);
      __int128 load = 0;
      bool consistent = true;
      for (int j = 0; j < n; ++j) {
        v[j] = mask >> j & 1;
        if (c.assigned[j] != -1 && c.assigned[j] != v[j]) consistent = false;
        if (v[j]) load += c.w[j];
      }
      if (consistent && load <= c.capacity) expected.insert(v);
    }
    LimitSpace* root = new LimitSpace(n, -1000, 1000);
    IntArgs pa(n);
    for (int j = 0; j < n; ++j) pa[j] = static_cast<int>(c.p[j]);
    linear(*root, pa, root->x, IRT_EQ, root->profit);
    for (int j = 0; j < n; ++j)
      if (c.assigned[j] != -1) rel(*root, root->x[j], IRT_EQ, c.assigned[j]);
    auto post = [&] {
      // The row itself, then the implied one of the cardinality.
      twinsieve::knapsackRelaxation(*root, c.w, c.p, root->x, c.capacity, root->profit);
      if (c.post == Post::CardinalityRow)
        twinsieve::knapsackCardinalityRow(*root, c.w, c.p, root->x, c.capacity, root->profit);
    };
    if (c.beyond) {
      EXPECT_THROW(post(), Int::OutOfLimits);
      delete root;
      continue;
    }
    post();
    std::set<std::vector<int>> found;
    if (root->status() != SS_FAILED) {
      branch(*root, root->x, BOOL_VAR_NONE(), BOOL_VAL_MIN());
      DFS<LimitSpace> dfs(root);
      while (LimitSpace* s = dfs.next()) {
        std::vector<int> v(n);
        for (int j = 0; j < n; ++j) v[j] = s->x[j].val();
        found.insert(v);
        delete s;
      }
    }
    delete root;
    EXPECT_EQ(found, expected);
  }
  // The heuristic behind knapsackRootSolution, on the first two rows.
  EXPECT_THROW(twinsieve::knapsackHeuristic({-L, 1}, {3, 5}, LLONG_MAX), Int::OutOfLimits);
  const twinsieve::KnapsackHeuristicResult h =
      twinsieve::knapsackHeuristic({-L + 1, 1}, {3, 5}, LLONG_MAX);
  EXPECT_TRUE(h.found);
  EXPECT_EQ(h.profit, 8);
}

}  // namespace
