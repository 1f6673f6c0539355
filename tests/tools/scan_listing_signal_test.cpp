// A signal while the manager lists its sources (a library that blocks its
// listing until the manager's bound): the listing ends the manager's way,
// then korvel-scan, with the signal's status, nothing printed and no file.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "scan_command_fixture.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

struct ListingCase {
  const char* name;
  std::vector<std::string> arguments;
  int signal;
};

void PrintTo(const ListingCase& c, std::ostream* out) { *out << c.name; }

class ScanListingSignalTest : public ScanCommandTest,
                              public ::testing::WithParamInterface<ListingCase> {};

TEST_P(ScanListingSignalTest, EndsTheListingThenTheCommand) {
  fEnv.AddProfile("device.profile", "product_name = Virtual Test\n");
  fEnv.AddSourceLibrary(KORVEL_BLOCKING_SOURCE);
  const fs::path calls = fs::path(fEnv.ConfigDirectory()) / "blocking_calls";
  fEnv.SetVariable("DSM_TEST_BLOCKING_CALLS", calls.string());
  fEnv.SetVariable("KORVEL_DSM_LIST_TIMEOUT_MS", "1000");
  auto child = StartScan(GetParam().arguments);
  for (int i = 0; i < 3000 && !fs::exists(calls) && !child->Ended(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(calls)) << "the blocking library was never asked";
  child->Signal(GetParam().signal);
  const Ran ran = Finished(*child);
  EXPECT_EQ(ran.exit, (ChildExit{false, 128 + GetParam().signal})) << ran.err;
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{});
  EXPECT_EQ(FilesIn(Temporary()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ScanListingSignalTest,
    ::testing::Values(
        ListingCase{"ListSigInt", {"-L"}, SIGINT}, ListingCase{"ListSigTerm", {"-L"}, SIGTERM},
        ListingCase{"ScanSigInt", {"-d", "Virtual Test", "-o", "page.pnm"}, SIGINT},
        // Part of an area: the rest from the source, read before the scan.
        ListingCase{"AreaSigInt", {"-d", "Virtual Test", "-l", "10", "-o", "page.pnm"}, SIGINT}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvel::test
