// A row's template: the bytes that the term writer wrote for one
// combination of a program, with the places of its computed numbers and of
// the fastest index's suffix marked. At a later combination of the row
// where the writer stands as it stood then, the writer would decide
// everything as it did (which operator goes out, whether a blank parts a
// number from a name) but the operator before each number, which the
// number's sign may turn: the combination writes the same bytes but at
// those places, where the operator goes as the writer turns it. A number
// that folds with another, and a name whose suffixes the row changes
// otherwise, leave the row without a template.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "output/body_program.h"
#include "output/term_writer.h"
#include "tables/index_list.h"

namespace tarnflux {

// The bytes before a place of the template, and the place.
struct TemplatePiece {
  enum class Place : uint8_t { kEnd, kNumber, kSuffix };
  uint32_t text_at;  // in the template's texts, each followed by kRunPadding bytes
  uint32_t text_size;
  Place place;
  // A number's: the operator's text before it, and its source (see
  // computed_value).
  OperatorBeforeNumber before;
  ProgramStep::Kind kind;
  double number;
  uint32_t place_on_list;  // a bound index's
  uint32_t found_at;       // a looked-up value's place among the found ones
};

struct RowTemplate {
  std::vector<TemplatePiece> pieces;
  std::string texts;
  size_t longest = 0;  // the room a combination needs
  // How the writer stood before that combination, and stood after it.
  char pending_op = 0;
  bool after_number = false;
  // Scratch of its making: the trace, and the sources of the numbers.
  std::vector<WrittenPart> trace;
  std::vector<TemplatePiece> sources;
  uint64_t mark = 0;
};

// True when the writer stands where a combination of `t` starts.
inline bool stands_at(const TermWriter& w, const RowTemplate& t) {
  return holds_only(w, t.pending_op) && w.after_number == t.after_number;
}

// Starts tracing what the writer writes for one combination; false where
// the writer holds a number, or something observes what it writes.
bool start_row_template(RowTemplate& t, TermWriter& w);

// What came of a template's making.
enum class TemplateMade {
  kMade,
  kNotNow,  // the writer stood otherwise after, or the bytes left the buffer
  kNever,   // no row of the program has one: its numbers fold, a name
            // changes otherwise, or a combination would not fit the room
};

// Ends the trace, and makes `t` the template of what `program` (its row's
// names in `programs`) wrote since it started, where it can be one. Either
// way the trace is over.
TemplateMade make_row_template(RowTemplate& t, TermWriter& w, const BodyPrograms& programs,
                               const BodyProgram& program);

// Notes, while a trace runs, the suffix of the fastest index's value `value`
// in the name just written, whose later suffixes take `tail_size` bytes;
// `single` unset where the row changes other subscripts of it too.
void trace_suffix(TermWriter& w, int value, size_t tail_size, bool single);

// A combination by the template, its lookups done (`found`), the fastest
// index's value `value`; false, with nothing written, where a number is
// not finite, and the combination goes by its steps, whose writer reports
// it.
[[nodiscard, gnu::always_inline]] inline bool write_by_template(TermWriter& w, const RowTemplate& t,
                                                                const double* found,
                                                                const IndexVar* current,
                                                                int value) {
  char* out = w.out->room(t.longest);
  size_t n = 0;
  for (const TemplatePiece& piece : t.pieces) {
    copy_run_text(out + n, std::string_view(t.texts.data() + piece.text_at, piece.text_size));
    n += piece.text_size;
    if (piece.place == TemplatePiece::Place::kSuffix) {
      n += write_suffix(w.session->suffixes, out + n, value);
    } else if (piece.place == TemplatePiece::Place::kNumber) {
      double v = computed_value(piece.kind, piece.number, piece.place_on_list, current,
                                found + piece.found_at);
      if (!std::isfinite(v)) return false;
      n += put_before_number(out + n, piece.before, v);
      n += format_fixed(v, out + n);
    }
  }
  w.out->commit(n);
  return true;
}

}  // namespace tarnflux
