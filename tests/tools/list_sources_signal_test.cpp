// SIGINT and SIGTERM to korvel-list-sources while a library blocks its
// listing: the listing ends the manager's way (the library is left out after
// the manager's bound), then the program, with the signal's exit status and
// nothing printed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "child_process.h"
#include "twain_test_environment.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

struct SignalCase {
  const char* name;
  int signal;
};

class ListSourcesSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ListSourcesSignalTest, EndsTheListingThenTheProgram) {
  TwainTestEnvironment env;
  env.AddProfile("device.profile", "product_name = Virtual Test\n");
  env.AddSourceLibrary(BLOCKING_SOURCE);
  const fs::path calls = fs::path(env.ConfigDirectory()) / "blocking_calls";
  const fs::path output = fs::path(env.ConfigDirectory()) / "output";
  const fs::path errors = fs::path(env.ConfigDirectory()) / "errors";
  env.SetVariable("DSM_TEST_BLOCKING_CALLS", calls.string());
  env.SetVariable("KORVEL_DSM_LIST_TIMEOUT_MS", "1000");

  ChildProcess program(LIST_SOURCES_PROGRAM, {},
                       ChildOptions{{}, output.string(), errors.string(), {}, {}});
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(calls) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(fs::exists(calls)) << "the blocking library was never asked";
  program.Signal(GetParam().signal);
  const ChildExit exit = program.Wait();

  EXPECT_EQ(exit, (ChildExit{false, 128 + GetParam().signal}))
      << "not ended by the program itself: " << ReadFile(errors.string());
  EXPECT_EQ(ReadFile(output.string()), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, ListSourcesSignalTest,
                         ::testing::Values(SignalCase{"SigInt", SIGINT},
                                           SignalCase{"SigTerm", SIGTERM}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvel::test
