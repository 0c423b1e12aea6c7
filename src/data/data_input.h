// Values for constants declared without one: from standard input (the
// default), from a data file named by `input:`, or asked for at prompts.
#pragma once

#include <string>

namespace tarnflux {

struct DataState;

// The empty name selects live standard input, a name beginning with '?'
// prompting, any other name a data file, loaded whole. False after the file
// message when a file cannot be loaded.
bool set_data_source(DataState& ctx, const std::string& name);

// Gives every constant still without a value its value, in declaration
// order, from the data source. False after a message (or, at prompts, after
// a second failed reply).
bool read_missing_values(DataState& ctx);

// Tells the observer of the first line left with a value in the data file
// being read, if there is one; the file is read on to find it.
void note_unread_values(DataState& ctx);

}  // namespace tarnflux
