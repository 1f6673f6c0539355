// The program's framed scan from a foreign TWAIN 2 source, written for the
// standard Linux manager: listed from its library's DAT_IDENTITY/MSG_GET and
// signalling only through DAT_NULL. Its library's name sorts first, so it is
// the first source: the preview and the final scan both come from it.
#include "program_fixture.h"

namespace e2e {
namespace {

// Grey pixel (x, y) of every image of the foreign source.
uint8_t ForeignGrey(int32_t x, int32_t y) { return static_cast<uint8_t>(x + 2 * y); }

std::optional<std::string> ForeignDifference(const TKVBitmap& image, int32_t width,
                                             int32_t height) {
  if (image.Width() != width || image.Height() != height) {
    return "size " + std::to_string(image.Width()) + " x " + std::to_string(image.Height());
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t grey = ForeignGrey(x, y);
      if (!(image.Pixel(x, y) == TKVRGB{grey, grey, grey})) {
        return "pixel " + std::to_string(x) + ", " + std::to_string(y);
      }
    }
  }
  return std::nullopt;
}

TEST_F(ProgramTest, FramedScanFromAForeignTwain2Source) {
  env.AddSourceLibrary(FOREIGN_SOURCE);
  std::optional<std::string> preview = "not looked at";
  InPreview("the preview", [&](Tscanpreview_form& d) {
    // Its whole default area, 2 x 1 inches, at 72 dpi.
    preview = ForeignDifference(d.img.Bitmap(), 144, 72);
    DragOnImage(d.img, {36, 36}, {108, 72});
    Click(d.ok_but);
  });
  Click(form->Button1);

  EXPECT_EQ(preview, std::nullopt);
  // 1 x 0.5 inches at 300 dpi.
  EXPECT_EQ(ForeignDifference(form->img.Bitmap(), 300, 150), std::nullopt);
  EXPECT_EQ(form->img.DpiX(), 300);
  EXPECT_TRUE(errorBoxTexts.empty());
}

}  // namespace
}  // namespace e2e
