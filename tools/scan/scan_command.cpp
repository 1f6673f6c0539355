/*
 * Carries a command line through to an exit code. RunCommand picks the action and, for listing and
 * scanning, keeps an InterruptWatch alive around it. Scan plans the output first, then builds the
 * job and links it to the watch; RunScan moves each page from the job into the queue, which writes
 * it through the PageOutput. Known errors become a message and a code in ExitOnError or RunScan,
 * and other standard exceptions end in RunCommand's handler.
 */
#include "scan_command.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <utility>

#include "command_line.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "korvel/errors.h"
#include "korvel/scan_job.h"
#include "korvel/sources.h"
#include "output_plan.h"
#include "page_output.h"
#include "page_queue.h"
#include "progress_report.h"
#include "usage.h"

namespace korvel::scan {
namespace {

int Fail(int code, const std::string& message) {
  std::cerr << "korvel-scan: " << message << std::endl;
  return code;
}

int UsageError(const std::string& message) {
  std::cerr << "korvel-scan: " << message << "\nTry 'korvel-scan --help' for more information."
            << std::endl;
  return kUsageOrDeviceError;
}

// An empty variable counts as unset.
bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// SIGINT, 2, gives 130 and SIGTERM, 15, gives 143.
int Interrupted(const InterruptWatch& interrupt) { return kSignalBase + interrupt.Received(); }

// A signal ends the listing the manager's way, then the command, with nothing printed.
int ListDevices(const InterruptWatch& interrupt) {
  try {
    const std::vector<korvel::SourceInfo> sources = korvel::ListSources();
    if (interrupt.Received() != 0) return Interrupted(interrupt);
    if (sources.empty()) return Fail(kUsageOrDeviceError, "no scanner found");
    for (const korvel::SourceInfo& source : sources)
      std::cout << "device '" << source.Name << "' is a " << source.Manufacturer << " "
                << source.Family << "\n";
    return kDone;
  } catch (const korvel::DeviceError& error) {
    return Fail(kUsageOrDeviceError, error.what());
  }
}

std::string Millimetres(double value) {
  std::ostringstream text;
  text << value << " mm";
  return text.str();
}

// What is left of a side of the source's area beyond `start`; a corner on or
// beyond its edge leaves nothing to scan.
double RestOfSide(double whole, double start, const char* corner, const char* side) {
  // With a side of 210 mm, a start of 200 leaves 10; a start of 210 is refused.
  if (start < whole) return whole - start;
  throw korvel::OptionError(corner, Millimetres(start),
                            "less than " + Millimetres(whole) + ", the " + side + " of its area");
}

// -l -t -x -y, the ones not given from the source's whole area: the rest of
// it right of and below the corner.
std::optional<korvel::Area> ScanArea(const Settings& settings) {
  if (!settings.left && !settings.top && !settings.width && !settings.height) return std::nullopt;
  korvel::Area area{settings.left.value_or(0), settings.top.value_or(0), 0, 0};
  // The source is looked up only when a side is missing; with both given, the corner is not
  // compared with its area here.
  if (!settings.width || !settings.height) {
    const korvel::SourceInfo source =
        korvel::SourceInfoOf(settings.device.value_or(korvel::DefaultSource()));
    const korvel::SourceCapabilities whole =
        source.Capabilities.value_or(korvel::SourceCapabilities{});
    if (!settings.width) area.WidthMm = RestOfSide(whole.WidthMm, area.LeftMm, "-l", "width");
    if (!settings.height) area.HeightMm = RestOfSide(whole.HeightMm, area.TopMm, "-t", "height");
  }
  area.WidthMm = settings.width.value_or(area.WidthMm);
  area.HeightMm = settings.height.value_or(area.HeightMm);
  return area;
}

korvel::ScanOptions Options(const Settings& settings) {
  korvel::ScanOptions options;
  options.Source = settings.device.value_or("");
  options.Mode = settings.mode;
  options.Depth = settings.depth;
  options.XResolution = settings.xResolution;
  options.YResolution = settings.yResolution;
  options.ScanArea = ScanArea(settings);
  options.Paper = settings.source;
  // One page without a batch, since OutputKind::File writes each page to the same name.
  options.PageCount = settings.batch ? settings.batchCount.value_or(-1) : 1;
  options.ShowDialog = settings.showUi;
  options.AcceptNearest = settings.acceptNearest;
  return options;
}

void ReportAdjustments(const korvel::ScanJob& job) {
  for (const korvel::Adjustment& adjustment : job.Adjustments())
    std::cerr << "korvel-scan: " << adjustment.Option << " " << adjustment.Requested
              << " is not offered; taking " << adjustment.Chosen << std::endl;
}

// The exit code of `step`, or of the device, option or file error it raised,
// with the reason said.
template <class Step>
int ExitOnError(Step&& step) {
  // Device and option errors give 1 and write errors 2; other exceptions pass through to the
  // caller.
  try {
    return step();
  } catch (const korvel::DeviceError& error) {
    return Fail(kUsageOrDeviceError, error.what());
  } catch (const korvel::OptionError& error) {
    return Fail(kUsageOrDeviceError, error.what());
  } catch (const korvel::WriteError& error) {
    return Fail(kScanError, error.what());
  }
}

// Runs the scan into `output`; the exit code, with the reason said.
int RunScan(korvel::ScanJob& job, PageQueue& output, const InterruptWatch& interrupt) {
  // Adjustments are told once, before the first page is queued, or after Run when no page came.
  bool adjustmentsReported = false;
  const auto reportAdjustments = [&] {
    if (adjustmentsReported) return;
    adjustmentsReported = true;
    ReportAdjustments(job);
  };
  return ExitOnError([&] {
    try {
      job.Run([&](korvel::Page&& page) {
        reportAdjustments();
        // Waits for the write before it, so a failed write surfaces here at the next page.
        output.Add(std::move(page));
      });
      reportAdjustments();
      // The last page has no successor to report its failure, so it is waited for before kDone is
      // returned.
      output.Finish();
      return kDone;
    } catch (const korvel::ScanCancelled& cancelled) {
      // A cancel that follows a signal ends with the signal's code; any other is a scan error.
      if (interrupt.Received() != 0) return Interrupted(interrupt);
      return Fail(kScanError, cancelled.what());
    } catch (const korvel::ScanError& error) {
      return Fail(kScanError, error.what());
    }
  });
}

int Scan(const Settings& settings, InterruptWatch& interrupt) {
  // Comes before the job, so a bad name pattern is refused before a source is asked for anything.
  const PlannedOutput planned = PlanOutput(settings);
  if (!planned.plan) return UsageError(planned.error);
  // A display named but not answering: the scan says which one.
  if (settings.showUi && !korvel::CanShowSourceDialogs() && !Named("DISPLAY") &&
      !Named("WAYLAND_DISPLAY")) {
    return Fail(kUsageOrDeviceError,
                "--show-ui needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
  return ExitOnError([&] {
    korvel::ScanJob job(Options(settings));
    ProgressReport progress;
    if (settings.progress)
      job.SetOnProgress([&progress](const korvel::Progress& now) { progress.Show(now); });
    PageOutput output(*planned.plan, settings.batchStart,
                      settings.verbose > 0 ? &std::cerr : nullptr);
    // Declared after the job, hence destroyed before it: the watcher loses the pointer while the
    // job still exists.
    const LinkedJob linked(interrupt, job);
    int code = kDone;
    {
      // The block ends the queue before output.Finish(): the destructor of a std::async future
      // waits for its write, so no other thread is using the output by then.
      PageQueue queue(output);
      code = RunScan(job, queue, interrupt);
    }
    // The pages done are kept, also after a failure or an interrupt.
    output.Finish();
    // Covers a signal too late to stop Run, which returned normally; a failure keeps its own code.
    if (code == kDone && interrupt.Received() != 0) code = Interrupted(interrupt);
    return code;
  });
}

}  // namespace

int RunCommand(const std::vector<std::string>& arguments) {
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  if (!parsed.line) return UsageError(parsed.error);
  try {
    switch (parsed.line->action) {
      case Action::Help:
        PrintHelp();
        return kDone;
      case Action::Version:
        PrintVersion();
        return kDone;
      case Action::List: {
        // No job is linked, so a signal is only recorded, and ListDevices looks at it once
        // ListSources returns.
        const InterruptWatch interrupt;
        return ListDevices(interrupt);
      }
      case Action::Scan: {
        InterruptWatch interrupt;
        return Scan(parsed.line->settings, interrupt);
      }
    }
  } catch (const std::exception& error) {
    // Also takes the InterruptWatch constructor's failure to make a pipe.
    return Fail(kScanError, error.what());
  }
  return kDone;
}

}  // namespace korvel::scan
