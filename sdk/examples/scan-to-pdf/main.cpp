// Lists the scanners, then scans from the first one, or from the one named,
// into a multi-page PDF: every sheet of its feeder when it has one, else the
// page on its glass.
//
//   scan-to-pdf OUTPUT.pdf [SCANNER]
#include <korvel/scan.h>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: scan-to-pdf OUTPUT.pdf [SCANNER]\n";
    return 2;
  }
  try {
    const std::vector<korvel::SourceInfo> sources = korvel::ListSources();
    for (const korvel::SourceInfo& source : sources) {
      std::cout << source.Name << " (" << source.Manufacturer << ")\n";
    }
    if (sources.empty()) {
      std::cerr << "scan-to-pdf: no scanner found\n";
      return 1;
    }

    korvel::ScanOptions options;
    options.Source = argc == 3 ? korvel::MatchSource(argv[2]) : sources.front().Name;
    options.XResolution = 150;
    options.AcceptNearest = true;  // or the nearest resolution the scanner offers
    if (korvel::SourceInfoOf(options.Source).Capabilities->Feeder) {
      options.Paper = korvel::PaperSource::Feeder;
    }

    // Each page goes into the document as it arrives.
    korvel::DocumentWriter pdf(argv[1], korvel::FileFormat::Pdf);
    korvel::ScanJob job(options);
    job.Run([&pdf](korvel::Page&& page) {
      pdf.Add(page);
      std::cout << "page " << page.Number() << ": " << page.Width() << " x " << page.Height()
                << " pixels\n";
    });
    pdf.Finish();
    std::cout << options.Source << ": " << pdf.PageCount()
              << (pdf.PageCount() == 1 ? " page" : " pages") << " in " << argv[1] << "\n";
  } catch (const korvel::Error& error) {
    std::cerr << "scan-to-pdf: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
