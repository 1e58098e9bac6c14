// multiknapsack.cpp - twinsieve::multiknapsack: the rows of a
// multidimensional 0/1 knapsack posted with Gecode's linear, a relaxation
// propagator per row, and one more on the surrogate row weighed by the LP's
// duals, which carries the LP bound of all rows together into the search.
#include <gecode/int.hh>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <memory>
#include <vector>

#include "gecode/gecode.h"
#include "gecode/mkp/item_order.h"
#include "gecode/mkp/cardinality_search.h"
#include "gecode/mkp/count_search.h"
#include "gecode/mkp/heuristic.h"
#include "gecode/mkp/lns.h"
#include "gecode/mkp/multiknapsack_experiments.h"
#include "gecode/mkp/node_lp.h"
#include "gecode/mkp/refresh.h"
#include "gecode/mkp/rows.h"
#include "gecode/mkp/surrogate.h"
#include "twinsieve/twinsieve.h"

namespace twinsieve {

using namespace Gecode;

// The rows handed to knapsackRelaxation stay within the core's numeric
// contract: a row or the profits of at most INT_MAX items of Gecode's int
// range add up to less than 2^62 in absolute value, a surrogate row to less
// than its magnitude limit.
static_assert(static_cast<__int128>(INT_MAX) * Int::Limits::max <= Twinsieve::sumLimit,
              "rows of Gecode's ints within the numeric contract");
static_assert(surrogateMagnitudeLimit <= Twinsieve::sumLimit,
              "surrogate rows within the numeric contract");

namespace {

// How many counts of items, most promising first, the first solution's
// greedy starts from besides its own.
constexpr std::size_t kFirstSolutionCounts = 4;

// The first solution's and the cardinality's branchers, in that order,
// ahead of every brancher the caller posts after multiknapsack.
void postSearch(Home home, const std::shared_ptr<const Mkp>& shared, const BoolVarArgs& x,
                IntVar profit, const MultiknapsackOptions& options,
                const MultiknapsackExperiments& experiments, const CountSubtree& subtree) {
  const Mkp& problem = *shared;
  const long long n = problem.n;
  const Box box = Box::of(x);
  const std::vector<int> order = surrogateOrder(problem, box);
  MkpPoint first = mkpHeuristic(problem, box, order);
  // The plans of the searches below, by their incumbents.
  CardinalityPlans plans(shared, box, first.found ? first.value : LLONG_MIN / 2);
  // Only points above max(the first solution, profit.min - 1) are improving.
  auto plan = [&](long long value) {
    return plans.at(std::max(static_cast<long long>(profit.min()) - 1, value));
  };
  const long long none = LLONG_MIN / 2;
  CardinalityPlan counts;
  if (options.cardinality.enabled) counts = plan(first.found ? first.value : none);
  // Without the first solution's brancher, the point only narrows the counts.
  // The default budget, a search of the whole problem (2000 nodes), then 4
  // rounds of 30 items and 500 nodes, finds the optimum of three of six
  // Chu-Beasley 100x5 problems at a few per cent of their proof; 20 rounds
  // of 50 items and 1000 nodes one more, shrinking the proofs by a fifth.
  const long long greedy = first.value;
  if (options.firstSolution.enabled && first.found) {
    // The greedy again for the most promising counts an improving point can
    // hold, each in the order of its own count's reduced costs and with at
    // most that many items: the optimum's count is often not the LP's best.
    // The best start is polished (two items out, refill) before the local
    // search, and its result again when that search moved it.
    const CardinalityPlan byCount = options.cardinality.enabled ? CardinalityPlan() : plan(first.value);
    const CardinalityPlan& starts = options.cardinality.enabled ? counts : byCount;
    for (std::size_t t = 0; t < std::min<std::size_t>(starts.order.size(), kFirstSolutionCounts); ++t) {
      const int k = starts.order[t];
      if (starts.rows[k].trivial) continue;
      MkpPoint point =
          mkpHeuristic(problem, box, reducedCostOrder(n, problem.p.data(), starts.rows[k]), k);
      if (point.found && point.value > first.value) first = std::move(point);
    }
    const auto polish = [&] { mkpPolish(problem, box, order, first); };
    polish();
    const long long before = first.value;
    const long long lnsNodes =
        improveByLns(problem, box, order, first, options.firstSolution.lns.rounds, options.firstSolution.lns.free,
                     static_cast<unsigned long>(options.firstSolution.lns.nodes),
                     options.cardinality.enabled ? &counts : nullptr, options.halt);
    if (first.value > before) polish();
    if (options.cardinality.enabled && first.value > greedy) counts = plan(first.value);
    long long ldsNodes = 0, countNodes = 0;
    // A better point from the searches below: polished, and the plan made
    // again for its value, keeping the bounds the searches proved.
    const auto adopt = [&](long long searched) {
      if (first.value <= searched) return;
      polish();
      if (!options.cardinality.enabled) return;
      const std::vector<long long> proven = counts.bound;
      counts = plan(first.value);
      for (std::size_t k = 0; k < proven.size(); ++k) counts.bound[k] = std::min(counts.bound[k], proven[k]);
    };
    if (options.firstSolution.lds.nodes > 0 && n >= experiments.ldsMinItems &&
        n <= experiments.ldsMaxItems) {
      const long long searched = first.value;
      ldsNodes = discrepancySearch(plans, box, order, first, options.firstSolution.lds.discrepancies,
                                      static_cast<unsigned long>(options.firstSolution.lds.nodes), options.halt);
      adopt(searched);
    }
    if (options.cardinality.enabled && experiments.countSearches > 0) {
      const long long searched = first.value;
      countNodes = searchCounts(plans, box, first, counts, experiments.countSearches,
                                 static_cast<unsigned long>(experiments.countNodes), subtree.nodeLpStep,
                                 options.halt);
      adopt(searched);
    }
    if (options.statistics)
      *options.statistics = {true, before, first.value, lnsNodes, ldsNodes, countNodes};
  }
  const bool usable = first.found && first.value >= profit.min() && first.value <= profit.max();
  if (options.firstSolution.enabled && usable) rootSolution(home, x, first.x, profit, true);
  if (!options.cardinality.enabled || home.failed()) return;
  postCardinality(home, x, profit, shared, std::move(counts), subtree,
                  options.cardinality.itemBranching ? &order : nullptr);
}

// Refuses what the searches could not take (a negative budget would turn
// into a huge unsigned one), as Gecode's post functions refuse a negative
// count, and combinations whose parts contradict each other.
void check(const MultiknapsackOptions& o, const MultiknapsackExperiments& e) {
  const MultiknapsackOptions::FirstSolution& f = o.firstSolution;
  for (long long v : std::initializer_list<long long>{
           o.nodeLp.step, o.nodeLp.maxRows, o.nodeLp.exactBudget, o.nodeLp.exactSize, o.refresh.step,
           o.refresh.count, f.lns.rounds, f.lns.free, f.lns.nodes, f.lds.discrepancies, f.lds.nodes,
           e.countSearches, e.countNodes, e.ldsMinItems, e.ldsMaxItems})
    if (v < 0) throw Int::OutOfLimits("twinsieve::multiknapsack");
  if ((o.refresh.step > 0) != (o.refresh.count > 0))
    throw MultiknapsackOptionsInconsistent("refresh.step and refresh.count: both 0 or both positive");
  if (o.cardinality.itemBranching && !o.cardinality.enabled)
    throw MultiknapsackOptionsInconsistent("cardinality.itemBranching needs cardinality.enabled");
  if (f.lns.rounds > 0 && f.lns.nodes == 0)
    throw MultiknapsackOptionsInconsistent(
        "firstSolution.lns.rounds > 0 needs firstSolution.lns.nodes > 0");
  if ((e.countSearches > 0) != (e.countNodes > 0))
    throw MultiknapsackOptionsInconsistent("countSearches and countNodes: both 0 or both positive");
  if (e.countSearches > 0 && !(o.cardinality.enabled && f.enabled))
    throw MultiknapsackOptionsInconsistent(
        "countSearches needs cardinality.enabled and firstSolution.enabled");
}

}  // namespace

MultiknapsackOptionsInconsistent::MultiknapsackOptionsInconsistent(const char* fields)
    : Exception("twinsieve::multiknapsack", fields) {}

void multiknapsack(Home home, const IntArgs& p, const IntArgs& w, const IntArgs& b,
                   const BoolVarArgs& x, IntVar profit, IntPropLevel ipl) {
  multiknapsack(home, p, w, b, x, profit, MultiknapsackOptions(), MultiknapsackExperiments(), ipl);
}

void multiknapsack(Home home, const IntArgs& p, const IntArgs& w, const IntArgs& b,
                   const BoolVarArgs& x, IntVar profit, const MultiknapsackOptions& options,
                   IntPropLevel ipl) {
  multiknapsack(home, p, w, b, x, profit, options, MultiknapsackExperiments(), ipl);
}

void multiknapsack(Home home, const IntArgs& p, const IntArgs& w, const IntArgs& b,
                   const BoolVarArgs& x, IntVar profit, const MultiknapsackOptions& options,
                   const MultiknapsackExperiments& experiments, IntPropLevel ipl) {
  const long long n = x.size(), m = b.size();
  if (p.size() != n || static_cast<long long>(w.size()) != m * n)
    throw Int::ArgumentSizeMismatch("twinsieve::multiknapsack");
  for (int v : p) Int::Limits::check(v, "twinsieve::multiknapsack");
  for (int v : w) Int::Limits::check(v, "twinsieve::multiknapsack");
  for (int v : b) Int::Limits::check(v, "twinsieve::multiknapsack");
  check(options, experiments);
  GECODE_POST;

  const MultiknapsackOptions::Model& model = options.model;
  const auto problem = std::make_shared<const Mkp>(std::vector<long long>(p.begin(), p.end()),
                                                   std::vector<long long>(w.begin(), w.end()),
                                                   std::vector<long long>(b.begin(), b.end()));
  postRows(home, *problem, x, profit, model.sums, model.rowPropagators, ipl);
  if (home.failed()) return;
  // The LPs solved again in the search: the node LP where the rows are few
  // enough, else (or beside it, when measuring) the refresh.
  CountSubtree lps;
  lps.nodeLpStep = options.nodeLp.stepFor(m);
  lps.exactBudget = options.nodeLp.exactBudget;
  lps.exactSize = options.nodeLp.exactSize;
  if (lps.nodeLpStep == 0 || experiments.refreshWithNodeLp) {
    lps.refreshStep = options.refresh.step;
    lps.refreshCount = options.refresh.count;
  }
  const bool cardinality = options.cardinality.enabled;
  if (m > 0 && (cardinality || options.firstSolution.enabled)) {
    postSearch(home, problem, x, profit, options, experiments, lps);
    if (home.failed()) return;
  }
  if (!model.surrogate || m == 0) return;

  postSurrogate(home, *problem, x, profit, model.rowPropagators);

  // With the cardinality, the LPs come with sum x = k once K = k.
  if (lps.refreshStep > 0 && !cardinality && !home.failed())
    postSurrogateRefresh(home, x, profit, problem, lps.refreshStep, lps.refreshCount);
  if (lps.nodeLpStep > 0 && !cardinality && !home.failed())
    postNodeLp(home, x, profit, problem, lps.nodeLpStep, lps.exactBudget, lps.exactSize);
}

std::vector<int> multiknapsackOrder(const Gecode::IntArgs& p, const Gecode::IntArgs& w,
                                    const Gecode::IntArgs& b) {
  const long long n = p.size(), m = b.size();
  if (static_cast<long long>(w.size()) != m * n)
    throw Gecode::Int::ArgumentSizeMismatch("twinsieve::multiknapsackOrder");
  for (const Gecode::IntArgs* a : {&p, &w, &b})
    for (int v : *a) Gecode::Int::Limits::check(v, "twinsieve::multiknapsackOrder");
  const Mkp problem(std::vector<long long>(p.begin(), p.end()), std::vector<long long>(w.begin(), w.end()),
                    std::vector<long long>(b.begin(), b.end()));
  return surrogateOrder(problem, Box::free(n));
}

}  // namespace twinsieve
