// bench_cuts.cpp - cost of one KPSUB::generateKnapsackCuts call against n.
//
// Each case times, side by side in every iteration on the same instance:
//   (a) generateKnapsackCuts (the time Google Benchmark reports),
//   (b) the construction of the KPSUB itself (sorting and tree building), and
//   (c) a plain version of the same cuts written here: the same cover
//       sequence and rows, but every extension found by scanning all later
//       positions instead of walking the maximum trees.
// The rows of (a) and (c) are compared once per case; the program stops when
// they differ. Counters: K covers, entries written, and the ratios a/b, c/a.
// The generator is given no report stream: its line is not written.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <queue>
#include <vector>

#include "bench/gen/generator.h"
#include "kp/kp.h"

namespace {

using ll = long long;
using Clock = std::chrono::steady_clock;

struct Rows {
  std::vector<ll> start, items, coefs, bounds;
  bool operator==(const Rows& o) const {
    return start == o.start && items == o.items && coefs == o.coefs && bounds == o.bounds;
  }
};

Rows adopt(ll K, ll* rowStart, ll* rowItems, ll* rowCoefficients, ll* rowBounds) {
  Rows r;
  if (K > 0) {
    r.start.assign(rowStart, rowStart + 2 * K + 1);
    r.items.assign(rowItems, rowItems + r.start.back());
    r.coefs.assign(rowCoefficients, rowCoefficients + r.start.back());
    r.bounds.assign(rowBounds, rowBounds + 2 * K);
  }
  delete[] rowStart;
  delete[] rowItems;
  delete[] rowCoefficients;
  delete[] rowBounds;
  return r;
}

ll mod(ll a, ll b) {
  ll r = a % b;
  return r < 0 ? r + b : r;
}

// The same cuts by plain scans over the positions.
Rows plainCuts(const KPSUB& s, unsigned char complementVariables, ll maxCovers) {
  const ll m = s.positiveCount, n = s.itemCount, C = s.residualCapacity;
  const ll* w = s.freeWeight;
  Rows rows;
  if (maxCovers > m) maxCovers = m;
  if (C < 0 || m == 0) return rows;
  const ll limit = maxCovers > 0 ? maxCovers : m;
  std::vector<ll> first, last, extension, extStart{0};
  std::priority_queue<ll> packed;  // heaviest on top
  ll j = 0, W = 0, V = 0;
  for (;;) {
    ll f = -1, l = -1;
    while (j < m) {
      if (W + w[j] <= C) {
        if (f < 0) f = j;
        W += w[j];
        packed.push(w[j]);
        ++j;
      } else if (j < V && f < 0) {
        ++j;
      } else {
        if (f < 0) f = j;
        l = j;
        break;
      }
    }
    if (j >= m || W == C) break;
    std::priority_queue<ll> lightest = packed;
    lightest.push(w[j]);
    ll rho = C - W - w[j] + lightest.top();
    V = -1;
    for (ll e = j + 1; e < n; ++e) {
      if (w[e] <= rho) {
        if (V < 0 && e < m) V = e;
        continue;
      }
      extension.push_back(e);
      if (w[e] < lightest.top()) {
        lightest.pop();
        lightest.push(w[e]);
        rho += lightest.top() - w[e];
      }
    }
    if (V < 0) V = m;
    first.push_back(f);
    last.push_back(l);
    extStart.push_back(static_cast<ll>(extension.size()));
    ++j;
    if (static_cast<ll>(first.size()) >= limit) break;
  }
  const ll K = static_cast<ll>(first.size());
  if (K == 0) return rows;
  first.push_back(m);  // lets the last rounded row read first[t + 1]
  auto negated = [&](ll p) {
    return (complementVariables != 0) != (s.complemented[s.itemAt[p]] != 0);
  };
  ll bound = 0;
  auto put = [&](ll p, ll c) {
    rows.items.push_back(s.itemAt[p]);
    if (negated(p)) {
      rows.coefs.push_back(-c);
      bound -= c;
    } else {
      rows.coefs.push_back(c);
    }
  };
  rows.start.push_back(0);
  ll packedCount = 0;
  for (ll r = 0; r < K; ++r) {
    packedCount += last[r] - first[r];
    bound = packedCount;
    for (ll i = 0; i <= r; ++i)
      for (ll p = first[i]; p < last[i]; ++p) put(p, 1);
    put(last[r], 1);
    for (ll x = extStart[r]; x < extStart[r + 1]; ++x) put(extension[x], 1);
    rows.bounds.push_back(bound);
    rows.start.push_back(static_cast<ll>(rows.items.size()));
  }
  std::vector<ll> B(K, 0), D(K), g(K);
  packedCount = 0;
  for (ll u = 0; u < K; ++u) D[u] = packedCount += last[u] - first[u];
  ll Z = 0;
  std::vector<ll> roundedBounds;
  for (ll t = 0; t < K; ++t) {
    const ll d = w[last[t]];
    if (t > 0)
      for (ll u = 0; u < t; ++u) B[u] += w[last[t - 1]];
    for (ll p = first[t]; p < last[t]; ++p) Z += w[p];
    ll cnt = 0, sigma = 0;
    for (ll v = t - 1; v >= 0; --v) {
      if (w[last[v]] % d != 0) {
        ++cnt;
        sigma += w[last[v]] % d;
      }
      g[v] = cnt - sigma / d;
    }
    bound = 0;
    ll Q = Z;
    for (ll v = 0; v < t; ++v) {
      for (ll p = first[v]; p < last[v]; ++p) {
        put(p, w[p] / d + g[v] + (w[p] % d > mod(B[v], d)));
        Q += mod(B[v] - w[p], d);
      }
      const ll wl = w[last[v]];
      Q += D[v] * mod(-wl, d);
      put(last[v], (wl + d - 1) / d);
      for (ll p = last[v] + 1; p < first[v + 1]; ++p)
        put(p, (w[p] + mod(-wl, d) - mod(w[p] - wl, d)) / d);
    }
    for (ll p = first[t]; p < last[t]; ++p) {
      put(p, (w[p] + d - 1) / d);
      Q += mod(-w[p], d);
    }
    put(last[t], 1);
    for (ll p = last[t] + 1; p < m; ++p) put(p, w[p] / d);
    roundedBounds.push_back(Q / d + bound);
    rows.start.push_back(static_cast<ll>(rows.items.size()));
  }
  rows.bounds.insert(rows.bounds.end(), roundedBounds.begin(), roundedBounds.end());
  return rows;
}

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Arguments: instance class, n, maxCovers (0: no limit).
void BM_Cuts(benchmark::State& state) {
  kpgen::Recipe recipe;
  recipe.kind = static_cast<kpgen::InstanceClass>(state.range(0));
  recipe.n = state.range(1);
  recipe.range = 10000;
  recipe.seed = 7;
  const ll maxCovers = state.range(2);
  const kpgen::Instance inst = kpgen::generate(recipe);
  const ll n = inst.size();

  double fast = 0, build = 0, plain = 0;
  ll K = 0, entries = 0;
  bool compared = false;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    KPSUB s(n, inst.weights.data(), inst.profits.data(), inst.capacity, 0, 0);
    const auto t1 = Clock::now();
    ll* rowStart;
    ll* rowItems;
    ll* rowCoefficients;
    ll* rowBounds;
    s.generateKnapsackCuts(K, rowStart, rowItems, rowCoefficients, rowBounds, 0, maxCovers,
                           nullptr);
    const auto t2 = Clock::now();
    Rows reference = plainCuts(s, 0, maxCovers);
    const auto t3 = Clock::now();
    entries = K > 0 ? rowStart[2 * K] : 0;
    if (!compared) {
      Rows got = adopt(K, rowStart, rowItems, rowCoefficients, rowBounds);
      if (!(got == reference)) {
        std::fprintf(stderr, "bench_cuts: rows differ from the plain version (class %s, n %lld)\n",
                     kpgen::className(recipe.kind), n);
        std::exit(1);
      }
      compared = true;
    } else {
      adopt(K, rowStart, rowItems, rowCoefficients, rowBounds);
    }
    state.SetIterationTime(seconds(t1, t2));
    build += seconds(t0, t1);
    fast += seconds(t1, t2);
    plain += seconds(t2, t3);
  }
  state.SetLabel(kpgen::className(recipe.kind));
  state.counters["K"] = static_cast<double>(K);
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["cuts/build"] = fast / build;
  state.counters["plain/cuts"] = plain / fast;
}

void cases(benchmark::internal::Benchmark* b) {
  const ll kinds[] = {static_cast<ll>(kpgen::InstanceClass::Uncorrelated),
                      static_cast<ll>(kpgen::InstanceClass::StronglyCorrelated),
                      static_cast<ll>(kpgen::InstanceClass::UncorrelatedSimilarWeights)};
  for (ll kind : kinds)
    for (ll n : {1000LL, 10000LL, 100000LL})
      for (ll maxCovers : {1LL, 10LL}) b->Args({kind, n, maxCovers});
  // Every cover (the rounded rows then grow as K * n).
  b->Args({static_cast<ll>(kpgen::InstanceClass::Uncorrelated), 1000, 0});
  b->Args({static_cast<ll>(kpgen::InstanceClass::Uncorrelated), 10000, 0});
}

BENCHMARK(BM_Cuts)
    ->Apply(cases)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"class", "n", "maxCovers"});

}  // namespace

BENCHMARK_MAIN();
