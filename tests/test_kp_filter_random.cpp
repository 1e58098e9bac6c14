// test_kp_filter_random.cpp - randomized guard of the one and zero filters.
// Random subproblems (both sides, small to ~1e9 values, zero and negative
// weights and profits) go through random sequences of fixing requests; after
// every request the filter's findings are checked against an independent exact
// oracle (linear relaxation by sorting, fractions compared in 128-bit integers):
// every listed item must be forced, on states without fixings of the filtered
// kind every forced item must be listed, a stop may only shorten the findings,
// and the probing checks must agree with the lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kp/kp.h"

namespace {

using i128 = __int128;
using ll = long long;
const unsigned char FREE = 255;

// ---------------------------------------------------------------------------
// The caller's side: items, limits and the state of every caller variable x.
struct Model {
  std::vector<ll> w, p;
  ll capacity = 0, threshold = 0;
  unsigned char side = 0;
  std::vector<unsigned char> x;  // 255 free, 0, 1

  ll n() const { return static_cast<ll>(w.size()); }
  bool compl_(ll i) const { return w[i] < 0; }
  ll nw(ll i) const { return compl_(i) ? -w[i] : w[i]; }
  ll np(ll i) const { return compl_(i) ? -p[i] : p[i]; }
  // Normalised variable y: 1 - x for a complemented item.
  unsigned char yOf(ll i) const {
    if (x[i] == FREE || !compl_(i)) return x[i];
    return static_cast<unsigned char>(1 - x[i]);
  }
};

struct Item {
  ll index, p, w;  // item number, normalised profit and weight
};

// Strictly better efficiency, exactly; weightless items come first.
bool betterEfficiency(const Item& a, const Item& b) {
  if (a.w == 0 || b.w == 0) return a.w == 0 && b.w != 0;
  return static_cast<i128>(a.p) * b.w > static_cast<i128>(b.p) * a.w;
}

// Residual limits and the free positive items in efficiency order, for a
// given y state of every item.
struct Relaxation {
  i128 C = 0, T = 0;
  std::vector<Item> items;
  double scale = 1;  // magnitude of the quantities the filters compute with
};

Relaxation relax(const Model& m, const std::vector<unsigned char>& y) {
  Relaxation r;
  r.C = m.capacity;
  r.T = m.threshold;
  double sumP = 0;
  for (ll i = 0; i < m.n(); ++i) {
    // The caller's limits count a complemented item as taken while its y is 0.
    if (m.compl_(i)) {
      r.C -= m.w[i];
      r.T -= m.p[i];
    }
    if (y[i] == 1) {
      r.C -= m.nw(i);
      r.T -= m.np(i);
    }
    if (y[i] == FREE && m.np(i) > 0) {
      r.items.push_back({i, m.np(i), m.nw(i)});
      sumP += static_cast<double>(m.np(i));
    }
  }
  std::stable_sort(r.items.begin(), r.items.end(), betterEfficiency);
  r.scale = 1 + sumP + std::fabs(static_cast<double>(r.T)) + std::fabs(static_cast<double>(r.C));
  return r;
}

// T - LP over the items (except the one at index skip) under capacity cap; the
// sign is exact, the size approximate. +inf when cap < 0.
struct Gap {
  int sign;       // sign of T - LP
  long double value;
};

Gap gapOf(const Relaxation& r, i128 cap, i128 T, ll skip) {
  if (cap < 0) return {1, std::numeric_limits<long double>::infinity()};
  i128 P = 0, W = 0;
  for (ll k = 0; k < static_cast<ll>(r.items.size()); ++k) {
    if (k == skip) continue;
    const Item& it = r.items[k];
    if (W + it.w <= cap) {
      P += it.p;
      W += it.w;
      continue;
    }
    // LP = P + rest * p / w; T - LP = ((T - P) * w - rest * p) / w.
    const i128 rest = cap - W;
    const i128 num = (T - P) * it.w - rest * it.p;
    const long double value = static_cast<long double>(num) / static_cast<long double>(it.w);
    return {num > 0 ? 1 : (num < 0 ? -1 : 0), value};
  }
  const i128 num = T - P;
  return {num > 0 ? 1 : (num < 0 ? -1 : 0), static_cast<long double>(num)};
}

// Gap after giving item i the value yValue of its normalised variable.
Gap gapWith(const Model& m, ll i, unsigned char yValue) {
  std::vector<unsigned char> y(m.n());
  for (ll q = 0; q < m.n(); ++q) y[q] = m.yOf(q);
  y[i] = yValue;
  const Relaxation r = relax(m, y);
  return gapOf(r, r.C, r.T, -1);
}

std::string describe(const Model& m) {
  std::ostringstream o;
  o << "side " << int(m.side) << " capacity " << m.capacity << " threshold " << m.threshold
    << "\n  w:";
  for (ll v : m.w) o << ' ' << v;
  o << "\n  p:";
  for (ll v : m.p) o << ' ' << v;
  o << "\n  x:";
  for (unsigned char v : m.x) o << ' ' << (v == FREE ? -1 : int(v));
  return o.str();
}

// ---------------------------------------------------------------------------
// Random instances.
struct Generator {
  std::mt19937_64 rng;
  explicit Generator(uint64_t seed) : rng(seed) {}
  ll uniform(ll lo, ll hi) { return std::uniform_int_distribution<ll>(lo, hi)(rng); }
  double real() { return std::uniform_real_distribution<double>(0, 1)(rng); }
  bool chance(double q) { return real() < q; }

