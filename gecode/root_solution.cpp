// root_solution.cpp - a first solution before the search branches: the
// brancher that offers a given 0/1 assignment of some items as the first
// alternative and "a strictly better objective" (in a satisfaction model:
// "any other assignment of those items") as the second, and the
// knapsack heuristic (greedy in efficiency order, then an exact dynamic
// program over a core of items around the critical one) that feeds it.
//
// Why the brancher checks before it offers: the second alternative throws
// away every solution whose objective is no better than the assignment's, so
// it is complete only when the first alternative holds a solution of the
// whole model with that objective value. The brancher makes sure of that in a
// clone of the space, with every other brancher and propagator of the model
// present, before it commits the search to it.
#include "gecode/gecode.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <type_traits>

#include "gecode/view_of.h"
#include "twinsieve/twinsieve.h"

namespace twinsieve {
namespace {

using namespace Gecode;

// The one choice: two alternatives when the assignment was proven a solution
// (bound: its objective value; unused in a satisfaction model), else one that
// changes nothing.
class RootChoice : public Choice {
 public:
  int bound;
  RootChoice(const Brancher& b, unsigned int alternatives, int bound0)
      : Choice(b, alternatives), bound(bound0) {}
  void archive(Archive& e) const override {
    Choice::archive(e);
    e << static_cast<unsigned int>(bound);
  }
};

template <class View>
class RootBrancher : public Brancher {
 protected:
  ViewArray<View> x;
  Int::IntView objective;  // no variable in a satisfaction model
  // Shared by every copy, immutable; the space holds the copies, so dispose
  // releases the reference.
  std::shared_ptr<const std::vector<int>> values;
  bool maximise;
  // A satisfaction model: alternative 1 excludes the assignment and nothing
  // else, so the two alternatives split the space exactly.
  bool satisfy;
  bool done;
  // Set while this brancher clones its space: the copy made in that clone
  // writes its address here, so that the check can reach its views.
  RootBrancher** probe;

  RootBrancher(Home home, ViewArray<View>& x0, Int::IntView objective0,
               std::shared_ptr<const std::vector<int>>&& values0, bool maximise0, bool satisfy0)
      : Brancher(home), x(x0), objective(objective0), values(std::move(values0)),
        maximise(maximise0), satisfy(satisfy0), done(false), probe(nullptr) {
    home.notice(*this, AP_DISPOSE);
  }
  RootBrancher(Space& home, RootBrancher& other)
      : Brancher(home, other), values(other.values), maximise(other.maximise),
        satisfy(other.satisfy), done(other.done), probe(nullptr) {
    x.update(home, other.x);
    if (!satisfy) objective.update(home, other.objective);
    if (other.probe) *other.probe = this;
  }

  // The objective value of the assignment when, assigned in a clone, it
  // leaves a solved space; false otherwise.
  bool check(Space& home, int& bound) {
    RootBrancher* copy = nullptr;
    probe = &copy;
    std::unique_ptr<Space> clone;
    try {
      clone.reset(home.clone());
    } catch (...) {
      probe = nullptr;
      throw;
    }
    probe = nullptr;
    if (!copy) return false;
    copy->done = true;
    const std::vector<int>& v = *values;
    for (int i = 0; i < copy->x.size(); ++i)
      if (me_failed(copy->x[i].eq(*clone, v[static_cast<std::size_t>(i)]))) return false;
    if (clone->status() != SS_SOLVED) return false;
    if (satisfy) return true;
    if (!copy->objective.assigned()) return false;
    bound = copy->objective.val();
    return true;
  }

  // Every assignment of x but values: at least one item differs.
  void exclude(Space& home) {
    const std::vector<int>& v = *values;
    if constexpr (std::is_same<View, Int::BoolView>::value) {
      BoolVarArgs zeros, ones;
      for (int i = 0; i < x.size(); ++i)
        (v[static_cast<std::size_t>(i)] ? ones : zeros) << BoolVar(x[i]);
      clause(home, BOT_OR, zeros, ones, 1);
    } else {
      IntArgs a(x.size());
      IntVarArgs y(x.size());
      int taken = 0;
      for (int i = 0; i < x.size(); ++i) {
        a[i] = v[static_cast<std::size_t>(i)] ? 1 : -1;
        taken += v[static_cast<std::size_t>(i)];
        y[i] = IntVar(x[i]);
      }
      linear(home, a, y, IRT_LQ, taken - 1);
    }
  }

