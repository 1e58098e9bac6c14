// item_order.h - the orders in which a multidimensional knapsack's items
// are worth trying: by profit per unit of the surrogate row's weight, by
// reduced cost, by the LP's certainty. One definition for every brancher and
// heuristic of the module (item_order.cpp).
#ifndef TWINSIEVE_GECODE_MKP_ITEM_ORDER_H
#define TWINSIEVE_GECODE_MKP_ITEM_ORDER_H

#include <vector>

#include "gecode/mkp/problem.h"
#include "gecode/mkp/surrogate.h"

namespace twinsieve {

// Items by efficiency (efficiencyOrder, item_order.h) on the surrogate row
// of the LP on the box lo..hi (all zero when no row binds).
std::vector<int> surrogateOrder(const Mkp& problem, const Box& box);

// By decreasing reduced cost p_j - a_j * divisor / scale of the LP whose
// duals gave `row` (a row with a cardinality multiplier folded in prices
// every item by it, which a ratio p_j / a_j cannot show); ties by index.
std::vector<int> reducedCostOrder(long long n, const long long* p, const SurrogateRow& row);

// Those reduced costs, item by item (p_j when the row is trivial).
std::vector<double> reducedCosts(long long n, const long long* p, const SurrogateRow& row);

// By decreasing absolute reduced cost on that row, the items whose value
// the LP is surest of first, ties by index; rounded[j] = 1 when item j's
// reduced cost is positive (the LP's own value for every item it does not
// split). A depth-first search in this order, rounded values first, tries
// the points that differ from the LP's in its least certain items before
// any that flips a certain one.
std::vector<int> certaintyOrder(long long n, const long long* p, const SurrogateRow& row,
                                std::vector<int>& rounded);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_ITEM_ORDER_H
