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

}  // namespace

long long improveByLns(const Mkp& problem, const Box& box,
                       const std::vector<int>& order, MkpPoint& point, int rounds, int free,
                       unsigned long nodes, const CardinalityPlan* plan,
                       const std::function<bool()>& halt) {
  const long long n = problem.n, m = problem.m;
  const long long* p = problem.p.data();
  const long long *lo = box.lo.data(), *hi = box.hi.data();
  long long explored = 0;
  if (!point.found || n == 0 || m == 0) return explored;
  std::vector<int> freeItems;
  for (int j : order)
    if (lo[j] != hi[j]) freeItems.push_back(j);
  if (freeItems.empty()) return explored;
  long long most = 0;
  for (long long j = 0; j < n; ++j) most += std::max(0LL, p[j]);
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
    PreProofSpace root(search);
    PreProofRun run(root, true, halt);
    run.limit(round == 0 ? 4 * nodes : nodes);
    while (std::unique_ptr<PreProofSpace> s = run.next()) {
      point.value = s->profit.val();
      readPoint(*s, point.x);
    }
    explored += static_cast<long long>(run.nodes());
  }
  return explored;
}

}  // namespace twinsieve
