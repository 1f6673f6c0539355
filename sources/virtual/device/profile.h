// Device profiles of the virtual scanner: one "key = value" file per device.
// The keys and their defaults are described in PROFILES.md.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sources/virtual/device/fixed.h"
#include "sources/virtual/device/glass.h"
#include "sources/virtual/device/result.h"
#include "sources/virtual/device/scan.h"

namespace vscan {

// Bit depths offered for one pixel type, counted per pixel (RGB 24 and 48).
struct PixelTypeOffer {
  uint16_t pixelType = 0;
  std::vector<uint16_t> bitsPerPixel;
  uint16_t defaultBitsPerPixel = 0;
};

// How ICAP_BITDEPTH is reported: per pixel (RGB 24, 48) or per channel (8, 16).
enum class BitDepthUnits { perPixel, perChannel };

// What the user does in the source's dialog when no GUI runs.
enum class DialogAction { scan, ok, cancel };

// Who closes the source's dialog, when no GUI runs, after the last scan: the
// user (the source asks to be closed) or the application (by disabling).
enum class DialogCloser { user, owner };

// Which ICAP_DUPLEX the device reports.
enum class Duplex { none, onePass, twoPass };

// A capability a broken driver answers with exactly these container bytes.
struct RawAnswer {
  uint16_t cap = 0;
  uint16_t conType = 0;
  std::vector<uint8_t> bytes;
};

struct ResolutionRange {
  Fixed min;
  Fixed max;
  Fixed step;
};

struct DeviceProfile {
  // File the profile came from (base name), and its directory.
  std::string fileName;
  std::string directory;

  // Identity (TW_IDENTITY).
  std::string productName;
  std::string manufacturer = "Korvel";
  std::string productFamily = "Virtual Scanner";
  std::string versionInfo = "1.0";
  uint16_t versionMajor = 1;
  uint16_t versionMinor = 0;

  // Geometry, inches.
  bool flatbed = true;
  Fixed glassWidth = Fixed::FromRaw(557056);   // 8.5
  Fixed glassHeight = Fixed::FromRaw(766116);  // 11.69
  bool feeder = false;
  Fixed feederWidth = Fixed::FromRaw(557056);   // 8.5
  Fixed feederHeight = Fixed::FromRaw(720896);  // 11
  int32_t feederPages = 0;                      // sheets loaded in the feeder
  bool feederEnabledDefault = false;
  Duplex duplex = Duplex::none;

  // Offered values. An empty yResolutions means "as x".
  std::vector<Fixed> xResolutions;
  std::vector<Fixed> yResolutions;
  std::optional<ResolutionRange> resolutionRange;  // offered as TW_RANGE
  Fixed defaultResolution = Fixed::FromInt(100);
  std::vector<PixelTypeOffer> pixelTypes;
  uint16_t defaultPixelType = 2;
  BitDepthUnits bitDepthUnits = BitDepthUnits::perPixel;
  std::vector<uint16_t> transferMechanisms;  // TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY
  std::vector<uint16_t> fileFormats;         // TWFF_BMP, TWFF_TIFF, TWFF_PNG, TWFF_JFIF
  uint16_t defaultFileFormat = 2;
  std::vector<uint16_t> units;  // TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PIXELS
  uint16_t defaultUnits = 0;
  std::optional<Frame> defaultFrame;  // whole area when not given
  uint8_t defaultThreshold = 128;

  // Buffers of a memory transfer (TW_SETUPMEMXFER).
  uint32_t minBufferSize = 1024;
  uint32_t maxBufferSize = 16 * 1024 * 1024;
  uint32_t preferredBufferSize = 64 * 1024;

  // Custom data (CAP_CUSTOMDSDATA, DAT_CUSTOMDSDATA).
  bool customData = false;
  std::string customDataInitial;

