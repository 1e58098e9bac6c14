// bench_propagation.cpp - cost of one propagation step against n. Random
// dives of a search (threshold from the greedy solution, one random item
// fixed to a random feasible value per node) on large instances time, at
// every node and on the same state,
//   (a) Twinsieve::filter (report only), and the update that applies its
//       findings and the branching fixing,
//   (b) an exact linear-relaxation filter written here from first principles:
//       one Dantzig bound, then each free item's bound with that item fixed,
//       read off prefix sums by a galloping search from the critical item;
//       once scanning all n positions, once walking a list of the free ones,
//   (b') the classic reduced-cost test on the same bound (weaker), and
//   (c) plain probing: every free item fixed to each value in turn, read
//       through the propagator's incremental bound (n <= 10^4 only).
// Every item (a) lists is checked against the exact test (the program fails
// when one is not forced), the forced items (a) misses are counted, and the
// peak heap of each filter is measured per item.
//
// Google Benchmark runs each case once (a series of dives within a node and
// time budget); its table goes to the error stream and the comparison is
// printed on the standard output as markdown tables. BENCH_SMOKE=1 (or
// --smoke) runs a version of a few seconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/gen/generator.h"
#include "kp/kp.h"
#include "twinsieve/twinsieve.h"
#include "twinsieve/twinsieve_reduced.h"

// ---------------------------------------------------------------------------
// Heap accounting. Every allocation through operator new carries its size in
// a 16-byte header, so live and peak bytes can be read around any piece of
// work. The benchmark is single-threaded.
namespace heap {
std::size_t live = 0;
std::size_t peak = 0;

void* take(std::size_t size) {
  void* raw = std::malloc(size + 16);
  if (!raw) return nullptr;
  *static_cast<std::size_t*>(raw) = size;
  live += size;
  if (live > peak) peak = live;
  return static_cast<char*>(raw) + 16;
}

void give(void* p) {
  if (!p) return;
  char* raw = static_cast<char*>(p) - 16;
  live -= *reinterpret_cast<std::size_t*>(raw);
  std::free(raw);
}

void* takeOrDie(std::size_t size) {
  void* p = take(size);
  if (!p) {
    std::fputs("bench_propagation: out of memory\n", stderr);
    std::abort();
  }
  return p;
}
}  // namespace heap

