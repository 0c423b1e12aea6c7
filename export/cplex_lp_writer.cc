// CPLEX LP is written by GLPK (glp_write_lp): it writes general integers in
// a Generals section with their bounds, keeps the objective's sense in
// Maximize/Minimize and every row and column under its own name, and both
// glpsol and CBC 2.10 read the result back as the same problem. A range row
// becomes an equation with an auxiliary column ~r_N bounded by the range's
// width, the one form of a range that both readers take. What GLPK would
// change on the way (a name it does not take, a constant it would write as a
// comment, a free row it would leave out) is refused beforehand by
// cannot_carry().
#include "cplex_lp_writer.h"

#include <glpk.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tarnflux_export {
namespace {

struct ProblemDeleter {
  void operator()(glp_prob* p) const { glp_delete_prob(p); }
};

// GLPK's kind of bound for a pair of sides, either of them infinite.
int bound_type(double lower, double upper) {
  bool low = std::isfinite(lower), up = std::isfinite(upper);
  if (low && up) return lower == upper ? GLP_FX : GLP_DB;
  if (low) return GLP_LO;
  if (up) return GLP_UP;
  return GLP_FR;
}

double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

bool write_cplex_lp(const Problem& p, const std::string& path) {
  glp_term_out(GLP_OFF);  // GLPK's progress lines would land in the output
  std::unique_ptr<glp_prob, ProblemDeleter> owner(glp_create_prob());
  glp_prob* g = owner.get();
  glp_set_obj_name(g, p.objective_name.c_str());
  glp_set_obj_dir(g, p.maximise ? GLP_MAX : GLP_MIN);
  const int rows = static_cast<int>(p.rows.size());
  const int columns = static_cast<int>(p.columns.size());
  if (rows > 0) glp_add_rows(g, rows);
  for (int i = 0; i < rows; ++i) {
    const Row& row = p.rows[i];
    glp_set_row_name(g, i + 1, row.name.c_str());
    glp_set_row_bnds(g, i + 1, bound_type(row.lower, row.upper), finite_or_zero(row.lower),
                     finite_or_zero(row.upper));
  }
  if (columns > 0) glp_add_cols(g, columns);
  for (int j = 0; j < columns; ++j) {
    const Column& column = p.columns[j];
    glp_set_col_name(g, j + 1, column.name.c_str());
    if (column.integer) glp_set_col_kind(g, j + 1, GLP_IV);
    glp_set_col_bnds(g, j + 1, bound_type(column.lower, column.upper), finite_or_zero(column.lower),
                     finite_or_zero(column.upper));
    glp_set_obj_coef(g, j + 1, column.objective);
  }
  // GLPK counts from 1: element 0 of each array is unused.
  const std::size_t entries = p.entry_row.size();
  std::vector<int> ia(entries + 1), ja(entries + 1);
  std::vector<double> ar(entries + 1);
  for (int j = 0; j < columns; ++j) {
    for (int k = p.column_start[j]; k < p.column_start[j + 1]; ++k) {
      ia[k + 1] = p.entry_row[k] + 1;
      ja[k + 1] = j + 1;
      ar[k + 1] = p.entry_value[k];
    }
  }
  glp_load_matrix(g, static_cast<int>(entries), ia.data(), ja.data(), ar.data());
  return glp_write_lp(g, nullptr, path.c_str()) == 0;
}

}  // namespace tarnflux_export
