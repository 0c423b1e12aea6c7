// The model phase: from the first objective to the end of the model, every
// statement of `max:`, `min:` and `s.t.` expanded into the lp model.
#pragma once

namespace tarnflux {

struct InputState;
struct OutputState;

// Starts on the statement the declarations phase ended on (none when the
// model ended before any objective: nothing is written then). False after a
// failed expansion. Reads the rest of the model input of `files`.
bool model_phase(OutputState& ctx, InputState& files, char* cursor, int section);

}  // namespace tarnflux
