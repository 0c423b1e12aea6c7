// MPS is written by CoinUtils (CoinMpsIO::writeMps), not by GLPK: GLPK's MPS
// writer rounds every number to 12 significant digits, comments an empty
// column with a `$` that CBC refuses, and writes bounds lines such as
// ` PL BND1 x` that CBC 2.10, reading a free MPS file without the FREE mark,
// takes for fixed fields ("No match for column"). CoinUtils writes fixed
// fields while every name fits in 8 characters and otherwise free fields
// with FREE on the NAME card, which CBC needs and glpsol passes over, and
// gives a general integer an explicit upper bound (`UI ... 1e+30`), so that
// glpsol does not take it for a binary. Free MPS carries its numbers with
// CoinUtils' extra accuracy. What this writer would lose (a max objective,
// an empty column, a number it rounds) is refused beforehand by
// cannot_carry().
#include "mps_writer.h"

#include <coin/CoinFinite.hpp>
#include <coin/CoinMpsIO.hpp>
#include <coin/CoinPackedMatrix.hpp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tarnflux_export {
namespace {

// CoinUtils' writer passes over a failed write (a full disk, a file-size
// limit) and reports success; a file cut short lacks its last line.
bool ends_complete(const std::string& path) {
  constexpr char last_line[] = "ENDATA\n";
  constexpr long size = sizeof last_line - 1;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char tail[size];
  bool complete = std::fseek(f, -size, SEEK_END) == 0 && std::fread(tail, 1, size, f) == size &&
                  std::memcmp(tail, last_line, size) == 0;
  std::fclose(f);
  return complete;
}

}  // namespace

bool write_mps(const Problem& p, const std::string& path, bool free_form) {
  const int rows = static_cast<int>(p.rows.size());
  const int columns = static_cast<int>(p.columns.size());
  std::vector<CoinBigIndex> starts(p.column_start.begin(), p.column_start.end());
  CoinPackedMatrix matrix(true, rows, columns, static_cast<CoinBigIndex>(p.entry_row.size()),
                          p.entry_value.data(), p.entry_row.data(), starts.data(), nullptr);
  std::vector<double> column_lower(columns), column_upper(columns), objective(columns);
  std::vector<char> integer(columns);
  std::vector<const char*> column_names(columns);
  for (int j = 0; j < columns; ++j) {
    const Column& column = p.columns[j];
    column_lower[j] = column.lower;  // infinities stay infinities: the writer's bound
    column_upper[j] = column.upper;
    objective[j] = column.objective;
    integer[j] = column.integer ? 1 : 0;
    column_names[j] = column.name.c_str();
  }
  std::vector<double> row_lower(rows), row_upper(rows);
  std::vector<const char*> row_names(rows);
  for (int i = 0; i < rows; ++i) {
    row_lower[i] = p.rows[i].lower;
    row_upper[i] = p.rows[i].upper;
    row_names[i] = p.rows[i].name.c_str();
  }
  CoinMpsIO io;
  io.messageHandler()->setLogLevel(0);
  const double infinity = COIN_DBL_MAX;
  io.setInfinity(infinity);
  io.setMpsData(matrix, infinity, column_lower.data(), column_upper.data(), objective.data(),
                integer.data(), row_lower.data(), row_upper.data(), column_names.data(),
                row_names.data());  // the overload of std::string names leaks their copies
  io.setProblemName("model");
  io.setObjectiveName(p.objective_name.c_str());
  return io.writeMps(path.c_str(), 0, free_form ? 1 : 0) == 0 && ends_complete(path);
}

}  // namespace tarnflux_export
