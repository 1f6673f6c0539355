// korvel-scan's command line: scanimage's spellings, the values each option
// takes, and the refusals a user reads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "command_line.h"

namespace korvel::scan {
namespace {

// Argument lists go straight to ParseCommandLine in the test's own process, and its result is
// checked from both sides: the parsed line where parsing succeeds, the error text where it
// doesn't. One table pairs arguments with a predicate over the line, the other pairs them with the
// exact message. A result's line tests false after a refusal, and then error holds the reason. New
// spellings or refusals are added as table entries; the loops below need no change.
struct AcceptedCase {
  std::vector<std::string> arguments;
  // Looks only at the fields its case is about, so an unwanted change to another setting passes
  // unseen. It is called only with a line that parsed.
  std::function<bool(const CommandLine&)> holds;
  // Shown when the case fails, since the arguments themselves are not printed.
  const char* what;
};

// Long options may be cut to an unambiguous prefix: --list stands for --list-devices and --res for
// --resolution. A new option that begins the same way would make such a case ambiguous and fail
// here.
TEST(ScanCommandLine, ReadsEveryOptionInEachSpelling) {
  // The lists hold no program name, so an empty one is a plain scan. Actions have a rank that
  // doesn't depend on their order: in -L --help -V help stands in the middle, so neither the first
  // nor the last option simply wins.
  const AcceptedCase cases[] = {
      {{},
       [](const CommandLine& l) { return l.action == Action::Scan && !l.settings.batch; },
       "nothing: one page with the source's settings"},
      {{"-L"}, [](const CommandLine& l) { return l.action == Action::List; }, "-L"},
      {{"--list-devices"}, [](const CommandLine& l) { return l.action == Action::List; }, "long"},
      {{"--list"}, [](const CommandLine& l) { return l.action == Action::List; }, "prefix"},
      {{"-d", "Demo"}, [](const CommandLine& l) { return l.settings.device == "Demo"; }, "-d X"},
      {{"-dDemo"}, [](const CommandLine& l) { return l.settings.device == "Demo"; }, "-dX"},
      {{"--device-name=Demo Flatbed"},
       [](const CommandLine& l) { return l.settings.device == "Demo Flatbed"; },
       "--device-name="},
      {{"--device-name", "Demo"},
       [](const CommandLine& l) { return l.settings.device == "Demo"; },
       "--device-name X"},
      {{"--mode", "color"},
       [](const CommandLine& l) { return l.settings.mode == Mode::Color; },
       "mode in any case"},
      {{"--mode=Lineart"},
       [](const CommandLine& l) { return l.settings.mode == Mode::Lineart; },
       "--mode="},
      {{"--depth", "16"}, [](const CommandLine& l) { return l.settings.depth == 16; }, "depth"},
      {{"--resolution", "300"},
       [](const CommandLine& l) {
         // A single number counts for both axes, so 300 must arrive in x and in y.
         return l.settings.xResolution == 300 && l.settings.yResolution == 300;
       },
       "one resolution"},
      {{"--resolution=150dpi"},
       [](const CommandLine& l) { return l.settings.xResolution == 150; },
       "with its unit"},
      {{"--resolution", "300x600"},
       [](const CommandLine& l) {
         // Unequal numbers are needed here: 300x300 would not show the two axes swapped.
         return l.settings.xResolution == 300 && l.settings.yResolution == 600;
       },
       "XxY"},
      {{"--res", "75.5"},
       [](const CommandLine& l) { return l.settings.xResolution == 75.5; },
       "fractional, prefix"},
      {{"-l", "1.5", "-t", "0", "-x", "80mm", "-y", "100"},
       [](const CommandLine& l) {
         // The unit is optional, so 80mm gives the same plain 80 as a bare number would. 1.5, like
         // 75.5 above, is exact in binary, which makes == good enough.
         return l.settings.left == 1.5 && l.settings.top == 0 && l.settings.width == 80 &&
                l.settings.height == 100;
       },
       "geometry"},
      {{"-l10"}, [](const CommandLine& l) { return l.settings.left == 10; }, "attached -l"},
      {{"--source", "adf"},
       [](const CommandLine& l) { return l.settings.source == PaperSource::Feeder; },
       "source"},
      {{"--source=Duplex"},
       [](const CommandLine& l) { return l.settings.source == PaperSource::Duplex; },
       "duplex"},
      {{"--accept-nearest"},
       [](const CommandLine& l) { return l.settings.acceptNearest; },
       "nearest"},
      {{"--format", "PDF"},
       [](const CommandLine& l) { return l.settings.format == Format::Pdf; },
       "format"},
      {{"-o", "a.png"},
       [](const CommandLine& l) { return l.settings.outputFile == "a.png"; },
       "-o"},
      {{"--output-file=b.tif"},
       [](const CommandLine& l) { return l.settings.outputFile == "b.tif"; },
       "--output-file="},
      {{"-b"},
       [](const CommandLine& l) { return l.settings.batch && !l.settings.batchPattern; },
       "-b"},
      {{"--batch=p%03d.png"},
       [](const CommandLine& l) {
         // The pattern is kept as written; %03d becomes a number only when a page is named.
         return l.settings.batch && l.settings.batchPattern == "p%03d.png";
       },
       "--batch=PATTERN"},
      {{"-bpage%d.pnm"},
       [](const CommandLine& l) { return l.settings.batchPattern == "page%d.pnm"; },
       "-bPATTERN"},
      {{"--batch-count", "3"},
       [](const CommandLine& l) { return l.settings.batch && l.settings.batchCount == 3; },
       "a count means a batch"},
      {{"--batch-start=0"},
       [](const CommandLine& l) { return l.settings.batch && l.settings.batchStart == 0; },
       "start"},
      {{"-pvv"},
       [](const CommandLine& l) { return l.settings.progress && l.settings.verbose == 2; },
       "grouped flags"},
      {{"--show-ui"}, [](const CommandLine& l) { return l.settings.showUi; }, "show-ui"},
      {{"-V"}, [](const CommandLine& l) { return l.action == Action::Version; }, "-V"},
      {{"-L", "--help", "-V"},
       [](const CommandLine& l) { return l.action == Action::Help; },
       "help wins"},
      {{"-L", "--version"},
       [](const CommandLine& l) { return l.action == Action::Version; },
       "version over list"},
  };
  for (const AcceptedCase& c : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(c.arguments);
    // Must be an ASSERT because the next check dereferences the line. It leaves the whole test, so
    // cases after the first one that fails to parse are not run.
    ASSERT_TRUE(parsed.line) << c.what << ": " << parsed.error;
    EXPECT_TRUE(c.holds(*parsed.line)) << c.what;
  }
}

// The pattern is an optional argument and binds only when attached, as in --batch=p%03d.png or
// -bpage%d.pnm. A separate word stays an operand, and the command takes none. This also lets
// --batch be followed directly by another option.
TEST(ScanCommandLine, BatchTakesItsPatternOnlyAfterAnEqualsSign) {
  const ParsedCommandLine parsed = ParseCommandLine({"--batch", "extra"});
  EXPECT_FALSE(parsed.line);
  EXPECT_EQ(parsed.error, "unexpected argument 'extra'");
}

struct RefusedCase {
  std::vector<std::string> arguments;
  // Compared whole, so wording, quotes and the list of accepted values can't change without
  // changing the case.
  std::string error;
};

TEST(ScanCommandLine, RefusesWithTheReason) {
  // An option's argument is taken even when it starts with a dash: -l -5 complains about the value
  // -5, not about an unknown option. After -- the text -L is an operand, and so is a lone dash. An
  // empty -o is reported under its long name, while -l, -x and -y are reported as typed. In the
  // last entry each option is fine alone and only the pair is refused.
  const RefusedCase cases[] = {
      {{"--colour"}, "unrecognized option '--colour'"},
      {{"-z"}, "invalid option -- 'z'"},
      {{"-pz"}, "invalid option -- 'z'"},
      {{"--mode"}, "option '--mode' requires an argument"},
      {{"-d"}, "option requires an argument -- 'd'"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--batch-"},
       "option '--batch-' is ambiguous; possibilities: '--batch-count' '--batch-start'"},
      {{"--mode", "Sepia"}, "invalid argument 'Sepia' for '--mode' (Color, Gray or Lineart)"},
      {{"--depth", "12"}, "invalid argument '12' for '--depth' (1, 8 or 16)"},
      {{"--depth", "8bit"}, "invalid argument '8bit' for '--depth' (1, 8 or 16)"},
      {{"--resolution", "0"},
       "invalid argument '0' for '--resolution' (dots per inch, as 300 or 300x600)"},
      {{"--resolution", "300x"},
       "invalid argument '300x' for '--resolution' (dots per inch, as 300 or 300x600)"},
      {{"--resolution", "high"},
       "invalid argument 'high' for '--resolution' (dots per inch, as 300 or 300x600)"},
      {{"--resolution", "inf"},
       "invalid argument 'inf' for '--resolution' (dots per inch, as 300 or 300x600)"},
      {{"-l", "-5"}, "invalid argument '-5' for '-l' (millimetres, 0 or more)"},
      {{"-x", "0"}, "invalid argument '0' for '-x' (millimetres, above 0)"},
      {{"-y", "10cm"}, "invalid argument '10cm' for '-y' (millimetres, above 0)"},
      {{"--source", "Tray"}, "invalid argument 'Tray' for '--source' (Flatbed, ADF or Duplex)"},
      {{"--format", "gif"}, "invalid argument 'gif' for '--format' (pnm, tiff, png, jpeg or pdf)"},
      {{"--batch-count", "0"},
       "invalid argument '0' for '--batch-count' (a whole number, 1 or more)"},
      {{"--batch-start", "-1"},
       "invalid argument '-1' for '--batch-start' (a whole number, 0 or more)"},
      {{"-o", ""}, "invalid argument '' for '--output-file' (a file name)"},
      {{"scan.pnm"}, "unexpected argument 'scan.pnm'"},
      {{"--", "-L"}, "unexpected argument '-L'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--batch=p%d.pdf", "-o", "x.pdf"},
       "--batch=PATTERN and --output-file both name the output; give one of them"},
  };
  for (const RefusedCase& c : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(c.arguments);
    // Nothing is dereferenced here, so EXPECT is enough and one run reports every case that fails.
    EXPECT_FALSE(parsed.line) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
}  // namespace korvel::scan
