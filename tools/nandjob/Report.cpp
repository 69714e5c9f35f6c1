/*
 * Turns the outcome of a run into what the operator gets: ReportJson builds the JSON text,
 * PrintSummary prints the tables, and WriteDump writes a device's pages as raw bytes. The first
 * two read the same RunResult, so a rule for a socket's result or a block count has to agree in
 * both. DumpRows decides where a dump ends and WriteDump fills every row up to there. PrintSchemes
 * stands apart: it collects its listing through the simulator's shared debug output.
 */
#include "tools/nandjob/Report.h"

#include <algorithm>
#include <sstream>

#include "bbm/BadBlockMgr.h"
#include "sim/SimOS.h"

namespace nandjob {

namespace {

std::string Esc(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        o += "\\\"";
        break;
      case '\\':
        o += "\\\\";
        break;
      case '\n':
        o += "\\n";
        break;
      case '\r':
        o += "\\r";
        break;
      case '\t':
        o += "\\t";
        break;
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
    case FpgaKind::Standard:
      return "standard";
    case FpgaKind::Accelerated:
      return "accelerated";
    case FpgaKind::PageBuffer:
      return "pagebuffer";
  }
  return "standard";
}

std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

const char* FailPolicyName(FailPolicy p) { return p == FailPolicy::Stop ? "stop" : "continue"; }

// The report's name for the blocks an operation went through.
const char* BlocksKey(const std::string& op) {
  if (op == "program") return "blocks_placed";
  if (op == "verify") return "blocks_verified";
  return "blocks_read";
}

// A socket passed only when every operation of the job ran and passed on it;
// one that did not fail but whose operations did not all run is incomplete.
const char* SocketResultName(const RunResult& r, const SocketResult& s) {
  // The order matters: an empty socket is "empty" whatever else is set, and a failed one stays
  // "fail" even when the job ended early. complete() speaks for the whole job, so the remaining
  // sockets all get the same answer.
  if (!s.present) return "empty";
  if (s.failed) return "fail";
  return r.complete() ? "pass" : "incomplete";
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
  o << "}, \"window_blocks\": " << job.window_blocks << ", \"pad_to_blocks\": " << job.pad_to_blocks
    << ", \"workspace_bytes\": "
    << (job.workspace_bytes ? std::to_string(*job.workspace_bytes) : std::string("null"))
    << ", \"program_blocks\": ";
  if (job.program_blocks) {
    o << "[";
    for (size_t i = 0; i < job.program_blocks->size(); ++i)
      o << (i ? ", " : "") << "[" << (*job.program_blocks)[i].first << ", " << (*job.program_blocks)[i].second
        << "]";
    o << "]";
  } else {
    o << "null";
  }
  o << ", \"fail_policy\": " << Esc(FailPolicyName(job.fail_policy))
    << ", \"read_socket\": " << job.read_socket << ", \"image_bytes\": " << r.image_bytes
    << ", \"image_blocks\": " << r.image_blocks << "},\n";
  o << "  \"ran\": " << (r.ran ? "true" : "false") << ",\n";
  o << "  \"error\": " << (r.error.empty() ? "null" : Esc(r.error)) << ",\n";
  o << "  \"exit_status\": " << r.exit_code() << ",\n";
  o << "  \"warnings\": [";
  for (size_t i = 0; i < r.warnings.size(); ++i) o << (i ? ", " : "") << Esc(r.warnings[i]);
  o << "],\n";
  o << "  \"read_socket\": ";
  // Here 0 means that no socket was read and becomes null. The read_socket inside "job" above is
  // the request, where 0 is a valid setting and is printed as it is.
  if (r.read_socket != 0)
    o << r.read_socket;
  else
    o << "null";
  o << ",\n  \"sockets\": [\n";
  for (int s = 0; s < 4; ++s) {
    const SocketResult& sr = r.sockets[s];
    // Each socket's entry stays on one line, and Esc keeps line breaks inside a reason from
    // splitting it. The tests cut an entry out from its opening "socket" key to the next newline,
    // so a break added in here would cut it short.
    o << "    {\"socket\": " << sr.socket << ", \"present\": " << (sr.present ? "true" : "false")
      << ", \"result\": " << Esc(SocketResultName(r, sr)) << ", \"bad_blocks\": [";
    for (size_t i = 0; i < sr.bad_blocks.size(); ++i) o << (i ? ", " : "") << sr.bad_blocks[i];
    const FailureRecord* why = sr.reason();
    o << "], \"reason\": " << (why == nullptr ? "null" : Esc(why->reason)) << ", \"failures\": [";
    for (size_t i = 0; i < sr.failures.size(); ++i) {
      const FailureRecord& f = sr.failures[i];
      o << (i ? ", " : "") << "{\"operation\": " << Esc(f.operation) << ", \"address\": " << f.address;
      // Block and page only where the failure carries a device address.
      if (f.has_address)
        o << ", \"block\": " << (f.address >> 12) << ", \"page\": " << (f.address & 0xFFF);
      else
        o << ", \"block\": null, \"page\": null";
      o << ", \"value\": " << f.value << ", \"reason\": " << Esc(f.reason) << "}";
    }
    o << "]}" << (s < 3 ? "," : "") << "\n";
  }
  o << "  ],\n  \"operations\": [";
  for (size_t i = 0; i < r.operations.size(); ++i) {
    const OperationResult& op = r.operations[i];
    o << (i ? ", " : "") << "\n    {\"name\": " << Esc(op.name)
      << ", \"ran\": " << (op.ran ? "true" : "false");
    if (op.ran) {
      // An operation that ended in an error has no result code to show, so result is null and the
      // error text stands beside it. The code is printed only when error is empty.
      if (op.error.empty())
        o << ", \"result\": " << op.result << ", \"result_name\": " << Esc(ResultName(op.result));
      else
        o << ", \"result\": null, \"result_name\": \"error\", \"error\": " << Esc(op.error);
      if (op.counts_blocks) {
        o << ", \"image_blocks\": " << op.image_blocks << ", \"" << BlocksKey(op.name)
          << "\": " << op.blocks_done;
        if (op.name != "read") o << ", \"data_blocks_left_out\": " << op.data_blocks_left_out;
        // Per socket, the image blocks that reached its device.
        o << ", \"per_socket\": {";
        bool any = false;
        for (int s = 0; s < 4; ++s) {
          // Leaves out a socket that was not counted, while one that was counted and got nothing
          // still appears with 0. The comma hangs on any and not on s, because socket 1 may be the
          // one left out.
          if (!op.socket_counted[s]) continue;
          o << (any ? ", " : "") << "\"" << s + 1 << "\": " << op.socket_blocks[s];
          any = true;
        }
        o << "}";
      }
      if (op.name == "read")
        o << ", \"read_socket\": " << op.read_socket
          << ", \"output\": " << (op.output.empty() ? "null" : Esc(op.output));
      o << ", \"device_ms\": " << Num(op.device_ms) << ", \"wall_ms\": " << Num(op.wall_ms);
    } else {
      o << ", \"result\": null, \"result_name\": \"not run\"";
    }
    o << "}";
  }
  o << "\n  ],\n  \"wall_time_s\": " << Num(r.wall_s) << ",\n  \"device_time_s\": " << Num(r.device_s)
    << ",\n  \"event_log\": [";
  for (size_t i = 0; i < r.event_log.size(); ++i) o << (i ? ",\n    " : "\n    ") << Esc(r.event_log[i]);
  o << "\n  ]\n}\n";
  return o.str();
}

namespace {

// The factory mark the job puts on a bad block: spare byte 0 of page 0
// cleared, every other byte erased.
bool IsFactoryMark(const std::vector<uint8_t>& page, uint32_t data_bytes) {
  for (size_t i = 0; i < page.size(); ++i)
    if (page[i] != (i == data_bytes ? 0x00 : 0xFF)) return false;
  return true;
}

}  // namespace

// Gives the number of rows to dump, always whole blocks unless all is set. The walk goes from the
// back and stops at the first page with real data, which is the highest one as long as
// programmed_rows lists rows in ascending order. With 64 pages per block, data last found in row
// 70 lies in block 1 and gives 2 * 64 = 128 rows. A device with no data gives 0.
uint32_t DumpRows(const sim::SimNand& chip, bool all, const std::vector<uint32_t>& factory_bad) {
  const sim::NandGeometry& g = chip.geometry();
  if (all) return g.rows();
  const std::vector<uint32_t> used = chip.programmed_rows();
  for (auto it = used.rbegin(); it != used.rend(); ++it) {
    const uint32_t row = *it;
    const uint32_t block = row / g.pages_per_block;
    const std::vector<uint8_t> p = chip.raw_page(row);
    if (std::all_of(p.begin(), p.end(), [](uint8_t b) { return b == 0xFF; })) continue;
    // Three things must hold before a page is passed over as a mark: it is page 0 of its block, it
    // has the mark's exact bytes, and the job listed the block as bad. Without the last test,
    // programmed data that happens to look like a mark would be cut off the dump.
    if (row % g.pages_per_block == 0 && IsFactoryMark(p, g.page_bytes) &&
        std::find(factory_bad.begin(), factory_bad.end(), block) != factory_bad.end())
      continue;
    return (block + 1) * g.pages_per_block;
  }
  return 0;
}

// Rows are written without gaps, erased ones as 0xFF, so row n starts at n * total_bytes: with
// 2112-byte pages, row 70 is at 147840. On false a partial file may be left behind. True means
// that stdio took the bytes; an error in flushing them can still show up when the caller closes
// the file.
bool WriteDump(std::FILE* out, const sim::SimNand& chip, bool all, const std::vector<uint32_t>& factory_bad) {
  const uint32_t rows = DumpRows(chip, all, factory_bad);
  const std::vector<uint8_t> erased(chip.geometry().total_bytes(), 0xFF);
  for (uint32_t row = 0; row < rows; ++row) {
    if (!chip.is_programmed(row)) {
      if (std::fwrite(erased.data(), 1, erased.size(), out) != erased.size()) return false;
      continue;
    }
    const std::vector<uint8_t> p = chip.raw_page(row);
    if (std::fwrite(p.data(), 1, p.size(), out) != p.size()) return false;
  }
  return true;
}

void PrintSummary(std::FILE* out, const RunResult& r) {
  if (!r.started) return;  // nothing happened to the devices
  constexpr size_t kBadBlocksWidth = 20;
  std::fprintf(out, "\nsocket  present  result      %-*s  reason\n", int(kBadBlocksWidth), "bad blocks");
  for (const SocketResult& s : r.sockets) {
    std::string bb;
    for (size_t i = 0; i < s.bad_blocks.size(); ++i) bb += (i ? "," : "") + std::to_string(s.bad_blocks[i]);
    if (bb.empty()) bb = "-";
    // Keeps the column aligned: "100,200,300,400,500" has 19 characters and is shown, while a
    // sixth such number makes 23 and the cell reads "6 blocks".
    if (bb.size() > kBadBlocksWidth) bb = std::to_string(s.bad_blocks.size()) + " blocks";
    std::string reason = "-";
    if (const FailureRecord* why = s.reason()) {
      reason = why->reason;
      if (s.failures.size() > 1) reason += " (+" + std::to_string(s.failures.size() - 1) + " more)";
    }
    // Follows the same order of tests as SocketResultName, only with FAIL in capitals, so a change
    // to one has to be made in the other.
    const char* result = !s.present ? "empty" : s.failed ? "FAIL" : r.complete() ? "pass" : "incomplete";
    std::fprintf(out, "%6d  %-7s  %-10s  %-*s  %s\n", s.socket, s.present ? "yes" : "no", result,
                 int(kBadBlocksWidth), bb.c_str(), reason.c_str());
  }
  if (!r.operations.empty()) {
    std::fprintf(out, "\noperation   result              image blocks\n");
    for (const OperationResult& op : r.operations) {
      if (!op.ran) {
        std::fprintf(out, "%-10s  %-18s  -\n", op.name.c_str(), "not run");
        continue;
      }
      char res[48];
      if (op.error.empty())
        std::snprintf(res, sizeof res, "%2d %s", op.result, ResultName(op.result));
      else
        std::snprintf(res, sizeof res, "   error");
      std::string blocks = "-";
      if (op.counts_blocks) {
        const char* verb = op.name == "program" ? "placed" : op.name == "verify" ? "verified" : "read";
        if (op.image_blocks == 0)  // a read without an image
          blocks = std::to_string(op.blocks_done) + " blocks " + verb;
        else
          blocks = std::to_string(op.blocks_done) + " of " + std::to_string(op.image_blocks) + " " + verb;
        // The sockets (that did not fail) whose devices got fewer.
        std::string fewer;
        // blocks_done is the figure for the whole operation, and a socket is named only where its
        // own count differs. If 4 blocks were placed and socket 2 took 3, the cell reads "4 of 4
        // placed (socket 2: 3)". A failed socket is skipped, as its row in the first table already
        // tells why it fell short.
        for (int s = 0; s < 4; ++s)
          if (op.socket_counted[s] && !r.sockets[s].failed && op.socket_blocks[s] != op.blocks_done)
            fewer += (fewer.empty() ? "" : ", ") + std::string("socket ") + std::to_string(s + 1) + ": " +
                     std::to_string(op.socket_blocks[s]);
        if (!fewer.empty()) blocks += " (" + fewer + ")";
        if (!op.output.empty()) blocks += " -> " + op.output;
      }
      std::fprintf(out, "%-10s  %-18s  %s\n", op.name.c_str(), res, blocks.c_str());
    }
  }
  std::fprintf(out, "\nimage: %llu bytes (%u blocks); wall %.2f s, device time %.2f s\n",
               static_cast<unsigned long long>(r.image_bytes), r.image_blocks, r.wall_s, r.device_s);
}

// The listing is picked up from the debug output, which is shared by the whole process. The first
// clear keeps earlier lines out of it, and the second keeps the listing out of whatever reads the
// output next. Lines collected before the call are lost, so a caller that needs them has to copy
// them first.
void PrintSchemes(std::FILE* out) {
  sim::os::clear_debug_output();
  BadBlockMgr::GetAllBBSchemes();
  const std::string listing = sim::os::debug_output();
  sim::os::clear_debug_output();
  std::fwrite(listing.data(), 1, listing.size(), out);
}

}  // namespace nandjob
