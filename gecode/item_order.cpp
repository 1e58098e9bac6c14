// item_order.cpp - items by efficiency on given weights (item_order.h);
// built with or without CLP.
#include "gecode/item_order.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace twinsieve {

// Turns item profits and one surrogate weight row into permutations of the item indices. Ratios
// are compared in integers by efficiencyOrder, while the two reduced-cost orders share the doubles
// computed by reducedCosts, one sorting by signed value and the other by magnitude. For the public
// entry, sizes are checked, arguments widened, the row computed in surrogateOrder and its weights
// handed to efficiencyOrder.
std::vector<int> efficiencyOrder(long long n, const long long* p, const long long* a) {
  auto rank = [&](int j) { return p[j] > 0 ? (a[j] <= 0 ? 0 : 1) : 2; };
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    const int rx = rank(x), ry = rank(y);
    if (rx != ry) return rx < ry;
    // Cross-multiplying keeps the ratio's direction only because rank 1 has positive weights; 128
    // bits hold the product of two long longs. Profit 3 at weight 2 precedes 4 at 3, as 9 > 8.
    if (rx == 1) return static_cast<__int128>(p[x]) * a[y] > static_cast<__int128>(p[y]) * a[x];
    if (rx == 2) return p[x] > p[y];
    return false;
  });
  return order;
}

}  // namespace twinsieve
