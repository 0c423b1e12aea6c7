// tarnflux-export: an lp model to CPLEX LP or MPS, through lp_solve's reader
// and the writers of GLPK and CoinUtils.
#include <signal.h>

#include <string>
#include <vector>

#include "export_run.h"

int main(int argc, char** argv) {
  // A file grown past the size limit is a write error, after which the
  // temporary file is removed, not a death that leaves it behind.
  signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tarnflux_export::export_main(args);
}
