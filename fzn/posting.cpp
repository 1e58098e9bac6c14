// posting.cpp - the finder's run: each found knapsack's propagators,
// replaced rows, root solution and item branching as its route says; the
// deferred rows; the objective global's root solution and branching.
#include "fzn/posting.h"

#include "fzn/finder.h"
#include "fzn/items.h"
#include "gecode/branch/ordered.h"
#include "gecode/gecode.h"

#include <gecode/minimodel.hh>

#include <algorithm>
#include <climits>
#include <map>
#include <utility>
#include <vector>

namespace twinsieve {
namespace fzn {
namespace {

using namespace Gecode;
using namespace Gecode::FlatZinc;

// What the run has posted so far that its later steps decide by.
struct Posted {
  bool root = false;       // a root-solution brancher
  bool branching = false;  // the item branching
};

// Branching on the knapsack's items before Gecode's default branchers, in
// the policy's order and first values.
void postItemBranching(FlatZincSpace& fg, const BoolVarArgs& x, const std::vector<long long>& p,
                       const std::vector<std::vector<long long>>& w,
                       const std::vector<long long>& capacity) {
  const ItemOrder o = itemOrder(x, p, w, capacity);
  detail::branchInOrder(fg, x, o.order, o.first);
}

// The root-solution brancher for a knapsack whose profit (oriented to
// maximisation) is the objective: the heuristic's assignment of its items, if
// it found one that fits. Posted before every other brancher.
RootChoice postRoot(FlatZincSpace& fg, const FinderOptions& options, const BoolVarArgs& x,
                    const std::vector<long long>& w, const std::vector<long long>& p,
                    long long capacity, const char* whose, KnapsackCounts& counts, Posted& posted,
                    const std::vector<std::pair<int, int>>& conflicts = {}) {
  const RootChoice c = knapsackRoot(options, fg, w, p, capacity, conflicts);
  if (c.tried) {
    counts.rootTried = true;
    counts.rootSeconds = c.seconds;
    counts.rootCore = c.core;
  }
  if (!c.found) return c;
  rootSolution(fg, x, c.values, fg.iv[fg.optVar()], fg.method() == FlatZincSpace::MAX);
  posted.root = true;
  counts.root = whose;
  counts.rootProfit = c.profit;
  return c;
}

// The capacity row and the objective's definition both as the knapsack
// propagator, which propagates the two sums to bounds as Gecode's linear
// does: load = w.x within the row's limit, profitVar = p.x (the objective's
// definition follows from it and the identity the finder posted). Only when
// both rows wait unposted and every sum fits Gecode's int; true when done.
bool replaceRows(RecordingSpace& fg, std::size_t capacityRow, std::size_t objectiveRow,
                 const std::vector<std::pair<long long, long long>>& items,
                 const std::map<long long, int>& column, const BoolVarArgs& x,
                 const std::vector<long long>& p, long long capacity, IntVar profitVar,
                 KnapsackCounts& counts) {
  Deferral& c = fg.recorded.deferrals[capacityRow];
  Deferral& o = fg.recorded.deferrals[objectiveRow];
  if (!c.deferred || !o.deferred) return false;
  std::vector<long long> w(p.size(), 0);
  for (const auto& kw : items) w[static_cast<std::size_t>(column.at(kw.first))] = kw.second;
  long long loadMin = 0, loadMax = 0;
  for (long long v : w) (v < 0 ? loadMin : loadMax) += v;
  if (loadMin < Int::Limits::min || loadMax > Int::Limits::max || capacity < loadMin) return false;
  IntArgs wa(x.size()), pa(x.size());
  for (int j = 0; j < x.size(); ++j) {
    wa[j] = static_cast<int>(w[static_cast<std::size_t>(j)]);
    pa[j] = static_cast<int>(p[static_cast<std::size_t>(j)]);
  }
  IntVar load(fg, static_cast<int>(loadMin), static_cast<int>(capacity));
  knapsack(fg, wa, pa, x, load, profitVar);
  c.replaced = o.replaced = true;
  counts.replacedRows = 2;
  return true;
}

#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
// The capacity rows and the objective's definition of a multidimensional
// knapsack, all waiting unposted, become multiknapsack's own sums over the
// Boolean items (MultiknapsackOptions::model.sums): the same rows, but over the
// items the propagators and the branching see, without a row over integer
// items per channelled Boolean. Only plain <= rows of the model (an equality
// half or a named sum defines more than the row); true when they are taken.
bool takeRows(RecordedModel& rec, const std::vector<const LeRow*>& capacity,
              std::size_t objectiveRow, KnapsackCounts& counts) {
  std::vector<Deferral>& d = rec.deferrals;
  if (!d[objectiveRow].deferred) return false;
  for (const LeRow* r : capacity)
    if (!d[r->source].deferred || rec.rows[r->source].equality || rec.rows[r->source].clause)
      return false;
  d[objectiveRow].replaced = true;
  for (const LeRow* r : capacity) d[r->source].replaced = true;
  counts.replacedRows += static_cast<long long>(capacity.size()) + 1;
  return true;
}
#endif

// A knapsack's items: the profit's and its capacity rows', each at one
// position of x (column: item key -> position), and its rows dense over them.
struct Items {
  std::map<long long, int> column;
  BoolVarArgs x;
  std::vector<long long> p;  // the profit per position
  Items(FlatZincSpace& fg, const FoundKnapsack& k) {
    std::vector<long long> keys;
    auto add = [&](const ItemRow& items) {
      for (const auto& kc : items)
        if (column.emplace(kc.first, static_cast<int>(keys.size())).second) keys.push_back(kc.first);
    };
    add(k.profit.items);
    for (const LeRow* r : k.rows.capacity) add(r->items);
    x = itemVars(fg, keys);
    p.assign(keys.size(), 0);
    for (const auto& kp : k.profit.items) p[column.at(kp.first)] = kp.second;
  }
  std::vector<long long> dense(const LeRow& r) const {
    std::vector<long long> w(p.size(), 0);
    for (const auto& kw : r.items) w[column.at(kw.first)] = kw.second;
    return w;
  }
  // The capacity rows, then the side rows, dense, and their right-hand sides.
  void rows(const Selection& sel, bool sides, std::vector<std::vector<long long>>& w,
            std::vector<long long>& rhs) const {
    for (const LeRow* r : sel.capacity) w.push_back(dense(*r)), rhs.push_back(r->rhs);
    if (sides)
      for (const LeRow* r : sel.side) w.push_back(dense(*r)), rhs.push_back(r->rhs);
  }
};

#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
// The multidimensional propagator over the capacity and side rows, with the
// model's rows and the profit's definition taken as its sums where the route
// allows and they wait deferred.
void postMulti(RecordingSpace& fg, const FinderOptions& options, const FoundKnapsack& k,
               const KnapsackRoute& route, const Items& items, IntVar profitVar,
               KnapsackCounts& counts) {
  std::vector<std::vector<long long>> w;
  std::vector<long long> b;
  items.rows(k.rows, true, w, b);
  const int n = items.x.size(), rowsInLp = static_cast<int>(w.size());
  const int m = static_cast<int>(k.rows.capacity.size());
  IntArgs pa(n), wa(rowsInLp * n), ba(rowsInLp);
  for (int j = 0; j < n; ++j) pa[j] = static_cast<int>(items.p[j]);
  for (int i = 0; i < rowsInLp; ++i) {
    for (int j = 0; j < n; ++j) wa[i * n + j] = static_cast<int>(w[i][j]);
    ba[i] = static_cast<int>(b[i]);
  }
  const bool sums =
      route.takeRows && takeRows(fg.recorded, k.rows.capacity, k.profit.definition, counts);
  MultiknapsackStatistics first;
  const MultiknapsackOptions mkp =
      multiknapsackOptions(options, m, rowsInLp, k.profit.objective, sums, &first);
  counts.mkpNodeLp = mkp.nodeLp.stepFor(rowsInLp);
  counts.mkpCardinality = mkp.cardinality.enabledFor(rowsInLp) ? 1 : 0;
  multiknapsack(fg, wa, pa, ba, items.x, profitVar, mkp, IPL_DEF);
  if (mkp.firstSolution.enabled && first.found) {
    counts.mkpFirstSolution = 1;
    counts.mkpFirstProfit = first.first;
    counts.mkpLnsExplored = first.searchNodes();
  }
  counts.mkpLnsRounds = mkp.firstSolution.lns.rounds;
  counts.mkpLnsFree = mkp.firstSolution.lns.free;
  counts.mkpLnsNodes = mkp.firstSolution.lns.nodes;
  counts.foundMulti += 1;
  counts.sideRows += route.sides;
}

// A satisfaction model's root solution from a threshold knapsack's point:
// the brancher checks the point against the whole model and, in its second
// alternative, excludes just that point.
void postThresholdRoot(FlatZincSpace& fg, const FinderOptions& options, const FoundKnapsack& k,
                       const Items& items, IntVar profitVar, KnapsackCounts& counts,
                       Posted& posted) {
  std::vector<std::vector<long long>> w;
  std::vector<long long> rhs;
  items.rows(k.rows, true, w, rhs);
  const RootChoice root = thresholdRoot(options, fg, items.x, items.p, w, rhs, profitVar.min(),
                                        profitVar.max(), posted.root);
  if (root.tried) {
    counts.rootTried = true;
    counts.rootSeconds = root.seconds;
  }
  if (!root.found) return;
  rootSolution(fg, items.x, root.values);
  posted.root = true;
  counts.root = "threshold";
  counts.rootProfit = root.profit;
}
#endif

// Posts one knapsack: the propagator on the profit and its rows, the LP's
// surrogate over the rows and side rows, the root solution and the item
// branching as its route says. profitVar equals sum profit*x in every
// solution (the caller sees to it).
void postFound(RecordingSpace& fg, const FinderOptions& options, const FoundKnapsack& k,
               IntVar profitVar, KnapsackCounts& counts, Posted& posted) {
  const Selection& sel = k.rows;
  const KnapsackRoute route = routeOf(options, fg.recorded.rows, k);
  const Items items(fg, k);
  const LeRow& row = *sel.capacity[0];
  const int m = static_cast<int>(sel.capacity.size());
  if (route.replaceSingle && replaceRows(fg, row.source, k.profit.definition, row.items,
                                         items.column, items.x, items.p, row.rhs, profitVar,
                                         counts)) {
    if (!route.multi) counts.foundSingle += 1;
  } else if (!route.multi || route.sides > 0) {
    // One relaxation per row; with side rows the LP's surrogate comes below.
    for (const LeRow* r : sel.capacity)
      knapsackRelaxation(fg, items.dense(*r), items.p, items.x, r->rhs, profitVar);
    if (!route.multi) counts.foundSingle += m;
  }
  // One capacity row: the knapsack heuristic's root solution (the brancher
  // checks it against the side rows too); several: multiknapsack's own.
  if (route.knapsackRoot) {
    const std::vector<long long> w = items.dense(row);
    const std::vector<std::pair<int, int>> conflicts = conflictPairs(sel, items.column);
    const RootChoice root = postRoot(fg, options, items.x, w, items.p, row.rhs, "finder", counts,
                                     posted, conflicts);
    counts.countRowLambda = knapsackCardinalityRow(fg, w, items.p, items.x, row.rhs, profitVar,
                                                   root.found ? root.profit : LLONG_MIN, conflicts);
  }
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
  if (route.multi) postMulti(fg, options, k, route, items, profitVar, counts);
  if (route.thresholdRoot) postThresholdRoot(fg, options, k, items, profitVar, counts, posted);
#endif
  counts.foundRows += m;
  if (options.branching && !posted.branching) {
    std::vector<std::vector<long long>> w;
    std::vector<long long> capacity;
    items.rows(sel, false, w, capacity);
    postItemBranching(fg, items.x, items.p, w, capacity);
    posted.branching = true;
    counts.branching = k.profit.route;
  }
}

// The found knapsacks, the objective's first: each one's profit variable,
// then its propagators; stops where the space fails.
void postKnapsacks(RecordingSpace& fg, const FinderOptions& options, const Found& found,
                   KnapsackCounts& counts, Posted& posted) {
  counts.rowsBeyondLimits = found.rowsBeyondLimits;
  for (const FoundKnapsack& k : found.knapsacks) {
    const Profit& pr = k.profit;
    const long long lo = k.lo, hi = k.hi;
    IntVar profitVar;
    if (pr.objective) {
      IntVar objectiveIv = fg.iv[fg.optVar()];
      profitVar = objectiveIv;
      if (pr.sense != 1 || pr.offset != 0) {
        profitVar = IntVar(fg, static_cast<int>(lo), static_cast<int>(hi));
        // sense*obj - P = offset, an identity of the model's own definition.
        linear(fg, IntArgs({static_cast<int>(pr.sense), -1}), IntVarArgs({objectiveIv, profitVar}),
               IRT_EQ, static_cast<int>(pr.offset));
      }
    } else if (pr.fixed) {
      // The model's equality row holds the sum at the threshold.
      profitVar = IntVar(fg, static_cast<int>(pr.threshold), static_cast<int>(pr.threshold));
    } else {
      profitVar = IntVar(fg, static_cast<int>(std::max(lo, pr.threshold)), static_cast<int>(hi));
      IntArgs q(static_cast<int>(pr.items.size()));
      std::vector<long long> keys;
      for (std::size_t j = 0; j < pr.items.size(); ++j) {
        q[static_cast<int>(j)] = static_cast<int>(pr.items[j].second);
        keys.push_back(pr.items[j].first);
      }
      linear(fg, q, itemVars(fg, keys), IRT_EQ, profitVar);
      if (fg.failed()) break;
    }
    if (!pr.objective) ++counts.thresholdRows;
    postFound(fg, options, k, profitVar, counts, posted);
    if (fg.failed()) break;
  }
  if (counts.foundRows == 0) counts.finderNote = found.note;
}

}  // namespace

KnapsackCounts findAndPost(RecordingSpace& fg, const FinderOptions& options) {
  RecordedModel& rec = fg.recorded;
  std::vector<GlobalKnapsack> globals;
  globals.swap(rec.globals);
  const GlobalCounts parsed = std::exchange(rec.globalCounts, GlobalCounts());
  KnapsackCounts counts;
  Posted posted;
  // The rows stay recorded, their deferrals beside them, until every
  // deferred one not replaced is posted after the finder.
  if (options.enabled) postKnapsacks(fg, options, findKnapsacks(fg, rec.rows), counts, posted);
  postDeferredRows(fg);
  counts.global = parsed.posted;
  counts.expandedItems = parsed.expandedCounts;
  counts.expandedBits = parsed.expandedBits;
  counts.globalDecomposed = parsed.decomposed;
  counts.globalNote = parsed.note;
  const bool globalRoot = options.root && !posted.root;
  const bool globalBranching = options.branching && !posted.branching;
  if (!globalRoot && !globalBranching) return counts;
  // The objective is a knapsack global's profit: its items, by the global's
  // weights and profits, oriented to maximisation. Its root solution uses the
  // capacity the load has after the root propagation.
  std::vector<long long> keys, p;
  const GlobalKnapsack* g = objectiveGlobal(fg, globals, keys, p);
  if (!g) return counts;
  const BoolVarArgs x = g->bits.size() > 0 ? g->bits : itemVars(fg, keys);
  if (globalRoot && fg.status() != SS_FAILED) {
    const RootChoice root =
        postRoot(fg, options, x, g->w, p, g->load.max(), "global", counts, posted);
    // The count row needs the profit oriented to maximisation as a variable.
    IntVar profit = fg.iv[fg.optVar()];
    if (fg.method() == FlatZincSpace::MIN) {
      IntVar negated(fg, -profit.max(), -profit.min());
      linear(fg, IntArgs({1, 1}), IntVarArgs({negated, profit}), IRT_EQ, 0);
      profit = negated;
    }
    counts.countRowLambda = knapsackCardinalityRow(fg, g->w, p, x, g->load.max(), profit,
                                                   root.found ? root.profit : LLONG_MIN);
  }
  if (globalBranching) {
    postItemBranching(fg, x, p, {g->w}, {static_cast<long long>(g->load.max())});
    posted.branching = true;
    counts.branching = "global";
  }
  return counts;
}

}  // namespace fzn
}  // namespace twinsieve
