// parallel.cpp - twinsieve's parallel search over Gecode's public API: the
// root split breadth first into subproblems, a pool of threads solving them
// with Gecode's sequential engines, the best cost shared through an atomic
// bound and the propagator that reads it, limits, summed statistics.
//
// Correctness rests on the split alone: the subproblems are the frontier of
// a breadth-first expansion in which every alternative of every choice is
// committed on its own clone, so they partition the tree; each is searched to
// the end by a sequential engine unless a limit stops the whole search. The
// shared bound only ever holds the cost of a reported solution, so it prunes
// nothing better than the final best.
#include "gecode/gecode.h"

#include <gecode/int.hh>
#include <gecode/search.hh>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

using namespace Gecode;

namespace twinsieve {
namespace {

// The best cost reported so far, read by the bound propagators of every
// space of one search (clones included), which keep it alive by counting.
struct SharedBound {
  explicit SharedBound(bool max) : maximize(max) {}
  const bool maximize;
  std::atomic<long long> best{LLONG_MIN};  // LLONG_MIN: no solution yet
  std::atomic<long> references{1};

  void acquire() { references.fetch_add(1, std::memory_order_relaxed); }
  void release() {
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
};

// cost > best (maximize) or cost < best, for the best of the moment. Runs
// when the cost's bounds move; the engine's own constrain covers the rest.
class BoundPropagator : public UnaryPropagator<Int::IntView, Int::PC_INT_BND> {
  using Base = UnaryPropagator<Int::IntView, Int::PC_INT_BND>;
  SharedBound* bound;

  BoundPropagator(Home home, Int::IntView x, SharedBound* b) : Base(home, x), bound(b) {
    bound->acquire();
    home.notice(*this, AP_DISPOSE);
  }
  BoundPropagator(Space& home, BoundPropagator& p) : Base(home, p), bound(p.bound) {
    bound->acquire();
  }

 public:
  static ExecStatus post(Home home, Int::IntView x, SharedBound* b) {
    (void)new (home) BoundPropagator(home, x, b);
    return ES_OK;
  }
  Propagator* copy(Space& home) override { return new (home) BoundPropagator(home, *this); }
  ExecStatus propagate(Space& home, const ModEventDelta&) override {
    const long long best = bound->best.load(std::memory_order_acquire);
    if (best == LLONG_MIN) return ES_FIX;
    if (bound->maximize) {
      if (best >= Int::Limits::max) return ES_FAILED;
      GECODE_ME_CHECK(x0.gq(home, static_cast<int>(best + 1)));
    } else {
      if (best <= Int::Limits::min) return ES_FAILED;
      GECODE_ME_CHECK(x0.lq(home, static_cast<int>(best - 1)));
    }
    return ES_FIX;
  }
  std::size_t dispose(Space& home) override {
    home.ignore(*this, AP_DISPOSE);
    bound->release();
    (void)Base::dispose(home);
    return sizeof(*this);
  }
};

struct Objective {
  bool active = false;  // false: depth-first search for every solution
  bool maximize = true;
  std::function<IntVar(Space&)> cost;
};

// Posts cost better than best on s (not yet propagated).
void postBetter(Space& s, const Objective& obj, long long best) {
  if (best == LLONG_MIN) return;
  const IntVar c = obj.cost(s);
  if (obj.maximize) {
    if (best >= Int::Limits::max) s.fail();
    else rel(s, c, IRT_GR, static_cast<int>(best));
  } else {
    if (best <= Int::Limits::min) s.fail();
    else rel(s, c, IRT_LE, static_cast<int>(best));
  }
}

using Clock = std::chrono::steady_clock;

struct Shared {
  Shared(const Objective& o, const ParallelSolution& s, const ParallelOptions& opt)
      : obj(o), onSolution(s), options(opt) {}
  const Objective& obj;
  const ParallelSolution& onSolution;
  const ParallelOptions& options;
  Clock::time_point deadline;
  SharedBound* bound = nullptr;

  std::mutex lock;  // reports, the end, the first exception
  unsigned long long solutions = 0;
  std::atomic<bool> abort{false};
  ParallelEnd end = ParallelEnd::Complete;
  std::exception_ptr error;
  std::atomic<unsigned long long> nodes{0}, fails{0};  // kept only with a limit on them

  // The first limit reached names the end.
  void stopWith(ParallelEnd why) {
    std::lock_guard<std::mutex> guard(lock);
    if (!abort.load()) end = why;
    abort.store(true);
  }
  bool timeUp() const { return options.timeLimitMs != 0 && Clock::now() >= deadline; }

