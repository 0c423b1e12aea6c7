// Values for constants declared without one: from standard input (the
// default), from a data file named by `input:`, or asked for at prompts.
#pragma once

#include <string>

namespace tarnflux {

struct DataState;
struct InputState;
struct ModelTables;
struct Session;

// The empty name selects live standard input, a name beginning with '?'
// prompting, any other name a data file, loaded whole (never the lp model's
// file of `files`). False after the file message when a file cannot be
// loaded.
bool set_data_source(Session& ctx, DataState& data, const InputState& files,
                     const std::string& name);

// Gives every constant of the model still without a value its value, in
// declaration order, from the data source. False after a message (or, at
// prompts, after a second failed reply).
bool read_missing_values(ModelTables& ctx, DataState& data);

// Tells the observer of the first line left with a value in the data file
// being read, if there is one; the file is read on to find it.
void note_unread_values(Session& ctx, DataState& data);

}  // namespace tarnflux
