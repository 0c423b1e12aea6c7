/*
 * Turns findings and the run's counts into text, either compiler-style lines or one JSON object a
 * line. Each call of write_findings() passes over the whole list and writes only warnings or only
 * notes, keeping their order, so showing both takes two calls. Strings go out raw in the compiler
 * form and through write_json_string() in the JSON form.
 */
#include "check/report.h"

#include <string>

namespace tarnflux {

namespace {

// The text as a JSON string, quotes included.
void write_json_string(OutputSink& out, std::string_view text) {
  out.put('"');
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.put('\\');
      out.put(c);
    } else if (u < 0x20) {
      out.printf("\\u%04x", u);
    } else {
      out.put(c);
    }
  }
  out.put('"');
}

std::string message_of(const Finding& f) {
  std::string message = f.message;
  // A finding met once gets no suffix. The JSON form carries this text as well as its own count
  // field.
  if (f.count > 1) message += " (" + std::to_string(f.count) + " times)";
  return message;
}

}  // namespace

void write_findings(OutputSink& out, const std::vector<Finding>& findings, ReportFormat format,
                    bool notes) {
  for (const Finding& f : findings) {
    if (f.note != notes) continue;
    std::string_view code = code_info(f.code).name;
    const char* severity = f.note ? "note" : "warning";
    std::string message = message_of(f);
    if (format == ReportFormat::kGcc) {
      out.write(f.file);
      out.printf(":%ld:", f.line);
      // An unknown column, held as 0, is left out here and written as null in JSON.
      if (f.column > 0) out.printf("%ld:", f.column);
      out.printf(" %s: ", severity);
      out.write(message);
      out.write(" [");
      out.write(code);
      out.write("]\n");
      continue;
    }
    out.write("{\"file\": ");
    write_json_string(out, f.file);
    out.printf(", \"line\": %ld, \"column\": ", f.line);
    if (f.column > 0) {
      out.printf("%ld", f.column);
    } else {
      out.write("null");
    }
    out.write(", \"code\": ");
    write_json_string(out, code);
    out.printf(", \"severity\": \"%s\", \"message\": ", severity);
    write_json_string(out, message);
    out.printf(", \"count\": %ld}\n", f.count);
  }
}

void write_summary(OutputSink& out, const Summary& s, ReportFormat format) {
  // The sources' values are part of s.constants, so they are taken off to leave those given in the
  // model: 10 constants with 4 read from a file show 6.
  long read = 0;
  for (const auto& source : s.sources) read += source.second;
  if (format == ReportFormat::kGcc) {
    out.printf(
        "summary: %ld rows, %ld columns (%ld integer), %ld nonzero terms; constants: %ld "
        "in the model",
        s.rows, s.columns, s.integer_columns, s.terms, s.constants - read);
    for (const auto& [source, count] : s.sources) {
      out.printf(", %ld from ", count);
      out.write(source);
    }
    out.write("\n");
    return;
  }
  out.printf(
      "{\"summary\": {\"rows\": %ld, \"columns\": %ld, \"integer_columns\": %ld, "
      "\"terms\": %ld, \"constants\": {\"model\": %ld",
      s.rows, s.columns, s.integer_columns, s.terms, s.constants - read);
  for (const auto& [source, count] : s.sources) {
    out.write(", ");
    write_json_string(out, source);
    out.printf(": %ld", count);
  }
  out.write("}}}\n");
}

}  // namespace tarnflux
