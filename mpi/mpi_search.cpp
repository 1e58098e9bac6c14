// mpi_search.cpp - the search across MPI ranks: the paths that name
// subproblems, the one-thread depth-first explorer each rank runs on its
// subproblems (recomputation, the run's best cost posted at every node, its
// shallowest open alternative given away on request), rank 0's coordinator
// (the first cut, the queue, splits for idle ranks, the bound, limits, the
// end) and the other ranks' loop.
//
// Correctness rests on the bookkeeping: every alternative of every choice is
// either searched by the rank that met the choice or given away as a path,
// exactly once; rank 0 ends a complete run only when its queue is empty, no
// split is outstanding and every rank has said it is idle. MPI keeps the
// order of the messages from one rank to another, so a rank's solutions and
// given-away paths reach rank 0 before the idle message that follows them.
// All MPI calls are made by the calling thread.
#include "mpi/mpi_search.h"
#include "gecode/search/recomputation.h"

#include <gecode/int.hh>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <deque>
#include <list>
#include <thread>
#include <utility>
#include <vector>

using namespace Gecode;

namespace twinsieve {

MpiError::MpiError(const char* what) : Exception("twinsieve::mpi", what) {}

namespace {

constexpr long long kNoBound = LLONG_MIN;
// Nodes between two looks at the messages (and at the limits).
constexpr unsigned int kPollNodes = 8;
// How long a rank that had nothing to give is left alone.
constexpr auto kSplitRetry = std::chrono::milliseconds(5);

using Clock = std::chrono::steady_clock;
using Word = unsigned long long;
// A path from the root: per choice, the alternative, the archive's length
// and the archive's words.
using Path = std::vector<Word>;

enum Tag : int {
  kWork = 1,  // 0 -> r: a path to search
  kBound,     // 0 -> r: the best cost
  kSplit,     // 0 -> r: give an open alternative away
  kEnd,       // 0 -> r: stop, send the statistics
  kResult,    // 0 -> r: the run's result
  kAllow,     // 0 -> r: the caps of its allowance
  kIdle,      // r -> 0: statistics; no work left
  kAsk,       // r -> 0: statistics; its allowance is spent
  kSolution,  // r -> 0: cost, then the solution's path
  kGive,      // r -> 0: 1 and a path, or 0
  kStopped,   // r -> 0: the stop callback said so
  kFinal,     // r -> 0: statistics, after kEnd
  kAbort,     // either way: the sender ended with an error
  kTags = 16  // MPI tag: kind + kTags * (the run's number modulo kRuns)
};
constexpr int kRuns = 2000;  // kTags * kRuns stays within MPI's least MPI_TAG_UB

// Runs on one communicator share its copy (made once: duplicating and
// freeing a communicator per run can wait for ever on sends an aborted run
// left behind), told apart by their number in every tag. What an earlier
// run left unread is read and dropped.
struct Shared {
  MPI_Comm parent, comm;
  int runs;
};
Shared& sharedFor(MPI_Comm parent) {
  static std::list<Shared> all;
  for (Shared& s : all)
    if (s.parent == parent) return s;
  MPI_Comm comm;
  if (MPI_Comm_dup(parent, &comm) != MPI_SUCCESS)
    throw MpiError("the communicator could not be copied (is MPI initialised?)");
  // Errors come back as codes (and become MpiError) instead of ending the process.
  MPI_Comm_set_errhandler(comm, MPI_ERRORS_RETURN);
  all.push_back(Shared{parent, comm, 0});
  return all.back();
}

void check(int rc, const char* what) {
  if (rc != MPI_SUCCESS) throw MpiError(what);
}

struct Objective {
  bool active = false;  // false: every solution
  bool maximize = true;
  std::function<IntVar(Space&)> cost;

