// test_fzn_runs.cpp - fzn-twinsieve run as a process the way MiniZinc and
// its users end it: a time limit shorter than the pre-proof searches, SIGINT
// and SIGTERM during the search (with and without -p, SIGINT also inherited
// ignored), threads the system will not create, and bad flag values. Each
// case is a row of one table; the runs' verdicts are their output and exit
// status, and time only as "ends within the limit plus a generous margin".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "bench/gen/dzn.h"
#include "bench/gen/mknap.h"

#if defined(__SANITIZE_ADDRESS__)
#define TWINSIEVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TWINSIEVE_ASAN 1
#endif
#endif

namespace {

struct Outcome {
  int status = -1;     // the exit status, or -1 when ended by a signal
  int signal = 0;      // the signal that ended it
  bool signalled = false;  // ours was sent
  std::string out, err;
  double seconds = 0;

  int solutions() const {
    int c = 0;
    for (std::size_t at = out.find("----------\n"); at != std::string::npos;
         at = out.find("----------\n", at + 1))
      ++c;
    return c;
  }
  bool has(const std::string& s) const { return out.find(s) != std::string::npos; }
};

struct Spawn {
  std::vector<std::string> args;
  int signalAfterFirst = 0;   // sent once the first solution's closing line is out
  bool ignoreSigint = false;  // inherited SIG_IGN, as from a shell's background job
  rlim_t addressSpace = 0;    // RLIMIT_AS in bytes (0: unchanged)
  rlim_t stack = 0;           // RLIMIT_STACK, the size of a new thread's stack (0: unchanged)
};

// A child that outlives this is killed and the case fails.
constexpr int kHangSeconds = 180;

Outcome spawn(const Spawn& s) {
  Outcome r;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return r;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    if (s.ignoreSigint) signal(SIGINT, SIG_IGN);
    if (s.stack) {
      const rlimit l{s.stack, s.stack};
      setrlimit(RLIMIT_STACK, &l);
    }
    if (s.addressSpace) {
      const rlimit l{s.addressSpace, s.addressSpace};
      setrlimit(RLIMIT_AS, &l);
    }
    std::vector<char*> argv;
    for (const std::string& a : s.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed > kHangSeconds) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << s.args[0] << " still ran after " << kHangSeconds << " s";
      break;
    }
    if (poll(fds, 2, 1000) <= 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t got = read(fds[k].fd, buf, sizeof buf);
      if (got <= 0) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
        continue;
      }
      (k == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
    }
    if (s.signalAfterFirst && !r.signalled && r.solutions() > 0) {
      kill(pid, s.signalAfterFirst);
      r.signalled = true;
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  int raw = 0;
  waitpid(pid, &raw, 0);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) r.signal = WTERMSIG(raw);
  return r;
}

// The files this process made, removed at its exit.
struct WorkFiles {
  std::vector<std::string> paths;
  ~WorkFiles() {
    for (const std::string& p : paths) std::remove(p.c_str());
  }
};

std::string workPath(const std::string& name) {
  static WorkFiles files;
  files.paths.push_back(std::string(FZN_WORK_DIR) + "/runs_" + std::to_string(getpid()) + "_" + name);
  return files.paths.back();
}

// The model flattened once per process with the build tree's solver library.
std::string flatten(const std::string& model, const std::string& data, const std::string& name) {
  const std::string fzn = workPath(name + ".fzn");
  setenv("MZN_SOLVER_PATH", FZN_SOLVER_DIR, 1);
  const Outcome r = spawn({{MINIZINC_EXECUTABLE, "--solver", "twinsieve", "-c", "--fzn", fzn,
                        "--ozn", workPath(name + ".ozn"), std::string(FZN_MODELS_DIR) + "/" + model,
                        data}});
  EXPECT_EQ(r.status, 0) << r.err;
  return fzn;
}

std::string chuBeasley(long long n, double tightness, const std::string& name) {
  const std::string path = workPath(name + ".dzn");
  std::ofstream out(path);
  mknap::writeDzn(out, mknap::chuBeasley(n, 10, tightness, 1));
  return path;
}

enum class Input { SlowStart, LongProof, Tiny, SlowStartThroughMinizinc };

// A Chu-Beasley 250x10 problem, whose pre-proof searches take several
// seconds (7 s in a release build), and a 100x10 one whose first solution
// comes at once and whose proof takes minutes. Made once per process, as a
// case needs them.
const std::string& slowStartData() {
  static const std::string path = chuBeasley(250, 0.5, "cb250");
  return path;
}

const std::string& input(Input in) {
  static std::string made[3];
  std::string& f = made[static_cast<int>(in)];
  if (!f.empty()) return f;
  if (in == Input::SlowStart) f = flatten("mknap_sums.mzn", slowStartData(), "cb250");
  if (in == Input::LongProof) f = flatten("mknap_sums.mzn", chuBeasley(100, 0.25, "cb100"), "cb100");
  if (in == Input::Tiny)
    f = flatten("knapsack_global.mzn", std::string(FZN_MODELS_DIR) + "/tiny.dzn", "tiny");
  return f;
}

