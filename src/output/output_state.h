// The writer of the lp model and what the expander keeps, on top of what
// the evaluator keeps: the one record that a statement's expansion reads,
// so that its hot paths reach every part from one place.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "expr/expr_state.h"
#include "input/input_state.h"
#include "output/body_program.h"
#include "output/expander_state.h"
#include "output/name_cache.h"
#include "output/row_template.h"
#include "output/term_writer.h"

namespace tarnflux {

struct OutputState : ExprState {
  OutputState(InputStream& in, OutputSink& out, OutputSink& err,
              uint64_t hash_seed = kFixedHashSeed);

  TermWriter writer;
  ExpanderState expander;
  NameCache name_cache;
  BodyPrograms programs;
  RowTemplate row_template;  // of the row in hand
};

// The operators queued in the expander: given to the writer, in order,
// where an item follows them.

// Gives the writer the operators `ops`, in order.
[[gnu::always_inline]] inline bool give_operators(TermWriter& w, std::string_view ops) {
  for (char op : ops) {
    if (!put_operator(w, op)) return false;
  }
  return true;
}

// An item is about to be written: every operator waiting before it goes first.
[[gnu::always_inline]] inline bool release_queued(OutputState& ctx) {
  std::vector<char>& queued = ctx.expander.queued;
  if (queued.empty()) return true;
  if (!give_operators(ctx.writer, std::string_view(queued.data(), queued.size()))) return false;
  queued.clear();
  return true;
}

// Forgets everything learnt about the text of the statement in hand, in one
// place: the model phase calls it whenever it takes the next statement.
void forget_statement(OutputState& ctx);

// Makes `file` the lp model output of `files`, which the term writer writes
// to.
inline void set_model_output(InputState& files, OutputState& ctx, std::unique_ptr<LineFile> file) {
  files.model_output = std::move(file);
  ctx.writer.out = files.model_output != nullptr ? files.model_output->out : nullptr;
}

}  // namespace tarnflux