  bool better(long long c, long long best) const {
    return best == kNoBound || (maximize ? c > best : c < best);
  }
  // Posts "better than best" on s unless s was constrained to it already.
  void constrain(Space& s, long long best, long long& seen) const {
    if (!active || best == kNoBound || best == seen) return;
    seen = best;
    const IntVar c = cost(s);
    if (maximize ? best >= Int::Limits::max : best <= Int::Limits::min) s.fail();
    else rel(s, c, maximize ? IRT_GR : IRT_LE, static_cast<int>(best));
  }
};

void appendStep(Path& p, const Choice& c, unsigned int alt) {
  Archive a;
  c.archive(a);
  p.push_back(alt);
  p.push_back(static_cast<Word>(a.size()));
  for (int i = 0; i < a.size(); ++i) p.push_back(a[i]);
}

// Commits the steps in [w, end) on s. Each choice is made again by the
// space itself and taken when its archive is the path's (a node of the same
// model), else rebuilt from the path's archive (a brancher whose choices
// depend on the search so far). Making it again comes first because an
// archive is only as good as the brancher's archive(): the root-solution
// brancher's (gecode/root_solution.cpp) does not read back what it writes.
void commitPath(Space& s, const Word* w, const Word* end) {
  while (w < end) {
    const unsigned int alt = static_cast<unsigned int>(*w++);
    const Word n = *w++;
    if (s.status() != SS_BRANCH) throw MpiError("a path from rank 0 does not fit this rank's model");
    const Choice* c = s.choice();
    Path again;
    appendStep(again, *c, 0);
    if (again[1] != n || !std::equal(again.begin() + 2, again.end(), w)) {
      delete c;
      Archive a;
      for (Word i = 0; i < n; ++i) a << static_cast<unsigned int>(w[i]);
      c = s.choice(a);
    }
    w += n;
    s.commit(*c, alt);
    delete c;
  }
}

Word steps(const Word* w, const Word* end) {
  Word n = 0;
  for (; w < end; w += 2 + w[1]) ++n;
  return n;
}

// Statistics in a message: node, fail, propagate, depth.
constexpr std::size_t kStatWords = 4;
void putStatistics(Path& to, const Search::Statistics& s) {
  to.insert(to.end(), {Word(s.node), Word(s.fail), Word(s.propagate), Word(s.depth)});
}
Search::Statistics getStatistics(const Word* w) {
  Search::Statistics s;
  s.node = w[0];
  s.fail = w[1];
  s.propagate = w[2];
  s.depth = w[3];
  return s;
}
void add(Search::Statistics& to, const Search::Statistics& s) {
  const unsigned long depth = std::max(to.depth, s.depth);
  to += s;
  to.depth = depth;
}

// Under a node or failure limit, what a rank may spend: caps on its
// explorer's counts, raised by rank 0 in shares, so that the ranks together
// never pass the limit however late their messages are. No limit: no cap.
struct Allowance {
  static constexpr Word kNone = ~Word(0);
  Word nodes = kNone, fails = kNone;

  explicit Allowance(const MpiOptions& o)
      : nodes(o.nodeLimit != 0 ? 0 : kNone), fails(o.failLimit != 0 ? 0 : kNone) {}
  // Nodes that may run now: each fails at most once.
  unsigned int now(const Search::Statistics& s) const {
    return static_cast<unsigned int>(
        std::min<Word>({kPollNodes, nodes - std::min<Word>(nodes, s.node),
                        fails - std::min<Word>(fails, s.fail)}));
  }
  void raise(Word n, Word f) {
    if (nodes != kNone) nodes += n;
    if (fails != kNone) fails += f;
  }
};

// A wait between looks at the messages, short enough not to be felt.
void nap() { std::this_thread::sleep_for(std::chrono::microseconds(50)); }

// Sends that complete in the background (a blocking send to a rank that is
// sending to us as well could wait for ever), kept until MPI is done with them.
class Channel {
 public:
  Channel(MPI_Comm c, int run) : comm(c), base(kTags * (run % kRuns)) {}
  // Sends still on their way (the run ended early) finish on their own;
  // their data must outlive them, so it stays with the process. Freeing it
  // would let a receiver read freed memory as a path.
  ~Channel() {
    static std::list<Path> unsent;
    for (Pending& p : pending) {
      MPI_Request_free(&p.request);
      unsent.push_back(std::move(p.data));
    }
  }

