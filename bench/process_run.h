// A program run whole, as a user runs it: from posix_spawn to wait4 in a
// fresh folder, with a bound on its time. A program that leaves a process
// of its own running (the SANE source's driver outlives its last user for a
// moment) is measured apart: the benchmark takes such processes as their
// subreaper and waits for them after the program's end, outside its time.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvel::bench {

struct Finished {
  double seconds = 0;         // from the spawn to the end
  double cpuSeconds = 0;      // user and system time of all its threads and its waited children
  double peakBytes = 0;       // the largest resident set of it and of the children it waited for
  double leftCpuSeconds = 0;  // of the processes it left running, waited for after its end
  double leftPeakBytes = 0;
};

// Orphaned descendants of the programs run come to this process, so Run can
// wait for what they leave.
void AdoptOrphans();

// Runs `program` (looked up on PATH) in `folder`, emptied first, with its
// standard output in folder/stdout.txt and its errors in folder/stderr.txt.
// A run that has not ended in 30 s is killed and run again (scanimage's test
// backend now and then deadlocks starting its reader thread), at most three
// times. Exits the benchmark when the program fails; `acceptedStatus` is a
// further exit status that counts as success.
Finished Run(const std::string& program, const std::vector<std::string>& arguments,
             const std::filesystem::path& folder, int acceptedStatus = 0);

[[noreturn]] void Fail(const std::string& why);

}  // namespace korvel::bench