  // A value of magnitude up to `range`, negative with probability neg, zero
  // with probability zero.
  ll value(ll range, double neg, double zero) {
    if (chance(zero)) return 0;
    const ll v = uniform(1, range);
    return chance(neg) ? -v : v;
  }

  // Small instances of weights up to 100 or 1000 and profits up to 2e9, the
  // thresholds of which the checker puts at exact ties.
  Model tieInstance() {
    Model m;
    m.side = static_cast<unsigned char>(uniform(0, 1));
    const ll n = uniform(2, 8);
    static const ll wRanges[] = {10, 100, 1000};
    const ll wRange = wRanges[uniform(0, 2)];
    const double nonPositive = chance(0.3) ? 0.0 : 0.4;
    // Efficiencies (q * k + j) / q with q = 3 or 7: not exact in binary, yet
    // the relaxation is integral whenever q divides the capacity taken of the
    // critical item.
    const ll q = chance(0.5) ? 0 : (chance(0.5) ? 3 : 7);
    for (ll i = 0; i < n; ++i) {
      ll w = uniform(chance(0.1) ? 0 : 1, wRange), p = uniform(1, 2000000000);
      if (q && w > 0) {
        const ll u = std::max<ll>(1, w / q);
        w = u * q;
        p = u * (q * uniform(1, 2000000000 / (q * u) + 1) + uniform(1, q - 1));
      }
      if (chance(nonPositive)) {
        // Light items of small or no profit: y = 1 costs little or nothing.
        w = chance(0.5) ? 0 : uniform(1, 3);
        p = -uniform(0, 3);
      }
      if (chance(0.1)) {
        w = -w;
        p = -p;
      }
      m.w.push_back(w);
      m.p.push_back(p);
    }
    m.x.assign(n, FREE);
    i128 complW = 0, posW = 0;
    for (ll i = 0; i < n; ++i) {
      if (m.compl_(i)) complW += m.w[i];
      if (m.np(i) > 0) posW += m.nw(i);
    }
    m.capacity = static_cast<ll>(uniform(0, static_cast<ll>(posW)) + complW);
    return m;
  }

