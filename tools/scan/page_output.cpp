#include "page_output.h"

#include <iostream>

#include "korvel/errors.h"

namespace korvel::scan {

PageOutput::PageOutput(OutputPlan plan, int firstNumber, std::ostream* verbose)
    : fPlan(std::move(plan)), fNextNumber(firstNumber), fVerbose(verbose) {}

void PageOutput::Add(const korvel::Page& page) {
  std::string where;
  switch (fPlan.kind) {
    case OutputKind::Stdout:
      korvel::WritePage(page, std::cout, fPlan.format);
      std::cout.flush();
      where = "written to standard output";
      break;
    case OutputKind::File:
      korvel::WritePage(page, fPlan.name, fPlan.format);
      where = "written to " + fPlan.name;
      break;
    case OutputKind::FilePerPage: {
      const std::string name = PageFileName(fPlan.name, fNextNumber);
      korvel::WritePage(page, name, fPlan.format);
      where = "written to " + name;
      break;
    }
    case OutputKind::Document:
      throw korvel::WriteError("one document of several pages is not written yet");
  }
  ++fNextNumber;
  ++fWritten;
  Say("page " + std::to_string(fWritten) + " " + where);
}

void PageOutput::Finish() {}

void PageOutput::Say(const std::string& text) {
  if (fVerbose == nullptr) return;
  *fVerbose << "korvel-scan: " << text << std::endl;
}

}  // namespace korvel::scan
