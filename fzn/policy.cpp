// policy.cpp - the finder's decisions: each knapsack's route, the root
// heuristics, the item branching's order and the multiknapsack's settings.
#include "fzn/policy.h"

#include "gecode/item_order.h"
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
#include "gecode/mkp/item_order.h"
#include "gecode/mkp/threshold_point.h"
#endif

#include <algorithm>
#include <chrono>

namespace twinsieve {
namespace fzn {
namespace {

using namespace Gecode;
using namespace Gecode::FlatZinc;

// Branching on the knapsack's items before Gecode's default branchers, in
// the module's one item order (item_order.h): for several rows by profit per
// weight of the LP's surrogate row over the box of the items' domains, for
// one row by profit per its own weight; built without CLP, several rows are
// added up as they stand. Items of positive profit come first and are taken
// first, the others after them, left out first. The order only steers the
// search; it is compared in integers, so it is the same on every machine.
std::vector<int> branchingOrder(const BoolVarArgs& x, const std::vector<long long>& p,
                                const std::vector<std::vector<long long>>& w,
                                const std::vector<long long>& capacity) {
  const long long n = static_cast<long long>(p.size());
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
  const long long m = static_cast<long long>(w.size());
  if (m > 1) {
    std::vector<long long> flat;
    for (const std::vector<long long>& row : w) flat.insert(flat.end(), row.begin(), row.end());
    return surrogateOrder(Mkp(p, flat, capacity), Box::of(x));
  }
#else
  (void)x, (void)capacity;
#endif
  std::vector<long long> a(n, 0);
  for (const std::vector<long long>& row : w)
    for (long long j = 0; j < n; ++j) a[j] += row[j];
  return efficiencyOrder(n, p.data(), a.data());
}

#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
// The budget of the search for a threshold's point at the root, in nodes
// times items (a node costs about its item count): 300,000 nodes, about 3 s,
// at 100 items and 5 rows, where most such points take a few thousand nodes,
// the slowest we measured about 60,000, and the model's own search is far
// slower there.
constexpr unsigned long long thresholdPointWork = 30000000;
constexpr unsigned long thresholdPointLeastNodes = 1000;

#endif

}  // namespace

KnapsackRoute routeOf(const FinderOptions& options, const std::vector<Row>& rows,
                      const FoundKnapsack& k) {
  const Profit& pr = k.profit;
  const int m = static_cast<int>(k.rows.capacity.size());
  KnapsackRoute route;  // built without CLP: no LP, one relaxation per row
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
  route.sides = static_cast<int>(k.rows.side.size());
  route.multi = m + route.sides > 1;
#endif
  // With side rows the LP's surrogate is posted beside the replaced rows.
  const Row& first = rows[k.rows.capacity[0]->source];
  route.replaceSingle =
      options.replace && pr.objective && m == 1 && !first.equality && !first.clause;
  route.takeRows = options.replace && route.multi && pr.objective && route.sides == 0;
  route.knapsackRoot = pr.objective && m == 1;
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
  route.thresholdRoot = !pr.objective;
#endif
  return route;
}

RootChoice knapsackRoot(const FinderOptions& options, FlatZincSpace& fg,
                        const std::vector<long long>& w, const std::vector<long long>& p,
                        long long capacity, const std::vector<std::pair<int, int>>& conflicts) {
  RootChoice c;
  if (!options.root || fg.method() == FlatZincSpace::SAT || !fg.optVarIsInt() || fg.optVar() < 0)
    return c;
  RootSolutionStatistics s = knapsackHeuristic(w, p, capacity, conflicts);
  c.tried = true;
  c.seconds = s.seconds;
  c.core = s.coreItems;
  if (!s.found) return c;
  c.found = true;
  c.values = std::move(s.values);
  c.profit = s.profit;
  return c;
}

ItemOrder itemOrder(const BoolVarArgs& x, const std::vector<long long>& p,
                    const std::vector<std::vector<long long>>& w,
                    const std::vector<long long>& capacity) {
  ItemOrder o;
  o.order = branchingOrder(x, p, w, capacity);
  for (long long pj : p) o.first.push_back(pj > 0 ? 1 : 0);
  return o;
}

#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
RootChoice thresholdRoot(const FinderOptions& options, FlatZincSpace& fg, const BoolVarArgs& x,
                         const std::vector<long long>& p,
                         const std::vector<std::vector<long long>>& rows,
                         const std::vector<long long>& rhs, long long least, long long most,
                         bool rootPosted) {
  RootChoice c;
  if (!options.root || fg.method() != FlatZincSpace::SAT || rootPosted || fg.failed()) return c;
  const auto start = std::chrono::steady_clock::now();
  const long long n = x.size();
  std::vector<long long> w;
  for (const std::vector<long long>& r : rows) w.insert(w.end(), r.begin(), r.end());
  MkpPoint point = thresholdPoint(Mkp(p, w, rhs), Box::of(x), least, most,
                                  std::max<unsigned long>(
                                      thresholdPointLeastNodes,
                                      static_cast<unsigned long>(
                                          thresholdPointWork /
                                          static_cast<unsigned long long>(std::max(n, 100LL)))));
  c.tried = true;
  c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!point.found || point.value < least || point.value > most) return c;
  c.found = true;
  c.values = std::move(point.x);
  c.profit = point.value;
  return c;
}

// The multiknapsack's settings when the finder posts one: MultiknapsackOptions'
// own defaults (the node LP up to nodeLp.maxRows rows, the refresh beyond;
// the first solution's budgets), which the finder and a C++ caller share,
// but for a node LP step asked on the command line. The count branching
// only under an objective (its removal of counts is against the best profit
// found): when asked, or by the rows as MultiknapsackOptions' rule has it
// (auto). Without the finder's branching, neither it nor an LP at the
// nodes: the count brancher would come before the model's own. The first solution's second alternative asks for a better
// profit: only where the profit is the objective, never in a satisfaction
// search. The model posts the rows and the profit's definition, unless they
// are taken (sums); with side rows, these get no relaxation of their own
// (they are short or few of the items), only their share of the surrogate.
MultiknapsackOptions multiknapsackOptions(const FinderOptions& options, int capacityRows,
                                          int rowsInLp, bool objective, bool sums,
                                          MultiknapsackStatistics* statistics) {
  MultiknapsackOptions o;
  o.firstSolution.enabled = options.branching && objective && capacityRows > 1;
  o.halt = options.preProofHalt;
  if (!options.branching) {
    o.nodeLp.step = 0;
    o.refresh = {0, 0};
    o.cardinality.fromRows = 0;
  } else {
    if (options.nodeLp >= 0) o.nodeLp.step = options.nodeLp, o.nodeLp.maxRows = 0;
    o.cardinality.enabled = objective && options.cardinality > 0;
    if (!objective || options.cardinality == 0) o.cardinality.fromRows = 0;
  }
  o.model.sums = sums;
  o.model.rowPropagators = rowsInLp == capacityRows;
  o.statistics = statistics;
  return o;
}
#endif

}  // namespace fzn
}  // namespace twinsieve
