// recording.h - what fzn-twinsieve records of a model while Gecode's FlatZinc
// parser posts it: the linear rows and clauses the finder reads (and, deferred,
// posts after it), and the knapsack globals as posted. The one place that
// touches Gecode's registry of posters. Host-module code: Gecode's types and
// conventions.
#ifndef TWINSIEVE_FZN_RECORDING_H
#define TWINSIEVE_FZN_RECORDING_H

#include <gecode/flatzinc.hh>

#include <string>
#include <vector>

namespace twinsieve {
namespace fzn {

// One term of a linear row: a Boolean variable (index into bv), else an
// integer one (iv).
struct Term {
  bool isBool;
  int index;
  long long coef;
};

// One linear row as the model wrote it: sum coef * var (= or <=) rhs, the
// constants of the variable array already moved to rhs.
struct Row {
  bool equality;
  std::vector<Term> terms;
  long long rhs;
  bool clause = false;  // a clause as the row "at least one literal true": never a profit
};

// Per recorded row: deferred, it was not posted while parsing but waits for
// postDeferredRows, unless the finder replaced it by the knapsack propagator;
// poster names the wrapped poster, atoms are the annotation's (the
// propagation level).
struct Deferral {
  bool deferred = false;
  bool replaced = false;
  int poster = 0;
  std::vector<std::string> atoms;
};

// A knapsack global as posted, for the root solution and the branching on its
// items when the objective is its profit.
struct GlobalKnapsack {
  std::vector<Term> items;  // coef unused
  std::vector<long long> w, p;
  Gecode::IntVar load;
  int profit;  // index into iv, -1 when the profit is a constant
  // Integer counts expanded into 0/1 items: those items with their weights
  // and profits, in place of items, w and p.
  Gecode::BoolVarArgs bits;
};

// What the knapsack globals of the model became, for the statistics.
struct GlobalCounts {
  long long posted = 0;      // knapsack propagators
  long long decomposed = 0;  // left to the linear decomposition
  long long expandedCounts = 0, expandedBits = 0;
  const char* note = "";     // why one was decomposed
};

// Everything recorded of one model, rows and deferrals index for index.
struct RecordedModel {
  std::vector<Row> rows;
  std::vector<Deferral> deferrals;
  std::vector<GlobalKnapsack> globals;
  GlobalCounts globalCounts;
};

// The FlatZinc space that a run parses into and that holds what is recorded
// of its model. Gecode's posters get the space and the constraint only (its
// poster type has no user data), so the space is the one object through which
// the recording posters reach the run's state: they find it by the space's
// dynamic type, and a plain FlatZincSpace is posted into without recording.
// Clones are plain FlatZincSpaces (Gecode's copy), which the search needs
// no more than this.
class RecordingSpace : public Gecode::FlatZinc::FlatZincSpace {
 public:
  // Installs the recording posters in Gecode's registry (once per process).
  // With deferRows, the recorded rows wait for findAndPost, which posts them
  // after the finder (all but those it replaces); otherwise they are posted
  // as parsed.
  RecordingSpace(Gecode::Rnd& rnd, bool deferRows);
  RecordedModel recorded;
  const bool deferRows;
};

// The space as the run's recording one, or null when it records nothing.
RecordingSpace* recordingOf(Gecode::FlatZinc::FlatZincSpace& s);

// Every deferred row the finder did not replace, as the model wrote it
// (through the poster Gecode would have used); then forgets the rows.
void postDeferredRows(RecordingSpace& fg);

}  // namespace fzn
}  // namespace twinsieve

#endif
