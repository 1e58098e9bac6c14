// test_kp_paths.cpp - the core's alternative code paths held against each
// other on the same inputs:
//   - the exact comparisons of the one filter, formed in 64 bits with an
//     overflow check, against the same forms in 128 bits, on operands of
//     every magnitude, and the unchecked forms for small sums against them;
//   - the tree upkeep of a request: one subproblem gets every request whole
//     (a long one's changed paths go through the level queue, or through a
//     sweep of the whole tree when they are many), a twin gets the same
//     entries one per request (each leaf carried to the root at once), also
//     with long requests on a large
//     subproblem (the queue's look-ahead); after every request both must hold the
//     same record, trees equal to sums recomputed from the leaves, and give
//     the same bounds and the same filter results (lists compared as sets);
//   - a short request, whose leaves are each carried to the root at once,
//     against the same request padded with repeats of its last entry (which
//     change nothing) past the short length, so that its leaves are set
//     first and the nodes above them recomputed after (walk, queue, sweep);
//   - a short request's maxima stopped where one keeps its value against
//     the same maxima recomputed up to the root;
//   - the one filter's scan of the positions against its walk of the trees:
//     twins take the same requests, one filters with the scan, the other with
//     the trees, and every result is compared with the counts and the record
//     the filters leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kp/kp.h"
#include "kp/kp_exact.h"
#include "kp/kp_paths.h"
#include "record_check.h"
#include "twinsieve/twinsieve.h"

