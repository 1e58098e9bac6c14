// kp_paths.h - the knob that chooses between the one filter's two exact
// paths. Internal to kp (not installed); the tests set it to drive each path
// through the same requests.
#ifndef TWINSIEVE_KP_KP_PATHS_H
#define TWINSIEVE_KP_KP_PATHS_H

namespace kppaths {

// Subproblems of at most this many positive positions have their one filter
// scan the positions in order (candidates and the refill pointer alike) instead
// of walking the trees, whenever the free sums make the efficiency order exact
// (see kp_filter_one.cpp) and many positions are free: the scan steps over
// fixed positions one by one, where the trees skip whole blocks of them.
// 0 keeps every filter on the trees.
extern long long oneFilterScanLimit;

// Many free: the free weight of the positive positions times this share is
// at least the sum of the positive weights (mostLoad); with 2, half of it is
// free. 0 scans whatever is free.
extern long long oneFilterScanShare;

}  // namespace kppaths

#endif  // TWINSIEVE_KP_KP_PATHS_H
