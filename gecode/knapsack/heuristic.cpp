// heuristic.cpp - the knapsack heuristic (greedy in efficiency order, then
// an exact dynamic program over a core of items around the critical one),
// its form under conflict pairs, and the post that hands its assignment to
// the root-solution brancher.
#include "gecode/knapsack/heuristic.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "gecode/knapsack/checks.h"
#include "gecode/knapsack/conflicts.h"
#include "gecode/knapsack/knapsack_dp.h"
#include "gecode/root_solution.h"

namespace twinsieve {
namespace {

using namespace Gecode;
using detail::checkedMagnitude;
using detail::checkPairs;
using detail::conflictPlan;

// An item of the heuristic's normalised problem: weight and profit both
// positive; flipped when taking it means leaving the model's item out.
struct Normalised {
  long long a, c;
  long long item;
  bool flipped;
};

// Exact 0/1 knapsack over items[lo, hi) with the given capacity; sets take
// for the chosen ones. cells bounds (hi - lo) * (capacity + 1).
void coreProgram(const std::vector<Normalised>& items, long long lo, long long hi,
                 long long capacity, std::vector<char>& take) {
  const long long width = hi - lo, columns = capacity + 1;
  std::vector<long long> best(static_cast<std::size_t>(columns), 0);
  std::vector<unsigned char> chosen(static_cast<std::size_t>((width * columns + 7) / 8), 0);
  for (long long k = 0; k < width; ++k) {
    const long long a = items[static_cast<std::size_t>(lo + k)].a;
    const long long c = items[static_cast<std::size_t>(lo + k)].c;
    for (long long r = capacity; r >= a; --r) {
      const long long with = best[static_cast<std::size_t>(r - a)] + c;
      if (with > best[static_cast<std::size_t>(r)]) {
        best[static_cast<std::size_t>(r)] = with;
        const long long bit = k * columns + r;
        chosen[static_cast<std::size_t>(bit / 8)] |= static_cast<unsigned char>(1u << (bit % 8));
      }
    }
  }
  long long r = capacity;
  for (long long k = width - 1; k >= 0; --k) {
    const long long bit = k * columns + r;
    if (chosen[static_cast<std::size_t>(bit / 8)] & (1u << (bit % 8))) {
      take[static_cast<std::size_t>(lo + k)] = 1;
      r -= items[static_cast<std::size_t>(lo + k)].a;
    }
  }
}

// Exchanges of one chosen item for one left out, the best gain each time,
// while one gains. The core above only ever trades items of nearly the same
// efficiency; where the profits follow the weights (p = w + constant) the
// capacity left over is filled only by trading a light item for a much
// heavier one, far apart in that order, and that closes the last gap to the
// cardinality bound. Each pass costs O(m log m); the passes are bounded.
void improveByExchanges(const std::vector<Normalised>& items, __int128 room,
                        std::vector<char>& chosen) {
  const std::size_t m = items.size();
  if (m < 2) return;
  __int128 used = 0;
  for (std::size_t k = 0; k < m; ++k)
    if (chosen[k]) used += items[k].a;
  std::vector<std::size_t> byWeight(m), in, out;
  for (std::size_t k = 0; k < m; ++k) byWeight[k] = k;
  std::stable_sort(byWeight.begin(), byWeight.end(),
                   [&](std::size_t x, std::size_t y) { return items[x].a < items[y].a; });
  std::vector<std::size_t> cheapest;  // per place in in: the least profit at or after it
  for (int pass = 0; pass < 32; ++pass) {
    // What still fits goes in first, in efficiency order.
    for (std::size_t k = 0; k < m; ++k)
      if (!chosen[k] && items[k].a <= room - used) chosen[k] = 1, used += items[k].a;
    const __int128 slack = room - used;
    in.clear();
    out.clear();
    for (std::size_t k : byWeight) (chosen[k] ? in : out).push_back(k);
    if (in.empty() || out.empty()) return;
    cheapest.assign(in.size(), 0);
    cheapest.back() = in.back();
    for (std::size_t j = in.size() - 1; j-- > 0;)
      cheapest[j] = items[in[j]].c < items[cheapest[j + 1]].c ? in[j] : cheapest[j + 1];
    // For an item b left out, the items it may replace weigh at least
    // a_b - slack: a suffix of in, whose least profit is the best to drop.
    __int128 bestGain = 0;
    std::size_t bestIn = m, bestOut = m;
    for (std::size_t b : out) {
      const __int128 lightest = items[b].a - slack;
      const auto at = std::lower_bound(in.begin(), in.end(), lightest,
                                       [&](std::size_t x, __int128 v) { return items[x].a < v; });
      if (at == in.end()) continue;
      const std::size_t a = cheapest[static_cast<std::size_t>(at - in.begin())];
      const __int128 gain = static_cast<__int128>(items[b].c) - items[a].c;
      if (gain > bestGain) bestGain = gain, bestIn = a, bestOut = b;
    }
    if (bestIn == m) return;
    chosen[bestIn] = 0;
    chosen[bestOut] = 1;
    used += static_cast<__int128>(items[bestOut].a) - items[bestIn].a;
  }
}

template <class Var, class VarArgs>
KnapsackHeuristicResult postKnapsackRoot(Home home, const IntArgs& w, const IntArgs& p,
                                         const VarArgs& x, IntVar load, IntVar profit) {
  const char* where = "twinsieve::knapsackRootSolution";
  if (w.size() != x.size() || p.size() != x.size()) throw Int::ArgumentSizeMismatch(where);
  KnapsackHeuristicResult stats;
  if (home.failed()) return stats;
  std::vector<long long> wl(w.begin(), w.end()), pl(p.begin(), p.end());
  // Items assigned already count as they are.
  long long capacity = load.max();
  std::vector<long long> fw(wl), fp(pl);
  for (int i = 0; i < x.size(); ++i)
    if (x[i].assigned()) {
      if (x[i].val() == 1) capacity -= wl[static_cast<std::size_t>(i)];
      fw[static_cast<std::size_t>(i)] = fp[static_cast<std::size_t>(i)] = 0;
    }
  stats = knapsackHeuristic(fw, fp, capacity);
  if (!stats.found) return stats;
  for (int i = 0; i < x.size(); ++i)
    if (x[i].assigned()) stats.values[static_cast<std::size_t>(i)] = x[i].val();
  rootSolution(home, x, stats.values, profit, true);
  return stats;
}

}  // namespace

KnapsackHeuristicResult knapsackHeuristic(const std::vector<long long>& w,
                                          const std::vector<long long>& p, long long capacity) {
  if (w.size() != p.size()) throw Int::ArgumentSizeMismatch("twinsieve::knapsackHeuristic");
  // Within the contract no negation below and no sum of profits overflows.
  checkedMagnitude(w, "twinsieve::knapsackHeuristic");
  checkedMagnitude(p, "twinsieve::knapsackHeuristic");
  const auto start = std::chrono::steady_clock::now();
  KnapsackHeuristicResult out;
  const long long n = static_cast<long long>(w.size());
  out.values.assign(static_cast<std::size_t>(n), 0);
  // Signed data: items that cost nothing and gain something are taken,
  // items that cost and gain nothing are left out, and an item of negative
  // weight and profit is taken first and its leaving out then weighs -w and
  // gains -p.
  std::vector<Normalised> items;
  __int128 room = capacity;
  for (long long i = 0; i < n; ++i) {
    const long long wi = w[static_cast<std::size_t>(i)], pi = p[static_cast<std::size_t>(i)];
    if (wi <= 0 && pi >= 0) {
      out.values[static_cast<std::size_t>(i)] = 1;
      room -= wi;
    } else if (wi >= 0 && pi <= 0) {
      // left out
    } else if (wi < 0) {
      out.values[static_cast<std::size_t>(i)] = 1;
      room -= wi;
      items.push_back({-wi, -pi, i, true});
    } else {
      items.push_back({wi, pi, i, false});
    }
  }
  if (room < 0) {
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;  // not even the least load fits
  }
  std::stable_sort(items.begin(), items.end(), [](const Normalised& s, const Normalised& t) {
    return static_cast<__int128>(s.c) * t.a > static_cast<__int128>(t.c) * s.a;
  });
  const long long m = static_cast<long long>(items.size());
  // The critical item: the first that no longer fits the efficiency prefix.
  long long critical = 0;
  __int128 left = room;
  __int128 lpBound = 0;  // the floor of the LP bound over the normalised items
  while (critical < m && items[static_cast<std::size_t>(critical)].a <= left) {
    lpBound += items[static_cast<std::size_t>(critical)].c;
    left -= items[static_cast<std::size_t>(critical++)].a;
  }
  if (critical < m)
    lpBound += left * items[static_cast<std::size_t>(critical)].c / items[static_cast<std::size_t>(critical)].a;
  // Greedy: the prefix, then every later item that still fits.
  std::vector<char> greedy(static_cast<std::size_t>(m), 0);
  __int128 greedyProfit = 0;
  {
    __int128 r = room;
    for (long long k = 0; k < m; ++k) {
      const Normalised& it = items[static_cast<std::size_t>(k)];
      if (it.a <= r) {
        r -= it.a;
        greedy[static_cast<std::size_t>(k)] = 1;
        greedyProfit += it.c;
      }
    }
  }
  // The core: the widest window around the critical item whose table, bounded
  // by the capacity the prefix before it leaves, stays within the budget.
  const long long budget = 1LL << 25;
  std::vector<char> core(static_cast<std::size_t>(m), 0);
  __int128 coreProfit = -1;
  for (long long half = 1024; half >= 4 && critical < m; half /= 2) {
    const long long lo = std::max(0LL, critical - half), hi = std::min(m, critical + half);
    __int128 r = room, coreWeight = 0;
    for (long long k = 0; k < lo; ++k) r -= items[static_cast<std::size_t>(k)].a;
    for (long long k = lo; k < hi; ++k) coreWeight += items[static_cast<std::size_t>(k)].a;
    const __int128 columns = std::min(r, coreWeight) + 1;
    if (columns * (hi - lo) > budget) continue;
    std::fill(core.begin(), core.end(), 0);
    for (long long k = 0; k < lo; ++k) core[static_cast<std::size_t>(k)] = 1;
    coreProgram(items, lo, hi, static_cast<long long>(columns - 1), core);
    __int128 used = 0;
    coreProfit = 0;
    for (long long k = 0; k < hi; ++k)
      if (core[static_cast<std::size_t>(k)]) {
        used += items[static_cast<std::size_t>(k)].a;
        coreProfit += items[static_cast<std::size_t>(k)].c;
      }
    for (long long k = hi; k < m; ++k)
      if (used + items[static_cast<std::size_t>(k)].a <= room) {
        used += items[static_cast<std::size_t>(k)].a;
        coreProfit += items[static_cast<std::size_t>(k)].c;
        core[static_cast<std::size_t>(k)] = 1;
      }
    out.coreItems = hi - lo;
    break;
  }
  std::vector<char> chosen = coreProfit > greedyProfit ? core : greedy;
  // A point at the LP bound is optimal: nothing to improve.
  const bool atBound = std::max(coreProfit, greedyProfit) >= lpBound;
  if (!atBound) improveByExchanges(items, room, chosen);
  for (long long k = 0; k < m; ++k)
    if (chosen[static_cast<std::size_t>(k)]) {
      const Normalised& it = items[static_cast<std::size_t>(k)];
      out.values[static_cast<std::size_t>(it.item)] = it.flipped ? 0 : 1;
    }
  __int128 loadSum = 0, profitSum = 0;
  for (long long i = 0; i < n; ++i)
    if (out.values[static_cast<std::size_t>(i)]) {
      loadSum += w[static_cast<std::size_t>(i)];
      profitSum += p[static_cast<std::size_t>(i)];
    }
  // The exact program of the propagator's tier, traced, within a budget of
  // states: where the LP bound is weak its core reaches far beyond the
  // window above (and when it ends, its point is the optimum).
  if (!atBound) {
    std::vector<int> values;
    bool complete = false;
    detail::KnapsackDp dp(w, p);
    if (dp.bestPoint(capacity, 1LL << 22, values, complete)) {
      __int128 dpLoad = 0, dpProfit = 0;
      for (long long i = 0; i < n; ++i)
        if (values[static_cast<std::size_t>(i)]) {
          dpLoad += w[static_cast<std::size_t>(i)];
          dpProfit += p[static_cast<std::size_t>(i)];
        }
      if (dpLoad <= capacity && (loadSum > capacity || dpProfit > profitSum)) {
        out.values.swap(values);
        loadSum = dpLoad;
        profitSum = dpProfit;
      }
    }
  }
  out.found = loadSum <= capacity;
  out.load = static_cast<long long>(loadSum);
  out.profit = static_cast<long long>(profitSum);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return out;
}

KnapsackHeuristicResult knapsackHeuristic(const std::vector<long long>& w,
                                          const std::vector<long long>& p, long long capacity,
                                          const std::vector<std::pair<int, int>>& conflicts) {
  if (w.size() != p.size()) throw Int::ArgumentSizeMismatch("twinsieve::knapsackHeuristic");
  checkPairs(conflicts, w.size(), "twinsieve::knapsackHeuristic");
  if (conflicts.empty()) return knapsackHeuristic(w, p, capacity);
  for (long long v : w)
    if (v <= 0) return knapsackHeuristic(w, p, capacity);  // an item left out would be taken
  // Items outside the conflict-free set gain nothing: the heuristic leaves
  // them out, and what it takes holds no conflict.
  const std::vector<char> keep = conflictPlan(w, capacity, conflicts).keep;
  std::vector<long long> kept(p);
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (!keep[i]) kept[i] = 0;
  return knapsackHeuristic(w, kept, capacity);
}

KnapsackHeuristicResult knapsackRootSolution(Home home, const IntArgs& w, const IntArgs& p,
                                             const BoolVarArgs& x, IntVar load, IntVar profit) {
  return postKnapsackRoot<BoolVar>(home, w, p, x, load, profit);
}

KnapsackHeuristicResult knapsackRootSolution(Home home, const IntArgs& w, const IntArgs& p,
                                             const IntVarArgs& x, IntVar load, IntVar profit) {
  for (int i = 0; i < x.size(); ++i)
    if (x[i].min() < 0 || x[i].max() > 1)
      throw Int::NotZeroOne("twinsieve::knapsackRootSolution");
  return postKnapsackRoot<IntVar>(home, w, p, x, load, profit);
}

}  // namespace twinsieve
