// The declarations phase: statements from the start of the model up to its
// first objective, dispatched by section.
#pragma once

namespace tarnflux {

struct DataState;
struct ExprState;
struct InputState;

// Builds the index list and the tables from the statements of the model
// input of `files` and reads missing constant values from `data`.
// On success the cursor stands on the rest of the first `max:` or `min:`
// statement with text, with `section` on it, or is null when the model
// ended first, holding nothing but comments and keywords. False after a
// failure (a model with statements but no objective is one), and after the
// `debug:` listing.
bool declarations_phase(ExprState& ctx, InputState& files, DataState& data, char*& cursor,
                        int& section);

}  // namespace tarnflux
