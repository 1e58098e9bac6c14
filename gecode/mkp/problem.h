// problem.h - the multidimensional 0/1 knapsack as a value, max p x s.t.
// W x <= b, and the box lo <= x <= hi of a node, as every part of the
// module takes them.
#ifndef TWINSIEVE_GECODE_MKP_PROBLEM_H
#define TWINSIEVE_GECODE_MKP_PROBLEM_H

#include <gecode/int.hh>

#include <utility>
#include <vector>

namespace twinsieve {

// n items, m rows: profits p (n), weights w (m rows of n, row after row),
// capacities b (m). Values of any sign.
struct Mkp {
  long long n = 0, m = 0;
  std::vector<long long> p, w, b;

  Mkp() = default;
  Mkp(std::vector<long long> p0, std::vector<long long> w0, std::vector<long long> b0)
      : n(static_cast<long long>(p0.size())), m(static_cast<long long>(b0.size())),
        p(std::move(p0)), w(std::move(w0)), b(std::move(b0)) {}

  // Row i's n weights.
  const long long* row(long long i) const { return w.data() + i * n; }
  // The same problem with one more row a x <= c.
  Mkp withRow(const std::vector<long long>& a, long long c) const {
    Mkp out = *this;
    out.w.insert(out.w.end(), a.begin(), a.end());
    out.b.push_back(c);
    ++out.m;
    return out;
  }
  // The same problem with sum x = k, as sum x <= k and -sum x <= -k.
  Mkp withCount(long long k) const {
    return withRow(std::vector<long long>(static_cast<std::size_t>(n), 1), k)
        .withRow(std::vector<long long>(static_cast<std::size_t>(n), -1), -k);
  }
  // The same rows under another objective.
  Mkp withProfit(std::vector<long long> q) const {
    Mkp out = *this;
    out.p = std::move(q);
    return out;
  }
};

// lo[j] <= x[j] <= hi[j], each 0 or 1.
struct Box {
  std::vector<long long> lo, hi;

  // Every one of n items free.
  static Box free(long long n) {
    return Box{std::vector<long long>(static_cast<std::size_t>(n), 0),
               std::vector<long long>(static_cast<std::size_t>(n), 1)};
  }
  // The domains of x as they stand.
  static Box of(const Gecode::BoolVarArgs& x) {
    Box box;
    box.lo.resize(static_cast<std::size_t>(x.size()));
    box.hi.resize(static_cast<std::size_t>(x.size()));
    for (int j = 0; j < x.size(); ++j) {
      box.lo[static_cast<std::size_t>(j)] = x[j].min();
      box.hi[static_cast<std::size_t>(j)] = x[j].max();
    }
    return box;
  }
  bool fixed(long long j) const {
    return lo[static_cast<std::size_t>(j)] == hi[static_cast<std::size_t>(j)];
  }
};

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_PROBLEM_H
