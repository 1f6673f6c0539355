/*
 * Builds the TWAIN identities of the SANE devices from a listing. NameDevices gives each device a
 * product name through BaseName and numbers repeated names in listing order; DescribeDevice then
 * writes one named device into a TW_IDENTITY, each text going through CopyText so that it fits its
 * field.
 */
#include "sources/sane/identity.h"

#include <cstring>
#include <set>

#include "sources/sane/checked_text.h"
#include "twain/protocol/twain2_protocol.h"

namespace ksane {
namespace {

using namespace twain;

// One byte of the field stays free for the terminating zero.
constexpr size_t kFieldText = sizeof(TW_STR32) - 1;

template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  const std::string cut = CutUtf8(text, N - 1);
  // Clearing the whole field first supplies the terminator and removes what an earlier, longer
  // text left behind.
  std::memset(field, 0, N);
  std::memcpy(field, cut.data(), cut.size());
}

std::string BaseName(const SaneDevice& d) {
  std::string name = d.model;
  // Models often repeat the vendor's name.
  if (!d.vendor.empty() && d.model.rfind(d.vendor, 0) != 0) name = d.vendor + " " + d.model;
  if (name.empty() || name == " ") name = d.name;
  return name;
}

}  // namespace

std::vector<NamedDevice> NameDevices(const std::vector<SaneDevice>& devices) {
  std::vector<NamedDevice> named;
  std::set<std::string> taken;
  for (const SaneDevice& device : devices) {
    const std::string base = BaseName(device);
    std::string name = CutUtf8(base, kFieldText);
    // The base is cut again to make room for the suffix: " (2)" takes four bytes, so at most
    // kFieldText - 4 bytes of the base remain. Three equal names become "X", "X (2)" and "X (3)".
    for (int n = 2; taken.contains(name); ++n) {
      const std::string suffix = " (" + std::to_string(n) + ")";
      name = CutUtf8(base, kFieldText - suffix.size()) + suffix;
    }
    taken.insert(name);
    named.push_back(NamedDevice{device, name});
  }
  return named;
}

NamedDevice AnyDevice() {
  return NamedDevice{SaneDevice{"", "SANE", "", "scanner"}, kAnyDeviceName};
}

void DescribeDevice(const NamedDevice& device, TW_IDENTITY& identity) {
  identity.Version.MajorNum = 1;
  identity.Version.MinorNum = 0;
  identity.Version.Language = TWLG_USERLOCALE;
  identity.Version.Country = TWCY_USA;
  CopyText(identity.Version.Info, "SANE " + device.device.name);
  identity.ProtocolMajor = TWON_PROTOCOLMAJOR;
  identity.ProtocolMinor = TWON_PROTOCOLMINOR;
  identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
  CopyText(identity.Manufacturer, device.device.vendor);
  CopyText(identity.ProductFamily, device.device.type);
  CopyText(identity.ProductName, device.productName);
}

}  // namespace ksane