  void send(int to, int tag, Path data) {
    pending.emplace_back();
    Pending& p = pending.back();
    p.data = std::move(data);
    check(MPI_Isend(p.data.data(), static_cast<int>(p.data.size()), MPI_UNSIGNED_LONG_LONG, to,
                    base + tag, comm, &p.request),
          "a send to another rank failed");
    flush();
  }
  void flush() { check(testAll(), "a send to another rank failed"); }
  void finish() {
    for (Pending& p : pending)
      check(MPI_Wait(&p.request, MPI_STATUS_IGNORE), "a send to another rank failed");
    pending.clear();
  }
  // The next message from anyone, if there is one.
  // After an error on some rank: drops what arrives until every rank has
  // stopped sending and every send is through, so that nothing is left on
  // its way (MPI_Finalize would wait for it). Errors here are ignored: the
  // run is over anyway.
  void settle() {
    Path drop;
    int from = 0, tag = 0;
    const auto dropAll = [&] {
      try {
        while (receiveAny(from, tag, drop)) {
        }
      } catch (const MpiError&) {
      }
    };
    for (int phase = 0; phase < 2; ++phase) {
      while (phase == 1 && !pending.empty()) {
        dropAll();
        if (testAll() != MPI_SUCCESS) return;
      }
      MPI_Request barrier;
      if (MPI_Ibarrier(comm, &barrier) != MPI_SUCCESS) return;
      for (int done = 0; !done;) {
        dropAll();
        if (MPI_Test(&barrier, &done, MPI_STATUS_IGNORE) != MPI_SUCCESS) return;
        if (!done) nap();
      }
    }
  }

  bool receive(int& from, int& tag, Path& data) {
    flush();
    if (!receiveAny(from, tag, data)) return false;
    tag -= base;
    if (tag == kAbort)
      throw MpiError(from == 0 ? "rank 0 ended the run with an error"
                               : "another rank ended with an error");
    return true;
  }

 private:
  int testAll() {
    for (auto it = pending.begin(); it != pending.end();) {
      int done = 0;
      const int rc = MPI_Test(&it->request, &done, MPI_STATUS_IGNORE);
      if (rc != MPI_SUCCESS) return rc;
      it = done ? pending.erase(it) : std::next(it);
    }
    return MPI_SUCCESS;
  }

  // A message of this run, if one is there; an earlier run's are dropped.
  bool receiveAny(int& from, int& tag, Path& data) {
    for (;;) {
      int flag = 0;
      MPI_Status st;
      check(MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, comm, &flag, &st),
            "a receive from another rank failed");
      if (!flag) return false;
      int count = 0;
      check(MPI_Get_count(&st, MPI_UNSIGNED_LONG_LONG, &count), "a receive failed");
      data.resize(static_cast<std::size_t>(count));
      from = st.MPI_SOURCE;
      tag = st.MPI_TAG;
      check(MPI_Recv(data.data(), count, MPI_UNSIGNED_LONG_LONG, from, tag, comm, MPI_STATUS_IGNORE),
            "a receive from another rank failed");
      if (tag - base >= 0 && tag - base < kTags) return true;  // else an earlier run's
    }
  }

  struct Pending {
    Path data;
    MPI_Request request;
  };
  MPI_Comm comm;
  int base;
  std::list<Pending> pending;  // stable addresses for MPI
};

// Depth-first search of one subproblem at a time, on a path with
// recomputation as Gecode's engines keep it (recomputation.h), its stored
// clones made to beat the best cost before a rebuild from them.
class Explorer {
 public:
  using Found = std::function<void(Space& solution, long long cost)>;

  Explorer(const Space& r, const Objective& o, const MpiOptions& options)
      : root(r), obj(o), dfs(options.c_d, options.a_d, statistics) {}
  ~Explorer() { clear(); }
  Explorer(const Explorer&) = delete;
  Explorer& operator=(const Explorer&) = delete;

  bool active() const { return cur || !dfs.stack.empty(); }

  void start(const Word* w, const Word* end) {
    clear();
    prefix.assign(w, end);
    prefixDepth = steps(w, end);
    cur = root.clone();
    commitPath(*cur, w, end);
    curBound = kNoBound;
    dfs.restart();
  }

  void clear() {
    delete cur;
    cur = nullptr;
    dfs.clear();
  }

