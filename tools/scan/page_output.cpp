/*
 * Sends each page to the target the plan names and counts it. A document stays open from the first
 * Add until Finish, which must run to complete it; the other kinds are done within Add. The number
 * in a file name and the count are kept apart: with firstNumber 5, the first file is numbered 5
 * and reported as page 1.
 */
#include "page_output.h"

#include <iostream>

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
      // Made at the first page, so a scan that delivers none leaves no file.
      if (!fDocument) fDocument.emplace(fPlan.name, fPlan.format);
      fDocument->Add(page);
      where = "added to " + fPlan.name;
      break;
  }
  // Both move only after the write has returned, so a page whose write throws is not counted.
  ++fNextNumber;
  ++fWritten;
  Say("page " + std::to_string(fWritten) + " " + where);
}

void PageOutput::Finish() {
  if (!fDocument || fDocument->PageCount() == 0) return;
  fDocument->Finish();
  // A later Finish then returns at once.
  fDocument.reset();
  Say(fPlan.name + " complete with " + std::to_string(fWritten) +
      (fWritten == 1 ? " page" : " pages"));
}

void PageOutput::Say(const std::string& text) {
  if (fVerbose == nullptr) return;
  // One write: the progress of the next page comes from another thread.
  *fVerbose << ("korvel-scan: " + text + "\n") << std::flush;
}

}  // namespace korvel::scan
