// mkp_count_search.cpp - searches of single counts of items before the
// proof (mkp_heuristic.h): per count k, a branch and bound with sum x = k,
// multiknapsack's propagators and the LP with sum x = k at the nodes, items
// by the certainty of that LP (rounded values first), the counts in turn
// with node limits doubled every turn. Deterministic (node limits only).
#include <gecode/int.hh>
#include <gecode/minimodel.hh>
#include <gecode/search.hh>

#include <algorithm>
#include <memory>
#include <vector>

#include "gecode/cardinality.h"
#include "gecode/gecode.h"
#include "gecode/item_order.h"
#include "gecode/mkp_heuristic.h"

namespace twinsieve {

using namespace Gecode;

namespace {

class CountSpace : public Space {
 public:
  BoolVarArray x;
  IntVar profit;
  CountSpace(const IntArgs& p, const IntArgs& w, const IntArgs& b, const long long* lo,
             const long long* hi, int count, int floor, int most, int nodeLpStep,
             const std::vector<int>& order, const std::vector<int>& first)
      : x(*this, p.size(), 0, 1), profit(*this, floor, most) {
    for (int j = 0; j < x.size(); ++j)
      if (lo[j] == hi[j]) rel(*this, x[j], IRT_EQ, static_cast<int>(lo[j]));
    linear(*this, x, IRT_EQ, count);
    MultiknapsackOptions options;
    options.cardinality = true;  // K = count: its row, and its LP at the nodes
    options.nodeLpStep = nodeLpStep;
    multiknapsack(*this, p, w, b, x, profit, options);
    BoolVarArgs ordered;
    std::vector<int> value;
    for (int j : order) {
      ordered << x[j];
      value.push_back(first[static_cast<std::size_t>(j)]);
    }
    branch(*this, ordered, BOOL_VAR_NONE(), BOOL_VAL([value](const Space&, BoolVar, int i) {
             return value[static_cast<std::size_t>(i)];
           }));
  }
  CountSpace(CountSpace& o) : Space(o) {
    x.update(*this, o.x);
    profit.update(*this, o.profit);
  }
  Space* copy() override { return new CountSpace(*this); }
  void constrain(const Space& best) override {
    rel(*this, profit > static_cast<const CountSpace&>(best).profit.val());
  }
};

// One count's search, resumed with a larger node limit each turn.
struct Run {
  int count = 0;
  std::unique_ptr<Search::NodeStop> stop;
  std::unique_ptr<BAB<CountSpace>> engine;
  bool done = false;
};

}  // namespace

long long searchCounts(long long n, long long m, const long long* p, const long long* w,
                       const long long* b, const long long* lo, const long long* hi,
                       MkpPoint& point, CardinalityPlan& plan, int counts, unsigned long nodes,
                       int nodeLpStep) {
  if (!point.found || n == 0 || m == 0 || counts <= 0 || nodes == 0) return 0;
  long long most = 0;
  for (long long j = 0; j < n; ++j) most += std::max(0LL, p[j]);
  if (most > Int::Limits::max || point.value >= most || point.value < Int::Limits::min) return 0;
  const IntArgs pa(std::vector<int>(p, p + n)), wa(std::vector<int>(w, w + m * n)),
      ba(std::vector<int>(b, b + m));
  std::vector<Run> runs;
  for (std::size_t t = 0; t < plan.order.size() && runs.size() < static_cast<std::size_t>(counts); ++t) {
    const int k = plan.order[t];
    const SurrogateRow& row = plan.rows[static_cast<std::size_t>(k)];
    if (row.trivial || plan.bound[static_cast<std::size_t>(k)] <= point.value) continue;
    std::vector<int> first;
    const std::vector<int> order = certaintyOrder(n, p, row, first);
    CountSpace root(pa, wa, ba, lo, hi, k, static_cast<int>(point.value + 1), static_cast<int>(most),
                    nodeLpStep, order, first);
    runs.emplace_back();
    Run& r = runs.back();
    r.count = k;
    r.stop.reset(new Search::NodeStop(0));
    Search::Options so;
    so.threads = 1;
    so.stop = r.stop.get();
    r.engine.reset(new BAB<CountSpace>(&root, so));
  }
  // Each turn gives every search still open `limit` more nodes, doubled the
  // next turn, until the budget is spent; a search that ends proves its count.
  unsigned long limit = std::max<unsigned long>(1, nodes / (32 * std::max<std::size_t>(1, runs.size())));
  unsigned long spent = 0;
  for (bool open = true; open && spent < nodes; limit *= 2) {
    open = false;
    for (Run& r : runs) {
      if (r.done || spent >= nodes) continue;
      const unsigned long before = r.engine->statistics().node;
      r.stop->limit(before + std::min(limit, nodes - spent));
      while (CountSpace* s = r.engine->next()) {
        if (s->profit.val() > point.value) {
          point.value = s->profit.val();
          for (long long j = 0; j < n; ++j) point.x[static_cast<std::size_t>(j)] = s->x[static_cast<int>(j)].val();
        }
        delete s;
      }
      spent += r.engine->statistics().node - before;
      if (r.engine->stopped()) {
        open = true;
        continue;
      }
      // Every point with sum x = count is at most the best this search met
      // or below its floor, both at most the point's value now.
      r.done = true;
      plan.bound[static_cast<std::size_t>(r.count)] =
          std::min(plan.bound[static_cast<std::size_t>(r.count)], point.value);
    }
  }
  return static_cast<long long>(spent);
}

}  // namespace twinsieve