 public:
  static void post(Home home, ViewArray<View>& x, Int::IntView objective,
                   std::shared_ptr<const std::vector<int>>&& values, bool maximise, bool satisfy) {
    (void)new (home) RootBrancher(home, x, objective, std::move(values), maximise, satisfy);
  }

  Actor* copy(Space& home) override { return new (home) RootBrancher(home, *this); }

  size_t dispose(Space& home) override {
    home.ignore(*this, AP_DISPOSE);
    values.~shared_ptr();
    (void)Brancher::dispose(home);
    return sizeof(*this);
  }

  bool status(const Space&) const override { return !done; }

  const Choice* choice(Space& home) override {
    int bound = 0;
    if (check(home, bound)) return new RootChoice(*this, 2, bound);
    return new RootChoice(*this, 1, 0);
  }

  const Choice* choice(const Space&, Archive& e) override {
    unsigned int alternatives = 0, bound = 0;
    e >> alternatives >> bound;
    return new RootChoice(*this, alternatives, static_cast<int>(bound));
  }

  ExecStatus commit(Space& home, const Choice& c0, unsigned int a) override {
    const RootChoice& c = static_cast<const RootChoice&>(c0);
    done = true;
    if (c.alternatives() == 1) return ES_OK;
    if (a == 0) {
      const std::vector<int>& v = *values;
      for (int i = 0; i < x.size(); ++i)
        GECODE_ME_CHECK(x[i].eq(home, v[static_cast<std::size_t>(i)]));
      return ES_OK;
    }
    if (satisfy) {
      exclude(home);
      return home.failed() ? ES_FAILED : ES_OK;
    }
    if (maximise) {
      if (c.bound == Int::Limits::max) return ES_FAILED;
      GECODE_ME_CHECK(objective.gq(home, c.bound + 1));
    } else {
      if (c.bound == Int::Limits::min) return ES_FAILED;
      GECODE_ME_CHECK(objective.lq(home, c.bound - 1));
    }
    return ES_OK;
  }

