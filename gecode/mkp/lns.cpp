// lns.cpp - large-neighbourhood search on a multidimensional knapsack
// point (lns.h): keep most items as they are, search the others with the
// module's own propagators under a node limit for a strictly better point.
// Deterministic (a fixed seed, node limits, no clocks).
#include "gecode/mkp/lns.h"

#include <gecode/int.hh>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "gecode/mkp/item_order.h"
#include "gecode/mkp/preproof.h"

namespace twinsieve {

using namespace Gecode;

namespace {

std::uint64_t splitmix(std::uint64_t& s) {
  std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// The sum of the positive profits: no point is worth more.
long long profitCeiling(const Mkp& problem) {
  long long most = 0;
  for (long long q : problem.p) most += std::max(0LL, q);
  return most;
}

// Runs the search to its limit, each better point into point; its nodes.
long long improve(const PreProofSearch& search, unsigned long nodes,
                  const std::function<bool()>& halt, MkpPoint& point, bool& stopped) {
  PreProofSpace root(search);
  PreProofRun run(root, true, halt);
  run.limit(nodes);
  while (std::unique_ptr<PreProofSpace> s = run.next()) {
    point.value = s->profit.val();
    readPoint(*s, point.x);
  }
  stopped = run.stopped();
  return static_cast<long long>(run.nodes());
}

}  // namespace

long long improveByLns(const Mkp& problem, const Box& box,
                       const std::vector<int>& order, MkpPoint& point, int rounds, int free,
                       unsigned long nodes, const CardinalityPlan* plan,
                       const std::function<bool()>& halt) {
  const long long n = problem.n, m = problem.m;
  const long long *lo = box.lo.data(), *hi = box.hi.data();
  long long explored = 0;
  if (!point.found || n == 0 || m == 0) return explored;
  std::vector<int> freeItems;
  for (int j : order)
    if (lo[j] != hi[j]) freeItems.push_back(j);
  if (freeItems.empty()) return explored;
  const long long most = profitCeiling(problem);
  if (most > Int::Limits::max || point.value >= most) return explored;  // nothing better can exist
  PreProofSearch search;
  search.problem = std::make_shared<const Mkp>(problem);
  search.box = box;
  search.most = most;
  search.order = order;
  std::uint64_t seed = 0x5eed;
  for (int round = 0; round < rounds && point.value < most && !(halt && halt()); ++round) {
    // Round 0 frees every item: the search of the whole problem, 1 first in
    // the order, meets good points early. Then the items around the point's
    // border in the order (the first item left out), where the LP is
    // undecided, and as many at random.
    std::vector<char> keep(n, round == 0 ? 0 : 1);
    if (round > 0) {
      std::size_t border = 0;
      while (border < freeItems.size() && point.x[freeItems[border]] == 1) ++border;
      const std::size_t window = static_cast<std::size_t>(free / 2);
      const std::size_t from = border > window / 2 ? border - window / 2 : 0;
      std::vector<int> pool;
      for (std::size_t t = 0; t < freeItems.size(); ++t)
        if (t >= from && t < from + window) keep[freeItems[t]] = 0;
        else pool.push_back(freeItems[t]);
      const std::size_t take = std::min<std::size_t>(pool.size(), static_cast<std::size_t>(free) - window);
      for (std::size_t t = 0; t < take; ++t) {
        const std::size_t r = t + splitmix(seed) % (pool.size() - t);
        std::swap(pool[t], pool[r]);
        keep[pool[t]] = 0;
      }
    }
    for (long long j = 0; j < n; ++j)
      if (lo[j] == hi[j]) keep[j] = 1;
    // With a plan: the most promising counts in turn, each with its row.
    int count = -1;
    if (plan && !plan->order.empty())
      count = plan->order[static_cast<std::size_t>(round) % std::min<std::size_t>(3, plan->order.size())];
    search.keep = std::move(keep);
    search.values = point.x;
    search.least = point.value + 1;
    search.count = count;
    search.countRow = count >= 0 ? &plan->rows[count] : nullptr;
    bool stopped = false;
    explored += improve(search, round == 0 ? 4 * nodes : nodes, halt, point, stopped);
  }
  return explored;
}

long long improveByCores(const Mkp& problem, const Box& box, const std::vector<CoreLp>& cores,
                         MkpPoint& point, const CoreBudget& budget, const CountSubtree& lps,
                         const std::function<bool()>& halt) {
  const long long n = problem.n;
  long long explored = 0;
  const long long most = profitCeiling(problem);
  if (!point.found || n == 0 || problem.m == 0 || most > Int::Limits::max) return explored;
  PreProofSearch search;
  search.problem = std::make_shared<const Mkp>(problem);
  search.box = box;
  search.most = most;
  // The proof's node LP: with a few dozen items free, the pruning it adds
  // to the rows' pays for its cost per node many times over.
  search.nodeLpStep = lps.nodeLpStep;
  search.exactBudget = lps.exactBudget;
  search.exactSize = lps.exactSize;
  for (const CoreLp& lp : cores) {
    if (!lp.row || lp.row->trivial) continue;
    // The LP's side of every item, and the free items from the least sure
    // on: a core is a head of that list, where the LP splits items or
    // nearly does.
    std::vector<int> side;
    const std::vector<int> certain = certaintyOrder(n, problem.p.data(), *lp.row, side);
    for (long long j = 0; j < n; ++j)
      if (box.fixed(j)) side[j] = static_cast<int>(box.lo[j]);
    std::vector<int> unsure;
    for (auto it = certain.rbegin(); it != certain.rend(); ++it)
      if (!box.fixed(*it)) unsure.push_back(*it);
    search.count = lp.count;
    search.countRow = lp.count >= 0 ? lp.row : nullptr;
    search.order = certain;
    search.first = side;
    // The head of `core` items free, the others at the LP's side but item
    // `flipped` (-1: none) at the other; true when searched to the end.
    auto searchCore = [&](std::size_t core, int flipped, unsigned long nodes) {
      search.keep.assign(static_cast<std::size_t>(n), 1);
      for (std::size_t t = 0; t < core; ++t) search.keep[unsure[t]] = 0;
      search.values = side;
      if (flipped >= 0) search.values[flipped] ^= 1;
      search.least = point.value + 1;
      bool stopped = false;
      explored += improve(search, nodes, halt, point, stopped);
      return !stopped;
    };
    auto over = [&] { return point.value >= most || (halt && halt()); };
    if (budget.size > 0 && budget.nodes > 0)
      for (std::size_t core = std::min<std::size_t>(budget.size, unsure.size());;) {
        if (over()) return explored;
        if (!searchCore(core, -1, static_cast<unsigned long>(budget.nodes)) || core == unsure.size()) break;
        core = std::min(unsure.size(), core + std::max<std::size_t>(1, core / 2));
      }
    // The optimum often differs from the LP's rounding in a few of its
    // least sure items and in one item far from them: each of the next
    // `flips` items in turn flipped, with the head of flipCore items free.
    const std::size_t head = std::min<std::size_t>(budget.flipCore, unsure.size());
    if (budget.flipNodes > 0)
      for (std::size_t t = head; t < unsure.size() && t < head + budget.flips; ++t) {
        if (over()) return explored;
        searchCore(head, unsure[t], static_cast<unsigned long>(budget.flipNodes));
      }
  }
  return explored;
}

}  // namespace twinsieve
