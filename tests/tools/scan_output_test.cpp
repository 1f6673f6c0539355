// Where korvel-scan puts its pages, and which source a -d name means.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_choice.h"
#include "output_plan.h"

namespace korvel::scan {
namespace {

TEST(ScanOutput, TakesTheFormatFromTheExtension) {
  const std::pair<std::string, std::optional<Format>> cases[] = {
      {"a.pnm", Format::Pnm},      {"a.PGM", Format::Pnm},       {"a.ppm", Format::Pnm},
      {"a.pbm", Format::Pnm},      {"dir/a.tif", Format::Tiff},  {"a.TIFF", Format::Tiff},
      {"a.png", Format::Png},      {"a.jpg", Format::Jpeg},      {"a.jpeg", Format::Jpeg},
      {"a.pdf", Format::Pdf},      {"a.gif", std::nullopt},      {"scan", std::nullopt},
      {"v1.2/scan", std::nullopt}, {"a.pdf.part", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [name, format] : cases) EXPECT_EQ(FormatFromFileName(name), format) << name;
}

struct PlanCase {
  std::vector<std::string> arguments;
  OutputKind kind;
  Format format;
  std::string name;
};

Settings Read(const std::vector<std::string>& arguments) {
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  EXPECT_TRUE(parsed.line) << parsed.error;
  return parsed.line ? parsed.line->settings : Settings{};
}

TEST(ScanOutput, PlansEachKindOfOutput) {
  const PlanCase cases[] = {
      {{}, OutputKind::Stdout, Format::Pnm, ""},
      {{"--format", "png"}, OutputKind::Stdout, Format::Png, ""},
      {{"-o", "scan.jpg"}, OutputKind::File, Format::Jpeg, "scan.jpg"},
      {{"-o", "scan.data"}, OutputKind::File, Format::Pnm, "scan.data"},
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
    const PlannedOutput planned = PlanOutput(Read({"--batch=" + pattern}));
    EXPECT_FALSE(planned.plan) << pattern;
  }
  for (const std::string pattern : {"p%d.pnm", "p%03d.pnm", "p%5d", "100%%-%d.pnm", "plain.pdf"})
    EXPECT_EQ(CheckPattern(pattern), "") << pattern;
}

TEST(ScanOutput, NamesEachPage) {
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
  EXPECT_FALSE(HasPageNumber("100%%d.pdf"));
}

struct ChoiceCase {
  std::string wanted;
  std::optional<size_t> index;
  std::string error;
};

TEST(ScanDeviceChoice, TakesExactThenPrefixThenSubstring) {
  const std::vector<std::string> names{"Noname frontend-tester", "Noname frontend-tester (2)",
                                       "Korvel Demo Flatbed", "Korvel Demo Office Scanner"};
  const ChoiceCase cases[] = {
      {"Noname frontend-tester", 0, ""},
      {"Noname frontend-tester (2)", 1, ""},
      {"korvel demo f", 2, ""},
      {"Flatbed", 2, ""},
      {"office", 3, ""},
      {"(2)", 1, ""},
      {"Noname", std::nullopt,
       "'Noname' matches several sources:\n  Noname frontend-tester\n  Noname frontend-tester (2)"},
      {"Demo", std::nullopt,
       "'Demo' matches several sources:\n  Korvel Demo Flatbed\n  Korvel Demo Office Scanner"},
      {"Epson", std::nullopt,
       "no source matches 'Epson'; the sources are:\n  Noname frontend-tester\n  Noname "
       "frontend-tester (2)\n  Korvel Demo Flatbed\n  Korvel Demo Office Scanner"},
  };
  for (const ChoiceCase& c : cases) {
    const DeviceChoice choice = ChooseDevice(c.wanted, names);
    EXPECT_EQ(choice.index, c.index) << c.wanted;
    EXPECT_EQ(choice.error, c.error) << c.wanted;
  }
}

TEST(ScanDeviceChoice, APrefixWinsOverALongerNameThatHoldsIt) {
  const std::vector<std::string> names{"Scan Pro", "Fast Scan Pro"};
  EXPECT_EQ(ChooseDevice("scan", names).index, 0u);
  EXPECT_EQ(ChooseDevice("Pro", names).error,
            "'Pro' matches several sources:\n  Scan Pro\n  Fast Scan Pro");
}

TEST(ScanDeviceChoice, SaysWhenThereIsNoSourceAtAll) {
  EXPECT_EQ(ChooseDevice("Any", {}).error, "no source matches 'Any': no source found");
}

}  // namespace
}  // namespace korvel::scan