namespace {

using ll = long long;
using i128 = __int128;

// A value of a magnitude drawn from a table: small, around 2^31, around
// 2^53, around 2^62, and up to limit (with its sign), so that products fall
// on both sides of the 64-bit range.
ll magnitudeValue(std::mt19937_64& rng, ll limit) {
  static const ll scales[] = {10, 1000, 1LL << 31, 1LL << 53, 1LL << 62};
  ll v;
  switch (rng() % 7) {
    case 5:
      v = limit - static_cast<ll>(rng() % 3);
      break;
    case 6:
      v = static_cast<ll>(rng() % 3);
      break;
    default: {
      const ll s = std::min(limit, scales[rng() % 5]);
      v = static_cast<ll>(rng() % static_cast<std::uint64_t>(s)) + 1;
    }
  }
  return (rng() & 1) ? -v : v;
}

TEST(KpPaths, NarrowAndWideComparisonsAgree) {
  std::mt19937_64 rng(20261218);
  for (int k = 0; k < 400000; ++k) {
    // atLeast: any 64-bit differences; den a weight (>= 1) and its band.
    {
      const ll a = magnitudeValue(rng, LLONG_MAX), b = magnitudeValue(rng, LLONG_MAX);
      const ll c = magnitudeValue(rng, LLONG_MAX), d = magnitudeValue(rng, LLONG_MAX);
      ll den = magnitudeValue(rng, LLONG_MAX);
      den = den == LLONG_MIN ? 1 : std::max<ll>(1, den < 0 ? -den : den);
      const ll band = den / 100000000;
      const ll num = magnitudeValue(rng, LLONG_MAX);
      ASSERT_EQ(kpexact::atLeast(a, b, den, band, c, d, num),
                kpexact::atLeastWide(a, b, den, band, c, d, num))
          << "a=" << a << " b=" << b << " den=" << den << " c=" << c << " d=" << d
          << " num=" << num << " (draw " << k << ")";
    }
    // above: three-term sums, kept where the 128-bit form is defined.
    {
      const ll lim = 1LL << 62;
      const ll t = magnitudeValue(rng, lim), pb = magnitudeValue(rng, lim),
               pj = magnitudeValue(rng, lim);
      const ll c = magnitudeValue(rng, lim), wb = magnitudeValue(rng, lim),
               wj = magnitudeValue(rng, lim);
      ll den = magnitudeValue(rng, lim);
      den = std::max<ll>(1, den < 0 ? -den : den);
      const ll band = den / 100000000;
      const ll num = magnitudeValue(rng, lim);
      ASSERT_EQ(kpexact::above(t, pb, pj, den, c, wb, wj, num, band),
                kpexact::aboveWide(t, pb, pj, den, c, wb, wj, num, band))
          << "t=" << t << " pb=" << pb << " pj=" << pj << " den=" << den << " c=" << c
          << " wb=" << wb << " wj=" << wj << " num=" << num << " (draw " << k << ")";
    }
  }
}

// The unchecked forms on the operands they are used for: sums of free values
// in [0, 2^30), limits in (-2^30, 2^30), efficiencies of a free item, the
// bounds drawn often.
TEST(KpPaths, SmallAndWideComparisonsAgree) {
  std::mt19937_64 rng(20261219);
  const ll M = kpexact::smallLimit;
  auto within = [&](ll lo, ll hi) {  // [lo, hi], its ends one time in four
    switch (rng() % 8) {
      case 0: return lo;
      case 1: return hi;
      default: return lo + static_cast<ll>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
    }
  };
  for (int k = 0; k < 400000; ++k) {
    const ll t = within(-M + 1, M - 1), c = within(-M + 1, M - 1);
    const ll p1 = within(0, M - 1), w1 = within(0, M - 1);
    const ll p2 = within(0, M - 1), w2 = within(0, M - 1);
    const ll den = within(1, M - 1), num = within(1, M - 1);
    const ll band = den / 100000000;
    ASSERT_TRUE(kpexact::smallOperands(std::max(p1, p2), std::max(w1, w2), t, c));
    ASSERT_EQ(kpexact::atLeastSmall(p1, t, den, band, w1, c, num),
              kpexact::atLeastWide(p1, t, den, band, w1, c, num))
        << "P=" << p1 << " T=" << t << " den=" << den << " W=" << w1 << " C=" << c
        << " num=" << num << " (draw " << k << ")";
    ASSERT_EQ(kpexact::aboveSmall(t, p1, p2, den, c, w1, w2, num, band),
              kpexact::aboveWide(t, p1, p2, den, c, w1, w2, num, band))
        << "T=" << t << " pb=" << p1 << " pj=" << p2 << " den=" << den << " C=" << c
        << " wb=" << w1 << " wj=" << w2 << " num=" << num << " (draw " << k << ")";
  }
}

// ---------------------------------------------------------------------------

struct Instance {
  std::vector<ll> w, p;
  ll capacity = 0, threshold = 0;
};

// Capacity half the positive weight, threshold about half the positive profit.
void setHalfLimits(Instance& in, std::mt19937_64& rng) {
  ll sw = 0, sp = 0;
  for (size_t i = 0; i < in.w.size(); ++i)
    sw += std::max<ll>(0, in.w[i]), sp += std::max<ll>(0, in.p[i]);
  in.capacity = sw / 2;
  in.threshold = sp / 2 + static_cast<ll>(rng() % 5) - 2;
}

Instance randomInstance(std::mt19937_64& rng) {
  Instance in;
  const ll sizes[] = {1, 2, 3, 7, 16, 33, 100, 130, 257};
  const ll n = sizes[rng() % 9];
  // Small values, values near 10^9, and signed ones (complemented and
  // non-positive items).
  const int kind = static_cast<int>(rng() % 3);
  const ll R = kind == 1 ? 1000000000 : 100;
  for (ll i = 0; i < n; ++i) {
    ll w = static_cast<ll>(rng() % static_cast<std::uint64_t>(R)) + (kind == 2 ? -R / 2 : 1);
    ll p = static_cast<ll>(rng() % static_cast<std::uint64_t>(R)) + (kind == 2 ? -R / 2 : 1);
    in.w.push_back(w);
    in.p.push_back(p);
  }
  setHalfLimits(in, rng);
  return in;
}

// The trees agree with sums recomputed from their leaves.
void expectTreesConsistent(const KPSUB& s) {
  if (s.positiveCount > 0) {
    const ll F = s.positiveFirstLeaf, L = s.positiveLastNode;
    for (ll v = F; v <= L; ++v) {
      ASSERT_EQ(s.profitTree[v], s.freeProfit[v - F]) << "leaf " << v;
      ASSERT_EQ(s.weightTree[v], s.freeWeight[v - F]) << "leaf " << v;
      ASSERT_EQ(s.maxWeightP[v], s.freeWeight[v - F]) << "leaf " << v;
    }
    for (ll v = L / 2; v >= 1; --v) {
      const ll l = 2 * v, r = 2 * v + 1;
      const bool hasRight = r <= L;
      ASSERT_EQ(s.profitTree[v], s.profitTree[l] + (hasRight ? s.profitTree[r] : 0)) << v;
      ASSERT_EQ(s.weightTree[v], s.weightTree[l] + (hasRight ? s.weightTree[r] : 0)) << v;
      ASSERT_EQ(s.maxWeightP[v], hasRight ? std::max(s.maxWeightP[l], s.maxWeightP[r])
                                          : s.maxWeightP[l])
          << v;
    }
    for (ll v = 1; v <= L; ++v) ASSERT_EQ(s.queuedP[v], 0) << v;
  }
  if (s.complementSide && s.nonPositiveCount > 0) {
    const ll F = s.nonPositiveFirstLeaf, L = s.nonPositiveLastNode;
    for (ll v = F; v <= L; ++v)
      ASSERT_EQ(s.maxWeightN[v], s.freeWeight[s.positiveCount + v - F]) << "leaf " << v;
    for (ll v = L / 2; v >= 1; --v) {
      const ll l = 2 * v, r = 2 * v + 1;
      ASSERT_EQ(s.maxWeightN[v],
                r <= L ? std::max(s.maxWeightN[l], s.maxWeightN[r]) : s.maxWeightN[l])
          << v;
    }
    for (ll v = 1; v <= L; ++v) ASSERT_EQ(s.queuedN[v], 0) << v;
  }
}

struct Findings {
  ll result = 0;
  std::vector<ll> ones, zeros;
};

Findings filterOf(KPSUB& s, ll n) {
  Findings f;
  f.ones.assign(static_cast<size_t>(n) + 1, -1);
  f.zeros.assign(static_cast<size_t>(n) + 1, -1);
  ll oc = 0, zc = 0;
  f.result = s.filter(f.ones.data(), f.zeros.data(), oc, zc);
  f.ones.resize(static_cast<size_t>(oc));
  f.zeros.resize(static_cast<size_t>(zc));
  std::sort(f.ones.begin(), f.ones.end());
  std::sort(f.zeros.begin(), f.zeros.end());
  return f;
}

// After the same request: consistent trees, the same record, the same
// bounds and the same filter results.
void expectTwinsAgree(KPSUB& a, KPSUB& b, ll n) {
  expectTreesConsistent(a);
  expectTreesConsistent(b);
  expectSameRecord(a, b);
  ASSERT_EQ(a.upperBound(), b.upperBound());
  ASSERT_EQ(a.getUpperBoundFloor(), b.getUpperBoundFloor());
  ASSERT_EQ(a.boundBelowThreshold(), b.boundBelowThreshold());
  ASSERT_EQ(a.getUpperBound(), b.getUpperBound());
  const Findings fa = filterOf(a, n), fb = filterOf(b, n);
  ASSERT_EQ(fa.result, fb.result);
  ASSERT_EQ(fa.ones, fb.ones);
  ASSERT_EQ(fa.zeros, fb.zeros);
}

// One request of count distinct items with random codes (release drawn one
// time in three), to whole as one request and to single one entry at a time.
template <class Sub>
void requestBoth(Sub& whole, Sub& single, std::vector<ll>& order, ll count,
                 std::mt19937_64& rng) {
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<unsigned char> codes(static_cast<size_t>(count));
  for (auto& c : codes) c = static_cast<unsigned char>(rng() % 3 == 0 ? 255 : rng() % 2);
  ASSERT_TRUE(whole.update(order.data(), count, codes.data(), 0));
  for (ll e = 0; e < count; ++e)
    ASSERT_TRUE(single.update(&order[static_cast<size_t>(e)], 1, &codes[static_cast<size_t>(e)], 0));
}

// Twin subproblems through requests of the sizes sizeOf draws, every result
// compared after each request.
template <class SizeRule>
void driveTwins(const Instance& in, unsigned char side, int requests, std::mt19937_64& rng,
                SizeRule sizeOf) {
  const ll n = static_cast<ll>(in.w.size());
  KPSUB whole(n, in.w.data(), in.p.data(), in.capacity, in.threshold, side);
  KPSUB single(n, in.w.data(), in.p.data(), in.capacity, in.threshold, side);
  std::vector<ll> order(static_cast<size_t>(n));
  for (ll i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  for (int request = 0; request < requests; ++request) {
    requestBoth(whole, single, order, std::min(n, sizeOf()), rng);
    if (rng() % 8 == 0) {
      const ll t = in.threshold + static_cast<ll>(rng() % 21) - 10;
      whole.setNewThreshold(t);
      single.setNewThreshold(t);
    }
    expectTwinsAgree(whole, single, n);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(KpPaths, WholeRequestsAndSingleEntryRequestsAgree) {
  for (std::uint64_t seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    const Instance in = randomInstance(rng);
    const ll n = static_cast<ll>(in.w.size());
    // Mostly a few entries (carried up at once, as the twin's), now and then
    // most of the items (the sweep).
    driveTwins(in, static_cast<unsigned char>(seed & 1), 150, rng, [&] {
      const ll r = static_cast<ll>(rng() % 10);
      return r < 4 ? 1 : r < 8 ? 1 + static_cast<ll>(rng() % 4) : n / 2 + 1;
    });
    if (HasFatalFailure()) return;
  }
}

// A large subproblem with requests of tens to about a thousand entries: the
// level queue with its look-ahead, on trees too large for the cache.
TEST(KpPaths, LongRequestsOnALargeSubproblemAgree) {
  for (std::uint64_t seed = 1; seed <= 2; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed * 104729);
    const ll n = 40000;
    Instance in;
    for (ll i = 0; i < n; ++i) {
      in.w.push_back(static_cast<ll>(rng() % 2000) - (seed == 2 ? 500 : -1));
      in.p.push_back(static_cast<ll>(rng() % 2000) - (seed == 2 ? 500 : -1));
    }
    for (ll i = 0; i < n; ++i) in.capacity += std::max<ll>(0, in.w[i]) / 2;
    for (ll i = 0; i < n; ++i) in.threshold += std::max<ll>(0, in.p[i]) / 2;
    driveTwins(in, static_cast<unsigned char>(seed & 1), 12, rng,
               [&] { return 16 + static_cast<ll>(rng() % 1500); });
    if (HasFatalFailure()) return;
  }
}

// n items of values below 1000, signed (shifted down by 300) or positive
// (shifted up by 1), limits half the positive sums.
Instance uniformInstance(std::mt19937_64& rng, ll n, bool signedItems) {
  Instance in;
  const ll shift = signedItems ? 300 : -1;
  for (ll i = 0; i < n; ++i) {
    in.w.push_back(static_cast<ll>(rng() % 1000) - shift);
    in.p.push_back(static_cast<ll>(rng() % 1000) - shift);
  }
  for (ll i = 0; i < n; ++i) in.capacity += std::max<ll>(0, in.w[i]) / 2;
  for (ll i = 0; i < n; ++i) in.threshold += std::max<ll>(0, in.p[i]) / 2;
  return in;
}

// Short requests straight and padded: the padded twin's request ends with
// copies of its last entry, each finding that item already as asked.
void driveShortAndPadded(const Instance& in, unsigned char side, int requests,
                         std::mt19937_64& rng) {
  const ll n = static_cast<ll>(in.w.size());
  KPSUB straight(n, in.w.data(), in.p.data(), in.capacity, in.threshold, side);
  KPSUB padded(n, in.w.data(), in.p.data(), in.capacity, in.threshold, side);
  std::vector<ll> order(static_cast<size_t>(n));
  for (ll i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  constexpr ll padding = 65;  // past every short length
  for (int request = 0; request < requests; ++request) {
    std::shuffle(order.begin(), order.end(), rng);
    const ll count = std::min<ll>(n, 1 + static_cast<ll>(rng() % 12));
    std::vector<ll> items(order.begin(), order.begin() + count);
    std::vector<unsigned char> codes(static_cast<size_t>(count));
    for (auto& c : codes) c = static_cast<unsigned char>(rng() % 3 == 0 ? 255 : rng() % 2);
    ASSERT_TRUE(straight.update(items.data(), count, codes.data(), 0));
    items.insert(items.end(), padding, items.back());
    codes.insert(codes.end(), padding, codes.back());
    ASSERT_TRUE(padded.update(items.data(), count + padding, codes.data(), 0));
    expectTwinsAgree(straight, padded, n);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(KpPaths, ShortRequestsAndPaddedRequestsAgree) {
  for (std::uint64_t seed = 1; seed <= 80; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed * 6151);
    // The small instances of the other tests, and every fourth one of 2000
    // items, where a dozen paths go through the level queue.
    Instance in = randomInstance(rng);
    if (seed % 4 == 0) in = uniformInstance(rng, 2000, seed % 8 == 0);
    driveShortAndPadded(in, static_cast<unsigned char>(seed & 1), 120, rng);
    if (HasFatalFailure()) return;
  }
}

// Short requests to twins that carry a changed leaf's maxima differently:
// one stops where a maximum keeps its value, the other recomputes every
// maximum up to the root (kppaths::wholePathDepth set around each call).
void updateCarrying(KPSUB& s, bool wholePath, const ll* items, ll count,
                    const unsigned char* codes) {
  const ll saved = kppaths::wholePathDepth;
  kppaths::wholePathDepth = wholePath ? LLONG_MAX : -1;
  const bool accepted = s.update(items, count, codes, 0);
  kppaths::wholePathDepth = saved;
  ASSERT_TRUE(accepted);
}

TEST(KpPaths, StoppedAndWholePathMaximaAgree) {
  for (std::uint64_t seed = 1; seed <= 80; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed * 8111);
    // The small instances of the other tests, and every fourth one of 1000
    // items (depth 10).
    Instance in = randomInstance(rng);
    if (seed % 4 == 0) in = uniformInstance(rng, 1000, seed % 8 == 0);
    const ll n = static_cast<ll>(in.w.size());
    const unsigned char side = static_cast<unsigned char>(seed & 1);
    KPSUB stopped(n, in.w.data(), in.p.data(), in.capacity, in.threshold, side);
    KPSUB whole(n, in.w.data(), in.p.data(), in.capacity, in.threshold, side);
    std::vector<ll> order(static_cast<size_t>(n));
    for (ll i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    for (int request = 0; request < 120; ++request) {
      std::shuffle(order.begin(), order.end(), rng);
      const ll count = std::min<ll>(n, 1 + static_cast<ll>(rng() % 16));
      std::vector<unsigned char> codes(static_cast<size_t>(count));
      for (auto& c : codes) c = static_cast<unsigned char>(rng() % 3 == 0 ? 255 : rng() % 2);
      updateCarrying(stopped, false, order.data(), count, codes.data());
      updateCarrying(whole, true, order.data(), count, codes.data());
      if (HasFatalFailure()) return;
      expectTwinsAgree(stopped, whole, n);
      if (HasFatalFailure()) return;
    }
  }
}

// The first count entries of a list, sorted: a listing's order may vary.
std::vector<ll> sortedPrefix(std::vector<ll> v, ll count) {
  v.resize(static_cast<size_t>(count));
  std::sort(v.begin(), v.end());
  return v;
}

// The same through the propagator, with diving requests that apply its
// findings: both sides of a pair take the same paths.
TEST(KpPaths, PropagatorWholeAndSingleEntryRequestsAgree) {
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed * 7919);
    const Instance in = randomInstance(rng);
    const ll n = static_cast<ll>(in.w.size());
    Twinsieve whole(n, in.w.data(), in.p.data(), in.capacity, in.threshold);
    Twinsieve single(n, in.w.data(), in.p.data(), in.capacity, in.threshold);
    std::vector<ll> order(static_cast<size_t>(n));
    for (ll i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    for (int request = 0; request < 100; ++request) {
      const ll count = std::min<ll>(n, rng() % 3 == 0 ? n / 2 + 1 : 1 + static_cast<ll>(rng() % 3));
      requestBoth(whole, single, order, count, rng);
      if (HasFatalFailure()) return;
      expectSameRecord(*whole.primarySub, *single.primarySub);
      expectSameRecord(*whole.complementSub, *single.complementSub);
      ASSERT_EQ(whole.getUpperBoundProfitFloor(), single.getUpperBoundProfitFloor());
      ASSERT_EQ(whole.getLowerBoundWeightCeil(), single.getLowerBoundWeightCeil());
      std::vector<ll> o1(static_cast<size_t>(2 * n) + 1), z1(o1.size()), o2(o1.size()), z2(o1.size());
      ll oc1 = 0, zc1 = 0, oc2 = 0, zc2 = 0;
      const unsigned char reportOnly = static_cast<unsigned char>(rng() % 2);
      ASSERT_EQ(whole.filter(o1.data(), z1.data(), oc1, zc1, reportOnly),
                single.filter(o2.data(), z2.data(), oc2, zc2, reportOnly));
      ASSERT_EQ(sortedPrefix(o1, oc1), sortedPrefix(o2, oc2));
      ASSERT_EQ(sortedPrefix(z1, zc1), sortedPrefix(z2, zc2));
      expectTreesConsistent(*whole.primarySub);
      expectTreesConsistent(*whole.complementSub);
      if (HasFatalFailure()) return;
    }
  }
}

// Sets the one filter's path for the calls made while it lives: the scan
// whenever the values allow it (whatever is free), or the trees.
class OnePath {
 public:
  explicit OnePath(bool scan)
      : limit(kppaths::oneFilterScanLimit), share(kppaths::oneFilterScanShare) {
    kppaths::oneFilterScanLimit = scan ? LLONG_MAX : 0;
    kppaths::oneFilterScanShare = 0;
  }
  ~OnePath() {
    kppaths::oneFilterScanLimit = limit;
    kppaths::oneFilterScanShare = share;
  }
  OnePath(const OnePath&) = delete;
  OnePath& operator=(const OnePath&) = delete;

 private:
  ll limit, share;
};

Findings filterOn(KPSUB& s, ll n, bool scan) {
  const OnePath path(scan);
  return filterOf(s, n);
}

// Instances for the two paths: those of the other tests, and small values
// (the scan's case) of up to a thousand items, with weightless items, items
// of equal efficiency and signed items mixed in by turns.
Instance scanInstance(std::mt19937_64& rng, std::uint64_t seed) {
  if (seed % 3 == 0) return randomInstance(rng);
  Instance in;
  const ll sizes[] = {5, 40, 100, 300, 1000};
  const ll n = sizes[rng() % 5];
  const ll R = seed % 2 == 0 ? 30 : 1000;
  for (ll i = 0; i < n; ++i) {
    ll w = static_cast<ll>(rng() % static_cast<std::uint64_t>(R)) + 1;
    ll p = static_cast<ll>(rng() % static_cast<std::uint64_t>(R)) + 1;
    switch (rng() % 16) {
      case 0:
        w = 0;  // weightless
        break;
      case 1:
        p = 2 * w;  // one efficiency shared by many items
        break;
      case 2:
        if (seed % 4 == 1) w = -w;  // complemented
        break;
      case 3:
        if (seed % 4 == 1) p = -p;  // non-positive
        break;
      default:
        break;
    }
    in.w.push_back(w);
    in.p.push_back(p);
  }
  setHalfLimits(in, rng);
  return in;
}

// A search's requests: fix a few free items, release some of the last
// fixings, move the limits now and then; the scan twin and the tree twin
// must hold the same record and give the same results after each.
void driveScanAndTrees(const Instance& in, unsigned char side, int requests,
                       std::mt19937_64& rng) {
  const ll n = static_cast<ll>(in.w.size());
  KPSUB scan(n, in.w.data(), in.p.data(), in.capacity, in.threshold, side);
  KPSUB trees(n, in.w.data(), in.p.data(), in.capacity, in.threshold, side);
  std::vector<ll> stack, order(static_cast<size_t>(n));
  for (ll i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), rng);
  for (int request = 0; request < requests; ++request) {
    std::vector<ll> items;
    std::vector<unsigned char> codes;
    const ll depth = static_cast<ll>(stack.size());
    if (depth > 0 && (rng() % 3 == 0 || depth + 1 >= n)) {
      const ll k = std::min<ll>(depth, 1 + static_cast<ll>(rng() % 3));
      for (ll e = 0; e < k; ++e) {
        items.push_back(stack.back());
        codes.push_back(255);
        stack.pop_back();
      }
    } else {
      const ll k = std::min<ll>(n - depth, 1 + static_cast<ll>(rng() % 4));
      for (ll e = 0; e < k; ++e) {
        const ll item = order[static_cast<size_t>(depth + e)];
        items.push_back(item);
        codes.push_back(static_cast<unsigned char>(rng() % 2));
      }
      for (ll item : items) stack.push_back(item);
    }
    // Releases undo the latest fixings: the order's front stays the fixed part.
    if (codes.front() == 255) {
      std::vector<ll> rest(order.begin() + static_cast<long>(stack.size()), order.end());
      std::shuffle(rest.begin(), rest.end(), rng);
      std::copy(rest.begin(), rest.end(), order.begin() + static_cast<long>(stack.size()));
    }
    const ll count = static_cast<ll>(items.size());
    ASSERT_TRUE(scan.update(items.data(), count, codes.data(), 0));
    ASSERT_TRUE(trees.update(items.data(), count, codes.data(), 0));
    if (rng() % 6 == 0) {
      const ll t = in.threshold + static_cast<ll>(rng() % 41) - 20;
      scan.setNewThreshold(t);
      trees.setNewThreshold(t);
    }
    if (rng() % 9 == 0) {
      const ll c = in.capacity + static_cast<ll>(rng() % 41) - 20;
      scan.setNewCapacity(c);
      trees.setNewCapacity(c);
    }
    ASSERT_EQ(scan.boundBelowThreshold(), trees.boundBelowThreshold());
    ASSERT_EQ(scan.getUpperBoundFloor(), trees.getUpperBoundFloor());
    // A stop item as the other side of a pair hands it on, now and then.
    const ll stop = rng() % 4 == 0 ? static_cast<ll>(rng() % static_cast<std::uint64_t>(n)) : -1;
    scan.setFilterStop(stop);
    trees.setFilterStop(stop);
    const Findings fs = filterOn(scan, n, true), ft = filterOn(trees, n, false);
    ASSERT_EQ(fs.result, ft.result) << "request " << request;
    ASSERT_EQ(fs.ones, ft.ones) << "request " << request;
    ASSERT_EQ(fs.zeros, ft.zeros) << "request " << request;
    ASSERT_EQ(scan.examinedCount, trees.examinedCount) << "request " << request;
    ASSERT_EQ(scan.filterStop, trees.filterStop);
    ASSERT_EQ(scan.oneFilterCursor, trees.oneFilterCursor);
    ASSERT_EQ(scan.filterNode, trees.filterNode);
    ASSERT_EQ(scan.profitBeforeCritical, trees.profitBeforeCritical);
    ASSERT_EQ(scan.weightBeforeCritical, trees.weightBeforeCritical);
    expectSameRecord(scan, trees);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(KpPaths, OneFilterScanAndTreeWalkAgree) {
  for (std::uint64_t seed = 1; seed <= 240; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed * 4099);
    const Instance in = scanInstance(rng, seed);
    driveScanAndTrees(in, static_cast<unsigned char>(seed & 1), 200, rng);
    if (HasFatalFailure()) return;
  }
}

// The same through the propagator with diving requests that apply the
// findings, both subproblems of each twin on one path.
TEST(KpPaths, PropagatorScanAndTreeWalkAgree) {
  for (std::uint64_t seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed * 8191);
    const Instance in = scanInstance(rng, seed);
    const ll n = static_cast<ll>(in.w.size());
    Twinsieve scan(n, in.w.data(), in.p.data(), in.capacity, in.threshold);
    Twinsieve trees(n, in.w.data(), in.p.data(), in.capacity, in.threshold);
    std::vector<ll> order(static_cast<size_t>(n));
    for (ll i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    for (int request = 0; request < 100; ++request) {
      const ll count = std::min<ll>(n, 1 + static_cast<ll>(rng() % 3));
      requestBoth(scan, trees, order, count, rng);
      if (HasFatalFailure()) return;
      if (rng() % 5 == 0) {
        const ll t = in.threshold + static_cast<ll>(rng() % 41) - 20;
        scan.setNewThreshold(t);
        trees.setNewThreshold(t);
      }
      std::vector<ll> o1(static_cast<size_t>(2 * n) + 1), z1(o1.size()), o2(o1.size()), z2(o1.size());
      ll oc1 = 0, zc1 = 0, oc2 = 0, zc2 = 0;
      const unsigned char reportOnly = static_cast<unsigned char>(rng() % 2);
      ll r1, r2;
      {
        const OnePath path(true);
        r1 = scan.filter(o1.data(), z1.data(), oc1, zc1, reportOnly);
      }
      {
        const OnePath path(false);
        r2 = trees.filter(o2.data(), z2.data(), oc2, zc2, reportOnly);
      }
      ASSERT_EQ(r1, r2) << "request " << request;
      ASSERT_EQ(scan.examinedCount, trees.examinedCount);
      ASSERT_EQ(sortedPrefix(o1, oc1), sortedPrefix(o2, oc2));
      ASSERT_EQ(sortedPrefix(z1, zc1), sortedPrefix(z2, zc2));
      expectSameRecord(*scan.primarySub, *trees.primarySub);
      expectSameRecord(*scan.complementSub, *trees.complementSub);
      ASSERT_EQ(scan.getUpperBoundProfitFloor(), trees.getUpperBoundProfitFloor());
      ASSERT_EQ(scan.getLowerBoundWeightCeil(), trees.getLowerBoundWeightCeil());
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
