// What a job leaves behind: report.json, the socket dumps, the summary.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "sim/SimNand.h"
#include "tools/nandjob/Job.h"
#include "tools/nandjob/Runner.h"

namespace nandjob {

std::string ReportJson(const Job& job, const RunResult& r);
// The device's raw content in page order, each page its data then its spare
// bytes: the whole device, or from block 0 to the end of the last block that
// holds data.  A page holds data unless it is erased or is one of the job's
// own factory marks (`factory_bad`) just as it was put there.  False when a
// write fails.
bool WriteDump(std::FILE* out, const sim::SimNand& chip, bool all, const std::vector<uint32_t>& factory_bad);
// The rows WriteDump writes.
uint32_t DumpRows(const sim::SimNand& chip, bool all, const std::vector<uint32_t>& factory_bad);
void PrintSummary(std::FILE* out, const RunResult& r);
// The module's own listing of its registered schemes, in table order.
void PrintSchemes(std::FILE* out);

}  // namespace nandjob
