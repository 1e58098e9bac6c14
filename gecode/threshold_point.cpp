// threshold_point.cpp - a point of a multidimensional knapsack at or above a
// threshold of its profit, for a satisfaction model's root solution; see
// threshold_point.h.
#include "gecode/threshold_point.h"

#include <gecode/int.hh>
#include <gecode/search.hh>

#include <algorithm>
#include <memory>

#include "gecode/gecode.h"
#include "gecode/item_order.h"

namespace twinsieve {

using namespace Gecode;

namespace {

// The problem with its profit held in least..most from the start: every node
// whose LP bound misses least fails, as in a proof with that incumbent.
// Items in the given order, each first to its value in `first` (1 for every
// item when it is empty); with counts, multiknapsack's count branching and
// its item order below each count go first.
class ThresholdSpace : public Space {
 public:
  BoolVarArray x;
  IntVar profit;
  ThresholdSpace(const IntArgs& p, const IntArgs& w, const IntArgs& b, const long long* lo,
                 const long long* hi, int least, int most, const std::vector<int>& order,
                 const std::vector<int>& first, bool counts)
      : x(*this, p.size(), 0, 1), profit(*this, least, most) {
    for (int j = 0; j < x.size(); ++j)
      if (lo[j] == hi[j]) rel(*this, x[j], IRT_EQ, static_cast<int>(lo[j]));
    MultiknapsackOptions options;
    options.cardinality = counts;
    options.itemBranching = counts;
    multiknapsack(*this, p, w, b, x, profit, options);
    BoolVarArgs ordered;
    for (int j : order) ordered << x[j];
    if (first.empty()) {
      branch(*this, ordered, BOOL_VAR_NONE(), BOOL_VAL_MAX());
      return;
    }
    std::vector<int> value;
    for (int j : order) value.push_back(first[static_cast<std::size_t>(j)]);
    branch(*this, ordered, BOOL_VAR_NONE(), BOOL_VAL([value](const Space&, BoolVar, int i) {
             return value[static_cast<std::size_t>(i)];
           }));
  }
  ThresholdSpace(ThresholdSpace& o) : Space(o) {
    x.update(*this, o.x);
    profit.update(*this, o.profit);
  }
  Space* copy() override { return new ThresholdSpace(*this); }
};

// One search of the portfolio, resumed with a larger node limit each turn.
struct Run {
  std::unique_ptr<Search::NodeStop> stop;
  std::unique_ptr<DFS<ThresholdSpace>> engine;
};

}  // namespace

MkpPoint thresholdPoint(long long n, long long m, const long long* p, const long long* w,
                        const long long* b, const long long* lo, const long long* hi,
                        long long least, long long most, unsigned long nodes) {
  const SurrogateRow row = surrogateRow(n, m, p, w, b, lo, hi);
  const std::vector<long long> a = row.trivial ? std::vector<long long>(n, 0) : row.weight;
  const std::vector<int> order = efficiencyOrder(n, p, a.data());
  MkpPoint point = mkpHeuristic(n, m, p, w, b, lo, hi, order);
  if (point.found && point.value >= least && point.value <= most) return point;
  point = MkpPoint();
  if (least > most || least < Int::Limits::min || most > Int::Limits::max) return point;
  // Two complete searches, run in turn with node limits doubled every turn,
  // until the budget is spent. The first, in the order of the LP's certainty
  // with its rounded values first, meets the threshold soonest on most
  // problems (on Chu-Beasley 100x5 with the optimum as threshold, 1/4 to 1/10
  // of the nodes of the surrogate order taken first); the second, by counts,
  // is far faster on a few where the first is slow, and gets a sixteenth of
  // the nodes.
  const IntArgs pa(std::vector<int>(p, p + n)), wa(std::vector<int>(w, w + m * n)),
      ba(std::vector<int>(b, b + m));
  std::vector<int> rounded;
  const std::vector<int> certain = certaintyOrder(n, p, row, rounded);
  constexpr unsigned long share[2] = {16, 1};
  Run runs[2];
  for (int k = 0; k < 2; ++k) {
    ThresholdSpace root(pa, wa, ba, lo, hi, static_cast<int>(least), static_cast<int>(most),
                        k == 0 ? certain : order, k == 0 ? rounded : std::vector<int>(), k == 1);
    if (root.status() == SS_FAILED) return point;  // the LP bound misses least
    runs[k].stop.reset(new Search::NodeStop(0));
    Search::Options so;
    so.threads = 1;
    so.stop = runs[k].stop.get();
    runs[k].engine.reset(new DFS<ThresholdSpace>(&root, so));
  }
  unsigned long limit = std::min<unsigned long>(nodes / 8, 2000), spent = 0;
  while (true) {
    for (int k = 0; k < 2; ++k) {
      Run& r = runs[k];
      const unsigned long before = r.engine->statistics().node;
      r.stop->limit(std::max<unsigned long>(1, limit * share[k] / share[0]));
      std::unique_ptr<ThresholdSpace> s(r.engine->next());
      spent += r.engine->statistics().node - before;
      if (s) {
        point.found = true;
        point.value = s->profit.val();
        point.x.resize(static_cast<std::size_t>(n));
        for (long long j = 0; j < n; ++j)
          point.x[static_cast<std::size_t>(j)] = s->x[static_cast<int>(j)].val();
        return point;
      }
      // Searched to the end: no point at all, which the model's search finds again.
      if (!r.engine->stopped() || spent >= nodes) return point;
    }
    limit *= 2;
  }
}

}  // namespace twinsieve