  void print(const Space&, const Choice& c0, unsigned int a, std::ostream& o) const override {
    const RootChoice& c = static_cast<const RootChoice&>(c0);
    if (c.alternatives() == 1) o << "no root solution";
    else if (a == 0) o << "root solution";
    else if (satisfy) o << "not the root solution";
    else o << "objective " << (maximise ? "> " : "< ") << c.bound;
  }
};

using detail::ViewOf;

// objective is null for a satisfaction model (satisfy).
template <class Var, class VarArgs>
void postRoot(Home home, const VarArgs& x, const std::vector<int>& values, const IntVar* objective,
              bool maximise) {
  const char* where = "twinsieve::rootSolution";
  if (static_cast<long long>(values.size()) != x.size()) throw Int::ArgumentSizeMismatch(where);
  for (int v : values)
    if (v != 0 && v != 1) throw Int::NotZeroOne(where);
  GECODE_POST;
  using View = typename ViewOf<Var>::type;
  ViewArray<View> xv(home, x.size());
  for (int i = 0; i < x.size(); ++i) xv[i] = View(x[i]);
  RootBrancher<View>::post(home, xv, objective ? Int::IntView(*objective) : Int::IntView(),
                           std::make_shared<const std::vector<int>>(values), maximise, !objective);
}

// An item of the heuristic's normalised problem: weight and profit both
// positive; flipped when taking it means leaving the model's item out.
struct Normalised {
  long long a, c;
  long long item;
  bool flipped;
};

// Exact 0/1 knapsack over items[lo, hi) with the given capacity; sets take
// for the chosen ones. cells bounds (hi - lo) * (capacity + 1).
void coreProgram(const std::vector<Normalised>& items, long long lo, long long hi,
                 long long capacity, std::vector<char>& take) {
  const long long width = hi - lo, columns = capacity + 1;
  std::vector<long long> best(static_cast<std::size_t>(columns), 0);
  std::vector<unsigned char> chosen(static_cast<std::size_t>((width * columns + 7) / 8), 0);
  for (long long k = 0; k < width; ++k) {
    const long long a = items[static_cast<std::size_t>(lo + k)].a;
    const long long c = items[static_cast<std::size_t>(lo + k)].c;
    for (long long r = capacity; r >= a; --r) {
      const long long with = best[static_cast<std::size_t>(r - a)] + c;
      if (with > best[static_cast<std::size_t>(r)]) {
        best[static_cast<std::size_t>(r)] = with;
        const long long bit = k * columns + r;
        chosen[static_cast<std::size_t>(bit / 8)] |= static_cast<unsigned char>(1u << (bit % 8));
      }
    }
  }
  long long r = capacity;
  for (long long k = width - 1; k >= 0; --k) {
    const long long bit = k * columns + r;
    if (chosen[static_cast<std::size_t>(bit / 8)] & (1u << (bit % 8))) {
      take[static_cast<std::size_t>(lo + k)] = 1;
      r -= items[static_cast<std::size_t>(lo + k)].a;
    }
  }
}

template <class Var, class VarArgs>
RootSolutionStatistics postKnapsackRoot(Home home, const IntArgs& w, const IntArgs& p,
                                        const VarArgs& x, IntVar load, IntVar profit) {
  const char* where = "twinsieve::knapsackRootSolution";
  if (w.size() != x.size() || p.size() != x.size()) throw Int::ArgumentSizeMismatch(where);
  RootSolutionStatistics stats;
  if (home.failed()) return stats;
  std::vector<long long> wl(w.begin(), w.end()), pl(p.begin(), p.end());
  // Items assigned already count as they are.
  long long capacity = load.max();
  std::vector<long long> fw(wl), fp(pl);
  for (int i = 0; i < x.size(); ++i)
    if (x[i].assigned()) {
      if (x[i].val() == 1) capacity -= wl[static_cast<std::size_t>(i)];
      fw[static_cast<std::size_t>(i)] = fp[static_cast<std::size_t>(i)] = 0;
    }
  stats = knapsackHeuristic(fw, fp, capacity);
  if (!stats.found) return stats;
  for (int i = 0; i < x.size(); ++i)
    if (x[i].assigned()) stats.values[static_cast<std::size_t>(i)] = x[i].val();
  postRoot<Var>(home, x, stats.values, &profit, true);
  return stats;
}

// The sum of the absolute values, thrown at as Int::OutOfLimits beyond the
// core's numeric contract.
__int128 checkedMagnitude(const std::vector<long long>& a, const char* where) {
  __int128 sum = 0;
  for (long long v : a) sum += v < 0 ? -static_cast<__int128>(v) : v;
  if (sum > Twinsieve::sumLimit) throw Int::OutOfLimits(where);
  return sum;
}

// A pair naming an item that does not exist is thrown at as the item lists
// are: an index beyond them is a size that does not match.
void checkPairs(const std::vector<std::pair<int, int>>& conflicts, std::size_t n,
                const char* where) {
  for (const std::pair<int, int>& c : conflicts)
    if (c.first < 0 || c.second < 0 || static_cast<std::size_t>(c.first) >= n ||
        static_cast<std::size_t>(c.second) >= n)
      throw Int::ArgumentSizeMismatch(where);
}

}  // namespace

RootSolutionStatistics knapsackHeuristic(const std::vector<long long>& w,
                                         const std::vector<long long>& p, long long capacity) {
  if (w.size() != p.size()) throw Int::ArgumentSizeMismatch("twinsieve::knapsackHeuristic");
  // Within the contract no negation below and no sum of profits overflows.
  checkedMagnitude(w, "twinsieve::knapsackHeuristic");
  checkedMagnitude(p, "twinsieve::knapsackHeuristic");
  const auto start = std::chrono::steady_clock::now();
  RootSolutionStatistics out;
  const long long n = static_cast<long long>(w.size());
  out.values.assign(static_cast<std::size_t>(n), 0);
  // Signed data: items that cost nothing and gain something are taken,
  // items that cost and gain nothing are left out, and an item of negative
  // weight and profit is taken first and its leaving out then weighs -w and
  // gains -p.
  std::vector<Normalised> items;
  __int128 room = capacity;
  for (long long i = 0; i < n; ++i) {
    const long long wi = w[static_cast<std::size_t>(i)], pi = p[static_cast<std::size_t>(i)];
    if (wi <= 0 && pi >= 0) {
      out.values[static_cast<std::size_t>(i)] = 1;
      room -= wi;
    } else if (wi >= 0 && pi <= 0) {
      // left out
    } else if (wi < 0) {
      out.values[static_cast<std::size_t>(i)] = 1;
      room -= wi;
      items.push_back({-wi, -pi, i, true});
    } else {
      items.push_back({wi, pi, i, false});
    }
  }
  if (room < 0) {
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;  // not even the least load fits
  }
  std::stable_sort(items.begin(), items.end(), [](const Normalised& s, const Normalised& t) {
    return static_cast<__int128>(s.c) * t.a > static_cast<__int128>(t.c) * s.a;
  });
  const long long m = static_cast<long long>(items.size());
  // The critical item: the first that no longer fits the efficiency prefix.
  long long critical = 0;
  __int128 left = room;
  while (critical < m && items[static_cast<std::size_t>(critical)].a <= left)
    left -= items[static_cast<std::size_t>(critical++)].a;
  // Greedy: the prefix, then every later item that still fits.
  std::vector<char> greedy(static_cast<std::size_t>(m), 0);
  __int128 greedyProfit = 0;
  {
    __int128 r = room;
    for (long long k = 0; k < m; ++k) {
      const Normalised& it = items[static_cast<std::size_t>(k)];
      if (it.a <= r) {
        r -= it.a;
        greedy[static_cast<std::size_t>(k)] = 1;
        greedyProfit += it.c;
      }
    }
  }
  // The core: the widest window around the critical item whose table, bounded
  // by the capacity the prefix before it leaves, stays within the budget.
  const long long budget = 1LL << 25;
  std::vector<char> core(static_cast<std::size_t>(m), 0);
  __int128 coreProfit = -1;
  for (long long half = 1024; half >= 4 && critical < m; half /= 2) {
    const long long lo = std::max(0LL, critical - half), hi = std::min(m, critical + half);
    __int128 r = room, coreWeight = 0;
    for (long long k = 0; k < lo; ++k) r -= items[static_cast<std::size_t>(k)].a;
    for (long long k = lo; k < hi; ++k) coreWeight += items[static_cast<std::size_t>(k)].a;
    const __int128 columns = std::min(r, coreWeight) + 1;
    if (columns * (hi - lo) > budget) continue;
    std::fill(core.begin(), core.end(), 0);
    for (long long k = 0; k < lo; ++k) core[static_cast<std::size_t>(k)] = 1;
    coreProgram(items, lo, hi, static_cast<long long>(columns - 1), core);
    __int128 used = 0;
    coreProfit = 0;
    for (long long k = 0; k < hi; ++k)
      if (core[static_cast<std::size_t>(k)]) {
        used += items[static_cast<std::size_t>(k)].a;
        coreProfit += items[static_cast<std::size_t>(k)].c;
      }
    for (long long k = hi; k < m; ++k)
      if (used + items[static_cast<std::size_t>(k)].a <= room) {
        used += items[static_cast<std::size_t>(k)].a;
        coreProfit += items[static_cast<std::size_t>(k)].c;
        core[static_cast<std::size_t>(k)] = 1;
      }
    out.coreItems = hi - lo;
    break;
  }
  const std::vector<char>& chosen = coreProfit > greedyProfit ? core : greedy;
  for (long long k = 0; k < m; ++k)
    if (chosen[static_cast<std::size_t>(k)]) {
      const Normalised& it = items[static_cast<std::size_t>(k)];
      out.values[static_cast<std::size_t>(it.item)] = it.flipped ? 0 : 1;
    }
  __int128 loadSum = 0, profitSum = 0;
  for (long long i = 0; i < n; ++i)
    if (out.values[static_cast<std::size_t>(i)]) {
      loadSum += w[static_cast<std::size_t>(i)];
      profitSum += p[static_cast<std::size_t>(i)];
    }
  out.found = loadSum <= capacity;
  out.load = static_cast<long long>(loadSum);
  out.profit = static_cast<long long>(profitSum);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return out;
}

namespace {

// The linear relaxation's bound of max p.x, (w + lambda).x <= capacity, over
// the items of positive profit; only for choosing lambda.
double relaxationBound(const std::vector<long long>& w, const std::vector<long long>& p,
                       double capacity, long long lambda, std::vector<std::size_t>& order) {
  order.clear();
  for (std::size_t i = 0; i < w.size(); ++i)
    if (p[i] > 0) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return static_cast<__int128>(p[a]) * (w[b] + lambda) > static_cast<__int128>(p[b]) * (w[a] + lambda);
  });
  double bound = 0, room = capacity;
  for (std::size_t i : order) {
    const double a = static_cast<double>(w[i] + lambda);
    if (a <= room) {
      room -= a;
      bound += static_cast<double>(p[i]);
    } else {
      bound += static_cast<double>(p[i]) * room / a;
      break;
    }
  }
  return bound;
}

}  // namespace