void* operator new(std::size_t size) { return heap::takeOrDie(size); }
void* operator new[](std::size_t size) { return heap::takeOrDie(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return heap::take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return heap::take(size); }
void operator delete(void* p) noexcept { heap::give(p); }
void operator delete[](void* p) noexcept { heap::give(p); }
void operator delete(void* p, std::size_t) noexcept { heap::give(p); }
void operator delete[](void* p, std::size_t) noexcept { heap::give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { heap::give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { heap::give(p); }

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---------------------------------------------------------------------------
// The competitor: a linear-relaxation filter for one knapsack constraint,
// sum w x <= C, sum p x >= T, in textbook form. Items of negative weight are
// complemented (y = 1 - x), so every normalised weight is >= 0; the items of
// positive normalised profit are sorted once by efficiency, the others never
// enter the relaxation. Per call: gather the free items in that order with
// their prefix sums, the residual capacity and the committed profit; find the
// critical item and the bound; then for each free item the exact bound with
// that item fixed against the relaxation's choice, read off the prefix sums
// by a galloping search from the critical item. All tests are exact, in
// integers: with a fractional item j the bound is P + (K - W) p_j / w_j, so
// "bound < T" is (T - P) w_j > (K - W) p_j.
//
// Two ways to gather: Scan walks all n positions and skips the fixed ones
// (the plain linear-time filter); List walks a doubly linked list of the free
// positions, unlinked on fixing and relinked on release in reverse order, so
// a call costs O(free items) (the stronger competitor).
class DantzigFilter {
 public:
  enum class Gather { Scan, List };

  DantzigFilter(long long n, const long long* weights, const long long* profits,
                long long capacity)
      : n(n),
        weight(n),
        profit(n),
        itemAt(n),
        positionOf(n),
        complemented(n),
        state(n, 255),
        next(n + 1),
        prev(n + 1),
        gatheredPosition(n),
        prefixWeight(n + 1),
        prefixProfit(n + 1) {
    baseCapacity = capacity;
    baseProfit = 0;
    for (long long i = 0; i < n; ++i) {
      complemented[i] = weights[i] < 0;
      if (complemented[i]) {
        baseCapacity -= weights[i];
        baseProfit += profits[i];
      }
    }
    std::vector<long long> order(n);
    for (long long i = 0; i < n; ++i) order[i] = i;
    auto nw = [&](long long i) { return complemented[i] ? -weights[i] : weights[i]; };
    auto np = [&](long long i) { return complemented[i] ? -profits[i] : profits[i]; };
    // Positive items by decreasing p/w (weightless ones first), compared
    // exactly by cross products; then the non-positive ones.
    std::sort(order.begin(), order.end(), [&](long long a, long long b) {
      const bool pa = np(a) > 0, pb = np(b) > 0;
      if (pa != pb) return pa;
      if (!pa) return a < b;
      const __int128 lhs = static_cast<__int128>(np(a)) * nw(b);
      const __int128 rhs = static_cast<__int128>(np(b)) * nw(a);
      if (lhs != rhs) return lhs > rhs;
      return a < b;
    });
    positiveCount = 0;
    for (long long q = 0; q < n; ++q) {
      const long long i = order[q];
      itemAt[q] = i;
      positionOf[i] = q;
      weight[q] = nw(i);
      profit[q] = np(i);
      if (profit[q] > 0) positiveCount = q + 1;
    }
    // Position n is the list's head.
    for (long long q = 0; q <= n; ++q) {
      next[q] = q == n ? 0 : q + 1;
      prev[q] = q == 0 ? n : q - 1;
    }
    if (n == 0) next[0] = prev[0] = 0;
    fixedCapacity = baseCapacity;
    fixedProfit = baseProfit;
  }

  // Keeps this filter's view of the fixings: codes of the caller's x, 0, 1
  // or 255. A release must undo the latest fixing still in force (as a
  // search backtracks), so that the free list can be relinked in place.
  void update(long long item, unsigned char code) {
    const long long q = positionOf[item];
    const unsigned char target =
        code == 255 ? 255 : complemented[item] ? static_cast<unsigned char>(1 - code) : code;
    const unsigned char old = state[q];
    if (old == target) return;
    if (old == 1) fixedCapacity += weight[q], fixedProfit -= profit[q];
    if (target == 1) fixedCapacity -= weight[q], fixedProfit += profit[q];
    if (old == 255) {
      next[prev[q]] = next[q];
      prev[next[q]] = prev[q];
    } else if (target == 255) {
      next[prev[q]] = q;
      prev[next[q]] = q;
    }
    state[q] = target;
  }

  // Value of a greedy solution for the current fixings (free positive items
  // in efficiency order, each taken when it still fits): a good threshold.
  long long greedyValue() const {
    long long cap = fixedCapacity, value = fixedProfit;
    for (long long q = 0; q < positiveCount; ++q)
      if (state[q] == 255 && weight[q] <= cap) cap -= weight[q], value += profit[q];
    return value;
  }

  // Appends to ones / zeros the free items whose caller variable must be 1 /
  // 0 for the bound to reach T; returns -1 when the bound itself is below T.
  // reducedCost: replace each exact fixed-item bound by the classic estimate
  // from the critical item's efficiency (sound, weaker).
  long long filter(long long T, Gather how, bool reducedCost, long long* ones, long long* zeros,
                   long long& onesCount, long long& zerosCount) {
    long long cap = 0, committed = 0;
    gathered = 0;
    if (how == Gather::Scan) {
      cap = baseCapacity;
      committed = baseProfit;
      for (long long q = 0; q < n; ++q) {
        if (state[q] == 255) gatheredPosition[gathered++] = q;
        else if (state[q] == 1) cap -= weight[q], committed += profit[q];
      }
    } else {
      cap = fixedCapacity;
      committed = fixedProfit;
      for (long long q = next[n]; q != n; q = next[q]) gatheredPosition[gathered++] = q;
    }
    if (cap < 0) return -1;
    // The gathered positions are in order: the positive ones come first.
    prefixWeight[0] = prefixProfit[0] = 0;
    freePositive = 0;
    while (freePositive < gathered && gatheredPosition[freePositive] < positiveCount) {
      const long long q = gatheredPosition[freePositive];
      prefixWeight[freePositive + 1] = prefixWeight[freePositive] + weight[q];
      prefixProfit[freePositive + 1] = prefixProfit[freePositive] + profit[q];
      ++freePositive;
    }
    critical = std::upper_bound(prefixWeight.begin() + 1, prefixWeight.begin() + freePositive + 1,
                                cap) -
               prefixWeight.begin() - 1;  // first gathered positive that does not fit
    const long long goal = T - committed;  // what the free items must bring
    if (below(goal, cap)) return -1;

    const long long start = onesCount + zerosCount;
    for (long long k = 0; k < gathered; ++k) {
      const long long q = gatheredPosition[k];
      const long long w = weight[q], p = profit[q];
      bool mustBeOne = false, mustBeZero = false;
      if (k < freePositive && k <= critical) {
        // Left out: the freed capacity w is refilled from the critical item on.
        mustBeOne = reducedCost ? belowEstimate(goal + p, cap + w) : below(goal + p, cap + w);
      }
      if (k >= critical) {
        // Put in: it takes w of the capacity and brings p (<= 0 for the
        // non-positive ones); the fill it displaces ends before it.
        if (cap - w < 0) mustBeZero = true;
        else mustBeZero = reducedCost ? belowEstimate(goal - p, cap - w) : below(goal - p, cap - w);
      }
      if (!mustBeOne && !mustBeZero) continue;
      const long long item = itemAt[q];
      // y forced to 1 means x = 1 unless the item is complemented.
      if (mustBeOne) {
        if (complemented[item]) zeros[zerosCount++] = item;
        else ones[onesCount++] = item;
      }
      if (mustBeZero) {
        if (complemented[item]) ones[onesCount++] = item;
        else zeros[zerosCount++] = item;
      }
    }
    return onesCount + zerosCount - start;
  }

  long long freeItems() const { return gathered; }

 private:
  // First prefix index above K (K >= 0), or freePositive + 1 when everything
  // fits, found by galloping from the critical item: most fixed-item bounds
  // move the fill only a little way.
  long long firstAbove(long long K) const {
    const long long* pw = prefixWeight.data();
    const long long last = freePositive;  // prefix indices 0..last
    const long long hint = std::min(critical + 1, last);
    long long lo, hi;  // pw[lo] <= K (lo = -1: none), pw[hi] > K (hi = last + 1: none)
    if (pw[hint] <= K) {
      lo = hint;
      long long step = 1;
      hi = hint + step;
      while (hi <= last && pw[hi] <= K) {
        lo = hi;
        step *= 2;
        hi = lo + step;
      }
      if (hi > last + 1) hi = last + 1;
    } else {
      hi = hint;
      long long step = 1;
      lo = hint - step;
      while (lo >= 0 && pw[lo] > K) {
        hi = lo;
        step *= 2;
        lo = hi - step;
      }
      if (lo < 0) lo = -1;
    }
    while (hi - lo > 1) {
      const long long mid = lo + (hi - lo) / 2;
      if (pw[mid] <= K) lo = mid;
      else hi = mid;
    }
    return hi;
  }

  // Is the relaxation's profit with capacity K (>= 0) below goal?
  bool below(long long goal, long long K) const {
    const long long above = firstAbove(K);
    if (above > freePositive) return prefixProfit[freePositive] < goal;
    const long long j = above - 1;  // the fractional item; its weight is positive
    const long long q = gatheredPosition[j];
    const __int128 lhs = static_cast<__int128>(goal - prefixProfit[j]) * weight[q];
    const __int128 rhs = static_cast<__int128>(K - prefixWeight[j]) * profit[q];
    return lhs > rhs;
  }

  // The same question answered with the critical item's efficiency for all
  // the capacity beyond or short of the items ahead of it: an upper estimate
  // of the fill either way, since the items ahead are at least as efficient
  // and the items behind at most.
  bool belowEstimate(long long goal, long long K) const {
    if (critical >= freePositive) return below(goal, K);  // everything fits: no estimate
    const long long q = gatheredPosition[critical];
    const __int128 lhs = static_cast<__int128>(goal - prefixProfit[critical]) * weight[q];
    const __int128 rhs = static_cast<__int128>(K - prefixWeight[critical]) * profit[q];
    return lhs > rhs;
  }

  long long n;
  std::vector<long long> weight, profit;  // normalised, by position
  std::vector<long long> itemAt, positionOf;
  std::vector<unsigned char> complemented;  // by item
  std::vector<unsigned char> state;         // of y, by position: 255, 0, 1
  std::vector<long long> next, prev;        // free positions in order; n is the head
  std::vector<long long> gatheredPosition;  // free positions of the current call
  std::vector<long long> prefixWeight, prefixProfit;  // over the gathered positive ones
  long long positiveCount = 0;
  long long baseCapacity = 0, baseProfit = 0;    // after complementing, nothing fixed
  long long fixedCapacity = 0, fixedProfit = 0;  // the same less the items fixed to 1
  long long gathered = 0, freePositive = 0, critical = 0;
};

// ---------------------------------------------------------------------------
// One case of the benchmark and what it measured.
struct Case {
  kpgen::InstanceClass kind;
  long long n;
  long long range;
  long long nodeBudget;  // filter calls over all dives of the case
  double timeBudget;     // seconds; no new dive starts after it
  bool probe;            // run (c) too
};

// Times in seconds, summed over nodes.
struct Times {
  double ours = 0, oursUpdate = 0, scan = 0, list = 0, reduced = 0, probing = 0;
  double exactUpdate = 0;  // the exact filter's own fixings (both gathers share them)
  long long nodes = 0;
  long long freeItems = 0;  // free items at the node, summed
};

// The replays' times in seconds, summed over nodes: ours and the exact
// list filter, each with its own updates.
struct Alone {
  double ours = 0, oursUpdate = 0, list = 0, listUpdate = 0;
  double reduced = 0, reducedUpdate = 0;  // ours in its reduced mode
  long long nodes = 0;
};

// The replays' logs stay out of the heap accounting: they are the
// benchmark's memory, not the propagator's.
template <class T>
struct Untracked {
  using value_type = T;
  Untracked() = default;
  template <class U>
  explicit Untracked(const Untracked<U>&) {}
  T* allocate(std::size_t count) {
    void* p = std::malloc(count * sizeof(T));
    if (!p) {
      std::fputs("bench_propagation: out of memory\n", stderr);
      std::abort();
    }
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { std::free(p); }
  template <class U>
  bool operator==(const Untracked<U>&) const { return true; }
  template <class U>
  bool operator!=(const Untracked<U>&) const { return false; }
};
template <class T>
using LogVector = std::vector<T, Untracked<T>>;

// One node of a dive as the interleaved run took it, for the replays: what
// its filters found (counts as returned), the fixings applied after them and
// the branching fixing (item -1: none).
struct NodeLog {
  long long foundOurs = 0, foundList = 0;
  LogVector<long long> items;
  LogVector<unsigned char> codes;
  long long branchItem = -1;
  unsigned char branchValue = 0;
};

struct Result {
  Case c;
  long long dives = 0;
  long long threshold = 0;
  Times all, root;
  long long forcedExact = 0;     // free items the exact filter forces, summed over nodes
  long long forcedReduced = 0;   // the same for the reduced-cost test
  long long foundByOurs = 0;     // of the exact ones, listed by ours with the forced value
  long long missed = 0;          // forced but not listed by ours
  long long unsound = 0;         // listed by ours, not forced (must stay 0)
  long long reducedUnsound = 0;  // reduced-cost findings the exact test rejects (must stay 0)
  long long disagree = 0;        // exact filter vs the propagator's double bound (ties)
  long long infeasibleEnds = 0;  // dives that ended at a node without solutions
  Alone alone, aloneRoot;        // the replays: each filter alone on the logged nodes
  long long replayMismatch = 0;  // a replayed filter found other counts than logged (must stay 0)
  double oursBytesPerItem = 0, exactBytesPerItem = 0;
};

std::vector<Result> results;

struct Findings {
  // Per item, the values found forced at this node (bit 1: x = 1, bit 2: x = 0).
  std::vector<unsigned char> mark;
  std::vector<long long> touched;
  explicit Findings(long long n) : mark(n, 0) { touched.reserve(n); }
  void clear() {
    for (long long i : touched) mark[i] = 0;
    touched.clear();
  }
  void add(long long item, unsigned char bit) {
    if (!mark[item]) touched.push_back(item);
    mark[item] |= bit;
  }
  void addLists(const long long* ones, long long oc, const long long* zeros, long long zc) {
    for (long long k = 0; k < oc; ++k) add(ones[k], 1);
    for (long long k = 0; k < zc; ++k) add(zeros[k], 2);
  }
};

bool sameNode(const NodeLog& a, const NodeLog& b) {
  return a.foundOurs == b.foundOurs && a.foundList == b.foundList && a.items == b.items &&
         a.codes == b.codes && a.branchItem == b.branchItem && a.branchValue == b.branchValue;
}

// Each filter alone on the logged dives, dive by dive, which of the two goes
// first alternating: in the interleaved run every filter finds the caches as
// the others (and the full scans) left them, here as its own last node did,
// as in a search that runs it alone. Both start from the root state and end
// each dive by releasing its fixings, latest first, outside the timing.
void replay(Result& res, Twinsieve& tw, ReducedTwinsieve& twReduced, DantzigFilter& exact, long long T,
            const LogVector<LogVector<NodeLog>>& logs, const LogVector<unsigned char>& rootRepeats, std::vector<long long>& ones,
            std::vector<long long>& zeros, std::vector<long long>& onesB,
            std::vector<long long>& zerosB) {
  std::vector<long long> path, request;
  std::vector<unsigned char> codes;
  auto nodeOf = [&](std::size_t d, std::size_t k) -> const NodeLog& {
    return k == 0 && rootRepeats[d] ? logs.front().front() : logs[d][k];
  };
  auto fixingsOf = [&](const NodeLog& node) {
    path.insert(path.end(), node.items.begin(), node.items.end());
    if (node.branchItem >= 0) path.push_back(node.branchItem);
  };
  // ours on tw, or in its reduced mode on twReduced (whose subproblems are
  // not current while it is reduced, so their bounds are not marked stale:
  // every update does that itself).
  auto ours = [&](std::size_t d, auto& t) {
    constexpr bool inReducedMode =
        std::is_same_v<std::remove_reference_t<decltype(t)>, ReducedTwinsieve>;
    path.clear();
    for (std::size_t k = 0; k < logs[d].size(); ++k) {
      const NodeLog& node = nodeOf(d, k);
      Alone& slot = k == 0 ? res.aloneRoot : res.alone;
      if constexpr (!inReducedMode) {
        t.primarySub->boundValid = false;
        t.complementSub->boundValid = false;
      }
      long long oc = 0, zc = 0;
      Clock::time_point t0 = Clock::now();
      const long long found = t.filter(ones.data(), zeros.data(), oc, zc, 1);
      (inReducedMode ? slot.reduced : slot.ours) += secondsSince(t0);
      if (found != node.foundOurs) ++res.replayMismatch;
      t0 = Clock::now();
      if (!node.items.empty())
        t.update(node.items.data(), static_cast<long long>(node.items.size()),
                 node.codes.data(), 0);
      if (node.branchItem >= 0) t.update(&node.branchItem, 1, &node.branchValue, 0);
      (inReducedMode ? slot.reducedUpdate : slot.oursUpdate) += secondsSince(t0);
      if (!inReducedMode) ++slot.nodes;
      fixingsOf(node);
    }
    request.assign(path.rbegin(), path.rend());
    codes.assign(request.size(), 255);
    t.update(request.data(), static_cast<long long>(request.size()), codes.data(), 0);
  };
  auto list = [&](std::size_t d) {
    path.clear();
    for (std::size_t k = 0; k < logs[d].size(); ++k) {
      const NodeLog& node = nodeOf(d, k);
      Alone& slot = k == 0 ? res.aloneRoot : res.alone;
      long long oc = 0, zc = 0;
      Clock::time_point t0 = Clock::now();
      const long long found = exact.filter(T, DantzigFilter::Gather::List, false, onesB.data(),
                                           zerosB.data(), oc, zc);
      slot.list += secondsSince(t0);
      if (found != node.foundList) ++res.replayMismatch;
      t0 = Clock::now();
      for (std::size_t e = 0; e < node.items.size(); ++e)
        exact.update(node.items[e], node.codes[e]);
      if (node.branchItem >= 0) exact.update(node.branchItem, node.branchValue);
      slot.listUpdate += secondsSince(t0);
      fixingsOf(node);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) exact.update(*it, 255);
  };
  // The three in turn, each dive starting with another.
  for (std::size_t d = 0; d < logs.size(); ++d) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t who = (d + k) % 3;
      if (who == 0) ours(d, tw);
      else if (who == 1) list(d);
      else ours(d, twReduced);
    }
  }
}

void runCase(benchmark::State& st, const Case& c) {
  kpgen::Recipe recipe;
  recipe.kind = c.kind;
  recipe.n = c.n;
  recipe.range = c.range;
  recipe.seed = 20240601 + static_cast<std::uint64_t>(c.n);
  const kpgen::Instance inst = kpgen::generate(recipe);
  const long long n = inst.size();
  const long long* w = inst.weights.data();
  const long long* p = inst.profits.data();

  Result res;
  res.c = c;

  // Everything the dives need is allocated before the propagator, so that
  // the heap growth after that point is the propagator's own.
  std::vector<long long> onesA(2 * n), zerosA(2 * n), onesB(2 * n), zerosB(2 * n);
  std::vector<unsigned char> x(n, 255);  // the dive's fixings of the caller's x
  std::vector<long long> freeList(n), freeIndex(n);
  for (long long i = 0; i < n; ++i) freeList[i] = freeIndex[i] = i;
  long long freeCount = n;
  std::vector<long long> path;  // items in the order they were fixed
  std::vector<long long> request;
  std::vector<unsigned char> codes;
  path.reserve(n);
  request.reserve(n);
  codes.reserve(n);
  Findings exactF(n), oursF(n), probeF(n), reducedF(n), scratch(n);

  const std::size_t beforeExact = heap::live;
  DantzigFilter exact(n, w, p, inst.capacity);
  res.exactBytesPerItem = static_cast<double>(heap::live - beforeExact) / static_cast<double>(n);
  const long long T = exact.greedyValue();
  res.threshold = T;

  const std::size_t beforeOurs = heap::live;
  heap::peak = heap::live;
  Twinsieve tw(n, w, p, inst.capacity, T);

  double exactUpdateTime = 0;
  auto fix = [&](long long item, unsigned char code) {
    if (x[item] == 255) {
      const long long k = freeIndex[item];
      const long long last = freeList[--freeCount];
      freeList[k] = last;
      freeIndex[last] = k;
      freeList[freeCount] = item;
      freeIndex[item] = freeCount;
      path.push_back(item);
    }
    x[item] = code;
  };
  // Back to the root: every fixing released, the latest first.
  auto releaseAll = [&]() {
    request.clear();
    codes.clear();
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      request.push_back(*it);
      codes.push_back(255);
      exact.update(*it, 255);
      x[*it] = 255;
    }
    tw.update(request.data(), static_cast<long long>(request.size()), codes.data(), 0);
    path.clear();
    freeCount = n;  // the released items sit behind freeCount in the free list
  };

  // The dives as taken, for the replays. Every dive starts from the same
  // root, so a root node that repeats the first dive's is not stored again.
  LogVector<LogVector<NodeLog>> logs;
  LogVector<unsigned char> rootRepeats;
  std::size_t oursPeak = heap::peak;

  const Clock::time_point caseStart = Clock::now();
  for (auto _ : st) {
    while (res.all.nodes + res.root.nodes < c.nodeBudget &&
           secondsSince(caseStart) < c.timeBudget) {
      kpgen::Rng rng(1000003 * static_cast<std::uint64_t>(res.dives) + 17);
      ++res.dives;
      logs.emplace_back();
      bool ended = false;
      while (!ended && freeCount > 0 && res.all.nodes + res.root.nodes < c.nodeBudget &&
             secondsSince(caseStart) < c.timeBudget) {
        const bool atRoot = path.empty();
        Times& slot = atRoot ? res.root : res.all;
        Times node;
        exactUpdateTime = 0;
        node.nodes = 1;
        node.freeItems = freeCount;
        // A fresh node: the bound is stale after the last update, as in a search.
        tw.primarySub->boundValid = false;
        tw.complementSub->boundValid = false;

        // (a)
        long long oc = 0, zc = 0;
        Clock::time_point t0 = Clock::now();
        const long long foundA = tw.filter(onesA.data(), zerosA.data(), oc, zc, 1);
        node.ours = secondsSince(t0);

        // (b): full scan, free list, and the reduced-cost test.
        long long ocB = 0, zcB = 0, ocS = 0, zcS = 0, ocR = 0, zcR = 0;
        t0 = Clock::now();
        const long long foundS = exact.filter(T, DantzigFilter::Gather::Scan, false, onesB.data(),
                                              zerosB.data(), ocS, zcS);
        node.scan = secondsSince(t0);
        t0 = Clock::now();
        const long long foundR = exact.filter(T, DantzigFilter::Gather::Scan, true, onesB.data(),
                                              zerosB.data(), ocR, zcR);
        node.reduced = secondsSince(t0);
        reducedF.clear();
        reducedF.addLists(onesB.data(), ocR, zerosB.data(), zcR);
        t0 = Clock::now();
        const long long foundB = exact.filter(T, DantzigFilter::Gather::List, false, onesB.data(),
                                              zerosB.data(), ocB, zcB);
        node.list = secondsSince(t0);
        exactF.clear();
        exactF.addLists(onesB.data(), ocB, zerosB.data(), zcB);
        if (foundS != foundB) ++res.reducedUnsound;  // the two gathers must agree exactly
        logs.back().emplace_back();
        NodeLog& logged = logs.back().back();
        logged.foundOurs = foundA;
        logged.foundList = foundB;
        if ((foundR < 0) != (foundB < 0)) ++res.reducedUnsound;

        // (c): every free item, each value, through the primary's incremental bound.
        if (c.probe) {
          probeF.clear();
          KPSUB* sub = tw.primarySub;
          const unsigned char release = 255;
          t0 = Clock::now();
          for (long long k = 0; k < freeCount; ++k) {
            const long long item = freeList[k];
            for (unsigned char v = 0; v <= 1; ++v) {
              sub->update(&item, 1, &v, 0);
              const double bound = sub->getUpperBound();
              sub->update(&item, 1, &release, 0);
              if (static_cast<double>(T) > bound) probeF.add(item, v == 0 ? 1 : 2);
            }
          }
          node.probing = secondsSince(t0);
          if (foundB >= 0)
            for (long long k = 0; k < freeCount; ++k) {
              const long long item = freeList[k];
              if (probeF.mark[item] != exactF.mark[item]) ++res.disagree;
            }
        }

        if ((foundA < 0) != (foundB < 0)) ++res.disagree;  // a tie of the double bound
        if (foundA < 0 || foundB < 0) {
          // No completion reaches T: a search would backtrack here.
          ++res.infeasibleEnds;
          slot.nodes += 1;
          slot.freeItems += node.freeItems;
          slot.ours += node.ours;
          slot.scan += node.scan;
          slot.list += node.list;
          slot.reduced += node.reduced;
          slot.probing += node.probing;
          break;
        }

        // Judge ours against the exact findings.
        oursF.clear();
        bool contradiction = false;
        auto judge = [&](long long item, unsigned char value, unsigned char bit) {
          if (x[item] != 255) {
            // A fixed item listed again is harmless; against its fixing it
            // would claim that a node with solutions has none.
            if (x[item] != value) ++res.unsound;
            return;
          }
          if (oursF.mark[item] & bit) return;  // listed twice
          oursF.add(item, bit);
          if (exactF.mark[item] & bit) ++res.foundByOurs;
          else ++res.unsound;
        };
        for (long long k = 0; k < oc; ++k) judge(onesA[k], 1, 1);
        for (long long k = 0; k < zc; ++k) judge(zerosA[k], 0, 2);
        for (long long item : exactF.touched) {
          const unsigned char m = exactF.mark[item];
          res.forcedExact += (m & 1) + ((m >> 1) & 1);
          if ((m & 1) && !(oursF.mark[item] & 1)) ++res.missed;
          if ((m & 2) && !(oursF.mark[item] & 2)) ++res.missed;
          if (m == 3) contradiction = true;  // forced both ways: no solution here
        }
        for (long long item : reducedF.touched) {
          const unsigned char m = reducedF.mark[item];
          res.forcedReduced += (m & 1) + ((m >> 1) & 1);
          if ((m & ~exactF.mark[item]) != 0) ++res.reducedUnsound;
        }
        for (long long item : oursF.touched)
          if (oursF.mark[item] == 3) contradiction = true;

        // Apply what ours found, as the search does (diving 0).
        if (!contradiction) {
          request.clear();
          codes.clear();
          for (long long item : oursF.touched) {
            request.push_back(item);
            codes.push_back(oursF.mark[item] == 1 ? 1 : 0);
          }
          t0 = Clock::now();
          tw.update(request.data(), static_cast<long long>(request.size()), codes.data(), 0);
          node.oursUpdate = secondsSince(t0);
          logged.items.assign(request.begin(), request.end());
          logged.codes.assign(codes.begin(), codes.end());
          t0 = Clock::now();
          for (std::size_t k = 0; k < request.size(); ++k) exact.update(request[k], codes[k]);
          exactUpdateTime += secondsSince(t0);
          for (std::size_t k = 0; k < request.size(); ++k) fix(request[k], codes[k]);
        }

        // Branch: a random free item to a random value, switched when the
        // bound says that value cannot reach T. When neither can, the node
        // has no solution and the dive ends.
        if (contradiction || freeCount == 0) {
          ended = true;
          if (contradiction) ++res.infeasibleEnds;
        } else {
          const long long item = freeList[rng.uniform(0, freeCount - 1)];
          unsigned char v = static_cast<unsigned char>(rng.next() >> 63);
          t0 = Clock::now();
          tw.update(&item, 1, &v, 0);
          node.oursUpdate += secondsSince(t0);
          if (static_cast<double>(T) > tw.getUpperBoundProfit()) {
            v = static_cast<unsigned char>(1 - v);
            tw.update(&item, 1, &v, 0);
            if (static_cast<double>(T) > tw.getUpperBoundProfit()) {
              ended = true;
              ++res.infeasibleEnds;
            }
          }
          t0 = Clock::now();
          exact.update(item, v);
          exactUpdateTime += secondsSince(t0);
          fix(item, v);
          logged.branchItem = item;
          logged.branchValue = v;
        }
        slot.nodes += 1;
        slot.freeItems += node.freeItems;
        slot.ours += node.ours;
        slot.oursUpdate += node.oursUpdate;
        slot.exactUpdate += exactUpdateTime;
        slot.scan += node.scan;
        slot.list += node.list;
        slot.reduced += node.reduced;
        slot.probing += node.probing;
      }
      releaseAll();
      // A root node the first dive already holds is dropped from the log.
      const bool repeats = logs.size() > 1 && !logs.back().empty() && !logs.front().empty() &&
                           sameNode(logs.back().front(), logs.front().front());
      rootRepeats.push_back(repeats ? 1 : 0);
      if (repeats) logs.back().front() = NodeLog();
    }
    // The propagator's peak is read before the replays add a second one.
    oursPeak = heap::peak;
    {
      ReducedTwinsieve twReduced(n, w, p, inst.capacity, T);
      replay(res, tw, twReduced, exact, T, logs, rootRepeats, onesA, zerosA, onesB, zerosB);
    }
    st.SetIterationTime(std::max(res.all.ours + res.root.ours, 1e-9));
  }
  res.oursBytesPerItem = static_cast<double>(oursPeak - beforeOurs) / static_cast<double>(n);

  // The root nodes count among all nodes too.
  res.all.nodes += res.root.nodes;
  res.all.freeItems += res.root.freeItems;
  res.all.ours += res.root.ours;
  res.all.oursUpdate += res.root.oursUpdate;
  res.all.exactUpdate += res.root.exactUpdate;
  res.all.scan += res.root.scan;
  res.all.list += res.root.list;
  res.all.reduced += res.root.reduced;
  res.all.probing += res.root.probing;

  const double nodes = static_cast<double>(std::max(1LL, res.all.nodes));
  st.counters["nodes"] = static_cast<double>(res.all.nodes);
  st.counters["ours_us"] = 1e6 * res.all.ours / nodes;
  st.counters["scan_us"] = 1e6 * res.all.scan / nodes;
  st.counters["list_us"] = 1e6 * res.all.list / nodes;
  if (c.probe) st.counters["probe_us"] = 1e6 * res.all.probing / nodes;
  st.counters["missed"] = static_cast<double>(res.missed);
  st.counters["unsound"] = static_cast<double>(res.unsound);
  st.counters["B/item"] = res.oursBytesPerItem;
  if (res.unsound)
    st.SkipWithError("ours listed an item that the exact bound does not force");
  else if (res.replayMismatch)
    st.SkipWithError("a replayed filter found other items than in the interleaved run");
  else if (res.reducedUnsound)
    st.SkipWithError("the benchmark's own filters disagree: the exact filter is broken");
  results.push_back(res);
}

std::string fmt(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// Per-node times of one group of nodes as table cells. Each side's time is
// its filter plus its own updates.
void printTimes(const Result& r, const Times& t) {
  const double nodes = static_cast<double>(std::max(1LL, t.nodes));
  const double a = t.ours / nodes, u = t.oursUpdate / nodes, s = t.scan / nodes,
               l = t.list / nodes, rc = t.reduced / nodes, pr = t.probing / nodes,
               eu = t.exactUpdate / nodes;
  const double ours = a + u;
  std::printf("| %s | %lld | %lld | %.0f | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
              kpgen::className(r.c.kind), r.c.n, t.nodes, static_cast<double>(t.freeItems) / nodes,
              fmt("%.2f", 1e6 * a).c_str(), fmt("%.2f", 1e6 * u).c_str(),
              fmt("%.2f", 1e6 * s).c_str(), fmt("%.2f", 1e6 * l).c_str(),
              fmt("%.2f", 1e6 * eu).c_str(), fmt("%.2f", 1e6 * rc).c_str(),
              r.c.probe ? fmt("%.1f", 1e6 * pr).c_str() : "–",
              fmt("%.2f", (s + eu) / ours).c_str(), fmt("%.2f", (l + eu) / ours).c_str(),
              fmt("%.2f", (rc + eu) / ours).c_str(),
              r.c.probe ? fmt("%.1f", pr / ours).c_str() : "–");
}

void printTables(bool smoke) {
  const char* header =
      "| class | n | nodes | free items | ours filter µs | ours update µs | exact scan µs | "
      "exact list µs | exact update µs | reduced-cost µs | probing µs | scan / ours | "
      "list / ours | reduced-cost / ours | probing / ours |\n"
      "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  std::printf("\n### Propagation: time per node, all nodes of the dives%s\n\n%s",
              smoke ? " (smoke run)" : "", header);
  for (const Result& r : results) printTimes(r, r.all);
  std::printf("\n### Propagation: time per node, below the root only%s\n\n%s",
              smoke ? " (smoke run)" : "", header);
  for (const Result& r : results) {
    Times below = r.all;
    below.nodes -= r.root.nodes;
    below.freeItems -= r.root.freeItems;
    below.ours -= r.root.ours;
    below.oursUpdate -= r.root.oursUpdate;
    below.exactUpdate -= r.root.exactUpdate;
    below.scan -= r.root.scan;
    below.list -= r.root.list;
    below.reduced -= r.root.reduced;
    below.probing -= r.root.probing;
    printTimes(r, below);
  }
  std::printf(
      "\n### Propagation: each filter alone on the same nodes, below the root%s\n\n"
      "| class | n | nodes | ours filter µs | ours update µs | reduced filter µs | reduced update µs "
      "| exact list µs | exact update µs | list / ours, filters | list / ours, with updates | "
      "list / reduced, with updates | all nodes: list / ours | all nodes: list / reduced |\n"
      "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n",
      smoke ? " (smoke run)" : "");
  for (const Result& r : results) {
    const Alone& a = r.alone;
    const double nodes = static_cast<double>(std::max(1LL, a.nodes));
    const Alone& root = r.aloneRoot;
    const double listAll = a.list + a.listUpdate + root.list + root.listUpdate;
    std::printf(
        "| %s | %lld | %lld | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f "
        "| %.2f |\n",
        kpgen::className(r.c.kind), r.c.n, a.nodes, 1e6 * a.ours / nodes,
        1e6 * a.oursUpdate / nodes, 1e6 * a.reduced / nodes, 1e6 * a.reducedUpdate / nodes,
        1e6 * a.list / nodes, 1e6 * a.listUpdate / nodes, a.list / a.ours,
        (a.list + a.listUpdate) / (a.ours + a.oursUpdate),
        (a.list + a.listUpdate) / (a.reduced + a.reducedUpdate),
        listAll / (a.ours + a.oursUpdate + root.ours + root.oursUpdate),
        listAll / (a.reduced + a.reducedUpdate + root.reduced + root.reducedUpdate));
  }
  std::printf("\n### Propagation: filtering strength and memory%s\n\n", smoke ? " (smoke run)" : "");
  std::printf(
      "| class | n | threshold | dives | forced (exact) | found by ours | missed by ours | unsound "
      "| forced (reduced-cost) | ours peak B/item | exact B/item |\n"
      "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Result& r : results)
    std::printf("| %s | %lld | %lld | %lld | %lld | %lld | %lld | %lld | %lld | %.0f | %.0f |\n",
                kpgen::className(r.c.kind), r.c.n, r.threshold, r.dives, r.forcedExact,
                r.foundByOurs, r.missed, r.unsound, r.forcedReduced, r.oursBytesPerItem,
                r.exactBytesPerItem);
  std::printf(
      "\nOne node is one call of each filter on the same state; times are summed over the nodes "
      "and divided by their number; every ratio is of two times measured side by side in this "
      "run; each side's time is its filter plus its own updates (ours: the one update that "
      "applies the node's findings plus the one of its branching fixing; exact: its per-item "
      "updates of the same fixings, shared by its three variants). \"exact scan\" walks all n positions, "
      "\"exact list\" only the free ones (a linked list kept by its updates); both are exact, "
      "\"reduced-cost\" is the classic weaker test (scan). \"probing\" fixes every free item to "
      "each value in turn and reads the propagator's bound. \"forced\", \"found\" and \"missed\" "
      "are summed over the nodes (item-value pairs); a missed item stays free and can be counted "
      "again at a later node. \"unsound\" counts items ours lists that the exact test does not "
      "force and must be 0. Peak B/item: the propagator's peak heap over the case, divided by "
      "n. \"Each filter alone\": the logged dives are run again, dive by dive, by ours and by the "
      "exact list filter each without the other filters (who goes first alternates), with the "
      "same fixings and branches, so each finds the caches as its own last node left them; the "
      "interleaved tables above time every filter right after the others and the full scans. "
      "\"reduced\": ours in its reduced mode (a second propagator, a ReducedTwinsieve); its "
      "filter time includes building the reduced twin where a node does.\n");
  bool any = false;
  for (const Result& r : results) any |= r.disagree != 0;
  if (any) {
    std::printf("\nExact filter and the propagator's double bound disagreed (ties with T):");
    for (const Result& r : results)
      if (r.disagree)
        std::printf(" %s n=%lld: %lld;", kpgen::className(r.c.kind), r.c.n, r.disagree);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  if (const char* env = std::getenv("BENCH_SMOKE")) smoke = *env && std::strcmp(env, "0") != 0;
  std::vector<char*> args;
  for (int a = 0; a < argc; ++a) {
    if (std::strcmp(argv[a], "--smoke") == 0) smoke = true;
    else args.push_back(argv[a]);
  }
  int count = static_cast<int>(args.size());

  std::vector<Case> cases;
  const kpgen::InstanceClass kinds[] = {kpgen::InstanceClass::Uncorrelated,
                                        kpgen::InstanceClass::StronglyCorrelated};
  for (kpgen::InstanceClass kind : kinds) {
    if (smoke) {
      cases.push_back({kind, 1000, 1000, 200, 1.0, true});
      cases.push_back({kind, 10000, 1000, 50, 1.0, true});
    } else {
      cases.push_back({kind, 1000, 1000, 5000, 4.0, true});
      cases.push_back({kind, 10000, 1000, 3000, 8.0, true});
      cases.push_back({kind, 100000, 1000, 1000, 10.0, false});
      cases.push_back({kind, 1000000, 1000, 300, 20.0, false});
    }
  }
  for (const Case& c : cases) {
    const std::string name =
        std::string("dive/") + kpgen::className(c.kind) + "/n=" + std::to_string(c.n);
    benchmark::RegisterBenchmark(name.c_str(), [c](benchmark::State& st) { runCase(st, c); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }

  benchmark::Initialize(&count, args.data());
  // Google Benchmark's own table goes to the error stream; the markdown
  // summary alone goes to the standard output.
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printTables(smoke);
  for (const Result& r : results)
    if (r.unsound || r.reducedUnsound || r.replayMismatch) return 1;
  return 0;
}
