// parallel.cpp - twinsieve's parallel search over Gecode's public API
// (Space::status, choice, clone, commit): depth-first workers with
// recomputation that hand their shallowest open alternatives to idle
// threads, the best cost shared by all of them, limits, summed statistics.
// One thread runs Gecode's own sequential DFS or BAB (parallel_workers.h
// runs one worker instead, for the tests).
//
// Correctness rests on the bookkeeping alone: every alternative of every
// choice is committed exactly once, either by the worker that met the choice
// or, as a whole subtree, by the one it was handed to; the search ends when
// the queue is empty and no worker holds work, all under one lock. The shared
// bound only ever holds the cost of a reported solution, so it prunes nothing
// better than the final best; when it fails a stored clone, the alternatives
// dropped with it are those inside that node.
#include "gecode/search/parallel.h"
#include "gecode/search/parallel_workers.h"
#include "gecode/search/recomputation.h"

#include <gecode/int.hh>
#include <gecode/search.hh>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

using namespace Gecode;

namespace twinsieve {
namespace {

constexpr long long kNoBound = LLONG_MIN;

struct Objective {
  bool active = false;  // false: depth-first search for every solution
  bool maximize = true;
  std::function<IntVar(Space&)> cost;
};

// Posts "cost better than best" on s when best moved since the space saw it.
void constrainTo(Space& s, const Objective& obj, long long best, long long& seen) {
  if (!obj.active || best == seen) return;
  seen = best;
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

// A subtree to search: a space not yet propagated, and the bound it holds.
struct Task {
  Space* space;
  long long bound;
};

struct Shared {
  Shared(const Objective& o, const ParallelSolution& s, const ParallelOptions& opt)
      : obj(o), onSolution(s), options(opt) {}
  const Objective& obj;
  const ParallelSolution& onSolution;
  const ParallelOptions& options;
  Clock::time_point deadline;
  std::atomic<long long> best{kNoBound};

  // The queue of handed-over subtrees and the count of workers holding work.
  std::mutex queueLock;
  std::condition_variable queueChanged;
  std::deque<Task> queue;
  unsigned int busy = 0;
  std::atomic<unsigned int> waiting{0};  // idle workers: busy ones hand work over
  std::atomic<std::size_t> queued{0};     // queue.size(), read without the lock

  std::mutex reportLock;  // reports, the end, the first exception
  unsigned long long solutions = 0;
  std::atomic<bool> abort{false};
  ParallelEnd end = ParallelEnd::Complete;
  std::exception_ptr error;
  std::atomic<unsigned long long> nodes{0}, fails{0};  // kept only with a limit on them

  // The first limit reached names the end.
  void stopWith(ParallelEnd why) {
    {
      std::lock_guard<std::mutex> guard(reportLock);
      if (!abort.load()) end = why;
      abort.store(true);
    }
    std::lock_guard<std::mutex> guard(queueLock);
    queueChanged.notify_all();
  }

  // A solution: reported when it is (still) better than the best, or always
  // in depth-first search. Deletes it.
  void report(Space* sol) {
    bool stop = false;
    {
      std::lock_guard<std::mutex> guard(reportLock);
      bool take = !abort.load();
      if (take && obj.active) {
        const long long c = obj.cost(*sol).val();
        const long long b = best.load(std::memory_order_relaxed);
        take = b == kNoBound || (obj.maximize ? c > b : c < b);
        if (take) best.store(c, std::memory_order_release);
      }
      if (take) {
        onSolution(*sol);
        ++solutions;
        if (options.solutionLimit != 0 && solutions >= options.solutionLimit) {
          end = ParallelEnd::SolutionLimit;
          abort.store(true);
          stop = true;
        }
      }
    }
    delete sol;
    if (stop) {
      std::lock_guard<std::mutex> guard(queueLock);
      queueChanged.notify_all();
    }
  }

  // The next subtree for a worker that has none, or false when the search is
  // over (or stopped). Blocks while others may still hand work over.
  bool take(Task& t, bool wasBusy) {
    std::unique_lock<std::mutex> guard(queueLock);
    if (wasBusy) --busy;
    for (;;) {
      if (abort.load()) break;
      if (!queue.empty()) {
        t = queue.front();
        queue.pop_front();
        queued.store(queue.size());
        ++busy;
        return true;
      }
      if (busy == 0) break;
      waiting.fetch_add(1);
      queueChanged.wait(guard);
      waiting.fetch_sub(1);
    }
    queueChanged.notify_all();
    return false;
  }

  void give(const Task& t) {
    std::lock_guard<std::mutex> guard(queueLock);
    queue.push_back(t);
    queued.store(queue.size());
    queueChanged.notify_one();
  }

  bool timeUp() const { return options.timeLimitMs != 0 && Clock::now() >= deadline; }
  bool stopAsked() const { return options.stop && options.stop(); }
};

// One depth-first worker on a path with recomputation as Gecode's engines
// keep it (recomputation.h), its stored clones made to beat the shared best
// before a rebuild from them. Cloning at every node would serialise the
// threads on Gecode's shared heap lock.
class Worker {
 public:
  explicit Worker(Shared& s) : shared(s), path(s.options.c_d, s.options.a_d, statistics) {}

  void run() {
    try {
      Task t{nullptr, kNoBound};
      bool busy = false;
      while (shared.take(t, busy)) {
        busy = true;
        search(t);
      }
    } catch (...) {
      path.clear();
      {
        std::lock_guard<std::mutex> guard(shared.reportLock);
        if (!shared.error) shared.error = std::current_exception();
        shared.abort.store(true);
      }
      std::lock_guard<std::mutex> guard(shared.queueLock);
      shared.queueChanged.notify_all();
    }
  }

  Search::Statistics statistics;

 private:
  using Path = RecomputationPath<>;

  // "Better than the shared best" on a stored clone that last saw seen.
  bool constrainClone(Space& s, long long& seen) const {
    const long long best = shared.best.load(std::memory_order_acquire);
    if (!shared.obj.active || best == kNoBound || seen == best) return false;
    constrainTo(s, shared.obj, best, seen);
    return true;
  }

  // Hands the shallowest open alternative to an idle worker, rebuilt on a
  // clone of the nearest clone above it (the deeper entries may need it).
  void giveAway() {
    std::vector<Path::Entry>& stack = path.stack;
    for (std::size_t k = 0; k < stack.size(); ++k)
      if (path.open(stack[k])) {
        const std::size_t i = path.lastClone(k);
        Space* s = stack[i].space->clone();
        for (std::size_t j = i; j < k; ++j) s->commit(*stack[j].choice, stack[j].alt);
        s->commit(*stack[k].choice, stack[k].free++);
        shared.give(Task{s, stack[i].bound});
        return;
      }
  }

  bool limitReached() {
    if (shared.abort.load(std::memory_order_relaxed)) return true;
    if (shared.timeUp()) {
      shared.stopWith(ParallelEnd::TimeLimit);
      return true;
    }
    if (shared.stopAsked()) {
      shared.stopWith(ParallelEnd::Stopped);
      return true;
    }
    const ParallelOptions& o = shared.options;
    if (over(shared.nodes, statistics.node, seenNodes, o.nodeLimit)) {
      shared.stopWith(ParallelEnd::NodeLimit);
      return true;
    }
    if (over(shared.fails, statistics.fail, seenFails, o.failLimit)) {
      shared.stopWith(ParallelEnd::FailLimit);
      return true;
    }
    return false;
  }

  // Adds this worker's progress since the last call to the search's total;
  // whether the total reached limit (0: no limit, nothing counted).
  static bool over(std::atomic<unsigned long long>& total, unsigned long long now,
                   unsigned long long& seen, unsigned long long limit) {
    if (limit == 0) return false;
    const unsigned long long sum = total.fetch_add(now - seen) + (now - seen);
    seen = now;
    return sum >= limit;
  }

  void search(Task t) {
    Space* cur = t.space;
    long long bound = t.bound;
    path.restart();
    const auto constrain = [this](Space& s, long long& seen) { return constrainClone(s, seen); };
    for (;;) {
      if (!cur && !path.backtrack(cur, bound, constrain)) return;
      if (limitReached()) {
        delete cur;
        path.clear();
        return;
      }
      constrainTo(*cur, shared.obj, shared.best.load(std::memory_order_acquire), bound);
      StatusStatistics ss;
      const SpaceStatus st = cur->status(ss);
      statistics.propagate += ss.propagate;
      ++statistics.node;
      if (st == SS_FAILED) {
        ++statistics.fail;
        delete cur;
        cur = nullptr;
      } else if (st == SS_SOLVED) {
        shared.report(cur);
        cur = nullptr;
      } else {
        path.descend(*cur, bound);
        if (shared.waiting.load(std::memory_order_relaxed) >
            shared.queued.load(std::memory_order_relaxed))
          giveAway();
      }
    }
  }

  Shared& shared;
  Path path;
  unsigned long long seenNodes = 0, seenFails = 0;
};

// Gecode's own stop for the one-thread search: the limits of the options.
class SequentialStop : public Search::Stop {
 public:
  explicit SequentialStop(Shared& s) : shared(s) {}
  bool stop(const Search::Statistics& s, const Search::Options&) override {
    if (shared.abort.load(std::memory_order_relaxed)) return true;
    const ParallelOptions& o = shared.options;
    ParallelEnd why = ParallelEnd::Complete;
    if (shared.timeUp()) why = ParallelEnd::TimeLimit;
    else if (shared.stopAsked()) why = ParallelEnd::Stopped;
    else if (o.nodeLimit != 0 && s.node >= o.nodeLimit) why = ParallelEnd::NodeLimit;
    else if (o.failLimit != 0 && s.fail >= o.failLimit) why = ParallelEnd::FailLimit;
    if (why == ParallelEnd::Complete) return false;
    shared.stopWith(why);
    return true;
  }

 private:
  Shared& shared;
};

template <template <class> class Engine>
Search::Statistics sequential(Space* root, Shared& shared) {
  SequentialStop stop(shared);
  Search::Options o;
  o.threads = 1;
  o.c_d = shared.options.c_d;
  o.a_d = shared.options.a_d;
  o.stop = &stop;
  o.clone = false;  // the engine takes root
  Engine<Space> engine(root, o);
  while (Space* sol = engine.next()) shared.report(sol);
  return engine.statistics();
}

void add(Search::Statistics& to, const Search::Statistics& s) {
  const unsigned long depth = std::max(to.depth, s.depth);
  to += s;
  to.depth = depth;
}

// With workersAlone, one thread runs a worker, not Gecode's engine.
ParallelResult search(Space& root, const Objective& obj, const ParallelSolution& onSolution,
                      const ParallelOptions& options, bool workersAlone = false) {
  Shared shared(obj, onSolution, options);
  shared.deadline = Clock::now() + std::chrono::milliseconds(options.timeLimitMs);
  ParallelResult result;
  StatusStatistics rootStat;
  const SpaceStatus rootStatus = root.status(rootStat);
  result.statistics.propagate = rootStat.propagate;
  if (rootStatus == SS_FAILED) {
    result.statistics.fail = 1;
    return result;
  }
  Space* start = root.clone();
  const unsigned int threads = std::max(1u, options.threads);
  if (threads == 1 && !workersAlone) {
    add(result.statistics,
        obj.active ? sequential<BAB>(start, shared) : sequential<DFS>(start, shared));
  } else {
    shared.queue.push_back(Task{start, kNoBound});
    std::deque<Worker> workers;  // in place: a worker's path refers to its statistics
    for (unsigned int i = 0; i < threads; ++i) workers.emplace_back(shared);
    std::vector<std::thread> pool;
    pool.reserve(threads);
    // A thread the system refuses (threads or memory for its stack run out)
    // leaves the search to those that started: a worker joins only by taking
    // work, so the bookkeeping never waits for one that does not exist.
    try {
      for (Worker& w : workers) pool.emplace_back(&Worker::run, &w);
    } catch (const std::system_error&) {
    }
    if (pool.empty()) {
      for (Task& t : shared.queue) delete t.space;
      throw ThreadsUnavailable();
    }
    for (std::thread& t : pool) t.join();
    result.threads = static_cast<unsigned int>(pool.size());
    for (Task& t : shared.queue) delete t.space;  // left by a limit
    for (const Worker& w : workers) add(result.statistics, w.statistics);
  }
  if (shared.error) std::rethrow_exception(shared.error);
  result.end = shared.end;
  result.solutions = shared.solutions;
  return result;
}

Objective objective(const std::function<IntVar(Space&)>& cost, bool maximize) {
  Objective obj;
  obj.active = true;
  obj.maximize = maximize;
  obj.cost = cost;
  return obj;
}

}  // namespace

ThreadsUnavailable::ThreadsUnavailable()
    : Exception("twinsieve::parallel", "no search thread could be started (out of threads or memory)") {}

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
  return search(root, objective(cost, maximize), onSolution, options);
}

namespace workers {

ParallelResult dfs(Space& root, const ParallelSolution& onSolution,
                   const ParallelOptions& options) {
  return search(root, Objective(), onSolution, options, true);
}

ParallelResult bab(Space& root, const std::function<IntVar(Space&)>& cost, bool maximize,
                   const ParallelSolution& onSolution, const ParallelOptions& options) {
  return search(root, objective(cost, maximize), onSolution, options, true);
}

}  // namespace workers

}  // namespace twinsieve