// The connected parts of the items under the conflicts, each in increasing
// item order.
std::vector<std::vector<std::size_t>> conflictParts(std::size_t n,
                                                    const std::vector<std::pair<int, int>>& conflicts) {
  std::vector<std::size_t> root(n);
  for (std::size_t i = 0; i < n; ++i) root[i] = i;
  auto find = [&](std::size_t i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  for (const std::pair<int, int>& c : conflicts)
    root[find(static_cast<std::size_t>(c.first))] = find(static_cast<std::size_t>(c.second));
  std::map<std::size_t, std::vector<std::size_t>> parts;
  for (std::size_t i = 0; i < n; ++i) parts[find(i)].push_back(i);
  std::vector<std::vector<std::size_t>> out;
  for (auto& part : parts) out.push_back(std::move(part.second));
  return out;
}

// Under conflicts that allow one item of each pair at most (weights w > 0):
// most, the most items whose weights add up to at most capacity, and keep,
// a set of items free of conflicts that holds most such items.
//
// Exact over the connected parts of the conflicts of up to maxPart items
// (their sets free of conflicts enumerated; per count, a lightest one) while
// those parts hold up to maxPaired items in all; the conflicts of the other
// parts are left out of the count, which can only raise it, and keep holds
// a set free of conflicts of theirs, lightest first.
struct ConflictPlan {
  long long most = 0;
  std::vector<char> keep;
};

ConflictPlan conflictPlan(const std::vector<long long>& w, long long capacity,
                          const std::vector<std::pair<int, int>>& conflicts) {
  constexpr std::size_t maxPart = 12, maxPaired = 1 << 13;
  const std::size_t n = w.size();
  ConflictPlan plan;
  plan.keep.assign(n, 1);
  std::vector<std::vector<std::size_t>> next(n);
  for (const std::pair<int, int>& c : conflicts) {
    next[static_cast<std::size_t>(c.first)].push_back(static_cast<std::size_t>(c.second));
    next[static_cast<std::size_t>(c.second)].push_back(static_cast<std::size_t>(c.first));
  }
  std::vector<const std::vector<std::size_t>*> enumerated;
  std::vector<long long> free;  // the weights counted without their conflicts
  std::vector<int> place(n, -1);
  std::size_t paired = 0;
  const std::vector<std::vector<std::size_t>> parts = conflictParts(n, conflicts);
  for (const std::vector<std::size_t>& items : parts) {
    if (items.size() > 1 && items.size() <= maxPart && paired + items.size() <= maxPaired) {
      paired += items.size();
      enumerated.push_back(&items);
      for (std::size_t a = 0; a < items.size(); ++a) place[items[a]] = static_cast<int>(a);
      continue;
    }
    std::vector<std::size_t> byWeight(items);
    std::stable_sort(byWeight.begin(), byWeight.end(),
                     [&](std::size_t a, std::size_t b) { return w[a] < w[b]; });
    for (std::size_t i : items) plan.keep[i] = 0;
    for (std::size_t i : byWeight) {
      free.push_back(w[i]);
      bool clear = true;
      for (std::size_t j : next[i]) clear = clear && !plan.keep[j] && j != i;
      plan.keep[i] = clear;
    }
  }
  // least[t]: the lightest t items of the parts merged so far; per part, its
  // lightest set of each count and the count it gives to each total.
  const __int128 none = -1;
  std::vector<__int128> least{0};
  std::vector<std::vector<unsigned>> lightest;
  std::vector<std::vector<int>> share;
  for (const std::vector<std::size_t>* part : enumerated) {
    const std::vector<std::size_t>& items = *part;
    std::vector<__int128> inPart(items.size() + 1, none);
    std::vector<unsigned> sets(items.size() + 1, 0);
    for (unsigned set = 0; set < (1u << items.size()); ++set) {
      bool independent = true;
      __int128 sum = 0;
      for (std::size_t a = 0; a < items.size() && independent; ++a)
        if (set >> a & 1) {
          sum += w[items[a]];
          for (std::size_t j : next[items[a]]) independent = independent && !((1u << place[j]) & set);
        }
      const int t = __builtin_popcount(set);
      if (independent && (inPart[t] == none || sum < inPart[t])) inPart[t] = sum, sets[t] = set;
    }
    std::vector<__int128> merged(least.size() + items.size(), none);
    std::vector<int> given(merged.size(), 0);
    for (std::size_t s0 = 0; s0 < least.size(); ++s0)
      for (std::size_t t = 0; t < inPart.size(); ++t)
        if (least[s0] != none && inPart[t] != none &&
            (merged[s0 + t] == none || least[s0] + inPart[t] < merged[s0 + t]))
          merged[s0 + t] = least[s0] + inPart[t], given[s0 + t] = static_cast<int>(t);
    least.swap(merged);
    lightest.push_back(std::move(sets));
    share.push_back(std::move(given));
  }
  std::sort(free.begin(), free.end());
  std::vector<__int128> prefix{0};
  for (long long v : free) prefix.push_back(prefix.back() + v);
  std::size_t split = 0;
  for (std::size_t t = 0; t < least.size(); ++t) {
    if (least[t] < 0 || least[t] > capacity) continue;
    // the most free items that fit beside t of the parts' items
    const long long s0 = static_cast<long long>(
        std::upper_bound(prefix.begin(), prefix.end(), capacity - least[t]) - prefix.begin() - 1);
    if (static_cast<long long>(t) + s0 > plan.most) plan.most = static_cast<long long>(t) + s0, split = t;
  }
  // The parts' lightest sets of the counts that reach the most.
  for (std::size_t k = enumerated.size(); k-- > 0;) {
    const int t = share[k][split];
    const std::vector<std::size_t>& items = *enumerated[k];
    for (std::size_t a = 0; a < items.size(); ++a) plan.keep[items[a]] = lightest[k][t] >> a & 1;
    split -= static_cast<std::size_t>(t);
  }
  return plan;
}

RootSolutionStatistics knapsackHeuristic(const std::vector<long long>& w,
                                         const std::vector<long long>& p, long long capacity,
                                         const std::vector<std::pair<int, int>>& conflicts) {
  if (w.size() != p.size()) throw Int::ArgumentSizeMismatch("twinsieve::knapsackHeuristic");
  checkPairs(conflicts, w.size(), "twinsieve::knapsackHeuristic");
  if (conflicts.empty()) return knapsackHeuristic(w, p, capacity);
  for (long long v : w)
    if (v <= 0) return knapsackHeuristic(w, p, capacity);  // an item left out would be taken
  // Items outside the conflict-free set gain nothing: the heuristic leaves
  // them out, and what it takes holds no conflict.
  const std::vector<char> keep = conflictPlan(w, capacity, conflicts).keep;
  std::vector<long long> kept(p);
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (!keep[i]) kept[i] = 0;
  return knapsackHeuristic(w, kept, capacity);
}

long long knapsackCardinalityRow(Home home, const std::vector<long long>& w,
                                 const std::vector<long long>& p, const BoolVarArgs& x,
                                 long long capacity, IntVar profit, long long known,
                                 const std::vector<std::pair<int, int>>& conflicts) {
  if (w.size() != p.size() || static_cast<long long>(w.size()) != x.size())
    throw Int::ArgumentSizeMismatch("twinsieve::knapsackCardinalityRow");
  // The row posted is the core's: its numeric contract bounds w and p, and
  // lambda is kept so that the row's weights do not pass it either.
  const __int128 weightSum = checkedMagnitude(w, "twinsieve::knapsackCardinalityRow");
  checkedMagnitude(p, "twinsieve::knapsackCardinalityRow");
  checkPairs(conflicts, w.size(), "twinsieve::knapsackCardinalityRow");
  if (home.failed() || w.empty()) return 0;
  long long most = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i] <= 0) return 0;
    most = std::max(most, p[i]);
  }
  const __int128 lambdaRoom = (Twinsieve::sumLimit - weightSum) / static_cast<__int128>(w.size());
  if (most > lambdaRoom) most = static_cast<long long>(lambdaRoom);
  const long long k = conflictPlan(w, capacity, conflicts).most;
  if (k == static_cast<long long>(w.size()) || most <= 0) return 0;  // the count never binds
  // The bound is unimodal in lambda; a ternary search over the integers
  // finds its least value well enough (any lambda >= 0 gives a valid row).
  std::vector<std::size_t> order;
  auto bound = [&](long long lambda) {
    return relaxationBound(w, p, static_cast<double>(capacity) + static_cast<double>(lambda) * k,
                           lambda, order);
  };
  if (static_cast<double>(known) >= std::floor(bound(0))) return 0;
  long long lo = 0, hi = most;
  while (hi - lo > 2) {
    const long long m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (bound(m1) <= bound(m2)) hi = m2;
    else lo = m1;
  }
  long long lambda = lo;
  for (long long l = lo + 1; l <= hi; ++l)
    if (bound(l) < bound(lambda)) lambda = l;
  // Only when the floor of the bound drops, and not when a known solution
  // reaches the capacity row's floor already.
  const double plain = std::floor(bound(0));
  if (static_cast<double>(known) >= plain) return 0;
  if (lambda == 0 || std::floor(bound(lambda)) >= plain) return 0;
  const __int128 rowCapacity = static_cast<__int128>(capacity) + static_cast<__int128>(lambda) * k;
  // The row's weights add up to at most the limit: a larger capacity never binds.
  if (rowCapacity > Twinsieve::sumLimit) return 0;
  std::vector<long long> row(w);
  for (long long& v : row) v += lambda;
  knapsackRelaxation(home, row, p, x, static_cast<long long>(rowCapacity), profit);
  return lambda;
}

