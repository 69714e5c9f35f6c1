#include "tools/nandjob/Runner.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "algorithm/QuarnAlgorithm.h"
#include "bbm/BadBlockMgr.h"
#include "platform/LM_Phapi.h"
#include "tools/nandjob/Report.h"

namespace nandjob {

namespace {

const char* OpName(AlgorithmTypes::DEV_OP_E op) {
  switch (op) {
    case AlgorithmTypes::DEV_OP_IDCHECK: return "idcheck";
    case AlgorithmTypes::DEV_OP_BLANKCHECK: return "blankcheck";
    case AlgorithmTypes::DEV_OP_ERASE: return "erase";
    case AlgorithmTypes::DEV_OP_PROGRAM: return "program";
    case AlgorithmTypes::DEV_OP_VERIFY: return "verify";
    case AlgorithmTypes::DEV_OP_ACCESS: return "access";
    case AlgorithmTypes::DEV_OP_BBSCAN: return "bbscan";
    default: return "none";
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
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string DescribeError(const sim::HostException& e) {
  std::ostringstream os;
  os << "module error " << e.code << " in " << e.file << " line " << e.line;
  if (!e.msg.empty()) os << ": " << e.msg;
  return os.str();
}

int RunResult::exit_code() const {
  if (!ran) return 2;
  for (const SocketResult& s : sockets)
    if (s.present && s.failed) return 1;
  for (const OperationResult& op : operations)
    if (op.result != 0) return 1;
  return 0;
}

Runner::Runner(const Job& job, const RunOptions& opt) : m_job(job), m_opt(opt), m_prog(new sim::SimProgrammer) {
  m_opt.dump_all = m_opt.dump_all || job.dump_all;
  const sim::NandGeometry& g = m_prog->chip(0).geometry();
  m_page_bytes = g.page_bytes + g.spare_bytes;
  m_pages = g.pages_per_block;
  m_block_bytes = m_page_bytes * m_pages;
  m_dev_blocks = g.blocks;
}

Runner::~Runner() {
  if (m_image) std::fclose(m_image);
  if (m_read_out) std::fclose(m_read_out);
  delete m_prog;
}

// The image is read through a buffer of whole aligned chunks: the
// mass-storage loader asks for 512 bytes at a time, in stream order.
uint32_t Runner::ReadImage(uint64_t offset, uint8_t* dst, uint32_t len) {
  if (m_image == nullptr || offset >= m_image_size) return 0;
  const uint32_t n = uint32_t(std::min<uint64_t>(len, m_image_size - offset));
  uint32_t done = 0;
  while (done < n) {
    const uint64_t at = offset + done;
    if (at < m_buf_offset || at >= m_buf_offset + m_buf_len) {
      // Refill with the chunk holding `at`.
      const uint64_t start = at - at % kImageChunk;
      m_buf.resize(kImageChunk);
      size_t got = 0;
      const size_t want = size_t(std::min<uint64_t>(kImageChunk, m_image_size - start));
      while (got < want) {
        const ssize_t r = pread(fileno(m_image), m_buf.data() + got, want - got, off_t(start + got));
        if (r <= 0) break;
        got += size_t(r);
      }
      m_buf_offset = start;
      m_buf_len = got;
      if (at >= start + got) break;  // the file ended early
    }
    const uint32_t run = uint32_t(std::min<uint64_t>(n - done, m_buf_offset + m_buf_len - at));
    std::memcpy(dst + done, m_buf.data() + (at - m_buf_offset), run);
    done += run;
  }
  return done;
}

void Runner::SetUpSockets() {
  for (int s = 0; s < 4; ++s) {
    const SocketSetup& ss = m_job.sockets[s];
    const int dut = 4 - (s + 1);
    sim::SimNand& chip = m_prog->chip(dut);
    if (!ss.initial.empty()) {
      std::ifstream in(ss.initial, std::ios::binary);
      if (!in) throw JobError("socket." + std::to_string(s + 1) + ".initial: cannot open " + ss.initial);
      std::vector<uint8_t> page(m_page_bytes);
      for (uint32_t row = 0; row < m_dev_blocks * m_pages; ++row) {
        in.read(reinterpret_cast<char*>(page.data()), page.size());
        std::streamsize got = in.gcount();
        if (got == 0) break;
        if (got != std::streamsize(page.size()))
          throw JobError("socket." + std::to_string(s + 1) + ".initial: " + ss.initial +
                         " ends inside a page at offset " + std::to_string(uint64_t(row) * m_page_bytes + got) +
                         " (pages are " + std::to_string(m_page_bytes) + " bytes)");
        if (std::any_of(page.begin(), page.end(), [](uint8_t b) { return b != 0xFF; })) chip.raw_write(row, page);
      }
    }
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
    if (!ss.present) m_prog->empty_socket(dut);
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
  if (m_job.fail_policy == FailPolicy::Stop) {
    h.fail_policy = [&h](const sim::SocketFailure& f) {
      h.set_active_duts(uint8_t(h.active_dut_mask() & ~f.mask));
      return false;
    };
  }
  switch (m_job.fpga) {
    case FpgaKind::Standard: break;
    case FpgaKind::Accelerated: m_prog->fpga->set_version(0xF111, 5); break;
    case FpgaKind::PageBuffer: m_prog->fpga->set_version(0xF117, 2); break;
  }
  if (m_job.fpga_version || m_job.fpga_revision) {
    const uint32_t cur = m_prog->fpga->reg(sim::map::host_reg(12));
    m_prog->fpga->set_version(uint16_t(m_job.fpga_version.value_or(cur & 0xFFFF)),
                              uint8_t(m_job.fpga_revision.value_or(cur >> 24)));
  }
  if (!m_job.image.empty()) {
    m_image = std::fopen(m_job.image.c_str(), "rb");
    if (m_image == nullptr) throw JobError("image: cannot open " + m_job.image);
    fseeko(m_image, 0, SEEK_END);
    m_image_size = uint64_t(ftello(m_image));
    if (m_image_size == 0) throw JobError("image: " + m_job.image + " is empty");
    if (m_image_size % m_page_bytes != 0)
      throw JobError("image: " + m_job.image + " ends inside a page at offset " +
                     std::to_string(m_image_size - m_image_size % m_page_bytes) + " (pages are " +
                     std::to_string(m_page_bytes) + " bytes: data then spare)");
    if (m_image_size > uint64_t(m_block_bytes) * m_dev_blocks)
      throw JobError("image: " + m_job.image + " is larger than the device (" +
                     std::to_string(uint64_t(m_block_bytes) * m_dev_blocks) + " bytes)");
    h.image_reader = [this](uint64_t off, uint8_t* dst, uint32_t len) { return ReadImage(off, dst, len); };
    h.image_reader_size = m_image_size;
  }
}

int Runner::RunWindows(const std::string& op) {
  AlgImagePaging* paging = FlashAlg64::FromQuarn(m_alg);
  uint32_t blocks = uint32_t((m_image_size + m_block_bytes - 1) / m_block_bytes);
  if (op == "read" && blocks == 0) blocks = m_dev_blocks;
  const uint32_t w = m_job.window_blocks;
  std::vector<uint8_t> buf(size_t(w) * m_block_bytes);
  const double t0 = NowMs();
  int result = AlgorithmTypes::ALG_RESULT_OK;
  for (uint32_t start = 0; start < blocks && result == AlgorithmTypes::ALG_RESULT_OK; start += w) {
    const uint32_t n = std::min(w, blocks - start);
    const uint64_t off = uint64_t(start) * m_block_bytes;
    const size_t len = size_t(n) * m_block_bytes;
    std::fill(buf.begin(), buf.begin() + len, 0xFF);
    if (op != "read") ReadImage(off, buf.data(), uint32_t(len));
    ImagePageInfo info{};
    info.beg_data_p = buf.data();
    info.end_data_p = buf.data() + len - 1;
    info.img_offset_lo = uint32_t(off);
    info.img_offset_hi = uint32_t(off >> 32);
    info.start_sector = start;
    info.num_sectors = n;
    // The page-buffer FPGA takes program and verify windows streamed from
    // the host's mass storage; everything else comes from host memory.
    info.data_source = (m_job.fpga == FpgaKind::PageBuffer && op != "read") ? 4 : 1;
    info.ms_offset_hi = 0xFFFFFFFFu;
    info.ms_offset_lo = 0xFFFFFFFFu;
    if (op == "program")
      result = paging->Program(info);
    else if (op == "verify")
      result = paging->Verify(info);
    else
      result = paging->Read(info);
    if (op == "read" && m_read_out) std::fwrite(buf.data(), 1, len, m_read_out);
    if (m_opt.progress) {
      const double secs = (NowMs() - t0) / 1000.0;
      const double mb = double(uint64_t(start + n) * m_block_bytes) / 1e6;
      std::fprintf(stderr, "\r%-10s blocks %5u/%-5u  %7.1f MB/s ", op.c_str(), start + n, blocks,
                   secs > 0 ? mb / secs : 0.0);
    }
  }
  if (m_opt.progress) std::fprintf(stderr, "\n");
  return result;
}

int Runner::RunOperation(const std::string& op) {
  m_prog->host.current_op = HostOpCode(op);
  FlashAlg* fa = static_cast<FlashAlg*>(m_alg);
  if (op == "idcheck") return fa->IDCheck();
  if (op == "erase") return fa->Erase();
  if (op == "blankcheck") return fa->BlankCheck();
  return RunWindows(op);
}

void Runner::CollectResults(RunResult& r) {
  sim::SimHost& h = m_prog->host;
  for (int s = 0; s < 4; ++s) {
    SocketResult& sr = r.sockets[s];
    sr.socket = s + 1;
    sr.present = m_job.sockets[s].present;
    sr.bad_blocks = m_scan_bad[s];
    const int dut = 4 - (s + 1);
    for (const sim::SocketFailure& f : h.failures)
      if (f.mask & (1u << dut)) {
        sr.failed = true;
        sr.failures.push_back({OpName(f.op), f.address, f.value});
      }
    if (h.socket_state[s + 1] != 1) sr.failed = true;
  }
  // One line per post; the module's own line ends are not part of it.
  r.event_log.clear();
  for (std::string l : h.event_log) {
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    r.event_log.push_back(l);
  }
}

// The bad blocks the module found in each socket at power-up.
void Runner::ScanResults() {
  BadBlockMgr* bbm = LM_Phapi::m_BBMgr_p;
  if (bbm == nullptr) return;
  for (int s = 0; s < 4; ++s) {
    uint32_t* table = nullptr;
    const uint32_t n = bbm->GetBadBlockTable(uint32_t(4 - (s + 1)), &table);
    m_scan_bad[s].assign(table, table + n);
  }
}

RunResult Runner::Run() {
  RunResult r;
  const double wall0 = NowMs();
  const uint64_t dev0 = sim::os::now_us();
  try {
    SetUpSockets();
    SetUpHost();
    r.image_bytes = m_image_size;
    r.image_blocks = uint32_t((m_image_size + m_block_bytes - 1) / m_block_bytes);
    if (!m_opt.out_dir.empty()) MakeDirs(m_opt.out_dir);
    for (const std::string& op : m_job.operations)
      if (op == "read" && !m_opt.out_dir.empty()) {
        m_read_out = std::fopen((m_opt.out_dir + "/read.bin").c_str(), "wb");
        if (m_read_out == nullptr) throw JobError("cannot write " + m_opt.out_dir + "/read.bin");
      }
    m_alg = m_prog->Load();
    if (m_alg == nullptr) throw JobError("the module did not answer the handshake");
    try {
      m_alg->Initialize();
      m_alg->PowerUp();
      ScanResults();
      for (const std::string& op : m_job.operations) {
        const double w0 = NowMs();
        const uint64_t d0 = sim::os::now_us();
        const int res = RunOperation(op);
        r.operations.push_back({op, res, double(sim::os::now_us() - d0) / 1000.0, NowMs() - w0});
      }
      m_alg->PowerDown();
      r.ran = true;
    } catch (const sim::HostException& e) {
      r.error = DescribeError(e);
    }
    if (!m_prog->Unload() && r.error.empty()) r.error = "the module did not answer signal 4";
  } catch (const JobError& e) {
    r.error = e.what();
  } catch (const sim::HostException& e) {
    r.error = DescribeError(e);
  }
  if (!r.error.empty()) r.ran = false;
  r.wall_s = (NowMs() - wall0) / 1000.0;
  r.device_s = double(sim::os::now_us() - dev0) / 1e6;
  CollectResults(r);
  if (m_read_out) {
    std::fclose(m_read_out);
    m_read_out = nullptr;
  }
  if (!m_opt.out_dir.empty()) WriteOutputs(r);
  return r;
}

void Runner::WriteOutputs(const RunResult& r) {
  MakeDirs(m_opt.out_dir);
  WriteReport(m_opt.out_dir + "/report.json", m_job, r);
  {
    std::ofstream log(m_opt.out_dir + "/eventlog.txt", std::ios::binary);
    for (const std::string& l : r.event_log) log << l << "\n";
  }
  for (int s = 0; s < 4; ++s) {
    const int dut = 4 - (s + 1);
    WriteDump(m_opt.out_dir + "/socket" + std::to_string(s + 1) + ".bin", m_prog->chip(dut), m_opt.dump_all);
  }
}

}  // namespace nandjob
