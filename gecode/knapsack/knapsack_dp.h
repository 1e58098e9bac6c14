// knapsack_dp.h - the knapsack propagator's exact tier beyond the LP bound:
// the largest profit that the free items can add at the residual capacity,
// by a dynamic program over a core of items around the critical item that
// grows outwards (states of weight and profit, dominated ones dropped, each
// state kept only while its LP bound reaches the target). Where the Dantzig
// bound stays open (strongly and inverse strongly correlated items, spanner
// sets, profit ceiling, circle), it fails a node whose best completion is
// below the threshold and lowers the profit's bound to the exact best.
//
// Signed items are brought to the plain form first: an item of weight <= 0
// and profit >= 0 is always worth taking, one of weight >= 0 and profit <= 0
// never, and one with both negative is taken by default and its removal is
// the plain item (-w, -p).
//
// The tier is on by default; TWINSIEVE_KP_DP=off in the environment, or
// knapsackDpTier(false) (knapsack.h), turns it off for the constraints
// propagated after.
#ifndef TWINSIEVE_GECODE_KNAPSACK_DP_H
#define TWINSIEVE_GECODE_KNAPSACK_DP_H

#include <vector>

#include "gecode/knapsack/knapsack.h"  // knapsackDpTier, KnapsackDpStatistics

namespace twinsieve {

namespace detail {

// What the propagator did with a run's answer, for the counts.
void noteDpFailure();
void noteDpBound();

class KnapsackDp {
 public:
  // The items of one constraint, signed as posted.
  KnapsackDp(const std::vector<long long>& w, const std::vector<long long>& p);

  enum class Outcome {
    Below,    // no completion reaches the threshold
    Best,     // best is the largest profit of any completion (>= threshold)
    Unknown,  // the state budget ran out first
  };
  struct Result {
    Outcome outcome = Outcome::Unknown;
    long long best = 0;  // with Best: the largest profit the free items add
  };

  // The free items are those that isFree(item) names. capacity: what the
  // free items may weigh in all; threshold: the profit they must add.
  template <class IsFree>
  Result solve(IsFree isFree, long long capacity, long long threshold, long long budget) {
    a.clear();
    b.clear();
    ids.clear();
    __int128 c = capacity, base = 0;
    for (int i : always)
      if (isFree(i)) c -= w[static_cast<std::size_t>(i)], base += p[static_cast<std::size_t>(i)];
    for (int i : order) {
      if (!isFree(i)) continue;
      const long long wi = w[static_cast<std::size_t>(i)], pi = p[static_cast<std::size_t>(i)];
      if (wi < 0) {
        c -= wi;
        base += pi;
        a.push_back(-wi);
        b.push_back(-pi);
      } else {
        a.push_back(wi);
        b.push_back(pi);
      }
      ids.push_back(i);
    }
    return run(c, static_cast<__int128>(threshold) - base, base, budget);
  }

  long long statesOfLastRun() const { return lastStates; }

  // Over all the items: the best point the program met within the budget, a
  // 0/1 value per item in values, and its profit; the optimum when the
  // program ended within the budget (complete). For the root heuristic: not
  // counted in the statistics. Needs a capacity the items that are always
  // worth taking leave room for, else returns false.
  bool bestPoint(long long capacity, long long budget, std::vector<int>& values,
                 bool& complete);

 private:
  struct State {
    long long w, p;
  };
  // A step of a traced run: the item (a place in a) whose value a state's
  // move flipped, and the step before it (-1: the greedy point).
  struct Step {
    int parent, item;
  };
  Result run(__int128 capacity, __int128 threshold, __int128 base, long long budget,
             bool trace = false);
  template <bool Trace>
  void expand(long long dw, long long dp, int item);

  std::vector<long long> w, p;
  std::vector<int> always;  // weight <= 0 and profit >= 0
  std::vector<int> order;   // the rest that may pay, by efficiency |p|/|w| decreasing
  std::vector<long long> a, b;  // the free ones of a run, in that order, as plain items
  std::vector<int> ids;         // their items
  std::vector<State> states, other;
  long long lastStates = 0;
  // Traced runs only: per state its last step, and every step made.
  std::vector<int> trails, otherTrails;
  std::vector<Step> steps;
  int bestTrail = -1;
  long long greedyCount = 0;  // plain items the greedy point takes: a's first ones
};

}  // namespace detail
}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_KNAPSACK_DP_H
