// What a job leaves behind: report.json, the socket dumps, the summary.
#pragma once
#include <cstdio>
#include <string>

#include "sim/SimNand.h"
#include "tools/nandjob/Job.h"
#include "tools/nandjob/Runner.h"

namespace nandjob {

void WriteReport(const std::string& path, const Job& job, const RunResult& r);
std::string ReportJson(const Job& job, const RunResult& r);
// The device's raw content in page order, each page its data then its spare
// bytes: from block 0 to the last block that holds data, or the whole device.
void WriteDump(const std::string& path, const sim::SimNand& chip, bool all);
void PrintSummary(std::FILE* out, const RunResult& r);
// The registered schemes, id and name, in the registry's order.
void PrintSchemes(std::FILE* out);

}  // namespace nandjob
