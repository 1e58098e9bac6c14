// test_multiknapsack.cpp - twinsieve::multiknapsack and its surrogate row:
// the row against CLP's LP value and against every 0/1 point, the solution
// sets of the full model against the rows alone and enumeration on many
// random small instances, optima on the OR-Library's mknap1, bad input and
// degenerate rows.
#include <gtest/gtest.h>

#include <gecode/int.hh>
#include <gecode/minimodel.hh>
#include <gecode/search.hh>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/gen/mknap.h"
#include "gecode/gecode.h"
#include "gecode/item_order.h"
#include "gecode/mkp/cardinality.h"
#include "gecode/mkp/heuristic.h"
#include "gecode/mkp/item_order.h"
#include "gecode/mkp/lds.h"
#include "gecode/mkp/lns.h"
#include "gecode/mkp/multiknapsack_experiments.h"
#include "gecode/mkp/surrogate.h"
#include "gecode/mkp/threshold_point.h"

#ifdef TWINSIEVE_HAVE_CBC_MODEL
#include "bench/mip/cbc_model.h"

// CoinUtils' presolve (Debian's coinor-libcoinutils3) loses an array of
// implied_free_action now and then; the sanitizer builds are told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:implied_free_action::presolve\n";
}
#endif

namespace {

using namespace Gecode;

struct Instance {
  long long n = 0, m = 0;
  std::vector<long long> p, w, b;  // w: m rows of n
};

Instance instanceOf(const mknap::Problem& pr) {
  Instance in;
  in.n = pr.n;
  in.m = pr.m;
  in.p = pr.profit;
  in.w = pr.weight;
  in.b = pr.capacity;
  return in;
}

// Small instances of mixed character: mostly classic (positive weights and
// profits), some with weights and profits of both signs, negative
// capacities, all-zero and never-binding rows.
Instance randomInstance(std::mt19937_64& rng, long long maxN, long long maxM = 4) {
  auto uni = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  Instance in;
  in.n = uni(1, maxN);
  in.m = uni(1, maxM);
  const bool mixed = uni(0, 3) == 0;
  in.p.resize(in.n);
  for (long long& v : in.p) v = mixed ? uni(-6, 20) : uni(0, 20);
  in.w.resize(in.m * in.n);
  in.b.resize(in.m);
  for (long long i = 0; i < in.m; ++i) {
    const long long kind = uni(0, 9);
    long long sum = 0;
    for (long long j = 0; j < in.n; ++j) {
      long long& v = in.w[i * in.n + j];
      v = kind == 0 ? 0 : mixed ? uni(-8, 15) : uni(1, 15);
      sum += std::max(0LL, v);
    }
    in.b[i] = kind == 1 ? sum + uni(0, 3)                 // never binds
              : mixed   ? uni(-10, std::max(0LL, sum / 2))
                        : uni(0, std::max(0LL, sum * 3 / 4));
  }
  return in;
}

bool feasible(const Instance& in, std::uint64_t mask) {
  for (long long i = 0; i < in.m; ++i) {
    long long s = 0;
    for (long long j = 0; j < in.n; ++j)
      if (mask >> j & 1) s += in.w[i * in.n + j];
    if (s > in.b[i]) return false;
  }
  return true;
}

long long profitOf(const Instance& in, std::uint64_t mask) {
  long long s = 0;
  for (long long j = 0; j < in.n; ++j)
    if (mask >> j & 1) s += in.p[j];
  return s;
}

// Every eighth item fixed, at random.
void randomBox(std::mt19937_64& rng, long long n, std::vector<long long>& lo, std::vector<long long>& hi) {
  lo.assign(n, 0);
  hi.assign(n, 1);
  for (long long j = 0; j < n; ++j)
    if (rng() % 8 == 0) lo[j] = hi[j] = static_cast<long long>(rng() % 2);
}

// The profits of the points of the box lo..hi that meet the rows.
std::vector<long long> boxProfits(const Instance& in, const std::vector<long long>& lo,
                                  const std::vector<long long>& hi) {
  std::vector<long long> profits;
  for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << in.n); ++mask) {
    bool inBox = true;
    for (long long j = 0; j < in.n; ++j)
      inBox = inBox && static_cast<long long>(mask >> j & 1) >= lo[j] &&
              static_cast<long long>(mask >> j & 1) <= hi[j];
    if (inBox && feasible(in, mask)) profits.push_back(profitOf(in, mask));
  }
  return profits;
}

std::string describe(const Instance& in) {
  std::string s = "n=" + std::to_string(in.n) + " m=" + std::to_string(in.m) + " p:";
  for (long long v : in.p) s += " " + std::to_string(v);
  for (long long i = 0; i < in.m; ++i) {
    s += "\n row " + std::to_string(i) + ":";
    for (long long j = 0; j < in.n; ++j) s += " " + std::to_string(in.w[i * in.n + j]);
    s += " <= " + std::to_string(in.b[i]);
  }
  return s;
}

IntArgs args(const std::vector<long long>& v) {
  IntArgs a(static_cast<int>(v.size()));
  for (size_t k = 0; k < v.size(); ++k) a[static_cast<int>(k)] = static_cast<int>(v[k]);
  return a;
}

using twinsieve::MultiknapsackExperiments;
using twinsieve::MultiknapsackOptions;
using Order = MultiknapsackOptions::Branching::Order;
// multiknapsack's own item branchings, before the model's.
const Order itemOrders[] = {Order::Auto, Order::Efficiency, Order::Certain, Order::Uncertain,
                            Order::NodeUncertain, Order::NodeCertain, Order::NodePseudoCost};

// Full + refresh: the LP solved again every second assignment, three times a
// path. Cardinality: full + K = sum x branched first with its per-count rows;
// + refresh: the LP with sum x = k solved again below K = k, and the items
// branched by the count's order. First: the first solution's brancher too
// (branch and bound only). NodeLp: full + the LP solved at every node, its
// row held by one propagator that filters by reduced costs;
// CardinalityNodeLp: that with the cardinality branching (the LP with
// sum x = k below K = k); NodeLpFirst: that with the first solution (its
// core search too);
// NodeLpFirstLns: that with a larger local search for it; NodeLpFirstLds:
// NodeLpFirst with the limited discrepancy search, on a small budget. The
// *Exact ones: NodeLp, CardinalityNodeLp and NodeLpFirst with the node LP's
// exact check, given room to finish (the first two) or cut short at 3 moves.
// The node LP's posts leave the per-row propagators out, but for
// NodeLpExactRows: NodeLpExact with them kept; CardinalityNodeLpExactRows:
// CardinalityNodeLpExact with the count's row and the root's surrogate kept
// beside the node LP.
enum class Post {
  Linear, Rows, Full, Refresh, Cardinality, CardinalityRefresh, First, NodeLp, CardinalityNodeLp,
  NodeLpFirst, NodeLpFirstLns, NodeLpFirstLds, NodeLpExact, CardinalityNodeLpExact,
  NodeLpFirstExact, NodeLpExactSized, CardinalityNodeLpExactSized, NodeLpExactRows,
  CardinalityNodeLpExactRows
};