  Model instance() {
    Model m;
    m.side = static_cast<unsigned char>(uniform(0, 1));
    const ll n = chance(0.3) ? uniform(1, 8) : uniform(1, 80);
    static const ll ranges[] = {3, 10, 100, 100000, 1000000000};
    // Half of the instances mix magnitudes: that is where rounded products
    // of weights and efficiencies stray furthest from the exact values.
    const int mode = static_cast<int>(uniform(0, 9));
    ll wRange, pRange;
    if (mode < 5) {
      wRange = pRange = ranges[mode];
    } else {
      // Mixed magnitudes: tiny weights with huge profits or the other way round.
      static const ll small[] = {3, 10, 100, 1000};
      wRange = chance(0.5) ? small[uniform(0, 3)] : ranges[4];
      pRange = wRange == ranges[4] ? small[uniform(0, 3)] : ranges[4];
    }
    const double negW = chance(0.4) ? 0.0 : real() * 0.5;
    const double negP = chance(0.3) ? 0.0 : real() * 0.6;
    const double zeroW = chance(0.5) ? 0.0 : real() * 0.2;
    const double zeroP = chance(0.5) ? 0.0 : real() * 0.2;
    const bool tiedEfficiencies = chance(0.15);
    const bool weightlessNonPositive = chance(0.15);
    for (ll i = 0; i < n; ++i) {
      ll w = value(wRange, negW, zeroW);
      ll p = value(pRange, negP, zeroP);
      if (tiedEfficiencies && w != 0) {
        // Profits from a few efficiencies, so that exact ties abound.
        const ll e = uniform(1, 3);
        const ll scale = std::max<ll>(1, pRange / std::max<ll>(1, std::llabs(w) * 3));
        p = (p < 0 ? -1 : 1) * e * std::llabs(w) * std::min<ll>(scale, uniform(1, 3));
      }
      if (weightlessNonPositive && p <= 0 && chance(0.5)) {
        // Weightless items of small non-positive profit: their y = 1 costs
        // no capacity, so a tie of the bound decides them.
        w = 0;
        p = -uniform(0, 3);
      }
      m.w.push_back(w);
      m.p.push_back(p);
    }
    m.x.assign(n, FREE);
    // Residual capacity between a little below 0 and a little above the
    // positive items' weight.
    i128 complW = 0, posW = 0;
    for (ll i = 0; i < n; ++i) {
      if (m.compl_(i)) complW += m.w[i];
      if (m.np(i) > 0) posW += m.nw(i);
    }
    const ll hi = static_cast<ll>(posW + posW / 10 + 1);
    ll resid = uniform(-(hi / 20) - 1, hi);
    if (chance(0.1)) resid = 0;
    m.capacity = static_cast<ll>(resid + complW);
    return m;
  }
};

// ---------------------------------------------------------------------------
struct Stats {
  ll states = 0, checkedStates = 0, listed = 0, forcedSeen = 0;
  ll strictMisses = 0;  // forced, not listed, no fixings of the kind: near ties only
  // Forced, not listed, fixings of the kind present; [0] one filter, [1] zero filter.
  ll missesWithFixings[2] = {0, 0};
  ll forcedWithFixings[2] = {0, 0};
  ll stupidRuns = 0, stupidNearTieDisagreements = 0, stopRuns = 0;
};

struct Lists {
  std::vector<ll> ones, zeros;
  ll onesStart = 0, zerosStart = 0, onesCount = 0, zerosCount = 0;
};

Lists runFilter(KPSUB& s, ll onesStart, ll zerosStart, ll* result) {
  Lists L;
  const ll room = s.itemCount + 4;
  L.ones.assign(onesStart + room, -1);
  L.zeros.assign(zerosStart + room, -1);
  L.onesStart = L.onesCount = onesStart;
  L.zerosStart = L.zerosCount = zerosStart;
  *result = s.filter(L.ones.data(), L.zeros.data(), L.onesCount, L.zerosCount);
  return L;
}

struct Finding {
  ll item;
  unsigned char x;  // the value the filter gives the caller's variable
  bool operator<(const Finding& o) const { return item != o.item ? item < o.item : x < o.x; }
  bool operator==(const Finding& o) const { return item == o.item && x == o.x; }
};

std::vector<Finding> findingsOf(const Lists& L) {
  std::vector<Finding> f;
  for (ll k = L.onesStart; k < L.onesCount; ++k) f.push_back({L.ones[k], 1});
  for (ll k = L.zerosStart; k < L.zerosCount; ++k) f.push_back({L.zeros[k], 0});
  return f;
}

class Checker {
 public:
  Checker(uint64_t seed, Stats& stats) : seed_(seed), g_(seed), stats_(stats) {}

