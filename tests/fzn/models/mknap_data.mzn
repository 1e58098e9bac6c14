% mknap_data.mzn - the data every model here reads (bench/gen/dzn.h writes it):
% n items, m rows, profits p, weights w (m x n), capacities b.
int: n;
int: m;
array[1..n] of int: p;
array[1..m, 1..n] of int: w;
array[1..m] of int: b;
