// knapsack_dp.cpp - the exact dynamic program of the knapsack propagator's
// tier beyond the LP bound (knapsack_dp.h): the items' plain form and order,
// the core that grows around the critical item, the process-wide switch and
// counts.
#include "gecode/knapsack/knapsack_dp.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>

namespace twinsieve {
namespace {

bool tierFromEnvironment() {
  const char* v = std::getenv("TWINSIEVE_KP_DP");
  return !(v && (std::strcmp(v, "off") == 0 || std::strcmp(v, "0") == 0));
}

std::atomic<bool> tierOn{tierFromEnvironment()};

}  // namespace

namespace detail {
std::atomic<long long> dpRuns{0}, dpFailures{0}, dpBounds{0}, dpStopped{0}, dpStates{0};
}  // namespace detail

void knapsackDpTier(bool on) { tierOn.store(on, std::memory_order_relaxed); }
bool knapsackDpTierOn() { return tierOn.load(std::memory_order_relaxed); }

KnapsackDpStatistics knapsackDpStatistics() {
  KnapsackDpStatistics s;
  s.runs = detail::dpRuns.load(std::memory_order_relaxed);
  s.failures = detail::dpFailures.load(std::memory_order_relaxed);
  s.bounds = detail::dpBounds.load(std::memory_order_relaxed);
  s.stopped = detail::dpStopped.load(std::memory_order_relaxed);
  s.states = detail::dpStates.load(std::memory_order_relaxed);
  return s;
}

namespace detail {

void noteDpFailure() { dpFailures.fetch_add(1, std::memory_order_relaxed); }
void noteDpBound() { dpBounds.fetch_add(1, std::memory_order_relaxed); }

KnapsackDp::KnapsackDp(const std::vector<long long>& w0, const std::vector<long long>& p0)
    : w(w0), p(p0) {
  const int n = static_cast<int>(w.size());
  for (int i = 0; i < n; ++i) {
    const long long wi = w[static_cast<std::size_t>(i)], pi = p[static_cast<std::size_t>(i)];
    if (wi <= 0 && pi >= 0) always.push_back(i);
    else if ((wi > 0 && pi > 0) || (wi < 0 && pi < 0)) order.push_back(i);
    // weight >= 0 and profit <= 0: never in a best completion.
  }
  auto mag = [](long long v) { return static_cast<__int128>(v < 0 ? -v : v); };
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    const std::size_t i = static_cast<std::size_t>(x), j = static_cast<std::size_t>(y);
    return mag(p[i]) * mag(w[j]) > mag(p[j]) * mag(w[i]);
  });
}

// The states' union with the states moved by (dw, dp), without the dominated
// ones (as heavy or heavier and no more profitable than another); both lists
// are by weight increasing, and so is the result, its profits increasing too.
// A traced run also keeps each state's steps (item: the place in a moved).
template <bool Trace>
void KnapsackDp::expand(long long dw, long long dp, int item) {
  other.clear();
  if (Trace) otherTrails.clear();
  std::size_t i = 0, j = 0;
  const std::size_t size = states.size();
  long long lastP = 0;
  bool any = false;
  while (i < size || j < size) {
    State s;
    int trail = -1;
    if (j == size || (i < size && states[i].w <= states[j].w + dw)) {
      if (Trace) trail = trails[i];
      s = states[i++];
    } else {
      s = State{states[j].w + dw, states[j].p + dp};
      if (Trace) trail = -2 - static_cast<int>(j);  // its step is made once it is kept
      ++j;
    }
    if (any && s.p <= lastP) continue;
    if (any && other.back().w == s.w) {
      other.pop_back();
      if (Trace) otherTrails.pop_back();
    }
    other.push_back(s);
    if (Trace) {
      if (trail <= -2) {
        steps.push_back(Step{trails[static_cast<std::size_t>(-2 - trail)], item});
        trail = static_cast<int>(steps.size()) - 1;
      }
      otherTrails.push_back(trail);
    }
    lastP = s.p;
    any = true;
  }
  states.swap(other);
  if (Trace) trails.swap(otherTrails);
}

// Two lists of this many states take 128 MB.
constexpr std::size_t maxStates = std::size_t{1} << 22;

