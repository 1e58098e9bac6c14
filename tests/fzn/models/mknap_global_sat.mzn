% mknap_global_sat.mzn - mknap_global.mzn as a satisfaction problem.
include "mknap_data.mzn";
include "knapsack.mzn";
int: target;
array[1..n] of var 0..1: x;
array[1..m] of var int: load;
var target..sum(p): profit;
constraint forall(i in 1..m)(load[i] <= b[i] /\
                             knapsack([w[i, j] | j in 1..n], p, x, load[i], profit));
solve satisfy;
output ["profit = \(profit);\nx = \(x);\n"];
