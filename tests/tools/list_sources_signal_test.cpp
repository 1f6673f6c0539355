// SIGINT and SIGTERM to korvel-list-sources while a library blocks its
// listing: the listing ends the manager's way (the library is left out after
// the manager's bound), then the program, with the signal's exit status and
// nothing printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "twain_test_environment.h"

extern char** environ;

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
  env.SetVariable("DSM_TEST_BLOCKING_CALLS", calls.string());
  env.SetVariable("KORVEL_DSM_LIST_TIMEOUT_MS", "1000");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t program = 0;
  char* argv[] = {const_cast<char*>(LIST_SOURCES_PROGRAM), nullptr};
  const int spawned = posix_spawn(&program, LIST_SOURCES_PROGRAM, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(calls) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(fs::exists(calls)) << "the blocking library was never asked";
  kill(program, GetParam().signal);
  int status = 0;
  ASSERT_EQ(waitpid(program, &status, 0), program);

  EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal's default action";
  EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam().signal);
  std::ifstream printed(output);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(printed), {}), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, ListSourcesSignalTest,
                         ::testing::Values(SignalCase{"SigInt", SIGINT},
                                           SignalCase{"SigTerm", SIGTERM}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvel::test