  // Up to n nodes of the subproblem.
  void run(unsigned int n, const Found& found) {
    const auto constrain = [this](Space& s, long long& seen) {
      if (!obj.active || best == kNoBound || seen == best) return false;
      obj.constrain(s, best, seen);
      return true;
    };
    for (unsigned int i = 0; i < n; ++i) {
      if (!cur && !dfs.backtrack(cur, curBound, constrain)) return;
      obj.constrain(*cur, best, curBound);
      StatusStatistics ss;
      const SpaceStatus st = cur->status(ss);
      statistics.propagate += ss.propagate;
      ++statistics.node;
      if (st == SS_FAILED) {
        ++statistics.fail;
      } else if (st == SS_SOLVED) {
        const long long c = obj.active ? obj.cost(*cur).val() : 0;
        if (!obj.active || obj.better(c, best)) {
          if (obj.active) best = c;
          found(*cur, c);
        }
      } else {
        dfs.descend(*cur, curBound, prefixDepth);
        continue;
      }
      delete cur;
      cur = nullptr;
    }
  }

  // The path of the node being searched (a solution's, in found).
  Path path() {
    Path p = prefix;
    for (Entry& e : dfs.stack) appendEntry(p, e, e.alt);
    return p;
  }

  // The shallowest open alternative as a path, no longer this explorer's.
  bool split(Path& out) {
    std::vector<Entry>& s = dfs.stack;
    for (std::size_t k = 0; k < s.size(); ++k)
      if (dfs.open(s[k])) {
        out = prefix;
        for (std::size_t j = 0; j < k; ++j) appendEntry(out, s[j], s[j].alt);
        appendEntry(out, s[k], s[k].free++);
        return true;
      }
    return false;
  }

  long long best = kNoBound;
  Search::Statistics statistics;

 private:
  // Per entry, the choice's archive, made when first asked for.
  using Stack = RecomputationPath<Path>;
  using Entry = Stack::Entry;

  static void appendEntry(Path& p, Entry& e, unsigned int alt) {
    if (e.extra.empty()) {
      appendStep(e.extra, *e.choice, 0);
      e.extra.erase(e.extra.begin());  // the alternative goes in front per use
    }
    p.push_back(alt);
    p.insert(p.end(), e.extra.begin(), e.extra.end());
  }

  const Space& root;
  const Objective& obj;
  Path prefix;
  Word prefixDepth = 0;
  Space* cur = nullptr;
  long long curBound = kNoBound;
  Stack dfs;
};

// What every rank shares.
struct Setting {
  MPI_Comm comm;
  int run;  // this run's number on comm
  int rank, ranks;
  const Space& root;
  const Objective& obj;
  const MpiOptions& options;

  bool stopAsked() const { return options.stop && options.stop(); }
  // Words of a result message: end, solutions, subproblems, statistics.
  static constexpr std::size_t kResultWords = 3 + kStatWords;
};

MpiResult resultFrom(const Path& m, const Setting& s) {
  MpiResult r;
  r.end = static_cast<ParallelEnd>(m[0]);
  r.solutions = m[1];
  r.subproblems = m[2];
  r.statistics = getStatistics(m.data() + 3);
  r.rank = s.rank;
  r.ranks = s.ranks;
  return r;
}

// Rank 0: cuts the tree, hands out and splits subproblems, reports
// solutions, keeps the limits, ends the run.
class Coordinator {
 public:
  Coordinator(const Setting& s, Channel& c, const ParallelSolution& onSolution)
      : set(s), report(onSolution), channel(c), explorer(s.root, s.obj, s.options),
        ranks(static_cast<std::size_t>(s.ranks), Rank(s.options)), ownAllowance(s.options),
        nodesLeft(s.options.nodeLimit), failsLeft(s.options.failLimit) {}

  MpiResult run() {
    start = Clock::now();
    cut();
    while (!over) {
      Path m;
      int from = 0, tag = 0;
      bool quiet = true;
      while (!over && channel.receive(from, tag, m)) {
        handle(from, tag, m);
        quiet = false;
      }
      if (over) break;
      limits();
      if (over) break;
      assign();
      if (finished()) {
        stopWith(ParallelEnd::Complete);
        break;
      }
      if (explorer.active()) {
        const unsigned int n = ownAllowance.now(explorer.statistics);
        if (n == 0) allow(ownAllowance, explorer.statistics);
        else explorer.run(n, [this](Space& s, long long c) { found(&s, c, nullptr, nullptr); });
      } else if (quiet) {
        nap();
      }
    }
    return finish();
  }