class Model : public Space {
 public:
  BoolVarArray x;
  IntVar profit;
  // order: the branching order of the variables (empty: as given), after
  // multiknapsack's own branching by `items`.
  Model(const Instance& in, Post post, long long threshold, const std::vector<int>& order = {},
        Order items = Order::None)
      : x(*this, static_cast<int>(in.n), 0, 1) {
    long long lo = 0, hi = 0;
    for (long long v : in.p) (v < 0 ? lo : hi) += v;
    profit = IntVar(*this, static_cast<int>(std::max(lo, threshold)), static_cast<int>(std::max(hi, threshold)));
    MultiknapsackOptions options;
    MultiknapsackExperiments experiments;
    options.model.rowPropagators = post != Post::Linear;
    options.model.surrogate = post != Post::Linear && post != Post::Rows;
    options.cardinality.enabled = post >= Post::Cardinality && post != Post::NodeLp && post != Post::NodeLpExact &&
                          post != Post::NodeLpExactSized && post != Post::NodeLpExactRows;
    options.cardinality.fromRows = 0;  // the posts as named, whatever the rows
    experiments.countRowWithNodeLp = experiments.surrogateWithCounts =
        post == Post::CardinalityNodeLpExactRows;
    options.nodeLp.rowPropagators = post == Post::NodeLpExactRows;
    options.firstSolution.enabled = post == Post::First || post == Post::NodeLpFirst || post == Post::NodeLpFirstLns ||
                            post == Post::NodeLpFirstLds ||
                            post == Post::NodeLpFirstExact;
    // The searches before the proof run beside the check as it comes.
    if (post != Post::NodeLpFirstLds)
      options.nodeLp.exactBudget = post == Post::NodeLpFirstExact ? 3 : post >= Post::NodeLpExact ? 1000000 : 0;
    // The check on every node, but for the sized posts: on the nodes of at
    // most 12 free items times rows, so that both sides of the limit run.
    const bool sized = post == Post::NodeLpExactSized || post == Post::CardinalityNodeLpExactSized;
    options.nodeLp.exactSize = sized ? 12 : 0;
    if (post == Post::NodeLpFirstLns) options.firstSolution.lns = {20, 5, 40};
    // The core search, kept for ten rows and more, on these small rows too.
    if (post == Post::NodeLpFirst || post == Post::NodeLpFirstExact) experiments.coreMinRows = 0;
    if (post == Post::NodeLpFirstLds) {
      options.firstSolution.lds = {2, 80};
      experiments.ldsMinItems = 0;
    }
    options.nodeLp.step = post >= Post::NodeLp ? 1 : 0;
    options.nodeLp.maxRows = 0;
    options.cardinality.itemBranching = post == Post::CardinalityRefresh;
    options.refresh = {0, 0};
    options.branching.order = items;
    experiments.nodeOrderMinRows = 0;  // Auto's pseudo-costs on these few rows too
    if (post == Post::Refresh || post == Post::CardinalityRefresh || post == Post::First)
      options.refresh = {2, 3};
    twinsieve::multiknapsack(*this, args(in.w), args(in.p), args(in.b), x, profit, options,
                             experiments);
    BoolVarArgs ordered;
    for (int j : order) ordered << x[j];
    branch(*this, order.empty() ? BoolVarArgs(x) : ordered, BOOL_VAR_NONE(), BOOL_VAL_MAX());
  }
  Model(Model& o) : Space(o) {
    x.update(*this, o.x);
    profit.update(*this, o.profit);
  }
  Space* copy() override { return new Model(*this); }
  void constrain(const Space& best) override {
    rel(*this, profit > static_cast<const Model&>(best).profit.val());
  }
  std::uint64_t mask() const {
    std::uint64_t s = 0;
    for (int j = 0; j < x.size(); ++j)
      if (x[j].val()) s |= std::uint64_t(1) << j;
    return s;
  }
};
// Every solution of the model with profit >= threshold; with threads > 1 by
// twinsieve's parallel search, which must report each once and end complete.
std::set<std::uint64_t> solutions(const Instance& in, Post post, long long threshold,
                                  unsigned threads = 1, Order items = Order::None) {
  std::set<std::uint64_t> out;
  Model* root = new Model(in, post, threshold, {}, items);
  if (root->status() == SS_FAILED) {
    delete root;
    return out;
  }
  if (threads > 1) {
    twinsieve::ParallelOptions options;
    options.threads = threads;
    options.c_d = 1;  // a clone at every choice (the optima below recompute)
    const twinsieve::ParallelResult r = twinsieve::parallelDFS(*root, [&](const Space& s) {
      const Model& m = static_cast<const Model&>(s);
      EXPECT_TRUE(out.insert(m.mask()).second) << "solution found twice";
      EXPECT_EQ(m.profit.val(), profitOf(in, m.mask()));
    }, options);
    EXPECT_TRUE(r.complete());
    delete root;
    return out;
  }
  DFS<Model> dfs(root);
  delete root;
  while (Model* s = dfs.next()) {
    EXPECT_TRUE(out.insert(s->mask()).second) << "solution found twice";
    EXPECT_EQ(s->profit.val(), profitOf(in, s->mask()));
    delete s;
  }
  return out;
}

// Best profit, or LLONG_MIN without a solution; with threads > 1 by
// twinsieve's parallel branch and bound, whose solutions must strictly
// improve and whose search must end complete.
long long optimum(const Instance& in, Post post, const std::vector<int>& order = {},
                  unsigned threads = 1, Order items = Order::None) {
  Model* root = new Model(in, post, LLONG_MIN / 4, order, items);
  long long best = LLONG_MIN;
  if (threads > 1 && root->status() != SS_FAILED) {
    twinsieve::ParallelOptions options;
    options.threads = threads;
    const twinsieve::ParallelResult r = twinsieve::parallelBAB(
        *root, [](Space& s) { return static_cast<Model&>(s).profit; }, true,
        [&](const Space& s) {
          const long long v = static_cast<const Model&>(s).profit.val();
          EXPECT_GT(v, best) << "a reported solution that does not improve";
          best = v;
        },
        options);
    EXPECT_TRUE(r.complete());
  } else if (root->status() != SS_FAILED) {
    Search::Options options;
    BAB<Model> bab(root, options);
    while (Model* s = bab.next()) {
      best = s->profit.val();
      delete s;
    }
  }
  delete root;
  return best;
}

#ifdef TWINSIEVE_HAVE_CBC_MODEL
// CBC's proven optimum is best (LLONG_MIN: CBC proves infeasibility).
void expectCbcOptimum(const Instance& in, long long best) {
  cbcmip::BinaryProblem bp;
  bp.n = in.n;
  bp.profit = in.p;
  for (long long i = 0; i < in.m; ++i) {
    bp.weight.emplace_back(in.w.begin() + i * in.n, in.w.begin() + (i + 1) * in.n);
    bp.capacity.push_back(in.b[i]);
  }
  // Without CBC's preprocessing: on instances this small it often solves
  // the problem itself, and cbc_model.h then reports no solution.
  cbcmip::Options options;
  options.preprocessOff = true;
  const cbcmip::Result r = cbcmip::solve(bp, options);
  ASSERT_TRUE(r.proven);
  if (best == LLONG_MIN) {
    EXPECT_TRUE(r.infeasible);
  } else {
    ASSERT_TRUE(r.feasible);
    EXPECT_EQ(r.value, best);
  }
}
#endif

double asDouble(__int128 num, __int128 den) { return static_cast<double>(num) / static_cast<double>(den); }

// --- the surrogate row ---------------------------------------------------------

// For one row the Dantzig bound is the LP bound: checks dantzigBound, which
// judges the surrogate below, against CLP.
TEST(Surrogate, DantzigBoundOfOneRowIsClpsLpValue) {
  for (std::uint64_t seed = 1; seed <= 500; ++seed) {
    std::mt19937_64 rng(seed);
    Instance in = randomInstance(rng, 14);
    in.m = 1;
    in.w.resize(in.n);
    in.b.resize(1);
    std::vector<long long> lo(in.n, 0), hi(in.n, 1);
    for (long long j = 0; j < in.n; ++j)
      if (rng() % 5 == 0) lo[j] = hi[j] = static_cast<long long>(rng() % 2);
    const twinsieve::SurrogateRow s =
        twinsieve::surrogateRow(twinsieve::Mkp(in.p, in.w, in.b), twinsieve::Box{lo, hi});
    __int128 num, den;
    const bool ok = twinsieve::dantzigBound(in.p, in.w, in.b[0], twinsieve::Box{lo, hi}, num, den);
    ASSERT_EQ(ok, s.lp == twinsieve::SurrogateRow::Lp::Optimal) << "seed " << seed << "\n" << describe(in);
    if (ok) {
      EXPECT_NEAR(asDouble(num, den), s.lpValue, 1e-6) << "seed " << seed << "\n" << describe(in);
    }
  }
}

