#include "target_format.h"

#include <cctype>
#include <cmath>
#include <coin/CoinMpsIO.hpp>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tarnflux_export {
namespace {

constexpr std::size_t fixed_mps_name_width = 8;
// CBC's MPS reader holds a name in COIN_MAX_FIELD_LENGTH bytes.
constexpr std::size_t free_mps_name_width = COIN_MAX_FIELD_LENGTH - 1;
// CBC's CPLEX LP reader takes names of at most 100 characters; GLPK's writer 255.
constexpr std::size_t cplex_lp_name_width = 100;
// The characters besides letters and digits that both GLPK's CPLEX LP writer
// and CBC's reader take in a name; GLPK's writer silently puts a made-up name
// in place of any other.
constexpr std::string_view cplex_lp_name_marks = "!\"#$%&().;?@_'`{}~";
// Words that the CPLEX LP readers of glpsol or CBC take as keywords.
constexpr std::string_view cplex_lp_keywords[] = {
    "min",      "max",      "minimize", "maximize", "minimum", "maximum",  "st",
    "s.t.",     "bound",    "bounds",   "free",     "inf",     "infinity", "end",
    "integer",  "integers", "general",  "generals", "gen",     "int",      "binary",
    "binaries", "bin",      "semi",     "semis",    "subject", "such"};

const char* format_word(Format format) {
  switch (format) {
    case Format::cplex_lp: return "CPLEX LP";
    case Format::fixed_mps: return "fixed MPS";
    case Format::free_mps: return "free MPS";
  }
  return "";
}

// The other formats, as the ways out of a message.
std::vector<Format> other_formats_of(Format format) {
  switch (format) {
    case Format::cplex_lp: return {Format::free_mps};
    case Format::fixed_mps: return {Format::free_mps, Format::cplex_lp};
    case Format::free_mps: return {Format::cplex_lp};
  }
  return {};
}

std::string joined_formats(const std::vector<Format>& formats) {
  std::string text;
  for (Format other : formats) {
    if (!text.empty()) text += " or ";
    text += other == Format::cplex_lp ? "--to lp" : "--to freemps";
  }
  return text;
}

std::string other_formats(Format format) { return joined_formats(other_formats_of(format)); }

bool is_keyword(std::string_view name) {
  std::string lower;
  for (char c : name)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  for (std::string_view word : cplex_lp_keywords) {
    if (lower == word) return true;
  }
  return false;
}

// Why `name` cannot stand in `format`, or nothing.
std::optional<std::string> name_fault(std::string_view name, Format format) {
  if (format == Format::fixed_mps && name.size() > fixed_mps_name_width) {
    return "is longer than the 8 characters of fixed MPS";
  }
  if (format == Format::free_mps && name.size() > free_mps_name_width) {
    return "is longer than the " + std::to_string(free_mps_name_width) +
           " characters that CBC reads in MPS";
  }
  if (format != Format::cplex_lp) return std::nullopt;
  if (name.size() > cplex_lp_name_width) {
    return "is longer than the 100 characters that CBC reads in CPLEX LP";
  }
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) || name[0] == '.') {
    return "begins with a digit or a period, which CPLEX LP does not allow";
  }
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) &&
        cplex_lp_name_marks.find(c) == std::string_view::npos) {
      return std::string("holds the character '") + c + "', which CPLEX LP does not allow";
    }
  }
  if (is_keyword(name)) return "is a keyword of CPLEX LP";
  return std::nullopt;
}

// lp_solve holds a number of the model to about 12 significant digits (its
// reader rounds coefficients to its epsilon, 1e-12), so a format carries a
// number when the text that its writer writes reads back within that.
// `section` is CoinUtils' (0 columns, 1 right-hand sides, 2 bounds).
constexpr double lp_solve_precision = 1e-12;

bool written_exactly(double value, Format format, int section) {
  if (!std::isfinite(value)) return true;
  char text[32];
  if (format == Format::cplex_lp) {
    std::snprintf(text, sizeof text, "%.15g", value);  // GLPK's writer: DBL_DIG digits
  } else {
    CoinConvertDouble(section, format == Format::fixed_mps ? 0 : 1, value, text);
  }
  return std::fabs(std::strtod(text, nullptr) - value) <= lp_solve_precision * std::fabs(value);
}

