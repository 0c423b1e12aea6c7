#include "output/row_template.h"

#include <algorithm>
#include <cassert>

#include "base/session.h"

namespace tarnflux {

bool start_row_template(RowTemplate& t, TermWriter& w) {
  if (w.has_number || w.has_deferred || w.session->observer != nullptr) return false;
  t.pending_op = w.pending_op;
  t.after_number = w.after_number;
  t.trace.clear();
  t.mark = w.out->written();
  w.trace = &t.trace;
  return true;
}

void trace_suffix(TermWriter& w, int value, size_t tail_size, bool single) {
  char text[kSuffixSize];
  const auto size = static_cast<uint32_t>(write_suffix(w.session->suffixes, text, value));
  const uint64_t end = w.out->written() - tail_size;
  w.trace->push_back(
      {end - size, size, single ? WrittenPart::Kind::kSuffix : WrittenPart::Kind::kUnplaced, 0, 0});
}

namespace {

// Where each computed number of the program comes from, in the order of
// its steps; false where a number of the text folds with another, or a
// part cannot be placed: the trace then has another count of numbers.
bool number_sources(std::vector<TemplatePiece>& sources, const BodyPrograms& programs,
                    const BodyProgram& program, const std::vector<WrittenPart>& trace) {
  sources.clear();
  uint32_t found = 0;
  size_t literals = 0;
  for (uint32_t s = 0; s < program.step_count; ++s) {
    const ProgramStep& step = programs.steps[program.first_step + s];
    TemplatePiece source{};
    source.place = TemplatePiece::Place::kNumber;
    source.kind = step.kind;
    source.number = step.number;
    source.place_on_list = step.place;
    switch (step.kind) {
      case ProgramStep::Kind::kConstant:
      case ProgramStep::Kind::kValue: source.found_at = found++; break;
      case ProgramStep::Kind::kFixed:
      case ProgramStep::Kind::kIndex: break;
      case ProgramStep::Kind::kNumber: ++literals; continue;
      default: continue;
    }
    sources.push_back(source);
  }
  size_t numbers = 0;
  size_t texts = 0;
  for (const WrittenPart& part : trace) {
    if (part.kind == WrittenPart::Kind::kUnplaced) return false;
    numbers += part.kind == WrittenPart::Kind::kNumber;
    texts += part.kind == WrittenPart::Kind::kLiteral;
  }
  return numbers == sources.size() && texts == literals;
}

}  // namespace

TemplateMade make_row_template(RowTemplate& t, TermWriter& w, const BodyPrograms& programs,
                               const BodyProgram& program) {
  w.trace = nullptr;
  std::vector<TemplatePiece>& sources = t.sources;
  if (!number_sources(sources, programs, program, t.trace)) return TemplateMade::kNever;
  // The writer must stand where it started, so that the next combination
  // starts as this one did.
  if (!stands_at(w, t)) return TemplateMade::kNotNow;
  const std::string_view bytes = w.out->since(t.mark);
  if (bytes.data() == nullptr) return TemplateMade::kNotNow;  // gone out of the buffer
  t.pieces.clear();
  t.texts.clear();
  t.longest = 0;
  size_t from = 0;
  size_t number = 0;
  auto add_text = [&](TemplatePiece& piece, size_t to) {
    assert(to >= from && to <= bytes.size());
    piece.text_at = static_cast<uint32_t>(t.texts.size());
    piece.text_size = static_cast<uint32_t>(to - from);
    t.texts.append(bytes.substr(from, to - from));
    t.texts.append(kRunPadding, '\0');
    t.longest += std::max<size_t>(to - from, kRunPadding);
  };
  for (const WrittenPart& part : t.trace) {
    if (part.kind == WrittenPart::Kind::kLiteral) continue;
    TemplatePiece piece{};
    const size_t at = static_cast<size_t>(part.at - t.mark);
    size_t text_end = at;
    if (part.kind == WrittenPart::Kind::kNumber) {
      // The operator's text before it is made for either sign, as the
      // writer makes it.
      piece = sources[number++];
      piece.before = operator_before_either_sign(part.op);
      text_end -= part.op_size;
      t.longest += kOperatorRoom + kFixedBufferSize;
    } else {
      piece.place = TemplatePiece::Place::kSuffix;
      t.longest += kSuffixSize;
    }
    add_text(piece, text_end);
    from = at + part.size;
    t.pieces.push_back(piece);
  }
  TemplatePiece end{};
  end.place = TemplatePiece::Place::kEnd;
  add_text(end, bytes.size());
  t.pieces.push_back(end);
  return t.longest <= OutputSink::kRoom ? TemplateMade::kMade : TemplateMade::kNever;
}

}  // namespace tarnflux