// Implied by the rows (every feasible 0/1 point satisfies it), bound between
// the LP bound and the LP bound plus the rounding allowance, certificates of
// infeasibility only for infeasible rows and for every LP-infeasible one.
TEST(Surrogate, ValidAndAsStrongAsTheLp) {
  long long bounded = 0, certified = 0;
  for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
    std::mt19937_64 rng(seed);
    const Instance in = randomInstance(rng, 12);
    std::vector<long long> lo(in.n, 0), hi(in.n, 1);
    const twinsieve::SurrogateRow s =
        twinsieve::surrogateRow(twinsieve::Mkp(in.p, in.w, in.b), twinsieve::Box{lo, hi});
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + describe(in));
    bool anyFeasible = false;
    for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << in.n); ++mask) {
      if (!feasible(in, mask)) continue;
      anyFeasible = true;
      if (s.trivial) continue;
      long long act = 0;
      for (long long j = 0; j < in.n; ++j)
        if (mask >> j & 1) act += s.weight[j];
      ASSERT_LE(act, s.capacity) << "a feasible point violates the surrogate row";
    }
    if (s.infeasible) {
      ASSERT_FALSE(anyFeasible);
      ++certified;
    }
    if (s.lp == twinsieve::SurrogateRow::Lp::Infeasible) {
      EXPECT_TRUE(s.infeasible);
    }
    for (long long u : s.multiplier) ASSERT_GE(u, 0);
    if (s.lp != twinsieve::SurrogateRow::Lp::Optimal || s.trivial) continue;
    // The row before its division by the common factor g is the LP's
    // relaxation; rounding its capacity down after the division may only
    // tighten it further.
    std::vector<long long> undivided(s.weight);
    for (long long& a : undivided) a *= s.divisor;
    __int128 num, den, numDivided, denDivided;
    ASSERT_TRUE(twinsieve::dantzigBound(in.p, undivided, s.undividedCapacity, twinsieve::Box{lo, hi}, num, den));
    const double z = asDouble(num, den), tol = 1e-6 * std::max(1.0, std::abs(s.lpValue));
    EXPECT_GE(z, s.lpValue - tol);
    EXPECT_LE(z, s.lpValue + s.roundingAllowance + tol);
    ASSERT_TRUE(twinsieve::dantzigBound(in.p, s.weight, s.capacity, twinsieve::Box{lo, hi}, numDivided, denDivided));
    EXPECT_LE(numDivided * den, num * denDivided);
    ++bounded;
  }
  EXPECT_GT(bounded, 1000);  // the draw must exercise the bound, not only infeasible rows
  EXPECT_GT(certified, 10);
}

// The warm-started LP (the dense dual simplex, CLP where it gives up), on
// boxes that shrink and grow again with capacities that move (as along a
// search and between its branches), and on unrelated problems, reaches the
// value of a cold solve with optimal duals; its rows hold at every point.
TEST(Surrogate, WarmStartsReachTheColdValue) {
  long long compared = 0;
  std::vector<unsigned char> basis;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    std::mt19937_64 rng(seed * 97);
    Instance in = randomInstance(rng, 12, 5);
    std::vector<long long> lo(in.n, 0), hi(in.n, 1);
    if (seed % 3 == 0) basis.clear();
    for (int step = 0; step < 6; ++step) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + "\n" + describe(in));
      const twinsieve::SurrogateRow cold =
          twinsieve::surrogateRow(twinsieve::Mkp(in.p, in.w, in.b), twinsieve::Box{lo, hi});
      const twinsieve::SurrogateRow warm = twinsieve::surrogateRowWarm(twinsieve::Mkp(in.p, in.w, in.b), twinsieve::Box{lo, hi}, basis);
      ASSERT_EQ(warm.lp, cold.lp);
      ASSERT_EQ(warm.infeasible, cold.infeasible);
      if (cold.lp == twinsieve::SurrogateRow::Lp::Optimal) {
        EXPECT_NEAR(warm.lpValue, cold.lpValue, 1e-6 * std::max(1.0, std::abs(cold.lpValue)));
        // The warm duals are optimal too: the row's bound is the LP bound.
        __int128 num = 0, den = 1;
        if (!warm.trivial &&
            twinsieve::dantzigBound(in.p, warm.weight, warm.capacity, twinsieve::Box{lo, hi}, num, den)) {
          EXPECT_LE(asDouble(num, den),
                    cold.lpValue + warm.roundingAllowance + 1e-6 * std::max(1.0, std::abs(cold.lpValue)));
        }
        ++compared;
      }
      for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << in.n) && !warm.trivial; ++mask) {
        bool inBox = feasible(in, mask);
        long long act = 0;
        for (long long j = 0; j < in.n; ++j) {
          const long long v = static_cast<long long>(mask >> j & 1);
          inBox = inBox && v >= lo[j] && v <= hi[j];
          act += v * warm.weight[j];
        }
        if (inBox) {
          ASSERT_LE(act, warm.capacity);
        }
      }
      const long long j = static_cast<long long>(rng() % static_cast<std::uint64_t>(in.n));
      if (rng() % 3 == 0) lo[j] = 0, hi[j] = 1;
      else lo[j] = hi[j] = static_cast<long long>(rng() % 2);
      if (step % 2 == 1) in.b[rng() % static_cast<std::uint64_t>(in.m)] += static_cast<long long>(rng() % 7) - 3;
    }
  }
  EXPECT_GT(compared, 500);
}

// The node LP keeps its row without solving where basisStands says the LP's
// basis stands on the smaller box: there a solve must reach the same value
// with the same duals. Items are fixed at the side the basis gives them, or
// against it, so that both answers come up often.
TEST(Surrogate, BasisThatStandsKeepsTheLp) {
  long long stood = 0, fell = 0;
  for (std::uint64_t seed = 1; seed <= 1200; ++seed) {
    std::mt19937_64 rng(seed * 131);
    const Instance in = seed % 2 ? randomInstance(rng, 14, 6)
                                 : instanceOf(mknap::chuBeasley(30, 5 + seed % 6, 0.25 * (1 + seed % 3), seed));
    const twinsieve::Mkp problem(in.p, in.w, in.b);
    std::vector<long long> lo(in.n, 0), hi(in.n, 1);
    randomBox(rng, in.n, lo, hi);
    std::vector<unsigned char> basis;
    const twinsieve::SurrogateRow before = twinsieve::surrogateRowWarm(problem, twinsieve::Box{lo, hi}, basis);
    if (!before.fromBasis) continue;
    for (long long j = 0; j < in.n; ++j) {
      if (lo[j] == hi[j] || rng() % 3 != 0) continue;
      const int at = basis[j] & 7;
      lo[j] = hi[j] = rng() % 12 == 0 ? static_cast<long long>(rng() % 2) : at == 2 ? 1 : 0;
    }
    const twinsieve::Box box{lo, hi};
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + describe(in));
    if (!twinsieve::basisStands(basis, in.m, box)) {
      ++fell;
      continue;
    }
    ++stood;
    std::vector<unsigned char> again = basis;
    const twinsieve::SurrogateRow after = twinsieve::surrogateRowWarm(problem, box, again);
    ASSERT_EQ(after.lp, twinsieve::SurrogateRow::Lp::Optimal);
    const double tol = 1e-7 * std::max(1.0, std::abs(before.lpValue));
    EXPECT_NEAR(after.lpValue, before.lpValue, tol);
    for (long long i = 0; i < in.m; ++i) EXPECT_NEAR(after.duals[i], before.duals[i], tol);
  }
  EXPECT_GT(stood, 250) << fell;
  EXPECT_GT(fell, 250) << stood;
}

