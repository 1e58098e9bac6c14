// bench_gecode_parallel.cpp - lost solutions of parallel search: small
// random knapsacks modelled with Gecode's linear alone (no twinsieve
// propagator), each solved in turn by Gecode's parallel engines and by
// twinsieve's parallel search with the same number of threads, against
// enumeration. Prints one line of counts; bench/run_parallel runs many of
// these processes on one core, so that the threads are preempted.
// With --proof N, the cost of threads in one process instead: a proof that
// no packing of N strongly correlated items beats the optimum (the same
// tree whatever the engine and thread count), by Gecode's DFS and by
// twinsieve's parallelDFS, with 1 thread and with T, alternating; prints
// the seconds of each.
//
//   bench_gecode_parallel [--runs N] [--threads T] [--items N] [--seed S]
//   bench_gecode_parallel --proof N [--threads T] [--seed S] [--rounds R]
#include <gecode/int.hh>
#include <gecode/minimodel.hh>
#include <gecode/search.hh>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gecode/gecode.h"

using namespace Gecode;

namespace {

struct Instance {
  std::vector<int> w, p;
  int capacity = 0;
};

Instance draw(std::uint64_t seed, int n) {
  std::mt19937_64 rng(seed);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Instance in;
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    in.w.push_back(uni(1, 30));
    in.p.push_back(uni(1, 30));
    sum += in.w.back();
  }
  in.capacity = uni(sum / 4, 3 * sum / 4);
  return in;
}

// Values 0 first, so that branch and bound climbs through many solutions.
class Knapsack : public IntMaximizeSpace {
 public:
  explicit Knapsack(const Instance& in)
      : x(*this, static_cast<int>(in.w.size()), 0, 1), profit(*this, 0, Int::Limits::max) {
    IntArgs w, p;
    for (std::size_t i = 0; i < in.w.size(); ++i) {
      w << in.w[i];
      p << in.p[i];
    }
    linear(*this, w, x, IRT_LQ, in.capacity);
    linear(*this, p, x, IRT_EQ, profit);
    branch(*this, x, BOOL_VAR_NONE(), BOOL_VAL_MIN());
  }
  Knapsack(Knapsack& o) : IntMaximizeSpace(o) {
    x.update(*this, o.x);
    profit.update(*this, o.profit);
  }
  Space* copy() override { return new Knapsack(*this); }
  IntVar cost() const override { return profit; }
  BoolVarArray x;
  IntVar profit;
};

struct Truth {
  long long best = LLONG_MIN;
  long long count = 0;  // feasible points: DFS's solutions
};

Truth enumerate(const Instance& in) {
  Truth t;
  const std::size_t n = in.w.size();
  for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << n); ++mask) {
    long long w = 0, p = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (mask >> i & 1) w += in.w[i], p += in.p[i];
    if (w <= in.capacity) {
      ++t.count;
      if (p > t.best) t.best = p;
    }
  }
  return t;
}

// Gecode's engine E: the last solution's profit and the number of solutions.
template <template <class> class E>
std::pair<long long, long long> gecode(const Instance& in, unsigned threads) {
  Knapsack root(in);
  Search::Options o;
  o.threads = threads;
  E<Knapsack> e(&root, o);
  std::pair<long long, long long> out(LLONG_MIN, 0);
  while (Knapsack* s = e.next()) {
    out.first = s->profit.val();
    ++out.second;
    delete s;
  }
  return out;
}

long long oursBest(const Instance& in, unsigned threads) {
  Knapsack root(in);
  twinsieve::ParallelOptions o;
  o.threads = threads;
  long long best = LLONG_MIN;
  twinsieve::parallelBAB(root, [&](const Space& s) { best = static_cast<const Knapsack&>(s).profit.val(); }, o);
  return best;
}

long long oursCount(const Instance& in, unsigned threads) {
  Knapsack root(in);
  twinsieve::ParallelOptions o;
  o.threads = threads;
  return static_cast<long long>(twinsieve::parallelDFS(root, [](const Space&) {}, o).solutions);
}

// --- the cost of threads ------------------------------------------------------
// Gecode's linear alone: weights within the capacity, profit above target.
class Proof : public Space {
 public:
  Proof(const Instance& in, int target) : x(*this, static_cast<int>(in.w.size()), 0, 1) {
    linear(*this, IntArgs(in.w), x, IRT_LQ, in.capacity);
    linear(*this, IntArgs(in.p), x, IRT_GQ, target);
    branch(*this, x, BOOL_VAR_NONE(), BOOL_VAL_MAX());
  }
  Proof(Proof& o) : Space(o) { x.update(*this, o.x); }
  Space* copy() override { return new Proof(*this); }
  BoolVarArray x;
};