std::string number_text(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::optional<std::string> inexact(double value, const std::string& what, Format format) {
  return "the number " + number_text(value) + " (" + what + ") would be written in " +
         format_word(format) + " with fewer digits than lp_solve holds; use " +
         other_formats(format);
}

std::optional<std::string> name_faults(const Problem& p, Format format) {
  auto check = [&](const std::string& kind, const std::string& name) -> std::optional<std::string> {
    if (auto fault = name_fault(name, format)) {
      // Only the formats that take the name are a way out.
      std::vector<Format> ways = other_formats_of(format);
      std::erase_if(ways, [&](Format other) { return name_fault(name, other).has_value(); });
      std::string use = ways.empty() ? "" : "use " + joined_formats(ways) + ", or ";
      return "the " + kind + " name '" + name + "' " + *fault + "; " + use +
             "rename it in the model";
    }
    return std::nullopt;
  };
  if (auto fault = check("objective", p.objective_name)) return fault;
  for (const Row& row : p.rows) {
    if (auto fault = check("row", row.name)) return fault;
  }
  for (const Column& column : p.columns) {
    if (auto fault = check("column", column.name)) return fault;
  }
  return std::nullopt;
}

// lp_solve keeps a lower side of 1e30 or an upper one of -1e30 (x >= 1e30)
// as an infinity; the writers would drop it as no bound at all.
std::optional<std::string> infinite_side(const Problem& p) {
  auto against = [](double lower, double upper) { return lower == HUGE_VAL || upper == -HUGE_VAL; };
  const char* fault =
      " has >= 1e30 or <= -1e30, an infinite side that no format carries; remove it from the "
      "model";
  for (const Row& row : p.rows) {
    if (against(row.lower, row.upper)) return "the row " + row.name + fault;
  }
  for (const Column& column : p.columns) {
    if (against(column.lower, column.upper)) return "the column " + column.name + fault;
  }
  return std::nullopt;
}

// lp_solve names a row without a label R and its number, so such a row can
// take the name that the model gives another row, or the objective; no
// reader takes two rows, the objective among them, of one name.
std::optional<std::string> shared_row_name(const Problem& p) {
  std::unordered_set<std::string_view> seen{p.objective_name};
  for (const Row& row : p.rows) {
    if (!seen.insert(row.name).second) {
      return "the row name '" + row.name +
             "' stands for two rows (the objective counted), as lp_solve names a row without a "
             "label R and its number; label the rows in the model";
    }
  }
  return std::nullopt;
}

std::optional<std::string> number_faults(const Problem& p, Format format) {
  for (const Row& row : p.rows) {
    for (double side : {row.lower, row.upper}) {
      if (!written_exactly(side, format, 1))
        return inexact(side, "a side of row " + row.name, format);
    }
  }
  for (std::size_t j = 0; j < p.columns.size(); ++j) {
    const Column& column = p.columns[j];
    for (double side : {column.lower, column.upper}) {
      if (!written_exactly(side, format, 2)) {
        return inexact(side, "a bound of column " + column.name, format);
      }
    }
    if (!written_exactly(column.objective, format, 0)) {
      return inexact(column.objective, "the objective's coefficient of " + column.name, format);
    }
    for (int k = p.column_start[j]; k < p.column_start[j + 1]; ++k) {
      double value = p.entry_value[k];
      if (!written_exactly(value, format, 0)) {
        return inexact(
            value, "the coefficient of " + column.name + " in row " + p.rows[p.entry_row[k]].name,
            format);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Format> format_named(std::string_view word) {
  if (word == "lp") return Format::cplex_lp;
  if (word == "mps") return Format::fixed_mps;
  if (word == "freemps") return Format::free_mps;
  return std::nullopt;
}

std::optional<std::string> cannot_carry(const Problem& p, Format format) {
  const bool mps = format != Format::cplex_lp;
  for (const Column& column : p.columns) {
    if (column.semicontinuous) {
      return "the column " + column.name +
             " is semi-continuous (sec or sin), which tarnflux-export does not write; solve the "
             "model with lp_solve";
    }
    if (column.in_sos) {
      return "the column " + column.name +
             " is in an sos1 or sos2 set, which tarnflux-export does not write; solve the model "
             "with lp_solve";
    }
  }
  if (auto fault = infinite_side(p)) return fault;
  // glpsol takes the right-hand side of the objective in MPS as its constant,
  // CBC as the constant's negative; neither reads a constant in CPLEX LP.
  if (p.objective_constant != 0) {
    return "the objective has the constant " + number_text(p.objective_constant) +
           ", which glpsol and CBC do not read alike in any format; write it as a term of a "
           "variable fixed at 1, or leave it out and add it to the optimum";
  }
  // glpsol refuses an OBJSENSE section and CBC minimises in spite of it;
  // the sense of an objective without terms makes no difference.
  bool has_terms = false;
  for (const Column& column : p.columns) has_terms = has_terms || column.objective != 0;
  if (mps && p.maximise && has_terms) {
    return "the objective is max:, and MPS has no objective sense that glpsol and CBC read; use "
           "--to lp, or minimise the negated objective";
  }
  if (auto fault = name_faults(p, format)) return fault;
  if (auto fault = shared_row_name(p)) return fault;
  for (std::size_t j = 0; j < p.columns.size(); ++j) {
    // CoinUtils' MPS writer lists a column by its entries, so an empty one
    // would be left out.
    if (mps && column_is_empty(p, j)) {
      return "the column " + p.columns[j].name +
             " is in no row and not in the objective, and MPS lists a column by its "
             "coefficients; use --to lp";
    }
  }
  if (format == Format::cplex_lp) {
    // GLPK's CPLEX LP writer writes nothing but a warning for a problem
    // without rows, and leaves out a row without a finite side.
    if (p.rows.empty()) {
      return "the lp model has no row, and CPLEX LP as GLPK writes it holds no problem without "
             "one; use --to freemps";
    }
    for (const Row& row : p.rows) {
      if (std::isinf(row.lower) && std::isinf(row.upper)) {
        return "the row " + row.name +
               " has no finite side, and CPLEX LP as GLPK writes it leaves such a row out; use "
               "--to freemps, or remove the row";
      }
    }
  }
  return number_faults(p, format);
}

}  // namespace tarnflux_export