  // A solution found by some engine: reported when it is (still) better than
  // the best, or always in depth-first search. Deletes it.
  void report(Space* sol) {
    {
      std::lock_guard<std::mutex> guard(lock);
      bool take = !abort.load();
      if (take && obj.active) {
        const long long c = obj.cost(*sol).val();
        const long long best = bound->best.load(std::memory_order_relaxed);
        take = best == LLONG_MIN || (obj.maximize ? c > best : c < best);
        if (take) bound->best.store(c, std::memory_order_release);
      }
      if (take) {
        onSolution(*sol);
        ++solutions;
        if (options.solutionLimit != 0 && solutions >= options.solutionLimit) {
          end = ParallelEnd::SolutionLimit;
          abort.store(true);
        }
      }
    }
    delete sol;
  }
};

// Each engine's stop: the whole search's abort flag, the time limit, and the
// node and failure limits over all threads.
class WorkerStop : public Search::Stop {
 public:
  explicit WorkerStop(Shared& s) : shared(s) {}
  void restartEngine() { seenNodes = seenFails = 0; }
  bool stop(const Search::Statistics& s, const Search::Options&) override {
    if (shared.abort.load(std::memory_order_relaxed)) return true;
    if (shared.timeUp()) {
      shared.stopWith(ParallelEnd::TimeLimit);
      return true;
    }
    const ParallelOptions& o = shared.options;
    if (over(shared.nodes, s.node, seenNodes, o.nodeLimit)) {
      shared.stopWith(ParallelEnd::NodeLimit);
      return true;
    }
    if (over(shared.fails, s.fail, seenFails, o.failLimit)) {
      shared.stopWith(ParallelEnd::FailLimit);
      return true;
    }
    return false;
  }