  void run(int requests, bool ties) {
    ties_ = ties;
    Model m = ties ? g_.tieInstance() : g_.instance();
    KPSUB s(m.n(), m.w.data(), m.p.data(), m.capacity, m.threshold, m.side);
    retarget(s, m, true);
    checkState(s, m);
    for (int r = 0; r < requests && !::testing::Test::HasFatalFailure() && !failed_; ++r) {
      request(s, m);
      if (g_.chance(0.05)) {
        const ll delta = g_.uniform(-3, 3) * std::max<ll>(1, std::llabs(m.capacity) / 50 + 1);
        m.capacity += delta;
        s.setNewCapacity(m.capacity);
      }
      retarget(s, m, ties || g_.chance(0.7));
      checkState(s, m);
    }
  }

 private:
  uint64_t seed_;
  Generator g_;
  Stats& stats_;
  bool failed_ = false;
  bool ties_ = false;

  std::string where(const Model& m) const {
    std::ostringstream o;
    o << "seed " << seed_ << "\n" << describe(m);
    return o.str();
  }

  void fail(const Model& m, const std::string& what) {
    ADD_FAILURE() << what << "\n" << where(m);
    failed_ = true;
  }

  // A request of one to five entries, items may repeat, codes 0, 1 and 255.
  void request(KPSUB& s, Model& m) {
    const ll count = g_.uniform(1, 5);
    std::vector<ll> items;
    std::vector<unsigned char> codes;
    const bool releaseAll = g_.chance(0.04);
    if (releaseAll) {
      for (ll i = 0; i < m.n(); ++i)
        if (m.x[i] != FREE) {
          items.push_back(i);
          codes.push_back(FREE);
        }
    } else {
      for (ll e = 0; e < count; ++e) {
        const ll i = g_.uniform(0, m.n() - 1);
        const ll pick = g_.uniform(0, 9);
        unsigned char code = pick < 4 ? 0 : (pick < 8 ? 1 : FREE);
        if (m.x[i] != FREE && g_.chance(0.3)) code = static_cast<unsigned char>(1 - m.x[i]);
        items.push_back(i);
        codes.push_back(code);
        if (g_.chance(0.15)) {
          items.push_back(i);
          codes.push_back(g_.chance(0.5) ? FREE : code);
        }
      }
    }
    if (!items.empty()) s.update(items.data(), static_cast<ll>(items.size()), codes.data(), 0);
    for (size_t e = 0; e < items.size(); ++e) m.x[items[e]] = codes[e];
  }

