#include "lp_reader.h"

#include <unistd.h>

#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "messages.h"

// lp_solve's header defines macros of common words; it comes last.
#include <lp_lib.h>

namespace tarnflux_export {
namespace {

struct LpDeleter {
  void operator()(lprec* lp) const { delete_lp(lp); }
};
using LpHandle = std::unique_ptr<lprec, LpDeleter>;

// lp_solve's reader prints its messages to standard error itself, without
// our prefix; they are caught in a temporary file while it reads and then
// reported line by line.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = file_ ? dup(2) : -1;
    if (saved_ >= 0) dup2(fileno(file_), 2);
  }
  ~StderrCapture() {
    restore();
    if (file_) std::fclose(file_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Puts standard error back and reports what was caught as "SOURCE: line".
  void report_lines(const std::string& source) {
    restore();
    if (!file_) return;
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
      text.append(buffer, n);
    }
    std::string_view rest = text;
    while (!rest.empty()) {
      std::size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
      if (!line.empty()) report(source + ": " + std::string(line));
    }
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }

  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

// lp_solve's infinity becomes an infinity of its sign.
double bound(lprec* lp, double value) {
  if (is_infinite(lp, value)) return value < 0 ? -HUGE_VAL : HUGE_VAL;
  return value;
}

}  // namespace

std::optional<Problem> read_lp_model(std::FILE* in, const std::string& source) {
  LpHandle lp;
  {
    StderrCapture capture;
    // NORMAL: the reader's errors and its warnings ("... ignored on line 3").
    lp.reset(read_lp(in, NORMAL, nullptr));
    capture.report_lines(source);
  }
  if (!lp) {
    report(source + ": lp_solve's reader refuses the lp model");
    return std::nullopt;
  }
  lprec* m = lp.get();
  const int rows = get_Nrows(m);
  const int columns = get_Ncolumns(m);
  Problem p;
  p.objective_name = get_row_name(m, 0);
  p.maximise = is_maxim(m);
  p.objective_constant = get_rh(m, 0);
  p.rows.reserve(rows);
  for (int i = 1; i <= rows; ++i) {
    double rh = get_rh(m, i);
    double range = get_rh_range(m, i);
    bool ranged = !is_infinite(m, range);
    Row row{get_row_name(m, i), -HUGE_VAL, HUGE_VAL};
    // A range is kept as its width beside the side that the relation names.
    switch (get_constr_type(m, i) & ROWTYPE_CONSTRAINT) {
      case EQ: row.lower = row.upper = bound(m, rh); break;
      case LE:
        row.upper = bound(m, rh);
        if (ranged) row.lower = bound(m, rh - range);
        break;
      case GE:
        row.lower = bound(m, rh);
        if (ranged) row.upper = bound(m, rh + range);
        break;
      default: break;  // a free row
    }
    p.rows.push_back(std::move(row));
  }
  p.columns.reserve(columns);
  std::vector<REAL> values(rows + 1);
  std::vector<int> where(rows + 1);
  for (int j = 1; j <= columns; ++j) {
    Column column{get_col_name(m, j), bound(m, get_lowbo(m, j)), bound(m, get_upbo(m, j)), 0.0,
                  is_int(m, j) != 0,  is_semicont(m, j) != 0,    is_SOS_var(m, j) != 0};
    int count = get_columnex(m, j, values.data(), where.data());
    for (int k = 0; k < count; ++k) {
      if (values[k] == 0) continue;
      if (where[k] == 0) {
        column.objective = values[k];
      } else {
        p.entry_row.push_back(where[k] - 1);
        p.entry_value.push_back(values[k]);
      }
    }
    p.column_start.push_back(static_cast<int>(p.entry_row.size()));
    p.columns.push_back(std::move(column));
  }
  return p;
}

}  // namespace tarnflux_export
