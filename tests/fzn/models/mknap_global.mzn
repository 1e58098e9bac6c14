% mknap_global.mzn - a multidimensional knapsack, one knapsack global per row,
% all sharing the profit variable.
include "mknap_data.mzn";
include "knapsack.mzn";
array[1..n] of var 0..1: x;
array[1..m] of var int: load;
var 0..sum(p): profit;
constraint forall(i in 1..m)(load[i] <= b[i] /\
                             knapsack([w[i, j] | j in 1..n], p, x, load[i], profit));
solve maximize profit;
output ["profit = \(profit);\nx = \(x);\n"];