struct RunCase {
  const char* name;
  Input input;
  std::vector<std::string> flags;
  int signalAfterFirst;
  bool ignoreSigint;
  rlim_t stack, addressSpace;  // the limits of the child (0: unchanged)
  int status;                  // expected exit status
  bool solution;               // a complete solution printed
  const char* stdoutHas;       // "" for nothing to look for
  const char* stderrHas;
  double limitSeconds;         // the -t given, 0 none
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class Runs : public ::testing::TestWithParam<RunCase> {};

// Under ASan and a loaded CI machine a run may start slowly: the margin is
// for that, not a promise of speed.
constexpr double kMarginSeconds = 6;
constexpr rlim_t kGiB = 1024ull * 1024 * 1024;

TEST_P(Runs, EndAsAsked) {
  const RunCase& c = GetParam();
#ifdef TWINSIEVE_ASAN
  if (c.addressSpace) GTEST_SKIP() << "ASan's shadow memory needs more address space than the limit";
#endif
  Spawn s;
  if (c.input == Input::SlowStartThroughMinizinc) {
    setenv("MZN_SOLVER_PATH", FZN_SOLVER_DIR, 1);
    s.args = {MINIZINC_EXECUTABLE, "--solver", "twinsieve"};
  } else {
    s.args = {FZN_TWINSIEVE};
  }
  s.args.insert(s.args.end(), c.flags.begin(), c.flags.end());
  if (c.input == Input::SlowStartThroughMinizinc) {
    s.args.push_back(std::string(FZN_MODELS_DIR) + "/mknap_sums.mzn");
    s.args.push_back(slowStartData());
  } else {
    s.args.push_back(input(c.input));
  }
  s.signalAfterFirst = c.signalAfterFirst;
  s.ignoreSigint = c.ignoreSigint;
  s.stack = c.stack;
  s.addressSpace = c.addressSpace;
  const Outcome r = spawn(s);
  EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal << "\n" << r.err;
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.signalAfterFirst) {  // sent during a proof that takes minutes: it stopped the search
    EXPECT_TRUE(r.signalled);
    EXPECT_FALSE(r.has("==========")) << r.out;
  }
  if (c.solution) {
    EXPECT_GE(r.solutions(), 1) << r.out << r.err;
    EXPECT_FALSE(r.has("=====UNKNOWN=====")) << r.out;
    // Every solution printed whole: the output ends with a closing line.
    const bool closed = r.out.size() >= 11 && (r.out.compare(r.out.size() - 11, 11, "----------\n") == 0 ||
                                               r.has("==========\n"));
    EXPECT_TRUE(closed) << r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0);
  }
  if (*c.stdoutHas) {
    EXPECT_TRUE(r.has(c.stdoutHas)) << r.out;
  }
  if (*c.stderrHas) {
    EXPECT_NE(r.err.find(c.stderrHas), std::string::npos) << r.err;
  }
  if (c.limitSeconds > 0) {
    EXPECT_LT(r.seconds, c.limitSeconds + kMarginSeconds);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Process, Runs,
    ::testing::Values(
        // -t counts from the start: the pre-proof searches stop for it and
        // their solution is printed.
        RunCase{"TimeSeq", Input::SlowStart, {"-t", "2000"}, 0, false, 0, 0, 0, true, "", "", 2},
        RunCase{"TimePar", Input::SlowStart, {"-t", "2000", "-p", "4"}, 0, false, 0, 0, 0, true, "", "", 2},
        RunCase{"TimeMinizinc", Input::SlowStartThroughMinizinc, {"-t", "3000"}, 0, false, 0, 0, 0, true,
                "profit = ", "", 3},
        // A signal ends the search; the solutions printed stay, exit 0 as
        // Gecode's runner on SIGINT.
        RunCase{"TermSeq", Input::LongProof, {"-a"}, SIGTERM, false, 0, 0, 0, true, "", "", 0},
        RunCase{"IntSeq", Input::LongProof, {"-a"}, SIGINT, false, 0, 0, 0, true, "", "", 0},
        RunCase{"TermPar", Input::LongProof, {"-a", "-p", "4"}, SIGTERM, false, 0, 0, 0, true, "", "", 0},
        RunCase{"IntPar", Input::LongProof, {"-a", "-p", "4"}, SIGINT, false, 0, 0, 0, true, "", "", 0},
        // Gecode's runner catches SIGINT even when it came ignored.
        RunCase{"IntIgnoredPar", Input::LongProof, {"-a", "-p", "4"}, SIGINT, true, 0, 0, 0, true, "", "",
                0},
        // No thread can have its stack: a message, no abort; some can: the
        // search runs on them and says so.
        RunCase{"NoThread", Input::Tiny, {"-p", "4"}, 0, false, 3 * kGiB / 2, kGiB, 1, false, "",
                "no search thread could be started (out of threads or memory)", 0},
        RunCase{"SomeThreads", Input::Tiny, {"-p", "400"}, 0, false, 8ull << 20, kGiB, 0, true,
                "==========", "search threads could start", 0},
        // A bad value names the flag and what it takes.
        RunCase{"BadBool", Input::Tiny, {"-knapsack-finder", "maybe", "-s"}, 0, false, 0, 0, 1, false,
                "=====ERROR=====", "-knapsack-finder expects true or false, not \"maybe\"", 0},
        RunCase{"BadInt", Input::Tiny, {"-knapsack-node-lp", "x"}, 0, false, 0, 0, 1, false,
                "=====ERROR=====", "-knapsack-node-lp expects an integer", 0},
        RunCase{"BadChoice", Input::Tiny, {"-knapsack-cardinality", "maybe"}, 0, false, 0, 0, 1, false,
                "=====ERROR=====", "-knapsack-cardinality expects auto, true or false", 0}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