Instance strongly(std::uint64_t seed, int n) {
  std::mt19937_64 rng(seed);
  Instance in;
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    in.w.push_back(std::uniform_int_distribution<int>(1, 1000)(rng));
    in.p.push_back(in.w.back() + 100);
    sum += in.w.back();
  }
  in.capacity = sum / 2;
  return in;
}

int optimum(const Instance& in) {
  std::vector<int> best(static_cast<std::size_t>(in.capacity) + 1, 0);
  for (std::size_t i = 0; i < in.w.size(); ++i)
    for (int c = in.capacity; c >= in.w[i]; --c)
      best[c] = std::max(best[c], best[c - in.w[i]] + in.p[i]);
  return best[in.capacity];
}

// Seconds and nodes of one proof; ours or Gecode's DFS.
std::pair<double, unsigned long> prove(const Instance& in, int target, unsigned threads, bool ours) {
  Proof root(in, target);
  const auto start = std::chrono::steady_clock::now();
  unsigned long nodes = 0;
  long long found = 0;
  if (ours) {
    twinsieve::ParallelOptions o;
    o.threads = threads;
    const twinsieve::ParallelResult r = twinsieve::parallelDFS(root, [&](const Space&) { ++found; }, o);
    nodes = r.statistics.node;
  } else {
    Search::Options o;
    o.threads = threads;
    DFS<Proof> e(&root, o);
    while (Proof* s = e.next()) {
      ++found;
      delete s;
    }
    nodes = e.statistics().node;
  }
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (found != 0) {
    std::cerr << "bench_gecode_parallel: a packing beyond the optimum\n";
    std::exit(1);
  }
  return {t, nodes};
}

int proofs(int items, unsigned threads, std::uint64_t seed, int rounds) {
  const Instance in = strongly(seed, items);
  const int target = optimum(in) + 1;
  for (int r = 0; r < rounds; ++r) {
    std::cout << "items=" << items << " seed=" << seed;
    for (const bool ours : {false, true})
      for (const unsigned t : {1u, threads}) {
        const auto [seconds, nodes] = prove(in, target, t, ours);
        std::cout << (ours ? " twinsieve_" : " gecode_") << t << "_s=" << seconds
                  << " nodes=" << nodes;
      }
    std::cout << std::endl;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int proof = 0, rounds = 1;
  long long runs = 1000;
  unsigned threads = 4;
  int items = 6;
  std::uint64_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool value = i + 1 < argc;
    if (a == "--runs" && value) runs = std::atoll(argv[++i]);
    else if (a == "--threads" && value) threads = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (a == "--items" && value) items = std::atoi(argv[++i]);
    else if (a == "--seed" && value) seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--proof" && value) proof = std::atoi(argv[++i]);
    else if (a == "--rounds" && value) rounds = std::atoi(argv[++i]);
    else {
      std::cerr << "usage: bench_gecode_parallel [--runs N] [--threads T] [--items N] [--seed S]\n"
                   "       bench_gecode_parallel --proof N [--threads T] [--seed S] [--rounds R]\n";
      return 2;
    }
  }
  if (proof > 0 && threads >= 1) return proofs(proof, threads, seed, rounds);
  if (items < 1 || items > 20 || threads < 1) {
    std::cerr << "bench_gecode_parallel: --items 1..20, --threads >= 1\n";
    return 2;
  }
  long long gecodeBab = 0, oursBab = 0, gecodeDfs = 0, oursDfs = 0, wrong = 0;
  for (long long r = 0; r < runs; ++r) {
    const Instance in = draw(seed * 1000003u + static_cast<std::uint64_t>(r % 64), items);
    const Truth t = enumerate(in);
    // One after the other on the same instance, under the same load.
    const long long gb = gecode<BAB>(in, threads).first, ob = oursBest(in, threads);
    const long long gc = gecode<DFS>(in, threads).second, oc = oursCount(in, threads);
    gecodeBab += gb < t.best;
    oursBab += ob < t.best;
    gecodeDfs += gc < t.count;
    oursDfs += oc < t.count;
    wrong += (gb > t.best) + (ob > t.best) + (gc > t.count) + (oc > t.count);
  }
  std::cout << "runs=" << runs << " threads=" << threads << " items=" << items
            << " gecode_bab_lost=" << gecodeBab << " twinsieve_bab_lost=" << oursBab
            << " gecode_dfs_lost=" << gecodeDfs << " twinsieve_dfs_lost=" << oursDfs
            << " beyond_truth=" << wrong << std::endl;
  return wrong == 0 && oursBab == 0 && oursDfs == 0 ? 0 : 1;
}
