// knapsack_dp.cpp - the exact dynamic program of the knapsack propagator's
// tier beyond the LP bound (knapsack_dp.h): the items' plain form and order,
// the core that grows around the critical item, the process-wide switch and
// counts.
#include "gecode/knapsack/knapsack_dp.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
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
void KnapsackDp::expand(long long dw, long long dp) {
  other.clear();
  std::size_t i = 0, j = 0;
  const std::size_t size = states.size();
  long long lastP = 0;
  bool any = false;
  while (i < size || j < size) {
    State s;
    if (j == size || (i < size && states[i].w <= states[j].w + dw)) {
      s = states[i++];
    } else {
      s = State{states[j].w + dw, states[j].p + dp};
      ++j;
    }
    if (any && s.p <= lastP) continue;
    if (any && other.back().w == s.w) other.pop_back();
    other.push_back(s);
    lastP = s.p;
    any = true;
  }
  states.swap(other);
}

// Two lists of this many states take 128 MB.
constexpr std::size_t maxStates = std::size_t{1} << 22;

KnapsackDp::Result KnapsackDp::run(__int128 c, __int128 t, __int128 base, long long budget) {
  Result result;
  lastStates = 0;
  dpRuns.fetch_add(1, std::memory_order_relaxed);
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
  states.clear();
  states.push_back(State{w0, p0});
  long long s = k, e = k;
  bool addNext = true;
  for (;;) {
    // The best feasible state, then every state whose LP bound over the items
    // outside the core reaches the target. Items after the core weigh in at
    // most item e's efficiency, those before it at least item s-1's: below
    // the capacity a state gains at most e's efficiency per unit left, above
    // it loses at least s-1's per unit it must shed.
    for (const State& st : states)
      if (st.w <= cap) best = std::max(best, st.p);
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
      if (reaches) states[kept++] = st;
    }
    states.resize(kept);
    if (states.empty() || (s == 0 && e == m)) break;
    lastStates += static_cast<long long>(states.size());
    if (lastStates > budget || states.size() > maxStates) {
      dpStates.fetch_add(lastStates, std::memory_order_relaxed);
      dpStopped.fetch_add(1, std::memory_order_relaxed);
      result.outcome = Outcome::Unknown;
      return result;
    }
    if ((addNext && e < m) || s == 0) {
      expand(a[static_cast<std::size_t>(e)], b[static_cast<std::size_t>(e)]);
      ++e;
    } else {
      --s;
      expand(-a[static_cast<std::size_t>(s)], -b[static_cast<std::size_t>(s)]);
    }
    addNext = !addNext;
  }
  dpStates.fetch_add(lastStates, std::memory_order_relaxed);
  return answer(best);
}

}  // namespace detail
}  // namespace twinsieve