  // A threshold near the current bound, so that many items are forced.
  void retarget(KPSUB& s, Model& m, bool doIt) {
    if (!doIt) return;
    const double bound = s.getUpperBound();
    if (!std::isfinite(bound)) return;
    const double mag = std::max(1.0, std::fabs(bound));
    const int mode = static_cast<int>(ties_ ? g_.uniform(8, 11) : g_.uniform(0, 11));
    double target;
    if (mode >= 8) {
      // At the relaxation of the state with one item's y turned: exact ties
      // of the filters' tests.
      std::vector<unsigned char> y(m.n());
      for (ll i = 0; i < m.n(); ++i) y[i] = m.yOf(i);
      const Relaxation r = relax(m, y);
      const ll i = g_.uniform(0, m.n() - 1);
      if (y[i] != FREE) return;
      Gap gap;
      if (m.np(i) > 0) {
        ll k = 0;
        while (r.items[k].index != i) ++k;
        gap = gapOf(r, r.C, 0, k);
      } else {
        gap = gapOf(r, r.C - m.nw(i), -m.np(i), -1);
      }
      // gap = 0 - LP, so LP = -gap; T' = T + (LP - residual T) in caller terms.
      if (!std::isfinite(static_cast<double>(gap.value))) return;
      const long double lp = -gap.value;
      const long double shift = g_.chance(0.5) ? std::floor(lp) : std::ceil(lp);
      const ll nudge = g_.chance(ties_ ? 0.9 : 0.7) ? 0 : g_.uniform(-1, 1);
      const long double t =
          static_cast<long double>(m.threshold) + (shift - static_cast<long double>(r.T)) + nudge;
      if (!(std::fabs(static_cast<double>(t)) < 4e18)) return;
      m.threshold = static_cast<ll>(t);
      s.setNewThreshold(m.threshold);
      return;
    }
    switch (mode) {
      case 0: target = std::floor(bound); break;
      case 1: target = std::floor(bound) - 1; break;
      case 2: target = std::floor(bound) - g_.uniform(0, 5); break;
      case 3: target = std::floor(bound - g_.real() * 0.05 * mag); break;
      case 4: target = std::floor(bound - g_.real() * 0.5 * mag); break;
      case 5: target = std::ceil(bound) + g_.uniform(0, 2); break;
      case 6: target = std::floor(bound) - g_.uniform(0, 1) * mag; break;
      default: target = std::floor(bound - g_.real() * 3 * mag); break;
    }
    if (!(std::fabs(target) < 4e18)) return;
    m.threshold = static_cast<ll>(target);
    s.setNewThreshold(m.threshold);
  }

