/*
 * Runs the load module as a process of the simulated OSE and checks what it answers, logs and
 * frees. Each handshake test installs its own creator through the Creator guard, then starts the
 * module through SimProgrammer or as a bare process. Signals go out with SendTo and answers come
 * back through Await, while g_log counts destructions. Because the module runs concurrently, some
 * debug lines and the buffer count are polled with a time limit. The last two tests read the
 * module's configuration and signature blocks at fixed offsets.
 */
#include "loadmodule/lm_alg.h"
#include "loadmodule/main.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "sim/SimProgrammer.h"
#include "tests/TestAlg.h"

namespace {

TestAlgLog g_log;
QuarnAlgorithm* g_created = nullptr;

QuarnAlgorithm* CreateInPool() {
  TestAlg* a = TestAlg::InPool(&g_log);
  g_created = a->QuarnView();
  return g_created;
}
QuarnAlgorithm* CreateNothing() { return nullptr; }

// Only a handshake carries a pointer, so only it gets the larger buffer. Sending hands the buffer
// over, which is why nothing here frees it.
void SendTo(ose::PROCESS to, uint32_t no, void* ptr = nullptr) {
  ose::SIGNAL* s = ose::alloc(no == ALGO_HANDSHAKE_SIG ? sizeof(AlgoHandshakeSig) : 4, no);
  if (no == ALGO_HANDSHAKE_SIG) reinterpret_cast<AlgoHandshakeSig*>(s)->ptr = ptr;
  ose::send(&s, to);
}

// Waits for one signal number and leaves others queued; the leading 1 in the list is its count.
// Gives null after ms milliseconds, otherwise a buffer that the caller must free.
ose::SIGNAL* Await(uint32_t no, int ms = 3000) {
  const ose::SIGSELECT sel[] = {1, no};
  return sim::os::receive_for(sel, ms);
}

uint32_t Be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The module's creator for one test (the device definition's afterwards),
// with the destruction count from zero.
struct Creator {
  // Initialised before the constructor body runs, so it holds the creator that was in place before
  // fn.
  AlgoCreateFn old = LmAlgGetCreator();
  explicit Creator(AlgoCreateFn fn) {
    g_log = TestAlgLog{};
    LmAlgSetCreator(fn);
  }
  // Runs even when an ASSERT leaves the test early, so the next test does not inherit this
  // creator.
  ~Creator() { LmAlgSetCreator(old); }
};