// Chu-Beasley instances: the row's coefficients stay within the limit and its
// bound within a millionth of the LP bound.
TEST(Surrogate, ChuBeasleyRowsStayCloseToTheLpBound) {
  for (long long n : {100LL, 250LL})
    for (long long m : {5LL, 10LL, 30LL})
      for (double t : {0.25, 0.5, 0.75}) {
        const mknap::Problem pr = mknap::chuBeasley(n, m, t, static_cast<std::uint64_t>(n * 1000 + m * 10 + t * 4));
        std::vector<long long> lo(n, 0), hi(n, 1);
        const twinsieve::SurrogateRow s = twinsieve::surrogateRow(twinsieve::Mkp(pr.profit, pr.weight, pr.capacity), twinsieve::Box{lo, hi});
        ASSERT_EQ(s.lp, twinsieve::SurrogateRow::Lp::Optimal);
        ASSERT_FALSE(s.trivial);
        long long magnitude = s.capacity < 0 ? -s.capacity : s.capacity;
        for (long long a : s.weight) magnitude += a < 0 ? -a : a;
        EXPECT_LE(magnitude, twinsieve::surrogateMagnitudeLimit);
        __int128 num, den;
        ASSERT_TRUE(twinsieve::dantzigBound(pr.profit, s.weight, s.capacity, twinsieve::Box{lo, hi}, num, den));
        const double z = asDouble(num, den);
        EXPECT_GE(z, s.lpValue * (1 - 1e-9)) << n << " " << m << " " << t;
        EXPECT_LE(z, s.lpValue * (1 + 1e-6)) << n << " " << m << " " << t;
      }
}

// --- the propagators in a search ---------------------------------------------

// The surrogate and the row propagators remove no solution and keep none the
// rows reject: all solutions with profit >= a threshold near the optimum.
TEST(Multiknapsack, SolutionSetsEqualEnumeration) {
  for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
    std::mt19937_64 rng(seed * 7919);
    const Instance in = randomInstance(rng, 10);
    long long best = LLONG_MIN;
    for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << in.n); ++mask)
      if (feasible(in, mask)) best = std::max(best, profitOf(in, mask));
    // Thresholds at the optimum and a little below it make the bounds cut.
    const long long threshold = best == LLONG_MIN ? 0 : best - static_cast<long long>(rng() % 4);
    std::set<std::uint64_t> expected;
    for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << in.n); ++mask)
      if (feasible(in, mask) && profitOf(in, mask) >= threshold) expected.insert(mask);
    SCOPED_TRACE("seed " + std::to_string(seed) + " threshold " + std::to_string(threshold) + "\n" + describe(in));
    ASSERT_EQ(solutions(in, Post::Linear, threshold), expected);
    ASSERT_EQ(solutions(in, Post::Rows, threshold), expected);
    ASSERT_EQ(solutions(in, Post::Full, threshold), expected);
    ASSERT_EQ(solutions(in, Post::Cardinality, threshold), expected);
    ASSERT_EQ(solutions(in, Post::CardinalityRefresh, threshold), expected);
    ASSERT_EQ(solutions(in, Post::Refresh, threshold), expected);
    ASSERT_EQ(solutions(in, Post::NodeLp, threshold), expected);
    ASSERT_EQ(solutions(in, Post::CardinalityNodeLp, threshold), expected);
    ASSERT_EQ(solutions(in, Post::NodeLpExact, threshold), expected);
    ASSERT_EQ(solutions(in, Post::CardinalityNodeLpExact, threshold), expected);
    ASSERT_EQ(solutions(in, Post::NodeLpExactSized, threshold), expected);
    ASSERT_EQ(solutions(in, Post::CardinalityNodeLpExactSized, threshold), expected);
    ASSERT_EQ(solutions(in, Post::CardinalityNodeLpExactRows, threshold), expected);
    ASSERT_EQ(solutions(in, Post::NodeLpExactRows, threshold), expected);
    for (Order items : itemOrders)
      ASSERT_EQ(solutions(in, Post::NodeLpExact, threshold, 1, items), expected) << static_cast<int>(items);
    // LPs solved by threads that share nothing but the model.
    if (seed % 10 == 0) {
      ASSERT_EQ(solutions(in, Post::Refresh, threshold, 4), expected);
      ASSERT_EQ(solutions(in, Post::NodeLpExact, threshold, 4, Order::NodeUncertain), expected);
    }
    if (seed % 4 == 0) {
      ASSERT_EQ(optimum(in, Post::Full), best);
      ASSERT_EQ(optimum(in, Post::Refresh), best);
      ASSERT_EQ(optimum(in, Post::NodeLp), best);
      ASSERT_EQ(optimum(in, Post::NodeLpExact), best);
    }
  }
}

#ifdef TWINSIEVE_HAVE_CBC_MODEL
// Optima against enumeration and CBC on instances of up to 16 items, where
// the bounds cut deeper than in the exhaustive test above.
TEST(Multiknapsack, OptimaEqualEnumerationAndCbc) {
  for (std::uint64_t seed = 1; seed <= 150; ++seed) {
    std::mt19937_64 rng(seed * 104729);
    const Instance in = randomInstance(rng, 16);
    long long best = LLONG_MIN;
    for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << in.n); ++mask)
      if (feasible(in, mask)) best = std::max(best, profitOf(in, mask));
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + describe(in));
    ASSERT_EQ(optimum(in, Post::Full), best);
    ASSERT_EQ(optimum(in, Post::Refresh), best);
    // Rows posted in the middle of a search, by the refresh, under parallel
    // search.
    ASSERT_EQ(optimum(in, Post::Refresh, {}, 3), best);
    ASSERT_EQ(optimum(in, Post::NodeLp), best);
    ASSERT_EQ(optimum(in, Post::NodeLp, {}, 3), best);
    ASSERT_EQ(optimum(in, Post::NodeLpExact), best);
    ASSERT_EQ(optimum(in, Post::NodeLpExact, {}, 3), best);
    ASSERT_EQ(optimum(in, Post::NodeLpExactSized), best);
    ASSERT_EQ(optimum(in, Post::NodeLpExactRows, {}, 3), best);
    ASSERT_EQ(optimum(in, Post::CardinalityNodeLpExact, {}, 3), best);
    ASSERT_EQ(optimum(in, Post::CardinalityNodeLpExactRows, {}, 3), best);
    for (Order items : itemOrders) {
      ASSERT_EQ(optimum(in, Post::NodeLpExact, {}, 1, items), best) << static_cast<int>(items);
      ASSERT_EQ(optimum(in, Post::NodeLpExact, {}, 3, items), best) << static_cast<int>(items) << ", 3 threads";
    }
    expectCbcOptimum(in, best);
  }
}
#endif

// The first solution's statistics: the profit of a feasible point (one of
// the enumeration's), after the local search at least the greedy's and at
// most the optimum, and no local-search nodes without rounds.
struct PostOnly : public Space {
  PostOnly() = default;
  PostOnly(PostOnly& o) : Space(o) {}
  Space* copy() override { return new PostOnly(*this); }
};

