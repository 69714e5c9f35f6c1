/*
 * Turns TOML text into a Job or throws a JobError that names the field and, where toml++ knows it,
 * the line. ParseJobFile reads the text and works out the base folder, ParseJobText walks the root
 * table, and ParseSocket and ParsePageRef take the nested ones, all through small typed readers
 * that check a value's kind before handing it back. Checks that tie root keys together wait until
 * the walk is over, since toml++ keeps a table sorted by key and not in file order. DemoJob fills
 * a Job directly, without parsing.
 */
#include "tools/nandjob/Job.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

// With 1, toml::parse returns a table and throws parse_error, which is what ParseJobText is
// written for; with 0 it would return a parse_result. The header reads the macro, so the define
// has to stand before the include.
#define TOML_EXCEPTIONS 1
#include <toml++/toml.h>

namespace nandjob {

const char* const kOperations[] = {"idcheck", "erase", "blankcheck", "program", "verify", "read", nullptr};
// A key needs an entry here and a branch in ParseJobText. The list is checked first, and a listed
// key without a branch falls to the last else, which reports it as unknown too. kSocketKeys and
// ParseSocket are tied in the same way.
const char* const kJobKeys[] = {"image",          "operations",    "fpga",          "fpga_version",
                                "fpga_revision",  "window_blocks", "pad_to_blocks", "workspace_bytes",
                                "program_blocks", "read_socket",   "dump_all",      "fail_policy",
                                "features",       "socket",        nullptr};
const char* const kSocketKeys[] = {"present",      "empty",      "wrong_id",  "stuck_busy", "bad_blocks",
                                   "program_fail", "erase_fail", "bit_flips", "initial",    nullptr};

namespace {

std::string Where(const toml::node& n) {
  const auto& s = n.source();
  if (!s.begin) return "";
  return " (line " + std::to_string(s.begin.line) + ")";
}

// Callers count on this never returning: the readers below dereference a value or a pointer
// straight after the check that calls it.
[[noreturn]] void Fail(const std::string& field, const std::string& what, const toml::node* n = nullptr) {
  throw JobError("job file: " + field + ": " + what + (n ? Where(*n) : ""));
}

// value<int64_t>() can also convert a float that holds a whole number, so is_integer has the last
// word: 4 is accepted and 4.0 refused. The range is checked in 64 bits before narrowing; otherwise
// -1 would come out as 4294967295 and 4294967296 as 0.
uint32_t U32(const toml::node& n, const std::string& field) {
  auto v = n.value<int64_t>();
  if (!n.is_integer() || !v) Fail(field, "expected a whole number", &n);
  if (*v < 0 || *v > 0xFFFFFFFFll) Fail(field, "out of range 0..4294967295", &n);
  return uint32_t(*v);
}

bool Bool(const toml::node& n, const std::string& field) {
  if (!n.is_boolean()) Fail(field, "expected true or false", &n);
  return *n.value<bool>();
}

std::string Str(const toml::node& n, const std::string& field) {
  if (!n.is_string()) Fail(field, "expected a string", &n);
  return *n.value<std::string>();
}

// Like Tab, returns a reference into the parsed tree, which lives only as long as root in
// ParseJobText; whatever the Job keeps has to be copied out.
const toml::array& Arr(const toml::node& n, const std::string& field) {
  if (!n.is_array()) Fail(field, "expected an array", &n);
  return *n.as_array();
}

const toml::table& Tab(const toml::node& n, const std::string& field) {
  if (!n.is_table()) Fail(field, "expected a table", &n);
  return *n.as_table();
}

bool Listed(const char* const* keys, const std::string& key) {
  for (; *keys; ++keys)
    if (key == *keys) return true;
  return false;
}

// An empty path has to stay empty: with base "jobs", image = "" would otherwise become "jobs/" and
// get past the checks for a missing image. "image.bin" becomes "jobs/image.bin".
std::string Resolve(const std::string& p, const std::string& base) {
  if (p.empty() || p[0] == '/' || base.empty()) return p;
  return base + "/" + p;
}

// The page may be left out and is then 0, but the block may not: its default 0 is a real block, so
// a forgotten key would aim at block 0 without a word. Neither number is held against the device's
// size here, as the parser knows no geometry.
PageRef ParsePageRef(const toml::node& n, const std::string& field) {
  const toml::table& t = Tab(n, field);
  PageRef r;
  bool has_block = false;
  for (auto&& [k, v] : t) {
    const std::string key(k.str());
    if (key == "block") {
      r.block = U32(v, field + ".block");
      has_block = true;
    } else if (key == "page") {
      r.page = U32(v, field + ".page");
    } else {
      Fail(field + "." + key, "unknown key", &v);
    }
  }
  if (!has_block) Fail(field, "needs a block", &n);
  return r;
}

SocketSetup ParseSocket(const toml::table& t, const std::string& field, const std::string& base) {
  SocketSetup s;
  const toml::node* empty = t.get("empty");
  const toml::node* present = t.get("present");
  // Giving both keys is accepted only when they agree: empty = false with present = true passes,
  // empty = true with present = true throws. With that settled up front, it does not matter which
  // of the two branches in the loop writes s.present last.
  if (empty && present && Bool(*empty, field + ".empty") == Bool(*present, field + ".present"))
    Fail(field,
         std::string("empty = ") + (Bool(*empty, field + ".empty") ? "true" : "false") +
             " contradicts present = " + (Bool(*present, field + ".present") ? "true" : "false"),
         empty);
  for (auto&& [k, v] : t) {
    const std::string key(k.str());
    const std::string f = field + "." + key;
    if (!Listed(kSocketKeys, key)) Fail(f, "unknown key", &v);
    if (key == "empty") {
      s.present = !Bool(v, f);
    } else if (key == "present") {
      s.present = Bool(v, f);
    } else if (key == "wrong_id") {
      s.wrong_id = Bool(v, f);
    } else if (key == "stuck_busy") {
      s.stuck_busy = Bool(v, f);
    } else if (key == "bad_blocks") {
      const toml::array& a = Arr(v, f);
      for (size_t i = 0; i < a.size(); ++i)
        s.bad_blocks.push_back(U32(a[i], f + "[" + std::to_string(i) + "]"));
    } else if (key == "erase_fail") {
      const toml::array& a = Arr(v, f);
      for (size_t i = 0; i < a.size(); ++i)
        s.erase_fail.push_back(U32(a[i], f + "[" + std::to_string(i) + "]"));
    } else if (key == "program_fail") {
      const toml::array& a = Arr(v, f);
      for (size_t i = 0; i < a.size(); ++i)
        s.program_fail.push_back(ParsePageRef(a[i], f + "[" + std::to_string(i) + "]"));
    } else if (key == "bit_flips") {
      const toml::array& a = Arr(v, f);
      for (size_t i = 0; i < a.size(); ++i) {
        const std::string fi = f + "[" + std::to_string(i) + "]";
        const toml::table& e = Tab(a[i], fi);
        BitFlip b;
        bool has_block = false;
        for (auto&& [ek, ev] : e) {
          const std::string key2(ek.str());
          if (key2 == "block") {
            b.block = U32(ev, fi + ".block");
            has_block = true;
          } else if (key2 == "page") {
            b.page = U32(ev, fi + ".page");
          } else if (key2 == "byte") {
            b.byte = U32(ev, fi + ".byte");
          } else if (key2 == "bits") {
            b.bits = U32(ev, fi + ".bits");
            if (b.bits < 1 || b.bits > 8) Fail(fi + ".bits", "must be 1..8", &ev);
          } else {
            Fail(fi + "." + key2, "unknown key", &ev);
          }
        }
        if (!has_block) Fail(fi, "needs a block", &a[i]);
        s.bit_flips.push_back(b);
      }
    } else if (key == "initial") {
      s.initial = Resolve(Str(v, f), base);
    } else {
      Fail(f, "unknown key", &v);
    }
  }
  return s;
}

}  // namespace

Job ParseJobText(const std::string& text, const std::string& base_dir) {
  toml::table root;
  try {
    // TOML forbids defining a key twice and the parser refuses it, so the walk below needs no case
    // for duplicates.
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    std::ostringstream os;
    os << "job file: " << e.description() << " (line " << e.source().begin.line << ", column "
       << e.source().begin.column << ")";
    throw JobError(os.str());
  }
  Job job;
  bool has_ops = false;
  for (auto&& [k, v] : root) {
    const std::string key(k.str());
    if (!Listed(kJobKeys, key)) Fail(key, "unknown key", &v);
    if (key == "image") {
      job.image = Resolve(Str(v, key), base_dir);
    } else if (key == "operations") {
      const toml::array& a = Arr(v, key);
      for (size_t i = 0; i < a.size(); ++i) {
        const std::string f = "operations[" + std::to_string(i) + "]";
        std::string op = Str(a[i], f);
        bool known = false;
        for (const char* const* o = kOperations; *o; ++o) known |= op == *o;
        if (!known)
          Fail(f, "unknown operation \"" + op + "\" (idcheck, erase, blankcheck, program, verify, read)",
               &a[i]);
        job.operations.push_back(op);
      }
      has_ops = true;
    } else if (key == "fpga") {
      const std::string f = Str(v, key);
      if (f == "standard")
        job.fpga = FpgaKind::Standard;
      else if (f == "accelerated")
        job.fpga = FpgaKind::Accelerated;
      else if (f == "pagebuffer")
        job.fpga = FpgaKind::PageBuffer;
      else
        Fail(key, "expected \"standard\", \"accelerated\" or \"pagebuffer\"", &v);
    } else if (key == "fpga_version") {
      job.fpga_version = U32(v, key);
      if (*job.fpga_version > 0xFFFF) Fail(key, "out of range 0..65535 (the version register's 16 bits)", &v);
    } else if (key == "fpga_revision") {
      job.fpga_revision = U32(v, key);
      if (*job.fpga_revision > 0xFF) Fail(key, "out of range 0..255 (the revision register's 8 bits)", &v);
    } else if (key == "window_blocks") {
      job.window_blocks = U32(v, key);
      if (job.window_blocks == 0) Fail(key, "must be at least 1", &v);
    } else if (key == "pad_to_blocks") {
      job.pad_to_blocks = U32(v, key);
    } else if (key == "workspace_bytes") {
      job.workspace_bytes = U32(v, key);
    } else if (key == "program_blocks") {
      const toml::array& a = Arr(v, key);
      // Filled before any entry is read, so program_blocks = [] gives an empty list, which is not
      // the same as leaving the key out. [5, [8, 10]] gives {5, 5} and {8, 10}; entries keep their
      // order, and overlapping ranges are not merged.
      job.program_blocks.emplace();
      for (size_t i = 0; i < a.size(); ++i) {
        const std::string f = key + "[" + std::to_string(i) + "]";
        if (!a[i].is_array()) {
          const uint32_t b = U32(a[i], f);
          job.program_blocks->push_back({b, b});
          continue;
        }
        const toml::array& r = *a[i].as_array();
        if (r.size() != 2) Fail(f, "expected a block or [first, last]", &a[i]);
        const uint32_t first = U32(r[0], f + "[0]"), last = U32(r[1], f + "[1]");
        if (first > last) Fail(f, "first block after last", &a[i]);
        job.program_blocks->push_back({first, last});
      }
    } else if (key == "read_socket") {
      job.read_socket = U32(v, key);
      // Only the number can be checked here. Whether the socket is present is known after the
      // socket tables, and "read_socket" sorts before "socket", so that check stands after the
      // loop.
      if (job.read_socket > 4) Fail(key, "sockets are numbered 1 to 4", &v);
    } else if (key == "dump_all") {
      job.dump_all = Bool(v, key);
    } else if (key == "fail_policy") {
      const std::string p = Str(v, key);
      if (p == "continue")
        job.fail_policy = FailPolicy::Continue;
      else if (p == "stop")
        job.fail_policy = FailPolicy::Stop;
      else
        Fail(key, "expected \"continue\" or \"stop\"", &v);
    } else if (key == "features") {
      for (auto&& [fk, fv] : Tab(v, key)) {
        const std::string name(fk.str());
        FeatureValue val;
        if (fv.is_string()) {
          val.is_string = true;
          val.text = *fv.value<std::string>();
        } else {
          val.number = U32(fv, "features.\"" + name + "\"");
        }
        job.features[name] = val;
      }
    } else if (key == "socket") {
      // The N of [socket.N] arrives as text, and just the one-character keys "1" to "4" pass, so
      // "01" is refused. "3" fills sockets[2]. A socket without a table keeps the defaults of
      // SocketSetup and so counts as present.
      for (auto&& [sk, sv] : Tab(v, key)) {
        const std::string num(sk.str());
        const std::string f = "socket." + num;
        if (num.size() != 1 || num[0] < '1' || num[0] > '4') Fail(f, "sockets are numbered 1 to 4", &sv);
        job.sockets[num[0] - '1'] = ParseSocket(Tab(sv, f), f, base_dir);
      }
    } else {
      Fail(key, "unknown key", &v);
    }
  }
  if (!has_ops) throw JobError("job file: operations: missing");
  for (const std::string& op : job.operations)
    if ((op == "program" || op == "verify") && job.image.empty())
      throw JobError("job file: image: missing (operation " + op + " needs an image)");
  if (job.pad_to_blocks != 0 && job.image.empty())
    throw JobError("job file: pad_to_blocks: there is no image to pad");
  if (job.read_socket != 0 && !job.sockets[job.read_socket - 1].present)
    throw JobError("job file: read_socket: socket " + std::to_string(job.read_socket) + " is empty (socket." +
                   std::to_string(job.read_socket) + ")");
  return job;
}

// Each pass takes the path up to the next slash: "out/a/b" gives "out", "out/a" and "out/a/b". The
// search starts one character further on, so for "/a/b" the first folder tried is "/a" and not the
// empty string.
void MakeDirs(const std::string& d) {
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = d.find('/', pos + 1);
    const std::string cur = d.substr(0, pos);
    if (cur.empty()) continue;
    if (::mkdir(cur.c_str(), 0755) == 0) continue;
    // mkdir also fails when the folder is already there, which is fine, so stat decides. errno is
    // saved first because stat may overwrite it, and the message has to tell why mkdir failed.
    const int err = errno;
    struct stat st;
    if (::stat(cur.c_str(), &st) != 0)
      throw JobError("cannot create the folder " + cur + ": " + std::strerror(err));
    if (!S_ISDIR(st.st_mode))
      throw JobError("cannot create the folder " + d + ": " + cur + " is not a folder");
  }
}