 private:
  struct Rank {
    bool wanting = false;  // said idle, has been given nothing since
    bool asked = false;    // a split is outstanding
    Clock::time_point refused{};  // when it last had nothing to give
    Search::Statistics statistics;
    Allowance allowance;
    explicit Rank(const MpiOptions& o) : allowance(o) {}
  };

  // A share of what is left of the limits for a rank that has spent its
  // allowance, or the end when nothing is left of the limit it spent.
  bool allow(Allowance& a, const Search::Statistics& used) {
    const Word share = std::max<Word>(1, std::max(set.options.nodeLimit, set.options.failLimit) /
                                             (4 * Word(set.ranks)));
    if (a.nodes != Allowance::kNone && used.node >= a.nodes && nodesLeft == 0) {
      stopWith(ParallelEnd::NodeLimit);
      return false;
    }
    if (a.fails != Allowance::kNone && used.fail >= a.fails && failsLeft == 0) {
      stopWith(ParallelEnd::FailLimit);
      return false;
    }
    const Word n = std::min(share, nodesLeft), f = std::min(share, failsLeft);
    if (a.nodes != Allowance::kNone) nodesLeft -= n;
    if (a.fails != Allowance::kNone) failsLeft -= f;
    a.raise(n, f);
    return true;
  }

  // Breadth first from the root until there are enough open nodes for every
  // rank to get many.
  void cut() {
    std::deque<std::pair<Space*, Path>> frontier;
    frontier.emplace_back(set.root.clone(), Path());
    const std::size_t target =
        set.ranks == 1 ? 1 : std::size_t(std::max(1u, set.options.subproblemsPerRank)) * ranks.size();
    while (!frontier.empty() && frontier.size() < target && !over) {
      if ((set.options.nodeLimit != 0 && nodesLeft == 0) ||
          (set.options.failLimit != 0 && failsLeft == 0)) {
        stopWith(set.options.nodeLimit != 0 && nodesLeft == 0 ? ParallelEnd::NodeLimit
                                                              : ParallelEnd::FailLimit);
        break;
      }
      Space* s = frontier.front().first;
      Path p = std::move(frontier.front().second);
      frontier.pop_front();
      long long seen = kNoBound;
      set.obj.constrain(*s, best, seen);
      StatusStatistics ss;
      const SpaceStatus st = s->status(ss);
      own.propagate += ss.propagate;
      ++own.node;
      if (set.options.nodeLimit != 0) --nodesLeft;
      if (set.options.failLimit != 0 && st == SS_FAILED) --failsLeft;
      own.depth = std::max<unsigned long>(own.depth, steps(p.data(), p.data() + p.size()));
      if (st == SS_FAILED) {
        ++own.fail;
      } else if (st == SS_SOLVED) {
        found(s, set.obj.active ? set.obj.cost(*s).val() : 0, nullptr, nullptr);
      } else {
        const Choice* c = s->choice();
        for (unsigned int a = 0; a < c->alternatives(); ++a) {
          Space* child = a + 1 < c->alternatives() ? s->clone() : s;
          child->commit(*c, a);
          Path q = p;
          appendStep(q, *c, a);
          frontier.emplace_back(child, std::move(q));
        }
        delete c;
        limits();
        continue;
      }
      delete s;
      limits();
    }
    for (auto& f : frontier) {
      delete f.first;
      queue.push_back(std::move(f.second));
    }
    subproblems = queue.size();
  }

  // A solution: s itself (found here) or rebuilt from its path.
  void found(Space* s, long long cost, const Word* path, const Word* end) {
    if (set.options.solutionLimit != 0 && solutions >= set.options.solutionLimit) return;
    if (set.obj.active) {
      if (!set.obj.better(cost, best)) return;
      best = cost;
      explorer.best = set.obj.better(cost, explorer.best) ? cost : explorer.best;
      for (int r = 1; r < set.ranks; ++r) channel.send(r, kBound, Path{Word(cost)});
    }
    if (s) {
      report(*s);
    } else {
      Space* rebuilt = rebuild(cost, path, end);
      report(*rebuilt);
      delete rebuilt;
    }
    ++solutions;
    if (set.options.solutionLimit != 0 && solutions >= set.options.solutionLimit)
      stopWith(ParallelEnd::SolutionLimit);
  }