  void checkState(KPSUB& s, Model& m) {
    ++stats_.states;
    s.upperBound();
    s.setFilterStop(-1);
    const ll onesStart = g_.uniform(0, 2), zerosStart = g_.uniform(0, 2);
    ll result = 0;
    const ll examinedBefore = s.examinedCount;
    const ll pbBefore = s.profitBeforeCritical, wbBefore = s.weightBeforeCritical;
    Lists L = runFilter(s, onesStart, zerosStart, &result);
    if (s.examinedCount < examinedBefore) return fail(m, "examinedCount went down");
    if (result != (L.onesCount - onesStart) + (L.zerosCount - zerosStart))
      return fail(m, "result differs from the entries appended");
    for (ll k = 0; k < onesStart; ++k)
      if (L.ones[k] != -1) return fail(m, "entry ahead of onesCount touched");
    for (ll k = 0; k < zerosStart; ++k)
      if (L.zeros[k] != -1) return fail(m, "entry ahead of zerosCount touched");
    for (ll k = L.onesCount; k < static_cast<ll>(L.ones.size()); ++k)
      if (L.ones[k] != -1) return fail(m, "ones written beyond its count");
    for (ll k = L.zerosCount; k < static_cast<ll>(L.zeros.size()); ++k)
      if (L.zeros[k] != -1) return fail(m, "zeros written beyond its count");

    // The moving pointer ends where the bound left it, and the main cases
    // put their cursors back at the first leaves.
    if (s.positiveCount > 0) {
      if (s.filterNode != s.criticalNode || s.profitBeforeCritical != pbBefore ||
          s.weightBeforeCritical != wbBefore)
        return fail(m, "pointer members not restored");
      if (s.criticalPosition < s.positiveCount && s.oneFilterCursor != s.positiveLeafBegin)
        return fail(m, "one filter cursor not restored");
      if (m.side && s.nonPositiveCount > 0 && s.zeroFilterCursor != s.nonPositiveLeafBegin)
        return fail(m, "zero filter cursor not restored");
    }

    const double bound = s.getUpperBound();
    if (!(static_cast<double>(m.threshold) <= bound)) return;
    ++stats_.checkedStates;

    const std::vector<Finding> found = findingsOf(L);
    // Item kinds and fixings.
    std::vector<unsigned char> listedY(m.n(), FREE);
    for (const Finding& f : found) {
      const ll i = f.item;
      if (i < 0 || i >= m.n()) return fail(m, "listed item out of range");
      if (listedY[i] != FREE) return fail(m, "item listed twice: " + std::to_string(i));
      const unsigned char y = m.compl_(i) ? static_cast<unsigned char>(1 - f.x) : f.x;
      listedY[i] = y;
      const bool positive = m.np(i) > 0;
      if (positive && y != 1) return fail(m, "positive item listed with y = 0: " + std::to_string(i));
      if (!positive && y != 0)
        return fail(m, "non-positive item listed with y = 1: " + std::to_string(i));
      if (!positive && !m.side) return fail(m, "zero filter ran on the primary side");
      ++stats_.listed;
      // Soundness: the other value of y leaves the threshold out of reach.
      const Gap gap = gapWith(m, i, static_cast<unsigned char>(1 - y));
      if (gap.sign <= 0) {
        std::ostringstream o;
        o << "item " << i << " listed (y must be " << int(y) << ") but is not forced; T - LP = "
          << static_cast<double>(gap.value);
        return fail(m, o.str());
      }
    }

    // Completeness, exactly, for every free position.
    std::vector<unsigned char> y(m.n());
    bool positiveFixed = false, nonPositiveFixed = false;
    for (ll i = 0; i < m.n(); ++i) {
      y[i] = m.yOf(i);
      if (y[i] != FREE) (m.np(i) > 0 ? positiveFixed : nonPositiveFixed) = true;
    }
    const Relaxation r = relax(m, y);
    const double tieBand = 1e-7 + 1e-12 * r.scale;
    bool nearTieOne = false, nearTieZero = false;
    for (ll k = 0; k < static_cast<ll>(r.items.size()); ++k) {
      const Gap gap = gapOf(r, r.C, r.T, k);
      if (std::fabs(static_cast<double>(gap.value)) <= tieBand) nearTieOne = true;
      if (gap.sign <= 0) continue;
      const ll i = r.items[k].index;
      ++stats_.forcedSeen;
      if (positiveFixed) ++stats_.forcedWithFixings[0];
      if (listedY[i] == 1) continue;
      if (positiveFixed) {
        ++stats_.missesWithFixings[0];
      } else if (static_cast<double>(gap.value) <= tieBand) {
        ++stats_.strictMisses;
      } else {
        std::ostringstream o;
        o << "one filter missed forced item " << i << "; T - LP = " << static_cast<double>(gap.value);
        return fail(m, o.str());
      }
    }
    for (ll i = 0; i < m.n(); ++i) {
      if (m.np(i) > 0 || y[i] != FREE) continue;
      const Gap gap = gapOf(r, r.C - m.nw(i), r.T - m.np(i), -1);
      if (std::fabs(static_cast<double>(gap.value)) <= tieBand) nearTieZero = true;
      if (!m.side || gap.sign <= 0) continue;
      ++stats_.forcedSeen;
      if (nonPositiveFixed) ++stats_.forcedWithFixings[1];
      if (listedY[i] == 0) continue;
      if (nonPositiveFixed) {
        ++stats_.missesWithFixings[1];
      } else if (static_cast<double>(gap.value) <= tieBand) {
        ++stats_.strictMisses;
      } else {
        std::ostringstream o;
        o << "zero filter missed forced item " << i << "; T - LP = " << static_cast<double>(gap.value);
        return fail(m, o.str());
      }
    }

    // The same call again gives the same lists.
    {
      ll again = 0;
      Lists L2 = runFilter(s, onesStart, zerosStart, &again);
      if (L2.ones != L.ones || L2.zeros != L.zeros || again != result)
        return fail(m, "a second call gave other lists");
    }

    // A stop can only end the scan early.
    if (s.positiveCount > 0) {
      ++stats_.stopRuns;
      const ll stopItem = g_.uniform(0, m.n() - 1);
      s.setFilterStop(stopItem);
      ll withStop = 0;
      Lists LS = runFilter(s, 0, 0, &withStop);
      s.setFilterStop(-1);
      std::vector<Finding> a = findingsOf(LS), b = found;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      if (!std::includes(b.begin(), b.end(), a.begin(), a.end()))
        return fail(m, "a stop at item " + std::to_string(stopItem) + " added findings");
    }

    // The probing checks, where every position of the checked kind is free.
    {
      ll ones = L.onesStart, zeros = L.zerosStart;
      ll oneFound = 0;
      for (const Finding& f : found)
        if (m.np(f.item) > 0) ++oneFound;
      if (!positiveFixed) {
        ++stats_.stupidRuns;
        const ll got = s.filterOneStupid(L.ones.data(), L.zeros.data(), ones, zeros);
        if (got != oneFound) {
          if (got < 0 && nearTieOne) {
            ++stats_.stupidNearTieDisagreements;
          } else {
            return fail(m, "filterOneStupid: " + std::to_string(got) + ", one filter found " +
                               std::to_string(oneFound));
          }
        }
      }
      if (m.side && !nonPositiveFixed) {
        // The zero filter's entries follow the one filter's in each list.
        ones = L.onesStart;
        zeros = L.zerosStart;
        for (const Finding& f : found)
          if (m.np(f.item) > 0) (f.x == 1 ? ones : zeros) += 1;
        ++stats_.stupidRuns;
        const ll got = s.filterZeroStupid(L.ones.data(), L.zeros.data(), ones, zeros);
        const ll zeroFound = static_cast<ll>(found.size()) - oneFound;
        if (got != zeroFound) {
          if (got < 0 && nearTieZero) {
            ++stats_.stupidNearTieDisagreements;
          } else {
            return fail(m, "filterZeroStupid: " + std::to_string(got) +
                               ", zero filter found " + std::to_string(zeroFound));
          }
        }
      }
      s.upperBound();
    }
  }
};

void report(const char* name, const Stats& stats) {
  std::cout << name << ": states " << stats.states << ", checked (threshold <= bound) "
            << stats.checkedStates << ", listed " << stats.listed << ", forced seen "
            << stats.forcedSeen << "\nmisses without fixings (near ties only) "
            << stats.strictMisses << "\nmisses with fixings: one filter "
            << stats.missesWithFixings[0] << " of " << stats.forcedWithFixings[0]
            << " forced, zero filter " << stats.missesWithFixings[1] << " of "
            << stats.forcedWithFixings[1] << " forced\nprobing checks run " << stats.stupidRuns
            << ", near-tie disagreements " << stats.stupidNearTieDisagreements << ", stop runs "
            << stats.stopRuns << std::endl;
  ::testing::Test::RecordProperty("states", std::to_string(stats.states));
  ::testing::Test::RecordProperty("checkedStates", std::to_string(stats.checkedStates));
  ::testing::Test::RecordProperty("oneMissesWithFixings", std::to_string(stats.missesWithFixings[0]));
  ::testing::Test::RecordProperty("zeroMissesWithFixings", std::to_string(stats.missesWithFixings[1]));
  ::testing::Test::RecordProperty("nearTieMisses", std::to_string(stats.strictMisses));
}

// FILT_INSTANCES and FILT_SEED override the size and the first seed.
void runMany(const char* name, uint64_t base, int instances, int requests, bool ties) {
  if (const char* v = std::getenv("FILT_INSTANCES")) instances = std::atoi(v);
  if (const char* v = std::getenv("FILT_SEED")) base = std::strtoull(v, nullptr, 10);
  Stats stats;
  for (int t = 0; t < instances && !::testing::Test::HasFailure(); ++t) {
    Checker c(base + t, stats);
    c.run(requests, ties);
  }
  report(name, stats);
}

TEST(KpFilterRandom, ListsAreForcedAndCompleteAgainstExactOracle) {
  runMany("broad", 0x5eed0001, 10000, 20, false);
}

// Thresholds at the exact relaxation values the filters' tests compare with,
// on values whose rounded products miss them by more than 1e-8.
TEST(KpFilterRandom, ExactTiesWithMixedMagnitudes) {
  runMany("ties", 0x71e50001, 30000, 6, true);
}

}  // namespace
