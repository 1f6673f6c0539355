// Single pages in every format, to a file or a caller's stream.
#include "korvel/writers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "byte_sink.h"
#include "korvel/errors.h"
#include "output_file.h"
#include "pnm_writer.h"

namespace korvel {
namespace {

void WriteTo(const Page& page, sdk::ByteSink& sink, FileFormat format) {
  switch (format) {
    case FileFormat::Pnm:
      sdk::WritePnm(page, sink);
      return;
    case FileFormat::Png:
    case FileFormat::Tiff:
    case FileFormat::Jpeg:
    case FileFormat::Pdf:
      break;
  }
  throw std::invalid_argument("this format is not written yet");
}

}  // namespace

std::optional<FileFormat> FormatOfFileName(const std::string& fileName) {
  static const std::map<std::string, FileFormat> kExtensions{
      {".pnm", FileFormat::Pnm},   {".pbm", FileFormat::Pnm},  {".pgm", FileFormat::Pnm},
      {".ppm", FileFormat::Pnm},   {".png", FileFormat::Png},  {".tif", FileFormat::Tiff},
      {".tiff", FileFormat::Tiff}, {".jpg", FileFormat::Jpeg}, {".jpeg", FileFormat::Jpeg},
      {".pdf", FileFormat::Pdf}};
  std::string extension = std::filesystem::path(fileName).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto found = kExtensions.find(extension);
  if (found == kExtensions.end()) return std::nullopt;
  return found->second;
}

bool IsMultiPageFormat(FileFormat format) {
  return format == FileFormat::Pdf || format == FileFormat::Tiff;
}

void WritePage(const Page& page, std::ostream& out, FileFormat format) {
  sdk::StreamSink sink(out);
  WriteTo(page, sink, format);
  out.flush();
  if (!out) throw WriteError("the output stream failed");
}

void WritePage(const Page& page, const std::string& fileName, FileFormat format) {
  sdk::OutputFile file(fileName);
  WriteTo(page, file.Sink(), format);
  file.Commit();
}

}  // namespace korvel