uint64_t RegularFileSize(const std::string& field, const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    throw JobError(field + ": cannot open " + path + ": " + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) throw JobError(field + ": " + path + " is a folder, not a file");
  if (S_ISFIFO(st.st_mode)) throw JobError(field + ": " + path + " is a FIFO, not a regular file");
  if (!S_ISREG(st.st_mode)) throw JobError(field + ": " + path + " is not a regular file");
  return uint64_t(st.st_size);
}

Job ParseJobFile(const std::string& path) {
  // Has to come before the open: opening a FIFO for reading would wait until something opens it
  // for writing. The size itself is not used here.
  RegularFileSize("job file", path);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw JobError("job file: cannot open " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string base;
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) base = path.substr(0, slash);
  return ParseJobText(ss.str(), base);
}

Job DemoJob(const std::string& image_path, uint32_t image_blocks) {
  // A generated image: pages of 2048 data bytes and 64 spare bytes, data
  // from a fixed seed, spare bytes 0xFF (no bad-block mark in the image).
  const uint32_t page = 2112, pages = 64;
  std::ofstream out(image_path, std::ios::binary);
  if (!out) throw JobError("cannot write " + image_path + ": " + std::strerror(errno));
  std::mt19937 rng(20261231u);
  std::vector<char> buf(page);
  for (uint32_t b = 0; b < image_blocks; ++b)
    for (uint32_t p = 0; p < pages; ++p) {
      for (uint32_t i = 0; i < 2048; ++i) buf[i] = char(rng() & 0xFF);
      for (uint32_t i = 2048; i < page; ++i) buf[i] = char(0xFF);
      out.write(buf.data(), page);
    }
  // A stream that has failed stays failed, so the page writes above need no check of their own.
  // Closing first flushes the buffer, so the one test after it also catches a late error such as a
  // full disk.
  out.close();
  if (!out) throw JobError("cannot write " + image_path + ": " + std::strerror(errno));
  Job job;
  job.image = image_path;
  job.operations = {"erase", "blankcheck", "program", "verify"};
  job.features["Bad block handling type"] = FeatureValue{false, 1, ""};
  // A fixed set of factory bad blocks, different in every socket.
  std::mt19937 brng(7741u);
  for (int s = 0; s < 4; ++s) {
    std::set<uint32_t> blocks;
    // Sockets 1 to 4 get 2, 3, 4 and 5 bad blocks. The set drops repeated draws, so the loop goes
    // on until n different numbers are in, and it yields them in ascending order. 1 + x % 4095
    // lies in 1 to 4095, so block 0 is never drawn.
    const uint32_t n = 2 + s;
    while (blocks.size() < n) blocks.insert(1 + brng() % 4095);
    job.sockets[s].bad_blocks.assign(blocks.begin(), blocks.end());
  }
  return job;
}

}  // namespace nandjob