void rootSolution(Home home, const BoolVarArgs& x, const std::vector<int>& values,
                  IntVar objective, bool maximise) {
  postRoot<BoolVar>(home, x, values, &objective, maximise);
}

void rootSolution(Home home, const BoolVarArgs& x, const std::vector<int>& values) {
  postRoot<BoolVar>(home, x, values, nullptr, false);
}

void rootSolution(Home home, const IntVarArgs& x, const std::vector<int>& values,
                  IntVar objective, bool maximise) {
  for (int i = 0; i < x.size(); ++i)
    if (x[i].min() < 0 || x[i].max() > 1) throw Int::NotZeroOne("twinsieve::rootSolution");
  postRoot<IntVar>(home, x, values, &objective, maximise);
}

void rootSolution(Home home, const IntVarArgs& x, const std::vector<int>& values) {
  for (int i = 0; i < x.size(); ++i)
    if (x[i].min() < 0 || x[i].max() > 1) throw Int::NotZeroOne("twinsieve::rootSolution");
  postRoot<IntVar>(home, x, values, nullptr, false);
}

RootSolutionStatistics knapsackRootSolution(Home home, const IntArgs& w, const IntArgs& p,
                                            const BoolVarArgs& x, IntVar load, IntVar profit) {
  return postKnapsackRoot<BoolVar>(home, w, p, x, load, profit);
}

RootSolutionStatistics knapsackRootSolution(Home home, const IntArgs& w, const IntArgs& p,
                                            const IntVarArgs& x, IntVar load, IntVar profit) {
  for (int i = 0; i < x.size(); ++i)
    if (x[i].min() < 0 || x[i].max() > 1)
      throw Int::NotZeroOne("twinsieve::knapsackRootSolution");
  return postKnapsackRoot<IntVar>(home, w, p, x, load, profit);
}

}  // namespace twinsieve
