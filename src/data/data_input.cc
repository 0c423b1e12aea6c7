#include "data/data_input.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "base/char_set.h"
#include "base/diagnostics.h"
#include "base/numbers.h"
#include "base/session.h"
#include "data/data_state.h"
#include "input/input_state.h"
#include "tables/model_tables.h"

namespace tarnflux {

namespace {

// The text of a data line after its blanks.
inline std::string_view after_blanks(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && kBlanks.contains(line[i])) ++i;
  line.remove_prefix(i);
  return line;
}

// True for the text after the blanks of a line that holds no value.
inline bool blank_or_comment(std::string_view text) {
  return text.empty() || text[0] == '#' || text[0] == ';';
}

// The text of a data line after its blanks; empty for a line that is
// blank or a comment.
std::string_view value_text(std::string_view line) {
  std::string_view text = after_blanks(line);
  return blank_or_comment(text) ? std::string_view() : text;
}

// The message for a data line without a number, or for a source that ran
// out of lines (`got` not a line); false. Apart from the reading, which
// then keeps no registers for it.
[[gnu::noinline, gnu::cold]] bool data_input_error(Session& ctx, const LineFile& source, Read got,
                                                   std::string_view text) {
  if (got == Read::kError) return false;
  // The line is shown without its line end: a carriage return would take
  // a terminal's cursor back over the start of the message.
  std::string_view shown = got == Read::kLine ? text : "(null)";
  while (shown.ends_with('\r') || shown.ends_with('\n')) shown.remove_suffix(1);
  report_plain(ctx, "%s:%s:%li: %.*s: data input error\n", ctx.program_name.c_str(),
               display_name(&source), source.line_counter,
               static_cast<int>(std::min<size_t>(shown.size(), INT_MAX)), shown.data());
  return false;
}

// The number at the start of `text`, told to the observer.
[[gnu::noinline]] bool observed_value(Session& ctx, const LineFile& source, std::string_view line,
                                      std::string_view text, double& value) {
  const char* end;
  if (!scan_number(text, value, end)) return false;
  ctx.observer->data_value(display_name(&source), source.line_counter, line, end);
  return true;
}

// The next line of the source that is neither blank nor a comment must
// begin with a number. The lines are read where they stand. Inline: the
// walk over the constants reads every value of a data file here.
[[gnu::always_inline]] inline bool read_data_value(Session& ctx, LineFile& source, double& value) {
  std::string_view line;
  std::string_view text;
  Read got;
  while ((got = read_line_chars(ctx, source, line)) == Read::kLine) {
    // No number begins with a comment's mark: the number is looked for
    // first, and only a line without one is looked at again.
    text = after_blanks(line);
    if (ctx.observer != nullptr ? observed_value(ctx, source, line, text, value)
                                : scan_number(text, value)) {
      return true;
    }
    if (!blank_or_comment(text)) break;
  }
  return data_input_error(ctx, source, got, text);
}

// One reply from standard input, read whole, its line end included.
Read read_reply(Session& ctx, std::string& reply) {
  InputStream& in = ctx.stdin_stream;
  reply.clear();
  if (!in.at_end()) {
    for (;;) {
      int c = in.get();
      if (c == EOF) break;
      reply.push_back(static_cast<char>(c));
      if (c == '\n') return Read::kLine;
    }
  }
  if (in.failed()) {
    report_plain(ctx, "%s: (null): read error\n", ctx.program_name.c_str());
    return Read::kError;
  }
  return reply.empty() ? Read::kEnd : Read::kLine;
}

// Asks for the value of `name`, giving one second chance.
bool prompt_value(Session& ctx, std::string_view name, double& value) {
  std::string reply;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) ctx.stdout_sink.write("input error, second error quits\n");
    ctx.stdout_sink.write(name);
    ctx.stdout_sink.write(" ? ");
    ctx.stdout_sink.flush();  // a person at a terminal sees the question
    Read got = read_reply(ctx, reply);
    if (got == Read::kError) return false;
    // A NUL byte ends the reply's text.
    std::string_view text = reply.c_str();
    if (const char* end; got == Read::kLine && scan_number(text, value, end)) {
      if (ctx.observer != nullptr) ctx.observer->data_value({}, 0, text, end);
      return true;
    }
  }
  return false;
}

// The number of the first line left in the data file being read that holds
// a value, read on to find it; 0 when there is none or the source is no
// file.
long first_unread_value(Session& ctx, DataState& data) {
  LineFile* source = data.data_source.get();
  if (source == nullptr || source->stream != nullptr) return 0;
  std::string_view line;
  while (read_line_chars(ctx, *source, line) == Read::kLine) {
    if (!value_text(line).empty()) return source->line_counter;
  }
  return 0;
}

}  // namespace

void note_unread_values(Session& ctx, DataState& data) {
  if (long line = first_unread_value(ctx, data); line > 0)
    ctx.observer->data_left(display_name(data.data_source.get()), line);
}

bool set_data_source(Session& ctx, DataState& data, const InputState& files,
                     const std::string& name) {
  if (ctx.observer != nullptr) note_unread_values(ctx, data);
  data.data_source.reset();  // no source at all means prompting
  if (name.empty()) {
    data.data_source = line_file_stdin(ctx);
  } else if (name[0] != '?') {
    // Reading the lp model's own file as data would read what the run is
    // about to empty.
    LineFile* output = files.model_output.get();
    if (output != nullptr && output->owned_out != nullptr && same_file(output, name.c_str())) {
      output->out->keep_file();
      report_plain(ctx, "%s: %s: data file is the output file\n", ctx.program_name.c_str(),
                   name.c_str());
      return false;
    }
    data.data_source = line_file_open(ctx, name.c_str(), "r");
    if (data.data_source == nullptr) return false;
  }
  return true;
}

// A person at a terminal sees why the run waits, once, before the first
// value is read from it; pipes and files see no such line.
void tell_terminal(Session& ctx, DataState& data, const LineFile& source) {
  if (data.terminal_looked_at || source.stream == nullptr) return;
  data.terminal_looked_at = true;  // one look a run: it is a system call
  if (!source.stream->is_terminal()) return;
  ctx.stdout_sink.flush();
  report_plain(ctx,
               "%s: waiting for the values of the constants on standard input, one a line "
               "(Ctrl-D ends the input)\n",
               ctx.program_name.c_str());
  ctx.stderr_sink.flush();
}

bool read_missing_values(ModelTables& ctx, DataState& data) {
  // Each walk leaves every entry with a value, so it can begin where the
  // previous one ended: a walk costs only the entries declared since.
  return fill_values(ctx.constants, data.constants_walked, [&](auto& name, double& value) {
    if (data.data_source == nullptr) return prompt_value(ctx, name(), value);
    tell_terminal(ctx, data, *data.data_source);
    return read_data_value(ctx, *data.data_source, value);
  });
}

}  // namespace tarnflux
