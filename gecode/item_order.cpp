// item_order.cpp - items by surrogate efficiency (item_order.h) and the
// public twinsieve::multiknapsackOrder built on it. Built with or without
// CLP: the orders on given weights need no LP, the surrogate order does.
#include "gecode/item_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "gecode/gecode.h"
#include "gecode/surrogate.h"

namespace twinsieve {

std::vector<int> efficiencyOrder(long long n, const long long* p, const long long* a) {
  auto rank = [&](int j) { return p[j] > 0 ? (a[j] <= 0 ? 0 : 1) : 2; };
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    const int rx = rank(x), ry = rank(y);
    if (rx != ry) return rx < ry;
    if (rx == 1) return static_cast<__int128>(p[x]) * a[y] > static_cast<__int128>(p[y]) * a[x];
    if (rx == 2) return p[x] > p[y];
    return false;
  });
  return order;
}

std::vector<double> reducedCosts(long long n, const long long* p, const SurrogateRow& row) {
  std::vector<double> cost(static_cast<std::size_t>(n));
  const double price = row.scale > 0 ? static_cast<double>(row.divisor) / row.scale : 0;
  for (long long j = 0; j < n; ++j)
    cost[j] = static_cast<double>(p[j]) - (row.trivial ? 0.0 : static_cast<double>(row.weight[j]) * price);
  return cost;
}

std::vector<int> reducedCostOrder(long long n, const long long* p, const SurrogateRow& row) {
  const std::vector<double> cost = reducedCosts(n, p, row);
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return cost[x] > cost[y]; });
  return order;
}

std::vector<int> certaintyOrder(long long n, const long long* p, const SurrogateRow& row,
                                std::vector<int>& rounded) {
  const std::vector<double> cost = reducedCosts(n, p, row);
  rounded.resize(static_cast<std::size_t>(n));
  for (long long j = 0; j < n; ++j) rounded[static_cast<std::size_t>(j)] = cost[j] > 0 ? 1 : 0;
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int x, int y) { return std::fabs(cost[x]) > std::fabs(cost[y]); });
  return order;
}

#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
std::vector<int> surrogateOrder(long long n, long long m, const long long* p, const long long* w,
                                const long long* b, const long long* lo, const long long* hi) {
  const SurrogateRow s = surrogateRow(n, m, p, w, b, lo, hi);
  const std::vector<long long> a = s.trivial ? std::vector<long long>(n, 0) : s.weight;
  return efficiencyOrder(n, p, a.data());
}

std::vector<int> multiknapsackOrder(const Gecode::IntArgs& p, const Gecode::IntArgs& w,
                                    const Gecode::IntArgs& b) {
  const long long n = p.size(), m = b.size();
  if (static_cast<long long>(w.size()) != m * n)
    throw Gecode::Int::ArgumentSizeMismatch("twinsieve::multiknapsackOrder");
  for (const Gecode::IntArgs* a : {&p, &w, &b})
    for (int v : *a) Gecode::Int::Limits::check(v, "twinsieve::multiknapsackOrder");
  const std::vector<long long> pl(p.begin(), p.end()), wl(w.begin(), w.end()), bl(b.begin(), b.end());
  const std::vector<long long> lo(n, 0), hi(n, 1);
  return surrogateOrder(n, m, pl.data(), wl.data(), bl.data(), lo.data(), hi.data());
}
#endif  // TWINSIEVE_HAVE_MULTIKNAPSACK

}  // namespace twinsieve