  // The solution at the end of a path from the root. Propagation here lacks
  // the bounds posted on the way, which may leave it unassigned: a solution
  // of the same cost is then searched for below it (there is one).
  Space* rebuild(long long cost, const Word* path, const Word* end) {
    Space* s = set.root.clone();
    commitPath(*s, path, end);
    if (set.obj.active) rel(*s, set.obj.cost(*s), IRT_EQ, static_cast<int>(cost));
    const SpaceStatus st = s->status();
    if (st == SS_SOLVED) return s;
    if (st == SS_BRANCH) {
      Search::Options o;
      o.clone = false;
      DFS<Space> dfs(s, o);
      if (Space* sol = dfs.next()) return sol;
    } else {
      delete s;
    }
    throw MpiError("a solution found on another rank could not be rebuilt on rank 0");
  }

  void handle(int from, int tag, const Path& m) {
    Rank& r = ranks[static_cast<std::size_t>(from)];
    switch (tag) {
      case kIdle:
        r.wanting = true;
        r.statistics = getStatistics(m.data());
        break;
      case kAsk:
        r.statistics = getStatistics(m.data());
        if (allow(r.allowance, r.statistics))
          channel.send(from, kAllow, Path{r.allowance.nodes, r.allowance.fails});
        break;
      case kSolution:
        found(nullptr, static_cast<long long>(m[0]), m.data() + 1, m.data() + m.size());
        break;
      case kGive:
        r.asked = false;
        --outstanding;
        if (m[0]) {
          queue.emplace_back(m.begin() + 1, m.end());
          ++subproblems;
        } else {
          r.refused = Clock::now();
        }
        break;
      case kStopped:
        stopWith(ParallelEnd::Stopped);
        break;
      default:
        break;
    }
  }

  Search::Statistics total() const {
    Search::Statistics t = own;
    add(t, explorer.statistics);
    for (const Rank& r : ranks) add(t, r.statistics);
    return t;
  }

  void limits() {
    if (over) return;
    const MpiOptions& o = set.options;
    if (o.timeLimitMs != 0 && Clock::now() - start >= std::chrono::milliseconds(o.timeLimitMs)) {
      stopWith(ParallelEnd::TimeLimit);
    } else if (set.stopAsked()) {
      stopWith(ParallelEnd::Stopped);
    }
  }

  void stopWith(ParallelEnd why) {
    if (over) return;
    over = true;
    end = why;
  }

  // Work for every idle rank: from the queue, else split off busy ranks.
  void assign() {
    const auto give = [this](int r) {
      if (r == 0) {
        explorer.start(queue.front().data(), queue.front().data() + queue.front().size());
      } else {
        channel.send(r, kWork, std::move(queue.front()));
        ranks[static_cast<std::size_t>(r)].wanting = false;
      }
      queue.pop_front();
    };
    std::size_t idle = 0;
    for (int r = 1; r < set.ranks; ++r)
      if (ranks[static_cast<std::size_t>(r)].wanting) {
        if (queue.empty()) ++idle;
        else give(r);
      }
    if (!explorer.active()) {
      if (queue.empty()) ++idle;
      else give(0);
    }
    // One split asked per idle rank; rank 0 splits its own at once.
    const Clock::time_point now = Clock::now();
    for (int r = 0; r < set.ranks && outstanding < idle; ++r) {
      Rank& k = ranks[static_cast<std::size_t>(r)];
      if (r == 0) {
        Path p;
        if (explorer.active() && explorer.split(p)) {
          queue.push_back(std::move(p));
          ++subproblems;
          --idle;
        }
      } else if (!k.wanting && !k.asked && now - k.refused >= kSplitRetry) {
        channel.send(r, kSplit, Path());
        k.asked = true;
        ++outstanding;
      }
    }
    if (!queue.empty() && idle > 0) assign();
  }

  bool finished() const {
    if (!queue.empty() || outstanding != 0 || explorer.active()) return false;
    for (int r = 1; r < set.ranks; ++r)
      if (!ranks[static_cast<std::size_t>(r)].wanting) return false;
    return true;
  }

