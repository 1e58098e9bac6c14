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

#include "gecode/mkp/count_search.h"

#include "gecode/gecode.h"
#include "gecode/mkp/item_order.h"
#include "gecode/mkp/node_stop.h"

namespace twinsieve {

using namespace Gecode;

namespace {

// Items in a given order, 1 first, with at most `left` of the second
// alternatives taken along a path (limited discrepancy search: the
// points that differ from the order's greedy dive in a few choices,
// wherever in the order those are).
class DiscrepancyBrancher : public Brancher {
  ViewArray<Int::BoolView> x;
  std::shared_ptr<const std::vector<int>> order;
  int left;

  class ItemChoice : public Choice {
   public:
    int item;
    ItemChoice(const Brancher& b, unsigned int alternatives, int item0)
        : Choice(b, alternatives), item(item0) {}
    void archive(Archive& e) const override {
      Choice::archive(e);
      e << alternatives() << item;
    }
  };

 public:
  DiscrepancyBrancher(Home home, ViewArray<Int::BoolView>& x0,
                      std::shared_ptr<const std::vector<int>> order0, int left0)
      : Brancher(home), x(x0), order(std::move(order0)), left(left0) {
    home.notice(*this, AP_DISPOSE);
  }
  DiscrepancyBrancher(Space& home, DiscrepancyBrancher& o)
      : Brancher(home, o), order(o.order), left(o.left) {
    x.update(home, o.x);
  }
  Actor* copy(Space& home) override { return new (home) DiscrepancyBrancher(home, *this); }
  size_t dispose(Space& home) override {
    home.ignore(*this, AP_DISPOSE);
    order.~shared_ptr<const std::vector<int>>();
    (void)Brancher::dispose(home);
    return sizeof(*this);
  }
  bool status(const Space&) const override {
    for (int j : *order)
      if (!x[j].assigned()) return true;
    return false;
  }
  const Choice* choice(Space&) override {
    for (int j : *order)
      if (!x[j].assigned()) return new ItemChoice(*this, left > 0 ? 2 : 1, j);
    GECODE_NEVER;
    return nullptr;
  }
  const Choice* choice(const Space&, Archive& e) override {
    unsigned int alternatives;
    int item;
    e >> alternatives >> item;
    return new ItemChoice(*this, alternatives, item);
  }
  ExecStatus commit(Space& home, const Choice& c, unsigned int a) override {
    if (a == 1) --left;
    return me_failed(x[static_cast<const ItemChoice&>(c).item].eq(home, a == 0 ? 1 : 0)) ? ES_FAILED
                                                                                       : ES_OK;
  }
  void print(const Space&, const Choice& c, unsigned int a, std::ostream& out) const override {
    out << "x[" << static_cast<const ItemChoice&>(c).item << "] = " << (a == 0 ? 1 : 0);
  }
};

class CountSpace : public Space {
 public:
  BoolVarArray x;
  IntVar profit;
  // With count >= 0, sum x = count. With discrepancies >= 0, the items in
  // `order`, 1 first, with at most that many second alternatives along a
  // path; else each first to its value in `first`.
  CountSpace(const IntArgs& p, const IntArgs& w, const IntArgs& b, const long long* lo,
             const long long* hi, int count, int floor, int most, int nodeLpStep,
             const std::vector<int>& order, const std::vector<int>& first, int discrepancies = -1)
      : x(*this, p.size(), 0, 1), profit(*this, floor, most) {
    for (int j = 0; j < x.size(); ++j)
      if (lo[j] == hi[j]) rel(*this, x[j], IRT_EQ, static_cast<int>(lo[j]));
    if (count >= 0) linear(*this, x, IRT_EQ, count);
    MultiknapsackOptions options;
    options.cardinality.enabled = true;  // K = count: its row, and its LP at the nodes
    options.nodeLp.step = nodeLpStep;
    options.nodeLp.maxRows = 0;
    options.refresh = {0, 0};
    multiknapsack(*this, p, w, b, x, profit, options);
    if (discrepancies >= 0) {
      if (failed()) return;
      ViewArray<Int::BoolView> xv(*this, BoolVarArgs(x));
      (void)new (*this) DiscrepancyBrancher(*this, xv, std::make_shared<const std::vector<int>>(order),
                                            discrepancies);
      return;
    }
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
  std::unique_ptr<HaltingNodeStop> stop;
  std::unique_ptr<BAB<CountSpace>> engine;
  bool done = false;
};

}  // namespace

long long searchCounts(const Mkp& problem, const Box& box,
                       MkpPoint& point, CardinalityPlan& plan, int counts, unsigned long nodes,
                       int nodeLpStep, const std::function<bool()>& halt) {
  const long long n = problem.n, m = problem.m;
  const long long *p = problem.p.data(), *w = problem.w.data(), *b = problem.b.data();
  const long long *lo = box.lo.data(), *hi = box.hi.data();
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
    r.stop.reset(new HaltingNodeStop(0, halt));
    Search::Options so;
    so.threads = 1;
    so.stop = r.stop.get();
    r.engine.reset(new BAB<CountSpace>(&root, so));
  }
  // Each turn gives every search still open `limit` more nodes, doubled the
  // next turn, until the budget is spent; a search that ends proves its count.
  unsigned long limit = std::max<unsigned long>(1, nodes / (32 * std::max<std::size_t>(1, runs.size())));
  unsigned long spent = 0;
  for (bool open = true; open && spent < nodes && !(halt && halt()); limit *= 2) {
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

long long discrepancySearch(const Mkp& problem, const Box& box,
                            const std::vector<int>& order, MkpPoint& point, int discrepancies,
                            unsigned long nodes, const std::function<bool()>& halt) {
  const long long n = problem.n, m = problem.m;
  const long long *p = problem.p.data(), *w = problem.w.data(), *b = problem.b.data();
  const long long *lo = box.lo.data(), *hi = box.hi.data();
  if (!point.found || n == 0 || m == 0 || discrepancies < 0 || nodes == 0) return 0;
  long long most = 0;
  for (long long j = 0; j < n; ++j) most += std::max(0LL, p[j]);
  if (most > Int::Limits::max || point.value < Int::Limits::min) return 0;
  const IntArgs pa(std::vector<int>(p, p + n)), wa(std::vector<int>(w, w + m * n)),
      ba(std::vector<int>(b, b + m));
  unsigned long spent = 0;
  for (int d = 0; d <= discrepancies && spent < nodes && point.value < most && !(halt && halt());
       ++d) {
    // The counts branched first, by their bounds, as in multiknapsack's own
    // search; the discrepancies are counted on the items only.
    CountSpace root(pa, wa, ba, lo, hi, -1, static_cast<int>(point.value + 1), static_cast<int>(most),
                    0, order, {}, d);
    HaltingNodeStop stop(nodes - spent, halt);
    Search::Options so;
    so.threads = 1;
    so.stop = &stop;
    BAB<CountSpace> engine(&root, so);
    while (CountSpace* s = engine.next()) {
      point.value = s->profit.val();
      for (long long j = 0; j < n; ++j) point.x[static_cast<std::size_t>(j)] = s->x[static_cast<int>(j)].val();
      delete s;
    }
    spent += engine.statistics().node;
  }
  return static_cast<long long>(spent);
}

}  // namespace twinsieve
