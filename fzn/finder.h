// finder.h - the structure finder: from the recorded rows of a parsed model
// to the knapsacks in it (each a profit, its capacity rows and the side rows
// of its LP), and the knapsack global whose profit is the objective. It reads
// the space and posts nothing. Host-module code: Gecode's types and
// conventions.
#ifndef TWINSIEVE_FZN_FINDER_H
#define TWINSIEVE_FZN_FINDER_H

#include "fzn/items.h"
#include "fzn/recording.h"

#include <gecode/flatzinc.hh>

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace twinsieve {
namespace fzn {

// A row over 0/1 items in the form items <= rhs; an equality row gives two.
struct LeRow {
  ItemRow items;
  long long rhs;
  std::size_t source;  // index of the model's row
  bool clause;
  bool equalityHalf;
};

// What a knapsack maximises: profit.items with the propagator's profit
// variable standing for their sum.
struct Profit {
  const char* route = "";   // "finder" (the objective) or "threshold"
  bool objective = false;
  ItemRow items;            // (item key, profit)
  std::size_t source = 0;   // the threshold's row; rows.size() for the objective
  std::size_t definition = 0;  // objective: the row that defines it
  long long offset = 0;     // objective: propagator profit = sense*obj - offset
  long long sense = 1;
  long long threshold = 0;  // threshold: profit >= threshold
  bool fixed = false;       // threshold from an equality: profit = threshold
};

// The rows of one knapsack: the <= rows that pair with the profit (its
// capacity rows) and the rows and clauses over its items that do not (side
// rows, for the LP).
struct Selection {
  std::vector<const LeRow*> capacity, side;
};

// One knapsack found: its profit, the profit's range (the sums of its
// negative and of its positive profits, within Gecode's int) and its rows.
struct FoundKnapsack {
  Profit profit;
  long long lo = 0, hi = 0;
  Selection rows;
};

// What the finder found in a model. The selections point into le: moved, not
// copied.
struct Found {
  Found() = default;
  Found(Found&&) = default;
  Found(const Found&) = delete;
  Found& operator=(const Found&) = delete;
  std::vector<LeRow> le;                 // the model's rows over 0/1 items as <= rows
  std::vector<FoundKnapsack> knapsacks;  // the objective's first, then the thresholds'
  long long rowsBeyondLimits = 0;        // rows left out: beyond Gecode's integer limits
  const char* note = "";                 // why nothing was found, should nothing be posted
};

// The knapsacks of the model: the objective's (a linear sum of 0/1 items, to
// maximise or minimise) and those of the longest threshold rows
// (sum q*x >= t or = t, with q*x as profit and t as its least value), each
// with the <= rows over its items that pair with it, and the rows and clauses
// over the same items beside them. Reads fg; posts nothing.
Found findKnapsacks(Gecode::FlatZinc::FlatZincSpace& fg, const std::vector<Row>& rows);

// The side rows x[i] + x[j] <= 1 (pairs of items that exclude each other,
// e.g. not (a /\ b)) as positions in the knapsack's items (column: item key
// -> position).
std::vector<std::pair<int, int>> conflictPairs(const Selection& sel,
                                               const std::map<long long, int>& column);

// The global whose profit is the objective, with its profits oriented to
// maximisation, and its items: the expanded bits when it has them (keys then
// empty), else the keys of its 0/1 items. Null when there is none or an item
// is constant.
const GlobalKnapsack* objectiveGlobal(Gecode::FlatZinc::FlatZincSpace& fg,
                                      const std::vector<GlobalKnapsack>& globals,
                                      std::vector<long long>& keys, std::vector<long long>& p);

}  // namespace fzn
}  // namespace twinsieve

#endif
