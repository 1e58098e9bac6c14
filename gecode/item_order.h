// item_order.h - the order in which knapsack items are worth taking: by
// profit per unit of a given weight (item_order.cpp). The multidimensional
// knapsack's orders on its LP build on it (mkp/item_order.h).
#ifndef TWINSIEVE_GECODE_ITEM_ORDER_H
#define TWINSIEVE_GECODE_ITEM_ORDER_H

#include <vector>

namespace twinsieve {

// Items of positive profit first (those of non-positive surrogate weight
// before the others, the others by decreasing p_j / a_j), then the rest by
// decreasing profit; ties by index. a holds one weight per item (n of
// them), e.g. a surrogate row's. Compared in integers, so the order is the
// same on every machine for the same weights.
std::vector<int> efficiencyOrder(long long n, const long long* p, const long long* a);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_ITEM_ORDER_H
