// Where each page goes as it arrives: standard output, one file, a file a
// page, or one growing document. Nothing of a page is written before it is
// complete, and a file appears under its name only when it is whole.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "korvel/page.h"
#include "korvel/writers.h"
#include "output_plan.h"

namespace korvel::scan {

class PageOutput {
 public:
  // `verbose`: where to say what was written, or nullptr.
  PageOutput(OutputPlan plan, int firstNumber, std::ostream* verbose);

  void Add(const korvel::Page& page);
  int PagesWritten() const { return fWritten; }
  // Completes a document that has pages (also after a failed or interrupted
  // scan, so the pages done are kept). Without pages, nothing is left.
  void Finish();

 private:
  void Say(const std::string& text);

  OutputPlan fPlan;
  int fNextNumber;
  std::ostream* fVerbose;
  std::optional<korvel::DocumentWriter> fDocument;
  int fWritten = 0;
};

}  // namespace korvel::scan