TEST(Multiknapsack, FirstSolutionStatisticsAreAFeasibleProfit) {
  int found = 0;
  const std::vector<MultiknapsackOptions> budgets = [] {
    MultiknapsackOptions none, small, wide;
    none.firstSolution.lns.rounds = 0;
    small.firstSolution.lns = {3, 4, 20};
    return std::vector<MultiknapsackOptions>{none, small, wide};
  }();
  for (std::uint64_t seed = 1; seed <= 120; ++seed) {
    std::mt19937_64 rng(seed * 7919);
    const Instance in = randomInstance(rng, 14);
    std::set<long long> profits;
    for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << in.n); ++mask)
      if (feasible(in, mask)) profits.insert(profitOf(in, mask));
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + describe(in));
    for (std::size_t k = 0; k < budgets.size(); ++k) {
      SCOPED_TRACE("budget " + std::to_string(k));
      PostOnly* home = new PostOnly();
      BoolVarArray x(*home, static_cast<int>(in.n), 0, 1);
      long long lo = 0, hi = 0;
      for (long long v : in.p) (v < 0 ? lo : hi) += v;
      IntVar profit(*home, static_cast<int>(lo), static_cast<int>(hi));
      twinsieve::MultiknapsackStatistics stats;
      MultiknapsackOptions options = budgets[k];
      options.firstSolution.enabled = true;
      options.statistics = &stats;
      twinsieve::multiknapsack(*home, args(in.w), args(in.p), args(in.b), x, profit, options);
      if (stats.found) {
        ++found;
        EXPECT_TRUE(profits.count(stats.greedy)) << stats.greedy;
        EXPECT_TRUE(profits.count(stats.first)) << stats.first;
        EXPECT_GE(stats.first, stats.greedy);
        EXPECT_GE(stats.lnsNodes, 0);
        if (options.firstSolution.lns.rounds == 0) {
          EXPECT_EQ(stats.lnsNodes, 0);
          EXPECT_EQ(stats.first, stats.greedy);
        }
      }
      delete home;
    }
  }
  EXPECT_GT(found, 200);  // of 360: the greedy finds most of them a point
}

// --- counts of items and their rows --------------------------------------

// For every count k: the row for sum x = k holds at every feasible 0/1 point
// with k items; a count is declared infeasible, and its bound LLONG_MIN, only
// when no such point exists; the bounds and the count range of the plan hold
// for every point above the incumbent.
TEST(Cardinality, RowsAndBoundsHoldAtEveryPointWithTheirCount) {
  long long infeasibleCounts = 0, bounded = 0;
  for (std::uint64_t seed = 1; seed <= 600; ++seed) {
    std::mt19937_64 rng(seed * 31337);
    const Instance in = randomInstance(rng, 12, 5);
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + describe(in));
    std::vector<long long> lo(in.n, 0), hi(in.n, 1);
    for (long long j = 0; j < in.n; ++j)
      if (rng() % 6 == 0) lo[j] = hi[j] = static_cast<long long>(rng() % 2);
    std::vector<long long> best(in.n + 1, LLONG_MIN);  // per count, over the box
    std::vector<std::uint64_t> points;
    for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << in.n); ++mask) {
      bool inBox = feasible(in, mask);
      for (long long j = 0; j < in.n && inBox; ++j) inBox = static_cast<long long>(mask >> j & 1) >= lo[j] && static_cast<long long>(mask >> j & 1) <= hi[j];
      if (!inBox) continue;
      points.push_back(mask);
      const long long k = __builtin_popcountll(mask);
      best[k] = std::max(best[k], profitOf(in, mask));
    }
    for (long long k = 0; k <= in.n; ++k) {
      const twinsieve::SurrogateRow row = twinsieve::cardinalityRow(twinsieve::Mkp(in.p, in.w, in.b), twinsieve::Box{lo, hi}, k);
      for (long long u : row.multiplier) ASSERT_GE(u, 0);
      if (row.infeasible) {
        ASSERT_EQ(best[k], LLONG_MIN) << "k " << k << " declared infeasible";
        ++infeasibleCounts;
      }
      if (row.trivial) continue;
      for (std::uint64_t mask : points) {
        if (__builtin_popcountll(mask) != k) continue;
        long long act = 0;
        for (long long j = 0; j < in.n; ++j)
          if (mask >> j & 1) act += row.weight[j];
        ASSERT_LE(act, row.capacity) << "k " << k << " point " << mask;
      }
    }
    // Incumbents: none, and values around the optimum.
    const long long top = *std::max_element(best.begin(), best.end());
    for (int variant = 0; variant < 3; ++variant) {
      const bool has = variant > 0;
      const long long incumbent = !has ? 0 : top == LLONG_MIN ? 0 : top - (variant == 1 ? 0 : 1 + static_cast<long long>(rng() % 5));
      const twinsieve::CardinalityPlan plan = twinsieve::cardinalityPlan(twinsieve::Mkp(in.p, in.w, in.b), twinsieve::Box{lo, hi}, has, incumbent);
      for (long long k = 0; k <= in.n; ++k) {
        if (best[k] == LLONG_MIN || (has && best[k] <= incumbent)) continue;
        ASSERT_GE(plan.bound[k], best[k]) << "k " << k << " incumbent " << incumbent;
        ASSERT_TRUE(k >= plan.kMin && k <= plan.kMax) << "k " << k << " outside the range";
        ASSERT_NE(std::find(plan.order.begin(), plan.order.end(), k), plan.order.end());
        ++bounded;
      }
      for (long long k = 0; k <= in.n; ++k)
        if (best[k] != LLONG_MIN) {
          ASSERT_GE(plan.bound[k], has ? std::min(best[k], incumbent) : best[k]);
        }
    }
  }
  EXPECT_GT(infeasibleCounts, 100);
  EXPECT_GT(bounded, 1000);
}

// Optima with the cardinality branching, its refreshed rows and the first
// solution, on and off, against enumeration (and CBC when built with it), on
// signed data with up to 5 rows and 20 items.
TEST(Cardinality, OptimaEqualEnumerationAndCbc) {
  for (std::uint64_t seed = 1; seed <= 120; ++seed) {
    std::mt19937_64 rng(seed * 15485863);
    const Instance in = randomInstance(rng, seed % 3 == 0 ? 20 : 14, 5);
    long long best = LLONG_MIN;
    for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << in.n); ++mask)
      if (feasible(in, mask)) best = std::max(best, profitOf(in, mask));
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + describe(in));
    for (Post post : {Post::Full, Post::Cardinality, Post::CardinalityRefresh, Post::First,
                      Post::NodeLpFirst, Post::NodeLpFirstLns, Post::NodeLpFirstLds, Post::NodeLpExact, Post::CardinalityNodeLpExact,
                      Post::NodeLpFirstExact, Post::NodeLpExactSized, Post::CardinalityNodeLpExactSized,
                      Post::CardinalityNodeLpExactRows})
      ASSERT_EQ(optimum(in, post), best) << static_cast<int>(post);
    if (seed % 4 == 0) {
      // Counts, their rows, the first solution and the warm-started node LP
      // under parallel search.
      for (Post post : {Post::First, Post::NodeLpFirst, Post::NodeLpFirstExact})
        ASSERT_EQ(optimum(in, post, {}, 3), best) << static_cast<int>(post) << ", 3 threads";
    }
    // The node orders below the first solution's brancher and beside the
    // count branching (where they find no node LP of their own).
    for (Post post : {Post::NodeLpFirstExact, Post::CardinalityNodeLpExact})
      for (Order items : {Order::NodeUncertain, Order::NodeCertain, Order::NodePseudoCost})
        ASSERT_EQ(optimum(in, post, {}, seed % 4 == 0 ? 3 : 1, items), best)
            << static_cast<int>(post) << ", order " << static_cast<int>(items);
