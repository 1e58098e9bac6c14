// mkp_lns.cpp - large-neighbourhood search on a multidimensional knapsack
// point (mkp_heuristic.h): keep most items as they are, search the others
// with the module's own propagators under a node limit for a strictly
// better point. Deterministic (a fixed seed, node limits, no clocks).
#include <gecode/int.hh>
#include <gecode/minimodel.hh>
#include <gecode/search.hh>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gecode/mkp/lns.h"

#include "gecode/gecode.h"
#include "gecode/mkp/node_stop.h"

namespace twinsieve {

using namespace Gecode;

namespace {

class Neighbourhood : public Space {
 public:
  BoolVarArray x;
  IntVar profit;
  Neighbourhood(const IntArgs& p, const IntArgs& w, const IntArgs& b, const std::vector<int>& value,
                const std::vector<char>& keep, const std::vector<int>& order, long long floor,
                long long most, int count, const SurrogateRow* row)
      : x(*this, p.size(), 0, 1), profit(*this, static_cast<int>(floor), static_cast<int>(most)) {
    for (int j = 0; j < x.size(); ++j)
      if (keep[j]) rel(*this, x[j], IRT_EQ, value[j]);
    MultiknapsackOptions options;  // the rows, their relaxations and the surrogate alone
    options.nodeLp.step = 0;
    options.refresh = {0, 0};
    multiknapsack(*this, p, w, b, x, profit, options);
    if (count >= 0) {  // sum x = count and its row
      linear(*this, x, IRT_EQ, count);
      if (!row->trivial)
        knapsackRelaxation(*this, row->weight, std::vector<long long>(p.begin(), p.end()), x,
                           row->capacity, profit);
    }
    BoolVarArgs ordered;
    for (int j : order)
      if (!keep[j]) ordered << x[j];
    branch(*this, ordered, BOOL_VAR_NONE(), BOOL_VAL_MAX());
  }
  Neighbourhood(Neighbourhood& o) : Space(o) {
    x.update(*this, o.x);
    profit.update(*this, o.profit);
  }
  Space* copy() override { return new Neighbourhood(*this); }
  void constrain(const Space& best) override {
    rel(*this, profit > static_cast<const Neighbourhood&>(best).profit.val());
  }
};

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
  const long long *p = problem.p.data(), *w = problem.w.data(), *b = problem.b.data();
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
  const IntArgs pa(std::vector<int>(p, p + n)), wa(std::vector<int>(w, w + m * n)),
      ba(std::vector<int>(b, b + m));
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
    Neighbourhood* root = new Neighbourhood(pa, wa, ba, point.x, keep, order, point.value + 1, most,
                                            count, count >= 0 ? &plan->rows[count] : nullptr);
    Search::Options so;
    so.threads = 1;
    HaltingNodeStop stop(round == 0 ? 4 * nodes : nodes, halt);
    so.stop = &stop;
    BAB<Neighbourhood> engine(root, so);
    delete root;
    while (Neighbourhood* s = engine.next()) {
      point.value = s->profit.val();
      for (long long j = 0; j < n; ++j) point.x[j] = s->x[static_cast<int>(j)].val();
      delete s;
    }
    explored += static_cast<long long>(engine.statistics().node);
  }
  return explored;
}

}  // namespace twinsieve
