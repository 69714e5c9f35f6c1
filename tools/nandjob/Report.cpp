#include "tools/nandjob/Report.h"

#include <fstream>

#include "bbm/BBSchemeTable.h"
#include "bbm/BadBlockMgr.h"
#include <sstream>

namespace nandjob {

namespace {

std::string Esc(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '\t': o += "\\t"; break;
      default:
        if (c < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", c);
          o += b;
        } else {
          o += char(c);
        }
    }
  }
  return o + "\"";
}

const char* FpgaName(FpgaKind k) {
  switch (k) {
    case FpgaKind::Standard: return "standard";
    case FpgaKind::Accelerated: return "accelerated";
    case FpgaKind::PageBuffer: return "pagebuffer";
  }
  return "standard";
}

std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

}  // namespace

std::string ReportJson(const Job& job, const RunResult& r) {
  std::ostringstream o;
  o << "{\n  \"job\": {\"image\": " << Esc(job.image) << ", \"fpga\": " << Esc(FpgaName(job.fpga))
    << ", \"operations\": [";
  for (size_t i = 0; i < job.operations.size(); ++i) o << (i ? ", " : "") << Esc(job.operations[i]);
  o << "], \"features\": {";
  bool first = true;
  for (auto& kv : job.features) {
    o << (first ? "" : ", ") << Esc(kv.first) << ": ";
    if (kv.second.is_string)
      o << Esc(kv.second.text);
    else
      o << kv.second.number;
    first = false;
  }
  o << "}, \"image_bytes\": " << r.image_bytes << ", \"image_blocks\": " << r.image_blocks << "},\n";
  o << "  \"ran\": " << (r.ran ? "true" : "false") << ",\n";
  o << "  \"error\": " << (r.error.empty() ? "null" : Esc(r.error)) << ",\n";
  o << "  \"exit_status\": " << r.exit_code() << ",\n";
  o << "  \"sockets\": [\n";
  for (int s = 0; s < 4; ++s) {
    const SocketResult& sr = r.sockets[s];
    o << "    {\"socket\": " << sr.socket << ", \"present\": " << (sr.present ? "true" : "false")
      << ", \"result\": " << (sr.failed ? "\"fail\"" : "\"pass\"") << ", \"bad_blocks\": [";
    for (size_t i = 0; i < sr.bad_blocks.size(); ++i) o << (i ? ", " : "") << sr.bad_blocks[i];
    o << "], \"failures\": [";
    for (size_t i = 0; i < sr.failures.size(); ++i) {
      const FailureRecord& f = sr.failures[i];
      o << (i ? ", " : "") << "{\"operation\": " << Esc(f.operation) << ", \"address\": " << f.address
        << ", \"block\": " << (f.address >> 12) << ", \"page\": " << (f.address & 0xFFF)
        << ", \"value\": " << f.value << "}";
    }
    o << "]}" << (s < 3 ? "," : "") << "\n";
  }
  o << "  ],\n  \"operations\": [";
  for (size_t i = 0; i < r.operations.size(); ++i) {
    const OperationResult& op = r.operations[i];
    o << (i ? ", " : "") << "\n    {\"name\": " << Esc(op.name) << ", \"result\": " << op.result
      << ", \"device_ms\": " << Num(op.device_ms) << ", \"wall_ms\": " << Num(op.wall_ms) << "}";
  }
  o << "\n  ],\n  \"wall_time_s\": " << Num(r.wall_s) << ",\n  \"device_time_s\": " << Num(r.device_s)
    << ",\n  \"event_log\": [";
  for (size_t i = 0; i < r.event_log.size(); ++i) o << (i ? ",\n    " : "\n    ") << Esc(r.event_log[i]);
  o << "\n  ]\n}\n";
  return o.str();
}

void WriteReport(const std::string& path, const Job& job, const RunResult& r) {
  std::ofstream out(path, std::ios::binary);
  out << ReportJson(job, r);
}

void WriteDump(const std::string& path, const sim::SimNand& chip, bool all) {
  const sim::NandGeometry& g = chip.geometry();
  uint32_t rows = g.rows();
  if (!all) {
    const std::vector<uint32_t> used = chip.programmed_rows();
    rows = used.empty() ? 0 : (used.back() / g.pages_per_block + 1) * g.pages_per_block;
  }
  std::ofstream out(path, std::ios::binary);
  for (uint32_t row = 0; row < rows; ++row) {
    const std::vector<uint8_t> p = chip.raw_page(row);
    out.write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
  }
}

void PrintSummary(std::FILE* out, const RunResult& r) {
  std::fprintf(out, "\nsocket  present  result  bad blocks  failures\n");
  for (const SocketResult& s : r.sockets) {
    std::string bb;
    for (size_t i = 0; i < s.bad_blocks.size(); ++i) bb += (i ? "," : "") + std::to_string(s.bad_blocks[i]);
    if (bb.empty()) bb = "-";
    std::string fl;
    for (size_t i = 0; i < s.failures.size() && i < 3; ++i) {
      const FailureRecord& f = s.failures[i];
      fl += (i ? "; " : "") + f.operation + " blk " + std::to_string(f.address >> 12) + " pg " +
            std::to_string(f.address & 0xFFF);
    }
    if (s.failures.size() > 3) fl += "; +" + std::to_string(s.failures.size() - 3) + " more";
    if (fl.empty()) fl = "-";
    std::fprintf(out, "%6d  %-7s  %-6s  %-10s  %s\n", s.socket, s.present ? "yes" : "no",
                 s.failed ? "FAIL" : "pass", bb.c_str(), fl.c_str());
  }
  std::fprintf(out, "\noperations:");
  for (const OperationResult& op : r.operations) std::fprintf(out, " %s=%d", op.name.c_str(), op.result);
  std::fprintf(out, "\nimage: %llu bytes (%u blocks); wall %.2f s, device time %.2f s\n",
               static_cast<unsigned long long>(r.image_bytes), r.image_blocks, r.wall_s, r.device_s);
  if (!r.error.empty()) std::fprintf(out, "error: %s\n", r.error.c_str());
}

void PrintSchemes(std::FILE* out) {
  for (const BBSchemeRow& row : BBSchemeTable) {
    BadBlockMgr::QUERY_FP q = nullptr;
    if (!BadBlockMgr::GetBBSchemeCallBack(int(row.id), &q)) continue;
    const char* name = row.name;
    BadBlockMgr::BBSchemeGetName(q, &name);
    std::fprintf(out, "%4u  %s\n", row.id, name);
  }
}

}  // namespace nandjob