  // Every rank told to stop; their statistics (and the solutions still on
  // their way) collected; the result sent to all. After a stop from outside
  // (a signal: mpirun may be ending the ranks, and will not wait long) the
  // result goes out at once, with the statistics rank 0 has.
  MpiResult finish() {
    explorer.clear();
    for (int r = 1; r < set.ranks; ++r) channel.send(r, kEnd, Path());
    std::vector<bool> done(ranks.size(), end == ParallelEnd::Stopped);
    int waiting = end == ParallelEnd::Stopped ? 0 : set.ranks - 1;
    while (waiting > 0) {
      Path m;
      int from = 0, tag = 0;
      if (!channel.receive(from, tag, m)) {
        nap();
        continue;
      }
      if (tag == kFinal && !done[static_cast<std::size_t>(from)]) {
        done[static_cast<std::size_t>(from)] = true;
        ranks[static_cast<std::size_t>(from)].statistics = getStatistics(m.data());
        --waiting;
      } else if (tag == kSolution) {
        found(nullptr, static_cast<long long>(m[0]), m.data() + 1, m.data() + m.size());
      }
    }
    Path r{Word(end), solutions, subproblems};
    putStatistics(r, total());
    for (int k = 1; k < set.ranks; ++k)
      if (done[static_cast<std::size_t>(k)]) channel.send(k, kResult, r);
    if (end != ParallelEnd::Stopped) channel.finish();
    return resultFrom(r, set);
  }