#ifdef TWINSIEVE_HAVE_CBC_MODEL
    expectCbcOptimum(in, best);
#endif
  }
}

// The node LP's exact check on Chu-Beasley problems too large to enumerate:
// the same optima as without it (and as the full model without a node LP),
// and fewer nodes in all, so that the check does cut.
TEST(Cardinality, NodeExactCheckCutsNodesAndKeepsTheOptimum) {
  auto solve = [](const Instance& in, Post post, unsigned long& nodes) {
    Model* root = new Model(in, post, LLONG_MIN / 4);
    long long best = LLONG_MIN;
    BAB<Model> bab(root);
    delete root;
    while (Model* s = bab.next()) {
      best = s->profit.val();
      delete s;
    }
    nodes += bab.statistics().node;
    return best;
  };
  unsigned long with = 0, without = 0, full = 0, sized = 0;
  for (double t : {0.25, 0.5, 0.75})
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
      const Instance in = instanceOf(mknap::chuBeasley(30, 5, t, seed));
      SCOPED_TRACE("t " + std::to_string(t) + " seed " + std::to_string(seed));
      const long long best = solve(in, Post::Full, full);
      ASSERT_EQ(solve(in, Post::CardinalityNodeLp, without), best);
      ASSERT_EQ(solve(in, Post::CardinalityNodeLpExact, with), best);
      ASSERT_EQ(solve(in, Post::CardinalityNodeLpExactSized, sized), best);
    }
  EXPECT_LT(with, without);
}

// The point lies in the box, meets the rows and is worth its value.
bool pointHolds(const Instance& in, const std::vector<long long>& lo, const std::vector<long long>& hi,
                const twinsieve::MkpPoint& point) {
  std::uint64_t mask = 0;
  for (long long j = 0; j < in.n; ++j) {
    if (point.x[j] < lo[j] || point.x[j] > hi[j]) return false;
    if (point.x[j]) mask |= std::uint64_t(1) << j;
  }
  return feasible(in, mask) && profitOf(in, mask) == point.value;
}

// discrepancySearch against enumeration: the point stays feasible in the box
// and only improves; with as many discrepancies as items and no node limit
// the search is complete and ends at the box's optimum.
TEST(Cardinality, DiscrepancySearchImprovesAndCompletes) {
  long long improved = 0;
  for (std::uint64_t seed = 1; seed <= 150; ++seed) {
    std::mt19937_64 rng(seed * 7919);
    const Instance in = randomInstance(rng, 16, 5);
    std::vector<long long> lo, hi;
    randomBox(rng, in.n, lo, hi);
    const std::vector<long long> profits = boxProfits(in, lo, hi);
    if (profits.empty()) continue;
    const long long best = *std::max_element(profits.begin(), profits.end());
    const std::vector<int> order =
        twinsieve::surrogateOrder(twinsieve::Mkp(in.p, in.w, in.b), twinsieve::Box{lo, hi});
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + describe(in));
    for (int discrepancies : {0, 1, 2, static_cast<int>(in.n)}) {
      twinsieve::MkpPoint point = twinsieve::mkpHeuristic(twinsieve::Mkp(in.p, in.w, in.b), twinsieve::Box{lo, hi}, order);
      if (!point.found) continue;
      const long long start = point.value;
      const unsigned long nodes = discrepancies == static_cast<int>(in.n) ? 1UL << 40 : 30;
      twinsieve::CardinalityPlans plans(std::make_shared<const twinsieve::Mkp>(in.p, in.w, in.b),
                                        twinsieve::Box{lo, hi});
      (void)twinsieve::discrepancySearch(plans, twinsieve::Box{lo, hi}, order, point, discrepancies,
                                         nodes);
      ASSERT_GE(point.value, start) << "d " << discrepancies;
      ASSERT_TRUE(pointHolds(in, lo, hi, point));
      if (discrepancies == static_cast<int>(in.n)) {
        ASSERT_EQ(point.value, best);
      }
      improved += point.value > start;
    }
  }
  EXPECT_GT(improved, 0);
}

// An instance of up to 16 items and 5 rows in a random box, the best profit
// of the box's points per count of items (LLONG_MIN: none), and a count.
struct CountedBox {
  Instance in;
  std::vector<long long> lo, hi;
  std::vector<long long> bestOf;
  long long best = LLONG_MIN, k = 0;
};

CountedBox countedBox(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  CountedBox c;
  c.in = randomInstance(rng, 16, 5);
  randomBox(rng, c.in.n, c.lo, c.hi);
  c.bestOf.assign(static_cast<std::size_t>(c.in.n) + 1, LLONG_MIN);
  for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << c.in.n); ++mask) {
    bool inBox = true;
    for (long long j = 0; j < c.in.n; ++j)
      inBox = inBox && static_cast<long long>(mask >> j & 1) >= c.lo[j] &&
              static_cast<long long>(mask >> j & 1) <= c.hi[j];
    long long& best = c.bestOf[static_cast<std::size_t>(__builtin_popcountll(mask))];
    if (inBox && feasible(c.in, mask)) best = std::max(best, profitOf(c.in, mask));
  }
  c.best = *std::max_element(c.bestOf.begin(), c.bestOf.end());
  c.k = static_cast<long long>(rng() % static_cast<std::uint64_t>(c.in.n + 1));
  return c;
}

// improveByCores against enumeration: the point stays feasible in the box
// and only improves; cores of every free item, with no node limit, end at
// the box's optimum (the root LP's) or at the best point with the count (a
// count's LP). Small cores, the flips and limits run too, for the
// feasibility alone.
TEST(Cardinality, CoreSearchImprovesAndCompletes) {
  long long improved = 0;
  for (std::uint64_t seed = 1; seed <= 150; ++seed) {
    const CountedBox c = countedBox(seed * 6007);
    if (c.best == LLONG_MIN) continue;
    const Instance& in = c.in;
    const std::vector<long long>&lo = c.lo, &hi = c.hi;
    const long long best = c.best, k = c.k;
    const twinsieve::Mkp problem(in.p, in.w, in.b);
    const twinsieve::Box box{lo, hi};
    const twinsieve::SurrogateRow root = twinsieve::surrogateRow(problem, box);
    const twinsieve::SurrogateRow byCount = twinsieve::cardinalityRow(problem, box, k);
    const std::vector<int> order = twinsieve::surrogateOrder(problem, box);
    // With the node LP and its exact check on every other seed.
    twinsieve::CountSubtree nodeLp;
    if (seed % 2 == 0) nodeLp = {1, 1000, 0, 0, 0};
    SCOPED_TRACE("seed " + std::to_string(seed) + " k " + std::to_string(k) + "\n" + describe(in));
    for (int lp = 0; lp < 2; ++lp) {
      const std::vector<twinsieve::CoreLp> lps{lp == 0 ? twinsieve::CoreLp{-1, &root}
                                                       : twinsieve::CoreLp{static_cast<int>(k), &byCount}};
      const long long target = lp == 0 ? best : c.bestOf[static_cast<std::size_t>(k)];
      // Small cores, with and without flips, and a core of every item.
      for (std::size_t size : {std::size_t{2}, std::size_t{5}, static_cast<std::size_t>(in.n)}) {
        twinsieve::MkpPoint point = twinsieve::mkpHeuristic(problem, box, order);
        if (!point.found) continue;
        const long long start = point.value;
        const bool complete = size == static_cast<std::size_t>(in.n);
        twinsieve::CoreBudget budget;
        budget.size = size;
        budget.nodes = complete ? 1LL << 40 : 20;
        if (size == 5) budget = {0, 0, 3, static_cast<std::size_t>(in.n), 20};
        (void)twinsieve::improveByCores(problem, box, lps, point, budget, nodeLp);
        ASSERT_GE(point.value, start) << "lp " << lp << " size " << size;
        ASSERT_TRUE(pointHolds(in, lo, hi, point)) << "lp " << lp << " size " << size;
        // A trivial row chooses no core: nothing is searched.
        if (complete && !lps[0].row->trivial) {
          ASSERT_EQ(point.value, std::max(start, target)) << "lp " << lp;
        }
        improved += point.value > start;
      }
    }
  }
  EXPECT_GT(improved, 0);
}

