// The linear program as lp_solve read it, in plain arrays that both writers
// take: rows and columns in lp_solve's order, the matrix by columns.
#pragma once

#include <string>
#include <vector>

namespace tarnflux_export {

// A bound or a row's side that is absent is an infinity of its sign.
struct Row {
  std::string name;
  double lower;
  double upper;
};

struct Column {
  std::string name;
  double lower;
  double upper;
  double objective;     // its coefficient in the objective
  bool integer;         // int
  bool semicontinuous;  // sec or sin
  bool in_sos;          // a member of an sos1/sos2 set
};

struct Problem {
  std::string objective_name;  // lp_solve calls it R0 unless the model names it
  bool maximise = false;
  double objective_constant = 0;
  std::vector<Row> rows;
  std::vector<Column> columns;
  // Column j's entries are entry_row/entry_value[column_start[j] .. column_start[j+1]).
  std::vector<int> column_start{0};
  std::vector<int> entry_row;  // 0-based index into rows
  std::vector<double> entry_value;
};

// Whether column j has no entry in any row nor in the objective.
inline bool column_is_empty(const Problem& p, std::size_t j) {
  return p.column_start[j] == p.column_start[j + 1] && p.columns[j].objective == 0;
}

}  // namespace tarnflux_export
