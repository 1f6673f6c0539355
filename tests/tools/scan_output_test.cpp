// Where korvel-scan puts its pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output_plan.h"

namespace korvel::scan {
namespace {

// From an argument list to the kind, format and name of the output, then on to the name of each
// page in a batch. Read runs the real parser, and PlanOutput turns its settings into a plan or an
// error. The pattern functions CheckPattern, PageFileName and HasPageNumber are also called
// directly, on plain strings.
struct PlanCase {
  std::vector<std::string> arguments;
  OutputKind kind;
  Format format;
  std::string name;
};

// A line that doesn't parse is reported here, but the test goes on with default settings, so a
// later complaint about the plan may only follow from that. ASSERT can't be used in a function
// that returns a value.
Settings Read(const std::vector<std::string>& arguments) {
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  EXPECT_TRUE(parsed.line) << parsed.error;
  return parsed.line ? parsed.line->settings : Settings{};
}

TEST(ScanOutput, PlansEachKindOfOutput) {
  // The format comes from --format, else from the name's ending in any case, else it is PNM. The
  // dot in dir.v2/scan belongs to the folder and is no ending. In a batch, a pdf or tiff name
  // without %d becomes one document.
  const PlanCase cases[] = {
      {{}, OutputKind::Stdout, Format::Pnm, ""},
      {{"--format", "png"}, OutputKind::Stdout, Format::Png, ""},
      {{"-o", "scan.jpg"}, OutputKind::File, Format::Jpeg, "scan.jpg"},
      {{"-o", "scan.data"}, OutputKind::File, Format::Pnm, "scan.data"},
      {{"-o", "dir.v2/scan"}, OutputKind::File, Format::Pnm, "dir.v2/scan"},
      {{"-o", "SCAN.PGM"}, OutputKind::File, Format::Pnm, "SCAN.PGM"},
      {{"-o", "scan.TIFF"}, OutputKind::File, Format::Tiff, "scan.TIFF"},
      {{"-o", "scan.png", "--format", "tiff"}, OutputKind::File, Format::Tiff, "scan.png"},
      // Outside a batch a name is taken as it stands.
      {{"-o", "page%d.pnm"}, OutputKind::File, Format::Pnm, "page%d.pnm"},
      {{"-b"}, OutputKind::FilePerPage, Format::Pnm, "out%d.pnm"},
      {{"-b", "--format", "tiff"}, OutputKind::FilePerPage, Format::Tiff, "out%d.tif"},
      {{"-b", "--format", "jpeg"}, OutputKind::FilePerPage, Format::Jpeg, "out%d.jpg"},
      {{"-b", "--format", "pdf"}, OutputKind::FilePerPage, Format::Pdf, "out%d.pdf"},
      {{"--batch=p%03d.png"}, OutputKind::FilePerPage, Format::Png, "p%03d.png"},
      {{"--batch=all.pdf"}, OutputKind::Document, Format::Pdf, "all.pdf"},
      {{"-b", "-o", "all.tiff"}, OutputKind::Document, Format::Tiff, "all.tiff"},
      {{"-b", "-o", "stack", "--format", "pdf"}, OutputKind::Document, Format::Pdf, "stack"},
      {{"--batch-count=2", "-o", "p%d.png"}, OutputKind::FilePerPage, Format::Png, "p%d.png"},
  };
  for (const PlanCase& c : cases) {
    const PlannedOutput planned = PlanOutput(Read(c.arguments));
    ASSERT_TRUE(planned.plan) << c.name << ": " << planned.error;
    EXPECT_EQ(planned.plan->kind, c.kind) << c.name;
    EXPECT_EQ(planned.plan->format, c.format) << c.name;
    EXPECT_EQ(planned.plan->name, c.name);
  }
}

TEST(ScanOutput, RefusesABatchThatWouldOverwriteItsPages) {
  const PlannedOutput planned = PlanOutput(Read({"--batch=scan.png"}));
  EXPECT_FALSE(planned.plan);
  EXPECT_EQ(planned.error,
            "a batch of png pages needs %d (the page number) in the file name 'scan.png'; only "
            "pdf and tiff hold several pages in one file");
}

TEST(ScanOutput, RefusesConversionsOtherThanThePageNumber) {
  for (const std::string pattern :
       {"p%s.pnm", "p%n.pnm", "p%x.pnm", "p%.pnm", "p%", "p%123d", "p%-3d.pnm", "p%ld.pnm"}) {
    EXPECT_EQ(CheckPattern(pattern),
              "the file name pattern '" + pattern +
                  "' may hold only %d (the page number, as %d or %03d) and %%");
    // The same pattern must also be stopped on the way a user takes; only the refusal is checked
    // here, not its text.
    const PlannedOutput planned = PlanOutput(Read({"--batch=" + pattern}));
    EXPECT_FALSE(planned.plan) << pattern;
  }
  // plain.pdf passes because CheckPattern judges only the conversions it finds. Whether a page
  // number is needed is PlanOutput's decision.
  for (const std::string pattern : {"p%d.pnm", "p%03d.pnm", "p%5d", "100%%-%d.pnm", "plain.pdf"})
    EXPECT_EQ(CheckPattern(pattern), "") << pattern;
}

TEST(ScanOutput, NamesEachPage) {
  // The width is a minimum: %03d makes 7 into 007 but leaves 1234 whole, and without the zero the
  // padding is spaces. Each %d gets the same number, in the folder's name too.
  const std::tuple<std::string, int, std::string> cases[] = {
      {"out%d.pnm", 1, "out1.pnm"},      {"out%d.pnm", 12, "out12.pnm"},
      {"p%03d.png", 7, "p007.png"},      {"p%03d.png", 1234, "p1234.png"},
      {"p%4d.png", 7, "p   7.png"},      {"%d-%d.tif", 3, "3-3.tif"},
      {"100%%-%d.pnm", 0, "100%-0.pnm"}, {"dir%d/x%d", 2, "dir2/x2"},
  };
  for (const auto& [pattern, page, name] : cases) {
    EXPECT_EQ(PageFileName(pattern, page), name) << pattern;
    EXPECT_TRUE(HasPageNumber(pattern)) << pattern;
  }
  // The two percent signs are one pair, so the d is plain text. A mere search for %d would find
  // one here.
  EXPECT_FALSE(HasPageNumber("100%%d.pdf"));
}

}  // namespace
}  // namespace korvel::scan
