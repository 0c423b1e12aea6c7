// The checker's report: each finding on a line of its own, in the form
// compilers use (FILE:LINE:COL: warning: MESSAGE [CODE]) or as one JSON
// object a line.
#pragma once

#include <vector>

#include "base/streams.h"
#include "check/checker.h"

namespace tarnflux {

enum class ReportFormat { kGcc, kJson };

// Writes the findings that are not notes, or only the notes.
void write_findings(OutputSink& out, const std::vector<Finding>& findings, ReportFormat format,
                    bool notes);

// The line of counts that ends the report with --summary.
void write_summary(OutputSink& out, const Summary& summary, ReportFormat format);

}  // namespace tarnflux