// multiknapsackOrder: positive profits before the others, and among the
// items of positive surrogate weight no later item more efficient.
TEST(Cardinality, OrderIsByEfficiency) {
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    std::mt19937_64 rng(seed * 7);
    const Instance in = randomInstance(rng, 15, 5);
    const std::vector<int> order = twinsieve::multiknapsackOrder(args(in.w), args(in.p), args(in.b));
    ASSERT_EQ(static_cast<long long>(order.size()), in.n);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (long long j = 0; j < in.n; ++j) ASSERT_EQ(sorted[j], j);
    for (long long k = 1; k < in.n; ++k)
      ASSERT_FALSE(in.p[order[k - 1]] <= 0 && in.p[order[k]] > 0) << "seed " << seed;
  }
}

// The root point of a threshold row against enumeration: whatever the node
// budget, a point it returns lies in the box, meets every row and has its
// profit in least..most (an equality when least = most); with a budget no
// search of 2^16 points can spend, it finds one exactly when one exists.
// Budgets of a few nodes end the first turn of the first search early, so
// the other searches run too.
TEST(ThresholdPoint, PointsAreSolutionsAndFoundWhenTheyExist) {
  for (std::uint64_t seed = 1; seed <= 600; ++seed) {
    std::mt19937_64 rng(seed * 104729);
    const Instance in = randomInstance(rng, 16, 5);
    std::vector<long long> lo, hi;
    randomBox(rng, in.n, lo, hi);
    std::vector<long long> profits = boxProfits(in, lo, hi);
    std::sort(profits.begin(), profits.end());
    const long long best = profits.empty() ? 0 : profits.back();
    // The optimum, a profit some point has, one no point may have, above the
    // optimum, and ranges.
    const long long some = profits.empty() ? 0 : profits[rng() % profits.size()];
    const long long cases[][2] = {{best, best},         {some, some},     {best - 1, best - 1},
                                  {best + 1, best + 1}, {best - 3, best - 1}, {some, best + 5},
                                  {best - 2, best}};
    for (const auto& c : cases) {
      const long long least = c[0], most = c[1];
      const bool exists = std::any_of(profits.begin(), profits.end(),
                                      [&](long long v) { return v >= least && v <= most; });
      for (unsigned long nodes : {1ul << 20, 64ul, 9ul}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " profit " + std::to_string(least) + ".." +
                     std::to_string(most) + " nodes " + std::to_string(nodes) + "\n" + describe(in));
        const twinsieve::MkpPoint point = twinsieve::thresholdPoint(twinsieve::Mkp(in.p, in.w, in.b), twinsieve::Box{lo, hi}, least, most, nodes);
        if (nodes == 1ul << 20) {
          ASSERT_EQ(point.found, exists);
        }
        if (!point.found) continue;
        ASSERT_TRUE(exists);
        ASSERT_EQ(static_cast<long long>(point.x.size()), in.n);
        std::uint64_t mask = 0;
        for (long long j = 0; j < in.n; ++j) {
          ASSERT_GE(point.x[j], lo[j]);
          ASSERT_LE(point.x[j], hi[j]);
          if (point.x[j]) mask |= std::uint64_t(1) << j;
        }
        ASSERT_TRUE(feasible(in, mask));
        ASSERT_EQ(point.value, profitOf(in, mask));
        ASSERT_GE(point.value, least);
        ASSERT_LE(point.value, most);
      }
    }
  }
}

// The greedy with at most k items, and the polish of its point: points of
// the box that meet the rows (checked against the data), with at most k
// items, and the polish never lowers the profit nor leaves the box.
TEST(MkpHeuristic, CappedGreedyAndPolishGiveFeasiblePoints) {
  int found = 0, raised = 0;
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    std::mt19937_64 rng(seed * 15485863);
    const Instance in = randomInstance(rng, 14, 5);
    std::vector<long long> lo, hi;
    randomBox(rng, in.n, lo, hi);
    const std::vector<long long> profits = boxProfits(in, lo, hi);
    const long long best = profits.empty() ? LLONG_MIN : *std::max_element(profits.begin(), profits.end());
    const std::vector<int> order =
        twinsieve::surrogateOrder(twinsieve::Mkp(in.p, in.w, in.b), twinsieve::Box{lo, hi});
    for (long long k : {LLONG_MAX, in.n / 2, 1LL, 0LL}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " k " + std::to_string(k) + "\n" + describe(in));
      twinsieve::MkpPoint point = twinsieve::mkpHeuristic(twinsieve::Mkp(in.p, in.w, in.b), twinsieve::Box{lo, hi}, order, k);
      for (int polished = 0; polished < 2 && point.found; ++polished) {
        ASSERT_EQ(static_cast<long long>(point.x.size()), in.n);
        std::uint64_t mask = 0;
        long long taken = 0;
        for (long long j = 0; j < in.n; ++j) {
          ASSERT_GE(point.x[j], lo[j]);
          ASSERT_LE(point.x[j], hi[j]);
          if (point.x[j]) mask |= std::uint64_t(1) << j, ++taken;
        }
        ASSERT_TRUE(feasible(in, mask));
        ASSERT_EQ(point.value, profitOf(in, mask));
        ASSERT_LE(point.value, best);
        if (polished == 0) {
          ASSERT_LE(taken, k);
          ++found;
          const long long before = point.value;
          twinsieve::mkpPolish(twinsieve::Mkp(in.p, in.w, in.b), twinsieve::Box{lo, hi}, order, point);
          ASSERT_TRUE(point.found);
          ASSERT_GE(point.value, before);
          raised += point.value > before;
        }
      }
    }
  }
  EXPECT_GT(found, 800);  // of 1600
  EXPECT_GT(raised, 0);
}

TEST(Multiknapsack, Mknap1OptimaAreTheKnownOnes) {
  std::ifstream file(TWINSIEVE_TEST_DATA "/mknap1.txt");
  ASSERT_TRUE(file) << TWINSIEVE_TEST_DATA "/mknap1.txt";
  std::vector<mknap::Problem> problems;
  std::string error;
  ASSERT_TRUE(mknap::readOrLibrary(file, problems, error)) << error;
  ASSERT_EQ(problems.size(), 7u);
  for (const mknap::Problem& pr : problems) {
    const Instance in = instanceOf(pr);
    // Items by decreasing profit per unit of surrogate weight, so that the
    // search meets good solutions early.
    std::vector<long long> lo(in.n, 0), hi(in.n, 1);
    const twinsieve::SurrogateRow s =
        twinsieve::surrogateRow(twinsieve::Mkp(in.p, in.w, in.b), twinsieve::Box{lo, hi});
    ASSERT_FALSE(s.trivial);
    std::vector<int> order(in.n);
    for (int j = 0; j < static_cast<int>(in.n); ++j) order[j] = j;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      return (__int128)in.p[a] * s.weight[b] > (__int128)in.p[b] * s.weight[a];
    });
    EXPECT_EQ(optimum(in, Post::Full, order), pr.optimum) << "n=" << pr.n << " m=" << pr.m;
  }
}

