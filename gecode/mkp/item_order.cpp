// item_order.cpp - the multidimensional knapsack's item orders: by
// efficiency on the root LP's surrogate row, by reduced cost and by the
// LP's certainty; see item_order.h.
#include "gecode/mkp/item_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "gecode/item_order.h"
#include "gecode/mkp/surrogate.h"

namespace twinsieve {

std::vector<double> reducedCosts(long long n, const long long* p, const SurrogateRow& row) {
  std::vector<double> cost(static_cast<std::size_t>(n));
  // A scale of zero or less gives price 0 instead of a division, which leaves each cost at its
  // plain profit. With divisor 1 and scale 2 the price is 0.5, so profit 10 at weight 6 gives 10 -
  // 3 = 7.
  const double price = row.scale > 0 ? static_cast<double>(row.divisor) / row.scale : 0;
  for (long long j = 0; j < n; ++j)
    cost[j] = static_cast<double>(p[j]) - (row.trivial ? 0.0 : static_cast<double>(row.weight[j]) * price);
  return cost;
}

std::vector<int> reducedCostOrder(long long n, const long long* p, const SurrogateRow& row) {
  const std::vector<double> cost = reducedCosts(n, p, row);
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  // The sort starts from ascending indices and is stable, which is what keeps equal costs in index
  // order.
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return cost[x] > cost[y]; });
  return order;
}

std::vector<int> certaintyOrder(long long n, const long long* p, const SurrogateRow& row,
                                std::vector<int>& rounded) {
  const std::vector<double> cost = reducedCosts(n, p, row);
  rounded.resize(static_cast<std::size_t>(n));
  // Indexed by item, not by place in the order, and taken from the sign that the sort below
  // ignores: costs 3, -5, 0 give rounded 1, 0, 0 and order 1, 0, 2. A cost of exactly 0 rounds to
  // 0.
  for (long long j = 0; j < n; ++j) rounded[static_cast<std::size_t>(j)] = cost[j] > 0 ? 1 : 0;
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int x, int y) { return std::fabs(cost[x]) > std::fabs(cost[y]); });
  return order;
}

std::vector<int> surrogateOrder(const Mkp& problem, const Box& box) {
  const SurrogateRow s = surrogateRow(problem, box);
  // A trivial row's weights are not read; zeros, one per item, stand in.
  const std::vector<long long> a = s.trivial ? std::vector<long long>(problem.p.size(), 0) : s.weight;
  return efficiencyOrder(problem.n, problem.p.data(), a.data());
}


}  // namespace twinsieve
