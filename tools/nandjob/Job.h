// An operator's job for the simulated programmer: the image, the operations,
// the FPGA, the special features and what sits in each socket.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nandjob {

// A job file or an image that cannot be used; the text names the field or
// the offset that is wrong.
struct JobError : std::runtime_error {
  explicit JobError(const std::string& m) : std::runtime_error(m) {}
};

struct PageRef {
  uint32_t block = 0;
  uint32_t page = 0;
};

struct BitFlip {
  uint32_t block = 0;
  uint32_t page = 0;
  uint32_t byte = 0;  // byte of the page (data then spare)
  uint32_t bits = 1;  // number of bits flipped in that byte (1..8)
};

struct SocketSetup {
  bool present = true;
  bool wrong_id = false;
  bool stuck_busy = false;
  std::vector<uint32_t> bad_blocks;
  std::string initial;  // raw dump the device starts with (data + spare per page)
  std::vector<PageRef> program_fail;
  std::vector<uint32_t> erase_fail;
  std::vector<BitFlip> bit_flips;
};

enum class FpgaKind { Standard, Accelerated, PageBuffer };

struct FeatureValue {
  bool is_string = false;
  uint32_t number = 0;
  std::string text;
};

enum class FailPolicy {
  Continue,  // a failed socket leaves the job; the others go on
  Stop,      // the first socket failure ends the operation
};

struct Job {
  std::string image;  // path; empty: no image (erase or blank check only)
  std::vector<std::string> operations;
  FpgaKind fpga = FpgaKind::Standard;
  std::optional<uint32_t> fpga_version;  // overrides the kind's version register value
  std::optional<uint32_t> fpga_revision;
  std::map<std::string, FeatureValue> features;
  SocketSetup sockets[4];  // index 0 = socket 1 as the operator sees it
  FailPolicy fail_policy = FailPolicy::Continue;
  uint32_t window_blocks = 64;  // blocks per image window handed to Program/Verify/Read
  // The image is taken as at least this many blocks: the blocks past the
  // file's end are erased pages (0xFF data and spare), never on disk.
  uint32_t pad_to_blocks = 0;
  // The host's work space in bytes (schemes that copy image blocks into it
  // need more than the host's default); unset: the simulated host's own.
  std::optional<uint32_t> workspace_bytes;
  // The host's program list enables only these blocks (first, last,
  // inclusive); unset: every block.  The scheme may enable more.
  std::optional<std::vector<std::pair<uint32_t, uint32_t>>> program_blocks;
  bool dump_all = false;
  uint32_t read_socket = 0;  // socket whose device a read returns; 0: the first active
};

// Parses a job file (TOML).  Relative paths are taken from the file's folder.
Job ParseJobFile(const std::string& path);
Job ParseJobText(const std::string& text, const std::string& base_dir);

// The built-in demonstration job; writes its generated image to image_path.
Job DemoJob(const std::string& image_path, uint32_t image_blocks);

extern const char* const kOperations[];
// The keys of a job file and of its [socket.N] tables (null-terminated).
extern const char* const kJobKeys[];
extern const char* const kSocketKeys[];

// Creates a folder and its parents; a JobError names the part that could
// not be made (or that is not a folder).
void MakeDirs(const std::string& dir);

// The size of a regular file given by the job; a JobError for anything else
// (missing, a folder, a FIFO or a device), naming the field.
uint64_t RegularFileSize(const std::string& field, const std::string& path);

}  // namespace nandjob