// --- bad and degenerate input -------------------------------------------------

TEST(Multiknapsack, BadInputThrows) {
  struct Case {
    const char* what;
    std::vector<int> p, w, b;
    bool sizes;  // true: ArgumentSizeMismatch expected, else OutOfLimits
  };
  const int big = Int::Limits::max + 1, small = Int::Limits::min - 1;
  const std::vector<Case> cases = {
      {"profits shorter than x", {1, 2}, {1, 1, 1}, {2}, true},
      {"weights short of m rows", {1, 2, 3}, {1, 1, 1, 1, 1}, {2, 2}, true},
      {"weights beyond m rows", {1, 2, 3}, {1, 1, 1, 1}, {2}, true},
      {"profit beyond the limits", {1, big, 3}, {1, 1, 1}, {2}, false},
      {"weight below the limits", {1, 2, 3}, {1, small, 1}, {2}, false},
      {"capacity beyond the limits", {1, 2, 3}, {1, 1, 1}, {big}, false},
  };
  for (const Case& c : cases) {
    Model* home = new Model(Instance{}, Post::Linear, 0);
    BoolVarArgs x(3);
    for (int j = 0; j < 3; ++j) x[j] = BoolVar(*home, 0, 1);
    IntVar profit(*home, 0, 100);
    auto post = [&] { twinsieve::multiknapsack(*home, IntArgs(c.w), IntArgs(c.p), IntArgs(c.b), x, profit); };
    if (c.sizes)
      EXPECT_THROW(post(), Int::ArgumentSizeMismatch) << c.what;
    else
      EXPECT_THROW(post(), Int::OutOfLimits) << c.what;
    delete home;
  }
}

TEST(Multiknapsack, DegenerateRows) {
  struct Case {
    const char* what;
    Instance in;
    bool failsAtPosting;
  };
  auto inst = [](std::vector<long long> p, std::vector<long long> w, std::vector<long long> b) {
    Instance in;
    in.n = static_cast<long long>(p.size());
    in.m = static_cast<long long>(b.size());
    in.p = p;
    in.w = w;
    in.b = b;
    return in;
  };
  const std::vector<Case> cases = {
      {"a single row", inst({5, 4, 3, 7}, {3, 2, 2, 4}, {6}), false},
      {"a row of zero weights", inst({5, 4, 3}, {3, 2, 2, 0, 0, 0}, {4, 0}), false},
      {"a row of zero weights and b < 0", inst({5, 4, 3}, {3, 2, 2, 0, 0, 0}, {4, -1}), true},
      {"b < 0 met by negative weights", inst({5, 4, 3}, {3, -2, 2, -4, 1, -1}, {2, -3}), false},
      {"b < 0 out of reach", inst({5, 4, 3}, {3, 2, 2, 1, -1, 1}, {4, -2}), true},
      {"rows no item can violate", inst({5, 4, 3}, {3, 2, 2, 1, 1, 1}, {7, 3}), false},
      {"an infeasible LP from two rows", inst({5, 4, 3}, {1, 1, 1, -1, -1, -1}, {1, -2}), true},
      {"zero-profit columns", inst({0, 4, 0, 2}, {3, 2, 2, 1, 1, 3, 1, 2}, {4, 4}), false},
      {"no profit at all", inst({0, 0, 0}, {3, 2, 2, 1, 1, 3}, {4, 4}), false},
      {"no rows", inst({3, -1, 2}, {}, {}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::set<std::uint64_t> expected;
    long long best = LLONG_MIN;
    for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << c.in.n); ++mask)
      if (feasible(c.in, mask)) {
        expected.insert(mask);
        best = std::max(best, profitOf(c.in, mask));
      }
    Model* root = new Model(c.in, Post::Full, LLONG_MIN / 4);
    EXPECT_EQ(root->status() == SS_FAILED, c.failsAtPosting);
    delete root;
    EXPECT_EQ(solutions(c.in, Post::Full, LLONG_MIN / 4), expected);
    EXPECT_EQ(solutions(c.in, Post::Refresh, LLONG_MIN / 4), expected);
    EXPECT_EQ(optimum(c.in, Post::Full), best);
  }
}

}  // namespace

namespace {

// A model whose every propagator goes into one group.
class GroupModel : public Space {
 public:
  BoolVarArray x;
  IntVar profit;
  PropagatorGroup group;
  GroupModel(const Instance& in, const MultiknapsackOptions& options,
             const MultiknapsackExperiments& experiments)
      : x(*this, static_cast<int>(in.n), 0, 1) {
    long long lo = 0, hi = 0;
    for (long long v : in.p) (v < 0 ? lo : hi) += v;
    profit = IntVar(*this, static_cast<int>(lo), static_cast<int>(hi));
    twinsieve::multiknapsack((*this)(group), args(in.w), args(in.p), args(in.b), x, profit, options,
                             experiments);
    branch(*this, x, BOOL_VAR_NONE(), BOOL_VAL_MAX());
  }
  GroupModel(GroupModel& o) : Space(o), group(o.group) {
    x.update(*this, o.x);
    profit.update(*this, o.profit);
  }
  Space* copy() override { return new GroupModel(*this); }
  // Counted by the kernel: Gecode's inline Space::Propagators iterator casts
  // its list head to a Propagator, which UBSan reports in any space.
  unsigned int propagators() { return PropagatorGroup::all.size(*this); }
};

// Every node of the search: the group holds every propagator of the space.
// most: the most propagators any node held.
void everyNodeInGroup(GroupModel& s, unsigned int& most, int depth = 0) {
  const SpaceStatus status = s.status();
  if (status == SS_FAILED) return;
  ASSERT_EQ(s.group.size(s), s.propagators()) << "depth " << depth;
  most = std::max(most, s.propagators());
  if (status == SS_SOLVED) return;
  const Choice* c = s.choice();
  for (unsigned int a = 0; a < c->alternatives() && !::testing::Test::HasFatalFailure(); ++a) {
    GroupModel* t = static_cast<GroupModel*>(s.clone());
    t->commit(*c, a);
    everyNodeInGroup(*t, most, depth + 1);
    delete t;
  }
  delete c;
}

}  // namespace

// The rows a refresh (and, with the cardinality, the row of a fixed count)
// posts during the search belong to the group the constraint was posted in.
TEST(Multiknapsack, RowsPostedDuringSearchJoinTheGroup) {
  std::mt19937_64 rng(20261219);
  // Refresh alone, counts with refresh, counts with the node LP (and the
  // count's row beside it, so that a node below K = k holds more
  // propagators than the root).
  for (int variant = 0; variant < 3; ++variant) {
    MultiknapsackExperiments experiments;
    experiments.countRowWithNodeLp = true;
    MultiknapsackOptions options;
    options.refresh = variant < 2 ? MultiknapsackOptions::Refresh{2, 3} : MultiknapsackOptions::Refresh{0, 0};
    options.cardinality.enabled = variant >= 1;
    options.nodeLp.step = variant == 2 ? 1 : 0;
    unsigned int grown = 0;
    for (int k = 0; k < 20; ++k) {
      Instance in = randomInstance(rng, 9, 3);
      SCOPED_TRACE(describe(in));
      GroupModel* root = new GroupModel(in, options, experiments);
      const unsigned int atRoot = root->status() == SS_FAILED ? 0 : root->propagators();
      unsigned int most = 0;
      everyNodeInGroup(*root, most);
      delete root;
      if (::testing::Test::HasFatalFailure()) return;
      if (most > atRoot) ++grown;
    }
    // Otherwise the test says nothing about rows posted during the search.
    EXPECT_GT(grown, 0u) << "variant " << variant;
  }
}
