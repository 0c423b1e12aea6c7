// The statement expander: one objective or constraint text turned into lp
// text through the term writer, with `Sum`, `ForAll`, `If` and `int`
// expanded and names, constants and indexes resolved.
#pragma once

namespace tarnflux {

struct OutputState;

// Expands the text at the cursor up to its end or a '#'. `written` is set
// when something was written. False after a message.
bool expand_statement(OutputState& ctx, char*& cursor, bool& written);

}  // namespace tarnflux
