#include "tools/nandjob/Runner.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <sstream>

#include "algorithm/QuarnAlgorithm.h"
#include "algorithm/StdNand.h"
#include "bbm/BadBlockMgr.h"
#include "platform/LM_Phapi.h"
#include "tools/nandjob/Report.h"

namespace nandjob {

namespace {

const char* OpName(AlgorithmTypes::DEV_OP_E op) {
  switch (op) {
    case AlgorithmTypes::DEV_OP_IDCHECK:
      return "idcheck";
    case AlgorithmTypes::DEV_OP_BLANKCHECK:
      return "blankcheck";
    case AlgorithmTypes::DEV_OP_ERASE:
      return "erase";
    case AlgorithmTypes::DEV_OP_PROGRAM:
      return "program";
    case AlgorithmTypes::DEV_OP_VERIFY:
      return "verify";
    case AlgorithmTypes::DEV_OP_ACCESS:
      return "access";
    case AlgorithmTypes::DEV_OP_BBSCAN:
      return "bbscan";
    default:
      return "none";
  }
}

// The host's code of the running operation, as CurrentOpGet reports it.
int HostOpCode(const std::string& op) {
  if (op == "idcheck") return 0;
  if (op == "blankcheck") return 1;
  if (op == "erase") return 2;
  if (op == "program") return 3;
  if (op == "verify") return 10;
  if (op == "read") return 13;
  return 0;
}

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int DutOf(int socket) { return 4 - socket; }  // socket 1..4 as the operator sees it

// How the number of a socket label in an event-log line counts.
enum Numbering : unsigned {
  kSocketNumber = 1,     // the socket as the operator sees it, 1..4
  kDutIndex = 2,         // the module's DUT index s: socket 4 - s
  kDutIndexPlusOne = 4,  // s + 1: socket 5 - n
};

// The module's lines whose label counts otherwise than its form does.  The
// forms "Skt2", "SKT 2", "skt:2", "DUT2", "DUT 2", "socket 2" and "2 socket"
// give the socket, "dut3", "Dut 3" and "Dut#3" the DUT index.  A fragment
// with two numberings is a wording the schemes print both ways.
struct Wording {
  const char* fragment;
  unsigned numbering;
};
const Wording kWordings[] = {
    {"Too many early bad blocks on Skt", kDutIndex},
    {"bad block in table area: skt:", kDutIndex},
    {"in the Special Area", kDutIndex},
    {"in partition#", kDutIndex},
    {"There are too many bad blocks#", kDutIndex},
    {"exceeds maximum on dut", kSocketNumber},
    {"Map table is too small for", kDutIndexPlusOne},
    {"Map table too small for", kDutIndexPlusOne},
    {"Block 0 for map table is bad on DUT", kDutIndexPlusOne},
    {"Not enough good blocks in RBA for", kDutIndexPlusOne},
    {"Bad block Table overflow", kDutIndexPlusOne},
    {"(Zone ", kDutIndexPlusOne},
    {"MBBS block of DUT", kDutIndexPlusOne},
    {"IFBS block of DUT", kDutIndexPlusOne},
    {"Reserved block array too small, need:", kSocketNumber | kDutIndexPlusOne},
};

bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The socket bits (bit s - 1 for socket s) that label number n gives under
// the numberings.
unsigned SocketBits(unsigned long n, unsigned numbering) {
  unsigned bits = 0;
  if ((numbering & kSocketNumber) && n >= 1 && n <= 4) bits |= 1u << (n - 1);
  if ((numbering & kDutIndex) && n <= 3) bits |= 1u << (3 - n);
  if ((numbering & kDutIndexPlusOne) && n >= 1 && n <= 4) bits |= 1u << (4 - n);
  return bits;
}

// The sockets an event-log line names, as socket bits (bit s - 1 for socket
// s); 0 when it has no socket label.
unsigned SocketsNamed(const std::string& line) {
  unsigned override = 0;
  for (const Wording& w : kWordings)
    if (line.find(w.fragment) != std::string::npos) override = w.numbering;
  struct Form {
    const char* label;
    const char* separators;  // what may stand between the label and its number
    unsigned numbering;
  };
  static const Form kForms[] = {
      {"Skt", " :=", kSocketNumber},  {"SKT", " :=", kSocketNumber},  {"skt", " :=", kSocketNumber},
      {"DUT", " :=", kSocketNumber},  {"Dut", " :=#", kDutIndex},     {"dut", " :=#", kDutIndex},
      {"socket", " ", kSocketNumber}, {"Socket", " ", kSocketNumber},
  };
  unsigned bits = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (i > 0 && IsAlpha(line[i - 1])) continue;
    size_t j = std::string::npos;
    unsigned numbering = 0;
    for (const Form& f : kForms) {
      const size_t n = std::strlen(f.label);
      if (line.compare(i, n, f.label) != 0) continue;
      j = i + n;
      for (int k = 0; k < 3 && j < line.size() && std::strchr(f.separators, line[j]) != nullptr; ++k) ++j;
      numbering = f.numbering;
      break;
    }
    if (j != std::string::npos) {
      size_t e = j;
      while (e < line.size() && IsDigit(line[e])) ++e;
      if (e > j && e - j < 4 && (e == line.size() || !IsAlpha(line[e])))
        bits |= SocketBits(std::stoul(line.substr(j, e - j)), override != 0 ? override : numbering);
      continue;
    }
    // "2 socket ...": a number that begins the line.
    if (i == 0 && IsDigit(line[0])) {
      size_t e = 0;
      while (e < line.size() && IsDigit(line[e])) ++e;
      if (e < 4 && line.compare(e, 7, " socket") == 0)
        bits |= SocketBits(std::stoul(line.substr(0, e)), override != 0 ? override : kSocketNumber);
    }
  }
  return bits;
}

// A line of the power-up's bad-block listing ("Skt2 bad blocks= < 1> 7,"
// and the lines of numbers it continues on): never a reason.
bool IsListingLine(const std::string& line) {
  if (line.size() > 4 && line.compare(0, 3, "Skt") == 0 && IsDigit(line[3]) &&
      line.compare(4, 13, " bad blocks= ") == 0)
    return true;
  return !line.empty() && line.find_first_not_of(" ,0123456789\r\n") == std::string::npos;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string Where(uint32_t address) {
  return "block " + std::to_string(address >> 12) + " page " + std::to_string(address & 0xFFF);
}

// An image block no byte of which differs from the erased state.
bool Erased(const uint8_t* p, size_t n) {
  return n == 0 || (p[0] == 0xFF && std::memcmp(p, p + 1, n - 1) == 0);
}

// Blocks as a list of numbers and ranges ("3, 5-9"), the first few only.
std::string BlockList(const std::vector<uint32_t>& blocks) {
  std::string out;
  size_t items = 0, i = 0;
  for (; i < blocks.size() && items < 8; ++items) {
    size_t j = i;
    while (j + 1 < blocks.size() && blocks[j + 1] == blocks[j] + 1) ++j;
    out += (out.empty() ? "" : ", ") + std::to_string(blocks[i]);
    if (j > i) out += "-" + std::to_string(blocks[j]);
    i = j + 1;
  }
  if (i < blocks.size()) out += " (+" + std::to_string(blocks.size() - i) + " more)";
  return out;
}

}  // namespace

const char* ResultName(int result) {
  switch (result) {
    case AlgorithmTypes::ALG_RESULT_OK:
      return "ok";
    case AlgorithmTypes::ALG_RESULT_ABORTED:
      return "aborted";
    case AlgorithmTypes::ALG_RESULT_FAILED:
      return "failed";
    case AlgorithmTypes::ALG_RESULT_BLANK_FAIL:
      return "blank check fail";
    case AlgorithmTypes::ALG_RESULT_PROGRAM_FAIL:
      return "program fail";
    case AlgorithmTypes::ALG_RESULT_ERASE_FAIL:
      return "erase fail";
    case AlgorithmTypes::ALG_RESULT_VERIFY_FAIL:
      return "verify fail";
    case AlgorithmTypes::ALG_RESULT_READ_FAIL:
      return "read fail";
    default:
      return "unknown result";
  }
}

std::string DescribeError(const sim::HostException& e) {
  std::ostringstream os;
  os << "module error " << e.code << " in " << e.file << " line " << e.line;
  if (!e.msg.empty()) os << ": " << Trimmed(e.msg);
  return os.str();
}

size_t NameDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

int RunResult::exit_code() const {
  if (!ran || !error.empty()) return 2;
  for (const SocketResult& s : sockets)
    if (s.present && s.failed) return 1;
  for (const OperationResult& op : operations)
    if (!op.ran || op.result != 0) return 1;
  return data_left_out ? 1 : 0;
}

bool RunResult::complete() const {
  if (!ran || !error.empty()) return false;
  for (const OperationResult& op : operations)
    if (!op.ran || op.result != 0 || !op.error.empty()) return false;
  return true;
}

const FailureRecord* SocketResult::reason() const {
  for (const FailureRecord& f : failures)
    if (f.from_log) return &f;
  return failures.empty() ? nullptr : &failures.front();
}

Runner::Runner(const Job& job, const RunOptions& opt)
    : m_job(job), m_opt(opt), m_prog(new sim::SimProgrammer) {
  m_opt.dump_all = m_opt.dump_all || job.dump_all;
  if (opt.chip_geometry)
    for (int d = 0; d < 4; ++d) {
      m_prog->chips[d].reset(new sim::SimNand(*opt.chip_geometry));
      m_prog->fpga->attach_chip(d, m_prog->chips[d].get());
    }
  const sim::NandGeometry& g = m_prog->chip(0).geometry();
  m_page_bytes = g.page_bytes + g.spare_bytes;
  m_pages = g.pages_per_block;
  m_block_bytes = m_page_bytes * m_pages;
  m_dev_blocks = g.blocks;
}

Runner::~Runner() {
  if (m_image) std::fclose(m_image);
  for (ReadOutput& ro : m_reads)
    if (ro.out) std::fclose(ro.out);
  delete m_prog;
}

// The image as the module sees it: the file, then erased bytes up to the
// padded size.  The file is read through a buffer of whole aligned chunks:
// the mass-storage loader asks for 512 bytes at a time, in stream order.
uint32_t Runner::ReadImage(uint64_t offset, uint8_t* dst, uint32_t len) {
  if (offset >= m_image_size) return 0;
  const uint32_t n = uint32_t(std::min<uint64_t>(len, m_image_size - offset));
  uint32_t from_file = 0;
  if (m_image != nullptr && offset < m_file_size) {
    const uint32_t want = uint32_t(std::min<uint64_t>(n, m_file_size - offset));
    while (from_file < want) {
      const uint64_t at = offset + from_file;
      if (at < m_buf_offset || at >= m_buf_offset + m_buf_len) {
        // Refill with the chunk holding `at`.
        const uint64_t start = at - at % kImageChunk;
        m_buf.resize(kImageChunk);
        const size_t chunk = size_t(std::min<uint64_t>(kImageChunk, m_file_size - start));
        size_t got = 0;
        while (got < chunk) {
          const ssize_t r = pread(fileno(m_image), m_buf.data() + got, chunk - got, off_t(start + got));
          if (r <= 0) break;
          got += size_t(r);
        }
        m_buf_offset = start;
        m_buf_len = got;
        if (at >= start + got) return from_file;  // a read error
      }
      const uint32_t run = uint32_t(std::min<uint64_t>(want - from_file, m_buf_offset + m_buf_len - at));
      std::memcpy(dst + from_file, m_buf.data() + (at - m_buf_offset), run);
      from_file += run;
    }
  }
  std::memset(dst + from_file, 0xFF, n - from_file);
  return n;
}

void Runner::PrepareOutputs() {
  if (m_opt.out_dir.empty()) return;
  MakeDirs(m_opt.out_dir);
  if (::access(m_opt.out_dir.c_str(), W_OK | X_OK) != 0)
    throw JobError("--out " + m_opt.out_dir + ": cannot write there: " + std::strerror(errno));
  m_out_ready = true;
  // Every read of the job writes a file of its own: read.bin, read2.bin, ...
  for (const std::string& op : m_job.operations) {
    if (op != "read") continue;
    ReadOutput ro;
    ro.name = m_reads.empty() ? "read.bin" : "read" + std::to_string(m_reads.size() + 1) + ".bin";
    ro.path = m_opt.out_dir + "/" + ro.name;
    ro.out = std::fopen(ro.path.c_str(), "wb");
    if (ro.out == nullptr) {
      m_out_ready = false;
      const std::string err = "cannot write " + ro.path + ": " + std::strerror(errno);
      for (ReadOutput& made : m_reads) {
        std::fclose(made.out);
        made.out = nullptr;
        std::remove(made.path.c_str());
      }
      throw JobError(err);
    }
    m_reads.push_back(ro);
  }
}

void Runner::LoadInitial(int s, sim::SimNand& chip) {
  const SocketSetup& ss = m_job.sockets[s];
  const std::string field = "socket." + std::to_string(s + 1) + ".initial";
  const uint64_t size = RegularFileSize(field, ss.initial);
  const uint64_t device = uint64_t(m_dev_blocks) * m_block_bytes;
  if (size > device)
    throw JobError(field + ": " + ss.initial + " holds " + std::to_string(size) +
                   " bytes, more than the device's " + std::to_string(device));
  if (size % m_page_bytes != 0)
    throw JobError(field + ": " + ss.initial + " ends inside a page at offset " +
                   std::to_string(size - size % m_page_bytes) + " (pages are " +
                   std::to_string(m_page_bytes) + " bytes)");
  std::ifstream in(ss.initial, std::ios::binary);
  if (!in) throw JobError(field + ": cannot open " + ss.initial);
  std::vector<uint8_t> page(m_page_bytes);
  const uint32_t rows = uint32_t(size / m_page_bytes);
  for (uint32_t row = 0; row < rows; ++row) {
    in.read(reinterpret_cast<char*>(page.data()), std::streamsize(page.size()));
    if (in.gcount() != std::streamsize(page.size()))
      throw JobError(field + ": read error in " + ss.initial + " at offset " +
                     std::to_string(uint64_t(row) * m_page_bytes));
    if (!Erased(page.data(), page.size())) chip.raw_write(row, page);
  }
}

void Runner::SetUpSockets() {
  for (int s = 0; s < 4; ++s) {
    const SocketSetup& ss = m_job.sockets[s];
    sim::SimNand& chip = m_prog->chip(DutOf(s + 1));
    if (!ss.initial.empty()) LoadInitial(s, chip);
    for (uint32_t b : ss.bad_blocks) {
      if (b >= m_dev_blocks)
        throw JobError("socket." + std::to_string(s + 1) + ".bad_blocks: block " + std::to_string(b) +
                       " is beyond the device's " + std::to_string(m_dev_blocks) + " blocks");
      chip.mark_bad(b);
    }
    for (const PageRef& p : ss.program_fail) {
      if (p.block >= m_dev_blocks || p.page >= m_pages)
        throw JobError("socket." + std::to_string(s + 1) + ".program_fail: block " + std::to_string(p.block) +
                       " page " + std::to_string(p.page) + " is outside the device");
      chip.program_fail_rows.insert(chip.row(p.block, p.page));
    }
    for (uint32_t b : ss.erase_fail) {
      if (b >= m_dev_blocks)
        throw JobError("socket." + std::to_string(s + 1) + ".erase_fail: block " + std::to_string(b) +
                       " is beyond the device");
      chip.erase_fail_blocks.insert(b);
    }
    for (const BitFlip& f : ss.bit_flips) {
      if (f.block >= m_dev_blocks || f.page >= m_pages || f.byte >= m_page_bytes)
        throw JobError("socket." + std::to_string(s + 1) + ".bit_flips: block " + std::to_string(f.block) +
                       " page " + std::to_string(f.page) + " byte " + std::to_string(f.byte) +
                       " is outside the device");
      chip.flip_on_read(chip.row(f.block, f.page), f.byte, uint8_t((1u << f.bits) - 1));
    }
    if (ss.wrong_id && chip.id.size() > 1) chip.id[1] = uint8_t(chip.id[1] ^ 0x5A);
    chip.stuck_busy = ss.stuck_busy;
    if (!ss.present) m_prog->empty_socket(DutOf(s + 1));
  }
}

void Runner::SetUpHost() {
  sim::SimHost& h = m_prog->host;
  for (auto& kv : m_job.features) {
    if (kv.second.is_string)
      h.string_features[kv.first] = kv.second.text;
    else
      h.features[kv.first] = kv.second.number;
  }
  h.read_socket = int(m_job.read_socket);
  if (m_job.workspace_bytes) h.workspace_size = *m_job.workspace_bytes;
  h.fail_policy = [this](const sim::SocketFailure& f) { return OnSocketFailure(f); };
  h.on_block_enable_get = [this](uint32_t list, uint32_t block, bool enabled) {
    OnBlockEnableGet(list, block, enabled);
  };
  switch (m_job.fpga) {
    case FpgaKind::Standard:
      break;
    case FpgaKind::Accelerated:
      m_prog->fpga->set_version(0xF111, 5);
      break;
    case FpgaKind::PageBuffer:
      m_prog->fpga->set_version(0xF117, 2);
      break;
  }
  if (m_job.fpga_version || m_job.fpga_revision) {
    const uint32_t cur = m_prog->fpga->reg(sim::map::host_reg(sim::map::REG_VERSION));
    m_prog->fpga->set_version(uint16_t(m_job.fpga_version.value_or(cur & 0xFFFF)),
                              uint8_t(m_job.fpga_revision.value_or(cur >> 24)));
  }
  if (m_job.pad_to_blocks > m_dev_blocks)
    throw JobError("pad_to_blocks: " + std::to_string(m_job.pad_to_blocks) + " is beyond the device's " +
                   std::to_string(m_dev_blocks) + " blocks");
  if (!m_job.image.empty()) {
    m_file_size = RegularFileSize("image", m_job.image);
    m_image = std::fopen(m_job.image.c_str(), "rb");
    if (m_image == nullptr) throw JobError("image: cannot open " + m_job.image + ": " + std::strerror(errno));
    if (m_file_size == 0 && m_job.pad_to_blocks == 0) throw JobError("image: " + m_job.image + " is empty");
    if (m_file_size % m_page_bytes != 0)
      throw JobError("image: " + m_job.image + " ends inside a page at offset " +
                     std::to_string(m_file_size - m_file_size % m_page_bytes) + " (pages are " +
                     std::to_string(m_page_bytes) + " bytes: data then spare)");
    if (m_file_size > uint64_t(m_block_bytes) * m_dev_blocks)
      throw JobError("image: " + m_job.image + " is larger than the device (" +
                     std::to_string(uint64_t(m_block_bytes) * m_dev_blocks) + " bytes)");
    // The host's image area is whole blocks: the pages past the file's end
    // in its last block are erased pages, like the padding.
    m_image_blocks =
        std::max(uint32_t((m_file_size + m_block_bytes - 1) / m_block_bytes), m_job.pad_to_blocks);
    m_image_size = uint64_t(m_image_blocks) * m_block_bytes;
    h.image_reader = [this](uint64_t off, uint8_t* dst, uint32_t len) { return ReadImage(off, dst, len); };
    h.image_reader_size = m_image_size;
  }
  if (m_job.program_blocks) {
    // The operator's selection: every other block of the device and the
    // image leaves the program list.
    const uint32_t n = std::max(m_dev_blocks, m_image_blocks);
    std::vector<uint8_t> keep(n, 0);
    for (const auto& r : *m_job.program_blocks)
      for (uint64_t b = r.first; b <= r.second && b < n; ++b) keep[size_t(b)] = 1;
    for (uint32_t b = 0; b < n; ++b)
      if (!keep[b]) h.disabled[1].insert(b);
  }
}

// The host's answer to a socket failure: the failed sockets leave the job;
// under "continue" the operation goes on while a socket is left, under
// "stop" it ends.  What the module and the devices showed at that moment is
// kept for the report.
bool Runner::OnSocketFailure(const sim::SocketFailure& f) {
  sim::SimHost& h = m_prog->host;
  PendingFailure p{};
  p.failure_index = h.failures.size() - 1;
  p.at_us = sim::os::now_us();
  for (int dut = 0; dut < 4; ++dut) {
    if (!(f.mask & (1u << dut))) continue;
    p.busy[dut] = m_prog->chip(dut).busy();
  }
  p.step = m_op.empty() ? m_step : m_op;
  p.own_kind = !m_op.empty() && m_op == OpName(f.op) && f.op != AlgorithmTypes::DEV_OP_IDCHECK;
  // The module posts the line that explains a failure just before it
  // reports it: each socket of the report gets the last line since the
  // previous report that names it; a socket no line names, the line just
  // before the report if that names no socket at all.
  const size_t end = h.event_log.size();
  for (int dut = 0; dut < 4; ++dut) {
    if (!(f.mask & (1u << dut))) continue;
    const unsigned bit = 1u << (3 - dut);  // socket 4 - dut
    for (size_t i = end; i > m_log_mark; --i) {
      const std::string& line = h.event_log[i - 1];
      if (!IsListingLine(line) && (SocketsNamed(line) & bit)) {
        p.reason[dut] = Trimmed(line);
        break;
      }
    }
  }
  if (end > m_log_mark) {
    const std::string& last = h.event_log[end - 1];
    for (int dut = 0; dut < 4; ++dut)
      if ((f.mask & (1u << dut)) && p.reason[dut].empty() && !IsListingLine(last) &&
          SocketsNamed(last) == 0 && !Trimmed(last).empty())
        p.reason[dut] = Trimmed(last);
  }
  m_log_mark = end;
  m_pending.push_back(p);

  h.failed_duts = uint8_t(h.failed_duts | f.mask);
  h.set_active_duts(uint8_t(h.active_dut_mask() & ~f.mask));
  const bool go_on = m_job.fail_policy == FailPolicy::Continue && (h.job_duts & ~h.failed_duts & 0xF) != 0;
  if (!go_on) m_stopped = true;
  return go_on;
}

std::string Runner::StopReason() const {
  const sim::SimHost& h = m_prog->host;
  if ((h.job_duts & ~h.failed_duts & 0xF) == 0) return "no socket is left in the job";
  return "the first socket failure ended it (fail_policy = \"stop\")";
}

// Gives every failure reported so far its reason: a device that was busy at
// the report and still is at the end of the step timed out.
void Runner::SettleFailures() {
  const sim::SimHost& h = m_prog->host;
  m_settled.resize(h.failures.size());
  for (const PendingFailure& p : m_pending) {
    const sim::SocketFailure& f = h.failures[p.failure_index];
    SettledFailure& sf = m_settled[p.failure_index];
    sf.has_address = p.own_kind;
    const std::string op = OpName(f.op);
    for (int dut = 0; dut < 4; ++dut) {
      if (!(f.mask & (1u << dut))) continue;
      sf.from_log[dut] = !p.reason[dut].empty();
      sf.timed_out[dut] = p.busy[dut] && m_prog->chip(dut).busy();
      if (sf.timed_out[dut]) sf.has_address = true;
    }
    for (int dut = 0; dut < 4; ++dut) {
      if (!(f.mask & (1u << dut))) continue;
      std::string reason = p.reason[dut];
      if (reason.empty()) {
        if (sf.timed_out[dut]) {
          reason = "timed out: the device stayed busy (" + op + " at " + Where(f.address) + ")";
        } else if (f.op == AlgorithmTypes::DEV_OP_IDCHECK) {
          char b[96];
          std::snprintf(b, sizeof b, "ID check failed: ID byte 0x%X read 0x%02X", unsigned(f.address),
                        unsigned(f.value & 0xFFFF));
          reason = b;
        } else if (sf.has_address) {
          reason = op + " failed at " + Where(f.address);
        } else {
          reason = op + " failed during " + p.step;
        }
      }
      sf.reason[dut] = reason;
    }
  }
  m_pending.clear();
  m_log_mark = h.event_log.size();
}

void Runner::OnBlockEnableGet(uint32_t list, uint32_t block, bool enabled) {
  if (m_op.empty()) return;
  const uint32_t walk_list = m_op == "erase" ? 0 : 1;
  if (list != walk_list) return;
  if (block + 1 > m_progress_done) m_progress_done = std::min(block + 1, m_progress_total);
  if (enabled && block < m_walked.size() && !m_walked[block]) {
    m_walked[block] = 1;
    ++m_walked_count;
  }
  if (m_op == "program" || m_op == "verify") {
    // The pages programmed (verified) until the walk asks for the next
    // block are this block's.
    LandNote();
    m_land_block = enabled && block < m_walked.size() ? int64_t(block) : -1;
  }
  Progress(false);
}

// What a DUT's device did that places (program) or checks (verify, read)
// an image block there.
uint32_t Runner::LandCount(int dut) const {
  const sim::SimNand::Stats& st = m_prog->chip(dut).stats;
  return m_op == "program" ? st.programs : st.reads;
}

// The block being walked reached every socket whose device programmed (or
// read) a page since it began.
void Runner::LandNote() {
  for (int s = 0; s < 4; ++s) {
    const int dut = DutOf(s + 1);
    const uint32_t now = LandCount(dut);
    if (m_land_block >= 0 && now != m_land_base[dut] && size_t(m_land_block) < m_landed[s].size())
      m_landed[s][size_t(m_land_block)] = 1;
    m_land_base[dut] = now;
  }
}

// Per socket, the image blocks of the walk that reached its device, and the
// blocks holding data that did not (once per block: a verify does not list
// again what the program listed).  Run warns about those of the sockets
// that did not fail.
void Runner::CheckLanding(OperationResult& res) {
  const bool data_known = m_data_known && res.result == 0 && res.error.empty();
  for (int s = 0; s < 4; ++s) {
    if (!res.socket_counted[s]) continue;
    if (m_missing_named[s].size() < m_walked.size()) m_missing_named[s].resize(m_walked.size(), 0);
    LandingGap gap{m_op, s + 1, {}, 0, res.image_blocks};
    for (uint32_t b = 0; b < m_walked.size(); ++b) {
      if (!m_walked[b]) continue;
      const bool data = b < m_block_has_data.size() && m_block_has_data[b];
      if (m_landed[s][b] || !data) {
        ++gap.reached;
      } else if (data_known && !m_missing_named[s][b]) {
        m_missing_named[s][b] = 1;
        gap.blocks.push_back(b);
      }
    }
    res.socket_blocks[s] = gap.reached;
    if (!gap.blocks.empty()) m_gaps.push_back(gap);
  }
}

void Runner::Progress(bool final) {
  if (!m_opt.progress || m_opt.progress_out == nullptr) return;
  const double now = NowMs();
  if (!final && now - m_last_draw_ms < m_opt.progress_interval_ms) return;
  m_last_draw_ms = now;
  const uint32_t total = m_progress_total;
  if (total == 0) {  // an operation without blocks to count
    if (final)
      std::fprintf(m_opt.progress_out, "\r%-10s done in %.1f s\n", m_op.c_str(),
                   (now - m_op_start_ms) / 1000.0);
    return;
  }
  const uint32_t done = std::min(m_progress_done, total);
  const double frac = double(done) / total;
  const double secs = (now - m_op_start_ms) / 1000.0;
  const double mb = double(done) * m_block_bytes / 1e6;
  const double rate = secs > 0 ? mb / secs : 0.0;
  constexpr int kBar = 24;
  std::string bar(size_t(frac * kBar + 0.5), '#');
  bar.resize(kBar, '.');
  char tail[64];
  if (final)
    std::snprintf(tail, sizeof tail, "done in %.1f s", secs);
  else if (done > 0)
    std::snprintf(tail, sizeof tail, "%.0f s left", secs * (total - done) / done);
  else
    std::snprintf(tail, sizeof tail, "starting");
  std::fprintf(m_opt.progress_out, "\r%-10s [%s] %3d%%  %5u/%-5u blocks  %7.1f MB/s  %-16s", m_op.c_str(),
               bar.c_str(), int(frac * 100), done, total, rate, tail);
  if (final) std::fputc('\n', m_opt.progress_out);
  std::fflush(m_opt.progress_out);
}

int Runner::RunWindows(const std::string& op, OperationResult& res) {
  AlgImagePaging* paging = FlashAlg64::FromQuarn(m_alg);
  const bool read = op == "read";
  // A read without an image returns the whole device.
  const uint32_t blocks = read && m_image_blocks == 0 ? m_dev_blocks : m_image_blocks;
  res.counts_blocks = true;
  res.image_blocks = m_image_blocks;
  m_walked.assign(blocks, 0);
  m_progress_total = blocks;
  const sim::SimHost& h = m_prog->host;
  for (int s = 0; s < 4; ++s) {
    const bool in_job =
        m_job.sockets[s].present && h.socket_state[s + 1] == 1 && !(h.failed_duts & (1u << DutOf(s + 1)));
    res.socket_counted[s] = read ? s + 1 == res.read_socket : in_job;
    m_landed[s].assign(read ? 0 : blocks, 0);
  }
  m_land_block = -1;
  for (int dut = 0; dut < 4; ++dut) m_land_base[dut] = LandCount(dut);
  ReadOutput* out =
      read && m_reads_run > 0 && m_reads_run <= m_reads.size() ? &m_reads[m_reads_run - 1] : nullptr;
  // The read returns the blocks below the scheme's read count.
  BadBlockMgr* bbm = LM_Phapi::m_BBMgr_p;
  const uint32_t read_limit = read && bbm != nullptr ? bbm->NumBlocksReadGet() : blocks;
  // A window never holds more than the image (or the device) has.
  const uint32_t w = std::min(m_job.window_blocks, std::max(blocks, 1u));
  std::vector<uint8_t> buf;
  try {
    buf.resize(size_t(w) * m_block_bytes);
  } catch (const std::bad_alloc&) {
    throw JobError("window_blocks: cannot allocate a window of " + std::to_string(w) + " blocks (" +
                   std::to_string(uint64_t(w) * m_block_bytes) + " bytes)");
  }
  if (m_block_has_data.size() != m_image_blocks) m_block_has_data.assign(m_image_blocks, 0);
  // The chip-ID block is programmed and verified from a window of its own
  // that holds its first page only; its other pages hold nothing of the
  // image's.
  const uint32_t chip_id = !read ? ChipIdBlock() : kNoChipIdBlock;
  bool chip_id_rest_has_data = false;
  int result = AlgorithmTypes::ALG_RESULT_OK;
  uint32_t start = 0;
  uint32_t returned = 0;  // the read's blocks
  for (uint32_t n = 0; start < blocks && result == AlgorithmTypes::ALG_RESULT_OK; start += n) {
    n = std::min(w, blocks - start);
    const bool one_page = start == chip_id;
    if (one_page)
      n = 1;
    else if (start < chip_id && chip_id - start < n)
      n = chip_id - start;
    const uint64_t off = uint64_t(start) * m_block_bytes;
    const size_t len = size_t(n) * m_block_bytes;
    std::fill(buf.begin(), buf.begin() + len, 0xFF);
    if (!read) {
      if (ReadImage(off, buf.data(), uint32_t(len)) != len)
        throw JobError("image: read error in " + m_job.image + " at offset " + std::to_string(off));
      for (uint32_t b = 0; b < n; ++b)
        m_block_has_data[start + b] = Erased(buf.data() + size_t(b) * m_block_bytes, m_block_bytes) ? 0 : 1;
      if (one_page) chip_id_rest_has_data = !Erased(buf.data() + m_page_bytes, m_block_bytes - m_page_bytes);
    }
    ImagePageInfo info{};
    info.beg_data_p = buf.data();
    info.end_data_p = buf.data() + (one_page ? m_page_bytes : len) - 1;
    info.img_offset_lo = uint32_t(off);
    info.img_offset_hi = uint32_t(off >> 32);
    info.start_sector = start;
    info.num_sectors = n;
    // The page-buffer FPGA takes program and verify windows streamed from
    // the host's mass storage; everything else (and the chip-ID block's
    // page) comes from host memory.
    info.data_source = (m_job.fpga == FpgaKind::PageBuffer && !read && !one_page) ? 4 : 1;
    info.ms_offset_hi = 0xFFFFFFFFu;
    info.ms_offset_lo = 0xFFFFFFFFu;
    if (op == "program")
      result = paging->Program(info);
    else if (op == "verify")
      result = paging->Verify(info);
    else
      result = paging->Read(info);
    LandNote();
    m_land_block = -1;
    if (read && result == AlgorithmTypes::ALG_RESULT_OK && start < read_limit)
      returned += std::min(n, read_limit - start);
    if (out != nullptr && out->out != nullptr && out->error.empty() &&
        std::fwrite(buf.data(), 1, len, out->out) != len)
      out->error = "cannot write " + out->path + ": " + std::strerror(errno);
    m_progress_done = std::max(m_progress_done, start + n);
    Progress(false);
  }
  if (!read && start >= blocks) m_data_known = true;
  if (read) {
    res.blocks_done = returned;
    for (int s = 0; s < 4; ++s)
      if (res.socket_counted[s]) res.socket_blocks[s] = returned;
    return result;
  }
  res.blocks_done = m_walked_count;
  if (m_data_known)
    for (uint32_t b = 0; b < m_image_blocks; ++b)
      if (m_block_has_data[b] && (!m_walked[b] || (b == chip_id && chip_id_rest_has_data)))
        ++res.data_blocks_left_out;
  res.result = result;
  CheckLanding(res);
  return result;
}

uint32_t Runner::ChipIdBlock() const {
  const auto on = m_job.features.find("ChipID-Programming");
  const auto at = m_job.features.find("ChipID-Sector");
  if (on == m_job.features.end() || on->second.is_string || on->second.number == 0) return kNoChipIdBlock;
  if (at == m_job.features.end() || at->second.is_string) return kNoChipIdBlock;
  return at->second.number;
}

int Runner::RunOperation(const std::string& op, OperationResult& res) {
  m_prog->host.current_op = HostOpCode(op);
  m_op = op;
  m_op_start_ms = NowMs();
  m_last_draw_ms = 0;
  m_progress_done = 0;
  m_walked_count = 0;
  m_walked.clear();
  m_progress_total = 0;
  BadBlockMgr* bbm = LM_Phapi::m_BBMgr_p;
  // Erase and blank check walk the blocks the scheme programs.
  if ((op == "erase" || op == "blankcheck") && bbm != nullptr)
    m_progress_total = std::min(bbm->NumBlocksProgGet(), m_dev_blocks);
  FlashAlg* fa = static_cast<FlashAlg*>(m_alg);
  int result = 0;
  if (op == "idcheck")  // IDCheck answers 1 (passed) or 0 (failed), not a result code
    result = fa->IDCheck() == 1 ? AlgorithmTypes::ALG_RESULT_OK : AlgorithmTypes::ALG_RESULT_FAILED;
  else if (op == "erase")
    result = fa->Erase();
  else if (op == "blankcheck")
    result = fa->BlankCheck();
  else
    result = RunWindows(op, res);
  Progress(true);
  m_op.clear();
  return result;
}

// The socket a read returns must be in the job: present, and passed so far.
bool Runner::ReadSocketUsable(RunResult& r, OperationResult& res) {
  const sim::SimHost& h = m_prog->host;
  int s = int(m_job.read_socket);
  if (s == 0)
    for (int i = 1; i <= 4 && s == 0; ++i)
      if (h.socket_state[i] == 1 && !(h.failed_duts & (1u << DutOf(i)))) s = i;
  if (s == 0) {
    r.warnings.push_back(
        "read: no socket is left to read from (every socket failed or is empty); nothing was read");
    return false;
  }
  if (h.socket_state[s] != 1 || (h.failed_duts & (1u << DutOf(s)))) {
    r.warnings.push_back("read: socket " + std::to_string(s) + " failed before the read; nothing was read");
    return false;
  }
  r.read_socket = s;
  res.read_socket = s;
  return true;
}

// A feature the module reads as a number must be a number in the job, and a
// string a string.
void Runner::CheckFeatureTypes() {
  const sim::SimHost& h = m_prog->host;
  for (const auto& kv : m_job.features) {
    const std::string field = "features.\"" + kv.first + "\"";
    auto it = h.feature_reads.find(kv.first);
    std::string err;
    if (it != h.feature_reads.end()) {
      const auto& fr = it->second;
      if (kv.second.is_string && fr.as_number && !fr.as_string)
        err = field + ": wrong type: the module reads it as a number, the job gives the string \"" +
              kv.second.text + "\"";
      else if (!kv.second.is_string && fr.as_string && !fr.as_number)
        err = field + ": wrong type: the module reads it as a string, the job gives the number " +
              std::to_string(kv.second.number);
    }
    if (!err.empty() &&
        std::find(m_feature_errors.begin(), m_feature_errors.end(), err) == m_feature_errors.end())
      m_feature_errors.push_back(err);
  }
}

void Runner::CollectResults(RunResult& r) {
  sim::SimHost& h = m_prog->host;
  m_settled.resize(h.failures.size());
  for (int s = 0; s < 4; ++s) {
    SocketResult& sr = r.sockets[s];
    sr.socket = s + 1;
    sr.present = m_job.sockets[s].present;
    sr.bad_blocks = m_scan_bad[s];
    sr.failures.clear();
    sr.failed = false;
    if (!sr.present) continue;
    const int dut = DutOf(s + 1);
    for (size_t i = 0; i < h.failures.size(); ++i) {
      const sim::SocketFailure& f = h.failures[i];
      if (!(f.mask & (1u << dut))) continue;
      sr.failed = true;
      const SettledFailure& sf = m_settled[i];
      FailureRecord rec;
      rec.operation = OpName(f.op);
      rec.address = f.address;
      rec.value = f.value;
      rec.reason = sf.reason[dut];
      if (rec.reason.empty()) rec.reason = rec.operation + " failed";
      rec.has_address = sf.has_address;
      rec.from_log = sf.from_log[dut];
      rec.timed_out = sf.timed_out[dut];
      sr.failures.push_back(rec);
    }
    if (h.socket_state[s + 1] != 1) sr.failed = true;
  }
  // One line per post; the module's own line ends are not part of it.
  r.event_log.clear();
  for (const std::string& l : h.event_log) r.event_log.push_back(Trimmed(l));
  // A module error after devices stayed busy names them: the job ended on a
  // device fault.
  if (!r.error.empty()) {
    std::vector<int> busy;
    for (const SocketResult& sr : r.sockets)
      for (const FailureRecord& f : sr.failures)
        if (f.timed_out) {
          busy.push_back(sr.socket);
          break;
        }
    if (!busy.empty()) {
      std::string list;
      for (size_t i = 0; i < busy.size(); ++i)
        list += (i == 0 ? "" : i + 1 == busy.size() ? " and " : ", ") + std::to_string(busy[i]);
      r.error += busy.size() == 1 ? " (after the device in socket " + list + " stayed busy)"
                                  : " (after the devices in sockets " + list + " stayed busy)";
    }
  }
}

// The bad blocks the module's power-up scan found in each socket.
void Runner::ScanResults() {
  const uint8_t* map = StdNand::FromQuarn(m_alg)->PowerUpMap();
  if (map == nullptr) return;
  for (int s = 0; s < 4; ++s) {
    m_scan_bad[s].clear();
    const uint8_t bit = uint8_t(1u << DutOf(s + 1));
    for (uint32_t b = 0; b < m_dev_blocks; ++b)
      if (map[b] & bit) m_scan_bad[s].push_back(b);
  }
}

// Runs a step of the job; an error it raises is the job's error.  A module
// error inside the module's session also names a feature the job gave with
// the wrong type, the likely cause.
template <class Step>
void Runner::Guarded(RunResult& r, bool name_feature_type, Step&& step) {
  try {
    step();
  } catch (const sim::HostException& e) {
    r.error = DescribeError(e);
    if (name_feature_type) {
      CheckFeatureTypes();
      if (!m_feature_errors.empty()) r.error += " (" + m_feature_errors.front() + ")";
    }
  } catch (const JobError& e) {
    r.error = e.what();
  } catch (const std::bad_alloc&) {
    r.error = "the job runner ran out of memory";
  }
}

RunResult Runner::Run() {
  RunResult r;
  const double wall0 = NowMs();
  const uint64_t dev0 = sim::os::now_us();
  sim::os::clear_debug_output();
  Guarded(r, false, [&] {
    LoadModule(r);
    Guarded(r, true, [&] { RunModule(r); });
    UnloadModule(r);
  });
  if (!r.error.empty()) r.ran = false;
  if (r.ran) CheckFeatures(r);
  r.wall_s = (NowMs() - wall0) / 1000.0;
  r.device_s = double(sim::os::now_us() - dev0) / 1e6;
  CollectResults(r);
  if (m_out_ready) WriteOutputs(r);
  return r;
}

// The outputs, the sockets and the host made ready, and the module loaded
// through the handshake.
void Runner::LoadModule(RunResult& r) {
  PrepareOutputs();
  SetUpSockets();
  SetUpHost();
  r.image_bytes = m_image_size;
  r.image_blocks = m_image_blocks;
  m_alg = m_prog->Load();
  if (m_alg == nullptr) throw JobError("the module did not answer the handshake");
}

// Initialize, PowerUp, the job's operations and PowerDown: the job ran to its
// end when none of them raised an error.
void Runner::RunModule(RunResult& r) {
  InitializeModule(r);
  bool ended = PowerUpDevices(r);
  for (size_t i = 0; i < m_job.operations.size(); ++i) ended = RunJobOperation(r, i, ended);
  PowerDownDevices();
  WarnLandingGaps(r);
  r.ran = true;
}

void Runner::InitializeModule(RunResult& r) {
  m_alg->Initialize();
  CheckFeatureTypes();
  if (!m_feature_errors.empty()) throw JobError(m_feature_errors.front());
  // What Initialize posted explains no socket's failure.
  m_log_mark = m_prog->host.event_log.size();
  r.started = true;
}

// True when the power-up ended the job (an answer to a socket failure
// stopped it).
bool Runner::PowerUpDevices(RunResult& r) {
  m_step = "power-up";
  m_alg->PowerUp();
  m_step.clear();
  SettleFailures();
  ScanResults();
  if (m_stopped && !m_job.operations.empty())
    r.warnings.push_back("power-up: " + StopReason() + "; the operations did not run");
  return m_stopped;
}

// The job's operation `i`, unless an earlier one ended the job (`ended`) or
// a read has no socket left: reported as not run then.  True when the job
// ends with it.
bool Runner::RunJobOperation(RunResult& r, size_t i, bool ended) {
  const std::string& op = m_job.operations[i];
  OperationResult res;
  res.name = op;
  if (op == "read") ++m_reads_run;
  if (ended || (op == "read" && !ReadSocketUsable(r, res))) {
    res.ran = false;
    r.operations.push_back(res);
    return true;
  }
  m_stopped = false;
  const double w0 = NowMs();
  const uint64_t d0 = sim::os::now_us();
  try {
    res.result = RunOperation(op, res);
  } catch (const sim::HostException& e) {
    EndedBy(r, res, DescribeError(e), w0, d0);
    throw;
  } catch (const JobError& e) {
    EndedBy(r, res, e.what(), w0, d0);
    throw;
  }
  SettleFailures();
  res.device_ms = double(sim::os::now_us() - d0) / 1000.0;
  res.wall_ms = NowMs() - w0;
  // A stop, an abort or a failed operation ends the job.
  if (res.result != 0 || m_stopped) {
    ended = true;
    if (i + 1 < m_job.operations.size())
      r.warnings.push_back(op + ": " +
                           (m_stopped ? StopReason()
                                      : "the operation ended with " + std::to_string(res.result) + " (" +
                                            ResultName(res.result) + ")") +
                           "; the later operations did not run");
  }
  if (res.result == 0 && res.data_blocks_left_out != 0) {
    r.data_left_out = true;
    r.warnings.push_back(op + (op == "program" ? " placed " : " checked ") + std::to_string(res.blocks_done) +
                         " of the image's " + std::to_string(res.image_blocks) +
                         " blocks: " + std::to_string(res.data_blocks_left_out) +
                         (op == "program" ? " blocks holding data are on no device"
                                          : " blocks holding data were not verified"));
  }
  r.operations.push_back(res);
  return ended;
}

// An error that ends an operation: the operation is reported with it, the
// later ones as not run.
void Runner::EndedBy(RunResult& r, OperationResult& res, const std::string& error, double w0, uint64_t d0) {
  res.error = error;
  if (res.counts_blocks && res.name != "read") {
    // What it had done when the error came.
    LandNote();
    m_land_block = -1;
    res.blocks_done = m_walked_count;
    CheckLanding(res);
  }
  m_op.clear();
  res.device_ms = double(sim::os::now_us() - d0) / 1000.0;
  res.wall_ms = NowMs() - w0;
  r.operations.push_back(res);
}

void Runner::PowerDownDevices() {
  m_step = "power-down";
  m_alg->PowerDown();
  m_step.clear();
  SettleFailures();
}

// Image data left off a socket that passed.
void Runner::WarnLandingGaps(RunResult& r) {
  const sim::SimHost& h = m_prog->host;
  for (const LandingGap& g : m_gaps) {
    if (h.socket_state[g.socket] != 1 || (h.failed_duts & (1u << DutOf(g.socket)))) continue;
    const bool program = g.op == "program";
    r.data_left_out = true;
    r.warnings.push_back(g.op + ": socket " + std::to_string(g.socket) + ": image block" +
                         (g.blocks.size() > 1 ? "s " : " ") + BlockList(g.blocks) + " holding data " +
                         (program ? "reached no block of its device (" : "went unverified on its device (") +
                         std::to_string(g.reached) + " of " + std::to_string(g.image_blocks) +
                         (program ? " placed there)" : " verified there)"));
  }
}

// After the module's session, whether it ended or not: the operations an
// error kept from running, and signal 4.
void Runner::UnloadModule(RunResult& r) {
  m_op.clear();
  m_step.clear();
  for (size_t i = r.operations.size(); i < m_job.operations.size(); ++i) {
    OperationResult res;
    res.name = m_job.operations[i];
    res.ran = false;
    r.operations.push_back(res);
  }
  SettleFailures();
  if (!m_prog->Unload() && r.error.empty()) r.error = "the module did not answer signal 4";
}

// A job that ran to its end: the features it gave with the wrong type (the
// job's error), and those the module never read.
void Runner::CheckFeatures(RunResult& r) {
  CheckFeatureTypes();
  if (!m_feature_errors.empty()) r.error = m_feature_errors.front();
  // Features the module never asked for, with the nearest name it did.
  const sim::SimHost& h = m_prog->host;
  for (const auto& kv : m_job.features) {
    if (h.feature_reads.count(kv.first)) continue;
    std::string best;
    size_t best_d = std::string::npos;
    for (const auto& fr : h.feature_reads) {
      const size_t d = NameDistance(kv.first, fr.first);
      if (d < best_d) {
        best_d = d;
        best = fr.first;
      }
    }
    std::string w = "features.\"" + kv.first + "\": the module never read this feature";
    if (!best.empty() && best_d <= std::max<size_t>(3, kv.first.size() / 3))
      w += " (did you mean \"" + best + "\"?)";
    r.warnings.push_back(w);
  }
}

void Runner::WriteOutputs(RunResult& r) {
  std::vector<std::string> errors;
  auto write_file = [&](const std::string& name, const std::function<bool(std::FILE*)>& body) {
    const std::string path = m_opt.out_dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
      errors.push_back("cannot write " + path + ": " + std::strerror(errno));
      return;
    }
    bool ok = body(f);
    int err = ok ? 0 : errno;
    if (std::fflush(f) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (std::fclose(f) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (!ok) {
      errors.push_back("cannot write " + path + ": " + std::strerror(err) + " (the file is removed)");
      std::remove(path.c_str());
      return;
    }
    r.outputs.push_back(name);
  };

  // A read's file holds its socket's device only when the read passed and
  // its socket did not fail.
  size_t k = 0;
  for (OperationResult& op : r.operations) {
    if (op.name != "read" || k >= m_reads.size()) continue;
    ReadOutput& ro = m_reads[k++];
    const bool keep = op.ran && op.error.empty() && op.result == 0 && op.read_socket != 0 &&
                      !r.sockets[op.read_socket - 1].failed;
    int err = 0;
    if (ro.out != nullptr) {
      if (std::fflush(ro.out) != 0) err = errno;
      if (std::fclose(ro.out) != 0 && err == 0) err = errno;
      ro.out = nullptr;
    }
    if (err != 0 && ro.error.empty()) ro.error = "cannot write " + ro.path + ": " + std::strerror(err);
    if (!ro.error.empty()) {
      errors.push_back(ro.error + " (the file is removed)");
      std::remove(ro.path.c_str());
    } else if (!keep) {
      std::remove(ro.path.c_str());
      if (op.ran)
        r.warnings.push_back(ro.name + ": not written, the read did not pass on socket " +
                             std::to_string(op.read_socket));
    } else {
      op.output = ro.name;
      r.outputs.push_back(ro.name);
    }
  }
  // Reads an error kept from starting leave no file either.
  for (; k < m_reads.size(); ++k) {
    if (m_reads[k].out != nullptr) std::fclose(m_reads[k].out);
    m_reads[k].out = nullptr;
    std::remove(m_reads[k].path.c_str());
  }
  for (int s = 0; s < 4; ++s) {
    const sim::SimNand& chip = m_prog->chip(DutOf(s + 1));
    const std::vector<uint32_t>& marks = m_job.sockets[s].bad_blocks;
    write_file("socket" + std::to_string(s + 1) + ".bin",
               [&](std::FILE* f) { return WriteDump(f, chip, m_opt.dump_all, marks); });
  }
  write_file("eventlog.txt", [&](std::FILE* f) {
    for (const std::string& l : r.event_log)
      if (std::fprintf(f, "%s\n", l.c_str()) < 0) return false;
    return true;
  });
  const std::string debug = sim::os::debug_output();
  write_file("debug.txt",
             [&](std::FILE* f) { return std::fwrite(debug.data(), 1, debug.size(), f) == debug.size(); });
  if (!errors.empty()) {
    std::string all;
    for (const std::string& e : errors) all += (all.empty() ? "" : "; ") + e;
    r.error = r.error.empty() ? all : r.error + "; " + all;
  }
  // The report comes last, so that it tells how the outputs fared.
  const std::string json = ReportJson(m_job, r);
  const size_t before = errors.size();
  write_file("report.json",
             [&](std::FILE* f) { return std::fwrite(json.data(), 1, json.size(), f) == json.size(); });
  if (errors.size() > before) r.error = r.error.empty() ? errors.back() : r.error + "; " + errors.back();
  std::vector<std::string> order = {"report.json", "eventlog.txt", "debug.txt",  "socket1.bin",
                                    "socket2.bin", "socket3.bin",  "socket4.bin"};
  for (const ReadOutput& ro : m_reads) order.push_back(ro.name);
  std::vector<std::string> ordered;
  for (const std::string& name : order)
    if (std::find(r.outputs.begin(), r.outputs.end(), name) != r.outputs.end()) ordered.push_back(name);
  r.outputs = ordered;
}

}  // namespace nandjob