 private:
  // Adds this engine's progress since the last call to the search's total;
  // whether the total reached limit (0: no limit, nothing counted).
  static bool over(std::atomic<unsigned long long>& total, unsigned long long now,
                   unsigned long long& seen, unsigned long long limit) {
    if (limit == 0) return false;
    const unsigned long long sum = total.fetch_add(now - seen) + (now - seen);
    seen = now;
    return sum >= limit;
  }
  Shared& shared;
  unsigned long long seenNodes = 0, seenFails = 0;
};

void add(Search::Statistics& to, const Search::Statistics& s) {
  const unsigned long depth = std::max(to.depth, s.depth);
  to += s;
  to.depth = depth;
}

// Splits root (stable, not failed) breadth first into about `target`
// subproblems, reporting the solutions met on the way. Counts the expanded
// nodes and failures as an engine would.
std::vector<Space*> split(Space* root, std::size_t target, Shared& shared,
                          Search::Statistics& stat) {
  std::deque<std::pair<Space*, unsigned long>> open;  // (space, depth)
  open.emplace_back(root, 0);
  const ParallelOptions& o = shared.options;
  while (!open.empty() && open.size() < target && !shared.abort.load()) {
    if (shared.timeUp()) {
      shared.stopWith(ParallelEnd::TimeLimit);
      break;
    }
    if (o.nodeLimit != 0 && stat.node >= o.nodeLimit) {
      shared.stopWith(ParallelEnd::NodeLimit);
      break;
    }
    if (o.failLimit != 0 && stat.fail >= o.failLimit) {
      shared.stopWith(ParallelEnd::FailLimit);
      break;
    }
    Space* s = open.front().first;
    const unsigned long depth = open.front().second;
    open.pop_front();
    if (shared.obj.active) postBetter(*s, shared.obj, shared.bound->best.load());
    StatusStatistics ss;
    const SpaceStatus st = s->status(ss);
    stat.propagate += ss.propagate;
    if (st == SS_FAILED) {
      ++stat.fail;
      delete s;
      continue;
    }
    if (st == SS_SOLVED) {
      ++stat.node;
      shared.report(s);
      continue;
    }
    ++stat.node;
    stat.depth = std::max(stat.depth, depth + 1);
    const Choice* c = s->choice();
    const unsigned int alternatives = c->alternatives();
    std::vector<Space*> children;
    for (unsigned int a = 0; a + 1 < alternatives; ++a) children.push_back(s->clone());
    children.push_back(s);
    for (unsigned int a = 0; a < alternatives; ++a) {
      children[a]->commit(*c, a);
      open.emplace_back(children[a], depth + 1);
    }
    delete c;
  }
  shared.nodes.store(stat.node);
  shared.fails.store(stat.fail);
  std::vector<Space*> out;
  for (auto& e : open) out.push_back(e.first);
  if (shared.abort.load()) {
    for (Space* s : out) delete s;
    out.clear();
  }
  return out;
}

void worker(Shared& shared, std::vector<Space*>& tasks, std::atomic<std::size_t>& next,
            Search::Statistics& stat) {
  try {
    WorkerStop stop(shared);
    for (;;) {
      if (shared.abort.load()) break;
      const std::size_t k = next.fetch_add(1);
      if (k >= tasks.size()) break;
      Space* s = tasks[k];
      tasks[k] = nullptr;
      if (shared.obj.active) postBetter(*s, shared.obj, shared.bound->best.load());
      Search::Options o;
      o.threads = 1;
      o.c_d = shared.options.c_d;
      o.a_d = shared.options.a_d;
      o.stop = &stop;
      o.clone = false;  // the engine takes s
      stop.restartEngine();
      if (shared.obj.active) {
        BAB<Space> engine(s, o);
        while (Space* sol = engine.next()) shared.report(sol);
        add(stat, engine.statistics());
      } else {
        DFS<Space> engine(s, o);
        while (Space* sol = engine.next()) shared.report(sol);
        add(stat, engine.statistics());
      }
    }
  } catch (...) {
    std::lock_guard<std::mutex> guard(shared.lock);
    if (!shared.error) shared.error = std::current_exception();
    shared.abort.store(true);
  }
}

ParallelResult search(Space& root, const Objective& obj, const ParallelSolution& onSolution,
                      const ParallelOptions& options) {
  Shared shared(obj, onSolution, options);
  shared.deadline = Clock::now() + std::chrono::milliseconds(options.timeLimitMs);
  ParallelResult result;
  StatusStatistics rootStat;
  if (root.status(rootStat) == SS_FAILED) {
    result.statistics.fail = 1;
    result.statistics.propagate = rootStat.propagate;
    return result;
  }
  result.statistics.propagate = rootStat.propagate;
  Space* start = root.clone();
  if (obj.active) {
    shared.bound = new SharedBound(obj.maximize);
    try {
      if (BoundPropagator::post(*start, Int::IntView(obj.cost(*start)), shared.bound) != ES_OK)
        start->fail();
    } catch (...) {
      delete start;
      shared.bound->release();
      throw;
    }
  }
  const unsigned int threads = std::max(1u, options.threads);
  std::vector<Space*> tasks;
  try {
    if (threads == 1) tasks.push_back(start);
    else
      tasks = split(start, static_cast<std::size_t>(threads) * std::max(1u, options.subproblemsPerThread),
                    shared, result.statistics);
  } catch (...) {
    if (shared.bound) shared.bound->release();
    throw;
  }

  std::atomic<std::size_t> next{0};
  std::vector<Search::Statistics> stats(threads);
  if (threads == 1) {
    worker(shared, tasks, next, stats[0]);
  } else {
    std::vector<std::thread> pool;
    for (unsigned int t = 0; t < threads; ++t)
      pool.emplace_back(worker, std::ref(shared), std::ref(tasks), std::ref(next), std::ref(stats[t]));
    for (std::thread& t : pool) t.join();
  }
  for (Space* s : tasks) delete s;  // left by a limit
  for (const Search::Statistics& s : stats) add(result.statistics, s);
  if (shared.bound) shared.bound->release();
  if (shared.error) std::rethrow_exception(shared.error);
  result.end = shared.end;
  result.solutions = shared.solutions;
  return result;
}

}  // namespace

ParallelResult parallelDFS(Space& root, const ParallelSolution& onSolution,
                           const ParallelOptions& options) {
  return search(root, Objective(), onSolution, options);
}

ParallelResult parallelBAB(IntMaximizeSpace& root, const ParallelSolution& onSolution,
                           const ParallelOptions& options) {
  return parallelBAB(
      root, [](Space& s) { return static_cast<IntMaximizeSpace&>(s).cost(); }, true, onSolution,
      options);
}

ParallelResult parallelBAB(IntMinimizeSpace& root, const ParallelSolution& onSolution,
                           const ParallelOptions& options) {
  return parallelBAB(
      root, [](Space& s) { return static_cast<IntMinimizeSpace&>(s).cost(); }, false, onSolution,
      options);
}

ParallelResult parallelBAB(Space& root, const std::function<IntVar(Space&)>& cost, bool maximize,
                           const ParallelSolution& onSolution, const ParallelOptions& options) {
  Objective obj;
  obj.active = true;
  obj.maximize = maximize;
  obj.cost = cost;
  return search(root, obj, onSolution, options);
}

}  // namespace twinsieve