  // Dialog.
  bool uiControllable = true;  // CAP_UICONTROLLABLE: the dialog can be switched off
  DialogAction dialogAction = DialogAction::scan;        // when enabled with the dialog
  DialogAction settingsDialogAction = DialogAction::ok;  // settings-only mode
  int32_t dialogScans = 1;  // Scan presses, each after the previous batch is over
  DialogCloser dialogCloser = DialogCloser::user;

  // What lies on the glass: the chart unless an image is given.
  std::string glassImagePath;  // as written in the profile, relative to `directory`
  Fixed glassImageDpi;         // 0: the file's own
  std::shared_ptr<const GlassImage> glassImage;  // loaded by LoadProfiles or LoadGlassImageOf

  // Misbehaviours.
  bool refuseBufferAbovePreferred = false;  // TWCC_BADVALUE for larger buffers
  int32_t paperJamPage = 0;                 // 1-based page that jams, 0 none
  int32_t cancelAtRow = -1;                 // TWRC_CANCEL when reaching this row
  int32_t rowDelayUs = 0;                   // how long the device takes for each row
  bool unknownLength = false;               // ImageLength -1 until the transfer is done
  bool planarOnly = false;                  // colour only as planar, chunky refused
  uint16_t defaultPlanarChunky = 0;         // TWPC_CHUNKY or TWPC_PLANAR at start
  uint16_t compression = 0;                 // TWCP_NONE, or TWCP_PACKBITS always used
  bool vanillaOnly = false;                 // ICAP_PIXELFLAVOR stays TWPF_VANILLA
  std::vector<uint16_t> refusedCapabilities;
  bool refuseAllCapabilities = false;  // answers no capability at all
  std::vector<uint16_t> refusedSets;   // MSG_SET fails with TWCC_BADVALUE
  std::vector<uint16_t> ignoredSets;   // MSG_SET succeeds and changes nothing
  std::vector<RawAnswer> rawAnswers;
  bool failOpen = false;
  bool failEnable = false;
  uint16_t throwOnDat = 0;  // DAT_ whose request throws, 0 none
  std::string throwMessage = "virtual scanner fault";
  int32_t deliveredRows = -1;   // rows actually sent of each image, -1 all
  int32_t stripColumns = 0;     // columns per memory buffer (XOffset), 0 whole rows
  bool continuousRows = false;  // strip rows numbered on from the batch's previous pages

  // Default frame: defaultFrame or the whole flatbed (or feeder) area.
  Frame WholeArea(bool fromFeeder) const;
  Frame InitialFrame(bool fromFeeder) const;
  // What lies under a scan: the glass image or chart page 0 on the flatbed;
  // chart page 2 * sheet + side + 1 from the feeder (sheet, side 0-based).
  ScanSource SourceFor(bool fromFeeder, int32_t sheet, int32_t side) const;
  const PixelTypeOffer* Offer(uint16_t pixelType) const;
  bool Refuses(uint16_t cap) const;
  const RawAnswer* RawAnswerFor(uint16_t cap) const;
};

// Parses one profile; an error names the file, the line and the key.
Result<DeviceProfile> ParseProfile(const std::string& text, const std::string& fileName);

struct LoadedProfiles {
  std::vector<DeviceProfile> profiles;  // in file-name order
  std::vector<std::string> errors;      // one clear line per file that failed
};

// How far LoadProfiles reads the glass images: decoded, or checked as far
// as their layout, for a listing that scans nothing.
enum class GlassImages { decoded, checked };

// Reads every *.profile of a directory in file-name order and loads glass
// images. A missing directory gives no profiles and no errors.
LoadedProfiles LoadProfiles(const std::string& directory,
                            GlassImages images = GlassImages::decoded);
// Decodes the glass image of a profile loaded with its image only checked;
// the line that says why not when it cannot.
std::optional<std::string> LoadGlassImageOf(DeviceProfile& profile);

// Capability and DAT_ names as the TWAIN identifiers ("ICAP_XRESOLUTION");
// numbers (decimal or 0x hex) are accepted too.
std::optional<uint16_t> CapabilityFromName(const std::string& name);
std::optional<uint16_t> DatFromName(const std::string& name);

}  // namespace vscan