bool WaitForDebug(const std::string& text) {
  for (int i = 0; i < 300; ++i) {
    if (sim::os::debug_output().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

TEST(Handshake, AnswersWithQuarnViewAndRegistersHost) {
  Creator creator(CreateInPool);
  sim::SimProgrammer prog;
  QuarnAlgorithm* alg = prog.Load();
  ASSERT_NE(alg, nullptr);
  EXPECT_EQ(alg, g_created);
  // The view is not the start of the object (the paging interface comes first).
  EXPECT_NE(static_cast<void*>(alg), static_cast<void*>(FlashAlg64::FromQuarn(alg)));
  EXPECT_EQ(LM_Phapi::m_flashapi_p, &prog.host);
  EXPECT_TRUE(LM_Phapi::m_initialized);
  // The module writes its second line after the answer is on its way.
  EXPECT_TRUE(WaitForDebug("LmAlgInit():  Sent ptr to QuarnAlgorithm.\n"));
  EXPECT_NE(sim::os::debug_output().find("LmAlgInit():  Received ptr to ProgAPI\n"), std::string::npos);

  ASSERT_TRUE(prog.Unload());
  EXPECT_EQ(g_log.destroyed, 1);
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 0u);
  EXPECT_NE(sim::os::debug_output().find("QuarnAlg Destruct: manual delete from LM_Phapi buffer\n"),
            std::string::npos);
}

TEST(Handshake, DestroyBeforeHandshakeWaitsAndSecondDestroyIsOnlyAnswered) {
  Creator creator(CreateInPool);
  sim::SimProgrammer prog;
  // Started without Load, which would do the handshake itself and leave no room for an earlier
  // destroy.
  ose::PROCESS mod = sim::os::create_process(lm_static_process.name, lm_static_process.entry);
  SendTo(mod, ALGO_DESTRUCT_SIG);
  SendTo(mod, ALGO_HANDSHAKE_SIG, static_cast<ProgAPI*>(&prog.host));
  ose::SIGNAL* r3 = Await(ALGO_HANDSHAKE_SIG);
  ASSERT_NE(r3, nullptr);
  ose::free_buf(&r3);
  ose::SIGNAL* r4 = Await(ALGO_DESTRUCT_SIG);
  ASSERT_NE(r4, nullptr);
  ose::free_buf(&r4);
  // Had the destroy been handled on arrival, there would have been no object yet and the count
  // would be 0.
  EXPECT_EQ(g_log.destroyed, 1);

  SendTo(mod, ALGO_DESTRUCT_SIG);
  r4 = Await(ALGO_DESTRUCT_SIG);
  ASSERT_NE(r4, nullptr);
  ose::free_buf(&r4);
  EXPECT_EQ(g_log.destroyed, 1);
}

TEST(Handshake, AnswersGoToEachSender) {
  Creator creator(CreateInPool);
  sim::SimProgrammer prog;
  ASSERT_NE(prog.Load(), nullptr);
  ose::PROCESS mod = prog.module_pid();
  std::atomic<bool> other_answered{false};
  // A second process asks for the destruction, so the answer must reach it and not the process
  // that loaded the module.
  sim::os::create_process("other", [&]() {
    SendTo(mod, ALGO_DESTRUCT_SIG);
    ose::SIGNAL* r = Await(ALGO_DESTRUCT_SIG);
    if (r != nullptr) {
      other_answered = true;
      ose::free_buf(&r);
    }
  });
  for (int i = 0; i < 300 && !other_answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(other_answered);
  // Nothing was sent to the host's process.
  EXPECT_EQ(Await(ALGO_DESTRUCT_SIG, 50), nullptr);
}

TEST(Handshake, UnknownSignalsAreDroppedAndFreed) {
  Creator creator(CreateInPool);
  sim::SimProgrammer prog;
  ASSERT_NE(prog.Load(), nullptr);
  const int live = 0;  // every buffer, answers included, ends up freed
  SendTo(prog.module_pid(), 77);
  SendTo(prog.module_pid(), ALGO_HANDSHAKE_SIG, nullptr);  // a second handshake is unknown too
  // This returns at the first match; the second line is looked for after the unload.
  ASSERT_TRUE(WaitForDebug("LmAlgInit(): Received unknown signal\n"));
  ASSERT_TRUE(prog.Unload());
  // The module frees each received signal after answering it.
  for (int i = 0; i < 300 && sim::os::live_signals() != live; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(sim::os::live_signals(), live);
  std::string dbg = sim::os::debug_output();
  size_t first = dbg.find("Received unknown signal");
  EXPECT_NE(dbg.find("Received unknown signal", first + 1), std::string::npos);
}

TEST(Handshake, CreationFailureNeverAnswersTheHandshake) {
  Creator creator(CreateNothing);
  sim::SimProgrammer prog;
  EXPECT_EQ(prog.Load(200), nullptr);
  EXPECT_NE(sim::os::debug_output().find("LmAlgInit():  Unable to create algorithm.\n"), std::string::npos);
  EXPECT_TRUE(prog.Unload());  // signal 4 is still answered
}

TEST(LoadModuleBlocks, ConfigurationBlockLayout) {
  const unsigned char* b = lm_configuration();
  EXPECT_EQ(Be32(b + 0x00), 0x2BAD4ADAu);
  EXPECT_EQ(Be32(b + 0x04), 4096u);
  // Length of the text at 0x44 without its closing zero; a change to the text's length must change
  // this and the padding check below.
  EXPECT_EQ(Be32(b + 0x08), 270u);
  for (int i = 0x0C; i < 0x14; ++i) EXPECT_EQ(b[i], 0) << i;
  // The block holds its own address, cut to 32 bits where pointers are wider.
  EXPECT_EQ(Be32(b + 0x14), uint32_t(reinterpret_cast<uintptr_t>(b)));
  for (int i = 0x18; i < 0x24; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 0x24), "OSE load module");
  const std::string text(reinterpret_cast<const char*>(b + 0x44));
  EXPECT_EQ(text,
            "OSE_LM_IDENTITY=7B9D04E6\n"
            "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
            "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
            "OSE_LM_POOL_SIZE=0x8000\n"
            "OSE_LM_SUPERVISOR_MODE=YES\n"
            "OSE_LM_MAIN_NAME=7B9D04E6\n"
            "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
            "OSE_LM_MAIN_PRIORITY=20\n");
  // Starts at 68 + 270 = 338, the text's closing zero, and covers the rest of the block.
  for (size_t i = 0x44 + 270; i < LM_CONFIGURATION_SIZE; ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST(LoadModuleBlocks, SignatureBlockLines) {
  const unsigned char* b = algo_signature();
  EXPECT_STREQ(reinterpret_cast<const char*>(b), "Vantorix Corporation Algorithm");
  // The title takes 30 characters, leaving offsets 30 to 39 zero ahead of the text at 0x28.
  for (int i = 30; i < 0x28; ++i) EXPECT_EQ(b[i], 0);
  const std::string text(reinterpret_cast<const char*>(b + 0x28));
  EXPECT_EQ(text.rfind("OS=OSE 4.3.1\nCompiler=", 0), 0u);
  EXPECT_NE(text.find("\nBuilddate="), std::string::npos);
  EXPECT_NE(text.find("\nEncryption=1\nSignature="), std::string::npos);
  const std::string sig = text.substr(text.find("Signature=") + 10);
  ASSERT_EQ(sig.size(), 44u);  // the last line ends with the zero byte, not a line feed
  for (char c : sig) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
  // The month is written in full: "Builddate=<Month> <day> <year> hh:mm:ss".
  const std::string date =
      text.substr(text.find("Builddate=") + 10, text.find("\nEncryption") - text.find("Builddate=") - 10);
  EXPECT_GT(date.find(' '), 3u) << date;
  // In hh:mm:ss the third character from the end is the colon before the seconds.
  EXPECT_EQ(date[date.size() - 3], ':');
}