KnapsackDp::Result KnapsackDp::run(__int128 c, __int128 t, __int128 base, long long budget,
                                   bool trace) {
  Result result;
  lastStates = 0;
  bestTrail = -1;
  greedyCount = 0;
  if (!trace) dpRuns.fetch_add(1, std::memory_order_relaxed);
  const long long m = static_cast<long long>(a.size());
  __int128 weightSum = 0, profitSum = 0;
  for (long long k = 0; k < m; ++k) weightSum += a[static_cast<std::size_t>(k)], profitSum += b[static_cast<std::size_t>(k)];
  auto answer = [&](__int128 best) {
    if (best < t) {
      result.outcome = Outcome::Below;
    } else {
      result.outcome = Outcome::Best;
      result.best = static_cast<long long>(best + base);
    }
    return result;
  };
  if (c < 0) {
    result.outcome = Outcome::Below;
    return result;
  }
  if (c >= weightSum) return answer(profitSum);
  if (t > profitSum) {
    result.outcome = Outcome::Below;
    return result;
  }
  const long long cap = static_cast<long long>(c);  // below weightSum <= 2^62

  // The greedy solution up to the critical item k; the core is [s, e).
  long long k = 0, w0 = 0, p0 = 0;
  while (w0 + a[static_cast<std::size_t>(k)] <= cap) w0 += a[static_cast<std::size_t>(k)], p0 += b[static_cast<std::size_t>(k)], ++k;
  long long best = p0;
  greedyCount = k;
  states.clear();
  states.push_back(State{w0, p0});
  if (trace) {
    trails.assign(1, -1);
    steps.clear();
  }
  long long s = k, e = k;
  bool addNext = true;
  for (;;) {
    // The best feasible state, then every state whose LP bound over the items
    // outside the core reaches the target. Items after the core weigh in at
    // most item e's efficiency, those before it at least item s-1's: below
    // the capacity a state gains at most e's efficiency per unit left, above
    // it loses at least s-1's per unit it must shed.
    for (std::size_t q = 0; q < states.size(); ++q)
      if (states[q].w <= cap && states[q].p > best) {
        best = states[q].p;
        if (trace) bestTrail = trails[q];
      }
    const __int128 target = std::max<__int128>(t, static_cast<__int128>(best) + 1);
    // floor(x / a) >= k exactly when x >= k a, and ceil(y / a) <= k when
    // y <= k a: the bounds are compared without a division.
    std::size_t kept = 0;
    for (const State& st : states) {
      const __int128 need = target - st.p;  // what the items outside must add
      bool reaches;
      if (st.w <= cap) {
        reaches = need <= 0 || (e < m && static_cast<__int128>(cap - st.w) * b[static_cast<std::size_t>(e)] >=
                                             need * a[static_cast<std::size_t>(e)]);
      } else {
        reaches = s > 0 && need <= 0 &&
                  static_cast<__int128>(st.w - cap) * b[static_cast<std::size_t>(s - 1)] <=
                      -need * a[static_cast<std::size_t>(s - 1)];
      }
      if (reaches) {
        if (trace) trails[kept] = trails[static_cast<std::size_t>(&st - states.data())];
        states[kept++] = st;
      }
    }
    states.resize(kept);
    if (trace) trails.resize(kept);
    if (states.empty() || (s == 0 && e == m)) break;
    lastStates += static_cast<long long>(states.size());
    if (lastStates > budget || states.size() > maxStates) {
      if (!trace) {
        dpStates.fetch_add(lastStates, std::memory_order_relaxed);
        dpStopped.fetch_add(1, std::memory_order_relaxed);
      }
      result.outcome = Outcome::Unknown;
      result.best = static_cast<long long>(best + base);
      return result;
    }
    const bool add = (addNext && e < m) || s == 0;
    const long long at = add ? e++ : --s;
    const long long dw = add ? a[static_cast<std::size_t>(at)] : -a[static_cast<std::size_t>(at)];
    const long long dp = add ? b[static_cast<std::size_t>(at)] : -b[static_cast<std::size_t>(at)];
    if (trace) expand<true>(dw, dp, static_cast<int>(at));
    else expand<false>(dw, dp, static_cast<int>(at));
    addNext = !addNext;
  }
  if (!trace) dpStates.fetch_add(lastStates, std::memory_order_relaxed);
  return answer(best);
}

bool KnapsackDp::bestPoint(long long capacity, long long budget, std::vector<int>& values,
                           bool& complete) {
  const std::size_t n = w.size();
  a.clear();
  b.clear();
  ids.clear();
  __int128 c = capacity, base = 0;
  values.assign(n, 0);
  for (int i : always) values[static_cast<std::size_t>(i)] = 1, c -= w[static_cast<std::size_t>(i)];
  for (int i : order) {
    const long long wi = w[static_cast<std::size_t>(i)], pi = p[static_cast<std::size_t>(i)];
    if (wi < 0) c -= wi, base += pi;
    a.push_back(wi < 0 ? -wi : wi);
    b.push_back(wi < 0 ? -pi : pi);
    ids.push_back(i);
  }
  if (c < 0) return false;
  const Result r = run(c, std::numeric_limits<long long>::min() / 2, base, budget, true);
  complete = r.outcome != Outcome::Unknown;
  // The plain items taken: the greedy prefix, flipped along the best's steps
  // (each step moves an item the core had not held before).
  std::vector<char> taken(a.size(), 0);
  if (c >= std::accumulate(a.begin(), a.end(), static_cast<__int128>(0))) {
    std::fill(taken.begin(), taken.end(), 1);
  } else {
    for (long long k = 0; k < greedyCount; ++k) taken[static_cast<std::size_t>(k)] = 1;
    for (int at = bestTrail; at >= 0; at = steps[static_cast<std::size_t>(at)].parent)
      taken[static_cast<std::size_t>(steps[static_cast<std::size_t>(at)].item)] ^= 1;
  }
  for (std::size_t k = 0; k < a.size(); ++k) {
    const std::size_t i = static_cast<std::size_t>(ids[k]);
    values[i] = (taken[k] != 0) != (w[i] < 0) ? 1 : 0;
  }
  return true;
}

}  // namespace detail
}  // namespace twinsieve