  const Setting& set;
  const ParallelSolution& report;
  Channel& channel;
  Explorer explorer;
  std::vector<Rank> ranks;
  std::deque<Path> queue;
  Search::Statistics own;  // the cut's nodes
  Allowance ownAllowance;
  Word nodesLeft, failsLeft;  // of the limits, not yet allowed to anyone
  Clock::time_point start;
  long long best = kNoBound;
  unsigned long long solutions = 0, subproblems = 0;
  std::size_t outstanding = 0;  // splits asked for, not answered
  bool over = false;
  ParallelEnd end = ParallelEnd::Complete;
};

// Every other rank: searches what it is given until told to end.
MpiResult follow(const Setting& set, Channel& channel) {
  Explorer explorer(set.root, set.obj, set.options);
  Allowance allowance(set.options);
  bool asked = false;
  const auto statistics = [&explorer] {
    Path p;
    putStatistics(p, explorer.statistics);
    return p;
  };
  channel.send(0, kIdle, statistics());
  bool stopSent = false;
  for (;;) {
    Path m;
    int from = 0, tag = 0;
    bool quiet = true;
    while (channel.receive(from, tag, m)) {
      quiet = false;
      if (tag == kWork) {
        explorer.start(m.data(), m.data() + m.size());
      } else if (tag == kAllow) {
        allowance.nodes = m[0];
        allowance.fails = m[1];
        asked = false;
      } else if (tag == kBound) {
        const long long c = static_cast<long long>(m[0]);
        if (set.obj.better(c, explorer.best)) explorer.best = c;
      } else if (tag == kSplit) {
        Path p{1};
        Path q;
        if (explorer.split(q)) p.insert(p.end(), q.begin(), q.end());
        else p[0] = 0;
        channel.send(0, kGive, std::move(p));
      } else if (tag == kEnd) {
        explorer.clear();
        channel.send(0, kFinal, statistics());
        Path r;
        while (!channel.receive(from, tag, r) || tag != kResult) nap();
        channel.finish();
        return resultFrom(r, set);
      }
    }
    if (!stopSent && set.stopAsked()) {
      channel.send(0, kStopped, Path());
      stopSent = true;
    }
    const unsigned int n = allowance.now(explorer.statistics);
    if (explorer.active() && n == 0) {
      if (!asked) channel.send(0, kAsk, statistics());
      asked = true;
      if (quiet) nap();
    } else if (explorer.active()) {
      explorer.run(n, [&](Space&, long long c) {
        Path p{Word(c)};
        const Path q = explorer.path();
        p.insert(p.end(), q.begin(), q.end());
        channel.send(0, kSolution, std::move(p));
      });
      if (!explorer.active()) channel.send(0, kIdle, statistics());
    } else if (quiet) {
      nap();
    }
  }
}

// What identifies a model, as far as a search sees it: the root's status,
// its propagator and brancher counts and, along the first dive from it
// (alternative 0 down to a leaf, a few hundred choices at most), every
// choice's archive and the propagation it took. The same build gives the
// same on every machine.
Word fingerprint(Space& root, SpaceStatus st) {
  Word h = 1469598103934665603ull;
  const auto mix = [&h](Word v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  mix(Word(st));
  if (st == SS_FAILED) return h;
  mix(PropagatorGroup::all.size(root));
  mix(BrancherGroup::all.size(root));
  Space* s = root.clone();
  for (int depth = 0; depth < 500; ++depth) {
    StatusStatistics ss;
    const SpaceStatus now = s->status(ss);
    mix(Word(now));
    mix(ss.propagate);
    if (now != SS_BRANCH) break;
    const Choice* c = s->choice();
    Path p;
    appendStep(p, *c, 0);
    for (Word w : p) mix(w);
    s->commit(*c, 0);
    delete c;
  }
  delete s;
  return h;
}

MpiResult search(Space& root, const Objective& obj, const ParallelSolution& onSolution,
                 const MpiOptions& options) {
  Shared& shared = sharedFor(options.comm);
  const MPI_Comm comm = shared.comm;
  const int run = shared.runs++;
  int rank = 0, size = 1;
  check(MPI_Comm_rank(comm, &rank), "MPI_Comm_rank failed");
  check(MPI_Comm_size(comm, &size), "MPI_Comm_size failed");

  StatusStatistics rootStat;
  const SpaceStatus st = root.status(rootStat);
  Word mine = fingerprint(root, st), low = 0, high = 0;
  check(MPI_Allreduce(&mine, &low, 1, MPI_UNSIGNED_LONG_LONG, MPI_MIN, comm), "MPI_Allreduce failed");
  check(MPI_Allreduce(&mine, &high, 1, MPI_UNSIGNED_LONG_LONG, MPI_MAX, comm), "MPI_Allreduce failed");
  if (low != high) throw MpiError("the ranks built different models (their roots differ)");
  MpiResult result;
  result.rank = rank;
  result.ranks = size;
  if (st == SS_FAILED) {
    result.statistics.fail = 1;
    result.statistics.propagate = rootStat.propagate;
    return result;
  }
  const Setting set{comm, run, rank, size, root, obj, options};
  // An error here (Gecode's, the callback's, MPI's) ends the run on every
  // rank: rank 0 tells the others, another rank tells rank 0, which tells
  // the rest. The message is tiny, so that the send does not wait.
  Channel channel(comm, run);
  try {
    if (rank == 0) {
      Coordinator c(set, channel, onSolution);
      result = c.run();
    } else {
      result = follow(set, channel);
    }
  } catch (...) {
    for (int r = 0; r < size; ++r)
      if (r != rank && (rank == 0 || r == 0))
        MPI_Send(nullptr, 0, MPI_UNSIGNED_LONG_LONG, r, kTags * (run % kRuns) + kAbort, comm);
    channel.settle();
    throw;
  }
  result.statistics.propagate += rootStat.propagate;
  return result;
}

}  // namespace

MpiResult mpiDFS(Space& root, const ParallelSolution& onSolution, const MpiOptions& options) {
  return search(root, Objective(), onSolution, options);
}

namespace {
template <class Minimax>
IntVar costOf(Space& s) {
  return static_cast<Minimax&>(s).cost();
}
}  // namespace

MpiResult mpiBAB(IntMaximizeSpace& root, const ParallelSolution& onSolution,
                 const MpiOptions& options) {
  return mpiBAB(root, costOf<IntMaximizeSpace>, true, onSolution, options);
}

MpiResult mpiBAB(IntMinimizeSpace& root, const ParallelSolution& onSolution,
                 const MpiOptions& options) {
  return mpiBAB(root, costOf<IntMinimizeSpace>, false, onSolution, options);
}

MpiResult mpiBAB(Space& root, const std::function<IntVar(Space&)>& cost, bool maximize,
                 const ParallelSolution& onSolution, const MpiOptions& options) {
  return search(root, Objective{true, maximize, cost}, onSolution, options);
}

}  // namespace twinsieve
