// mkp_heuristic.h - a near-optimal feasible point of a multidimensional 0/1
// knapsack, found before the search so that the search starts with a good
// incumbent: greedy by a given item order, then local search (drop one item
// and refill, swap one item in for one out) until no move improves.
#ifndef TWINSIEVE_GECODE_MKP_HEURISTIC_H
#define TWINSIEVE_GECODE_MKP_HEURISTIC_H

#include <gecode/search.hh>

#include <climits>
#include <functional>
#include <vector>

namespace twinsieve {

// A node limit that also ends the search once halt (when set) returns true:
// the first solution's searches spend from the caller's time budget.
class HaltingNodeStop : public Gecode::Search::NodeStop {
 public:
  HaltingNodeStop(unsigned long limit, const std::function<bool()>& halt)
      : NodeStop(limit), halt(halt) {}
  bool stop(const Gecode::Search::Statistics& s, const Gecode::Search::Options& o) override {
    return NodeStop::stop(s, o) || halted();
  }
  bool halted() const { return halt && halt(); }

 private:
  const std::function<bool()>& halt;
};

struct MkpPoint {
  bool found = false;     // a point of the box that meets every row (checked in integers)
  std::vector<int> x;     // 0/1 per item
  long long value = 0;    // p x
};

// max p x s.t. W x <= b (m rows of n weights, row after row), lo <= x <= hi;
// data of any sign. `order` lists the items, the most worth taking first
// (multiknapsackOrder). Returns found = false when the greedy cannot reach
// a feasible point (not a proof of infeasibility). With `most`, the point
// holds at most that many items.
MkpPoint mkpHeuristic(long long n, long long m, const long long* p, const long long* w,
                      const long long* b, const long long* lo, const long long* hi,
                      const std::vector<int>& order, long long most = LLONG_MAX);

// The greedy's local search from a feasible point, with one more move (two
// items out, refill without them); point changes only to a better one.
void mkpPolish(long long n, long long m, const long long* p, const long long* w, const long long* b,
               const long long* lo, const long long* hi, const std::vector<int>& order,
               MkpPoint& point);

// Large-neighbourhood search (mkp_lns.cpp): `rounds` times, every free item
// but `free` random ones kept as in point, the rest searched with
// multiknapsack for a strictly better point within `nodes` nodes; with a
// plan, round r asks sum x = k for k the (r mod 3)-th count of plan->order,
// with that count's row. Data within
// Gecode's int, as multiknapsack takes them. Returns the nodes its searches
// explored.
long long improveByLns(long long n, long long m, const long long* p, const long long* w,
                       const long long* b, const long long* lo, const long long* hi,
                       const std::vector<int>& order, MkpPoint& point, int rounds, int free,
                       unsigned long nodes, const struct CardinalityPlan* plan = nullptr,
                       const std::function<bool()>& halt = {});

// Searches of single counts (mkp_count_search.cpp): for the first `counts`
// counts of plan->order whose bound exceeds point.value, a branch and bound
// with sum x = k and profit > point.value, items by the certainty of that
// count's LP (plan->rows[k]), each first to its rounded value, with
// multiknapsack's node LP every nodeLpStep assignments (0: none); the counts
// in turn, node limits doubled every turn, `nodes` in all. point changes
// only to a better one. A search that ends proves every point with that
// count at most point.value: plan->bound[k] is lowered to it (exact). Data
// within Gecode's int. Returns the nodes explored.
long long searchCounts(long long n, long long m, const long long* p, const long long* w,
                       const long long* b, const long long* lo, const long long* hi,
                       MkpPoint& point, struct CardinalityPlan& plan, int counts,
                       unsigned long nodes, int nodeLpStep, const std::function<bool()>& halt = {});

// Limited discrepancy search (mkp_count_search.cpp): for d = 0, 1, ...,
// discrepancies, a branch and bound with profit > point.value and
// multiknapsack's count branching (the counts by their bounds), below each
// count the items in `order`, 1 first, with at most d second alternatives
// along a path; `nodes` in all. point changes only to a better one; proves
// nothing. Data within Gecode's int. Returns the nodes explored.
long long discrepancySearch(long long n, long long m, const long long* p, const long long* w,
                            const long long* b, const long long* lo, const long long* hi,
                            const std::vector<int>& order, MkpPoint& point, int discrepancies,
                            unsigned long nodes, const std::function<bool()>& halt = {});

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_HEURISTIC_H
