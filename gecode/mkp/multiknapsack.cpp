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
#include "gecode/mkp/branching.h"
#include "gecode/mkp/cardinality_search.h"
#include "gecode/mkp/first_solution.h"
#include "gecode/mkp/item_order.h"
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

// Refuses what the searches could not take (a negative budget would turn
// into a huge unsigned one), as Gecode's post functions refuse a negative
// count, and combinations whose parts contradict each other.
void check(const MultiknapsackOptions& o, const MultiknapsackExperiments& e, long long rows) {
  const MultiknapsackOptions::FirstSolution& f = o.firstSolution;
  for (long long v : std::initializer_list<long long>{
           o.nodeLp.step, o.nodeLp.maxRows, o.nodeLp.exactBudget, o.nodeLp.exactSize, o.refresh.step,
           o.refresh.count, f.lns.rounds, f.lns.free, f.lns.nodes, f.lds.discrepancies, f.lds.nodes,
           f.core.lps, f.core.size, f.core.nodes, f.core.flipCore, f.core.flips, f.core.flipNodes,
           o.cardinality.fromRows, e.ldsMinItems, e.ldsMaxItems, e.coreMinRows, e.coreMaxItems,
           e.nodeOrderMinRows, e.nodeOrderMaxItems})
    if (v < 0) throw Int::OutOfLimits("twinsieve::multiknapsack");
  if ((o.refresh.step > 0) != (o.refresh.count > 0))
    throw MultiknapsackOptionsInconsistent("refresh.step and refresh.count: both 0 or both positive");
  if (o.cardinality.itemBranching && !o.cardinality.enabledFor(rows))
    throw MultiknapsackOptionsInconsistent("cardinality.itemBranching needs cardinality.enabled");
  if (f.lns.rounds > 0 && f.lns.nodes == 0)
    throw MultiknapsackOptionsInconsistent(
        "firstSolution.lns.rounds > 0 needs firstSolution.lns.nodes > 0");
}

}  // namespace

MultiknapsackOptionsInconsistent::MultiknapsackOptionsInconsistent(const char* fields)
    : Exception("twinsieve::multiknapsack", fields) {}

void multiknapsack(Home home, const IntArgs& w, const IntArgs& p, const IntArgs& b,
                   const BoolVarArgs& x, IntVar profit, IntPropLevel ipl) {
  multiknapsack(home, w, p, b, x, profit, MultiknapsackOptions(), MultiknapsackExperiments(), ipl);
}

void multiknapsack(Home home, const IntArgs& w, const IntArgs& p, const IntArgs& b,
                   const BoolVarArgs& x, IntVar profit, const MultiknapsackOptions& options,
                   IntPropLevel ipl) {
  multiknapsack(home, w, p, b, x, profit, options, MultiknapsackExperiments(), ipl);
}

void multiknapsack(Home home, const IntArgs& w, const IntArgs& p, const IntArgs& b,
                   const BoolVarArgs& x, IntVar profit, const MultiknapsackOptions& options,
                   const MultiknapsackExperiments& experiments, IntPropLevel ipl) {
  const long long n = x.size(), m = b.size();
  if (p.size() != n || static_cast<long long>(w.size()) != m * n)
    throw Int::ArgumentSizeMismatch("twinsieve::multiknapsack");
  for (int v : p) Int::Limits::check(v, "twinsieve::multiknapsack");
  for (int v : w) Int::Limits::check(v, "twinsieve::multiknapsack");
  for (int v : b) Int::Limits::check(v, "twinsieve::multiknapsack");
  check(options, experiments, m);
  GECODE_POST;

  const MultiknapsackOptions::Model& model = options.model;
  const auto problem = std::make_shared<const Mkp>(std::vector<long long>(p.begin(), p.end()),
                                                   std::vector<long long>(w.begin(), w.end()),
                                                   std::vector<long long>(b.begin(), b.end()));
  // The LPs solved again in the search: the node LP where the rows are few
  // enough, else (or beside it, when measuring) the refresh.
  CountSubtree lps;
  lps.nodeLpStep = options.nodeLp.stepFor(m);
  lps.exactBudget = options.nodeLp.exactBudget;
  lps.exactSize = options.nodeLp.exactSize;
  lps.countRowWithNodeLp = experiments.countRowWithNodeLp;
  if (lps.nodeLpStep == 0 || experiments.refreshWithNodeLp) {
    lps.refreshStep = options.refresh.step;
    lps.refreshCount = options.refresh.count;
  }
  const bool cardinality = options.cardinality.enabledFor(m);
  // The count's subtrees post their node LP with or without the surrogate.
  const bool nodeLp = m > 0 && lps.nodeLpStep > 0 && (model.surrogate || cardinality);
  const bool rowPropagators = model.rowPropagators && (!nodeLp || options.nodeLp.rowPropagators);
  postRows(home, *problem, x, profit, model.sums, rowPropagators, ipl);
  if (home.failed()) return;
  using Order = MultiknapsackOptions::Branching::Order;
  const bool rootNodeLp = lps.nodeLpStep > 0 && !cardinality && model.surrogate && m > 0;
  const bool countNodeLp = lps.nodeLpStep > 0 && cardinality && m > 0;
  // The pseudo-costs need a first solution at the optimum or near it (they
  // do not dive toward good points): on ten rows the core search gives one,
  // and with the counts each count's LP holds the search near it too.
  Order order = options.branching.order;
  if (order == Order::Auto)
    order = m >= experiments.nodeOrderMinRows &&
                    (countNodeLp || (rootNodeLp && n <= experiments.nodeOrderMaxItems))
                ? Order::NodePseudoCost
                : Order::None;
  const bool nodeOrder =
      order == Order::NodeUncertain || order == Order::NodeCertain || order == Order::NodePseudoCost;
  // The node orders read the node LP's rows: the root's, or each count's
  // below K = k. They replace the counts' own item order unless that was
  // asked for.
  const NodeLpLink link = nodeOrder && (rootNodeLp || countNodeLp) ? NodeLpLink(home) : NodeLpLink();
  const bool countItems =
      options.cardinality.itemBranching || (options.cardinality.byRows(m) && !nodeOrder);
  if (m > 0 && (cardinality || options.firstSolution.enabled)) {
    postFirstSolution(home, problem, x, profit, options, experiments, lps, link, countItems);
    if (home.failed()) return;
  }
  if (!model.surrogate || m == 0) {
    postItemBranching(home, x, problem, order, NodeLpLink());
    return;
  }

  // Below K = k the node LP holds a tighter row than the root's, and above
  // it the count brancher comes first.
  if (!cardinality || lps.nodeLpStep == 0 || experiments.surrogateWithCounts)
    postSurrogate(home, *problem, x, profit, rowPropagators);

  // With the cardinality, the LPs come with sum x = k once K = k.
  if (lps.refreshStep > 0 && !cardinality && !home.failed())
    postSurrogateRefresh(home, x, profit, problem, lps.refreshStep, lps.refreshCount);
  if (rootNodeLp && !home.failed())
    postNodeLp(home, x, profit, problem, lps.nodeLpStep, lps.exactBudget, lps.exactSize, link);
  postItemBranching(home, x, problem, order, link);
}

std::vector<int> multiknapsackOrder(const Gecode::IntArgs& w, const Gecode::IntArgs& p,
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
