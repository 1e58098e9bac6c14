// node_stop.h - the stop object of the searches the multidimensional
// knapsack runs before the proof: a node limit and the caller's halt.
#ifndef TWINSIEVE_GECODE_MKP_NODE_STOP_H
#define TWINSIEVE_GECODE_MKP_NODE_STOP_H

#include <gecode/search.hh>

#include <functional>
#include <utility>

namespace twinsieve {

// A node limit that also ends the search once halt (when set) returns true:
// the first solution's searches spend from the caller's time budget.
class HaltingNodeStop : public Gecode::Search::NodeStop {
 public:
  HaltingNodeStop(unsigned long limit, std::function<bool()> halt)
      : NodeStop(limit), halt(std::move(halt)) {}
  bool stop(const Gecode::Search::Statistics& s, const Gecode::Search::Options& o) override {
    return NodeStop::stop(s, o) || halted();
  }
  bool halted() const { return halt && halt(); }

 private:
  std::function<bool()> halt;
};

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_NODE_STOP_H
