// Draws the demonstration document that lies on the virtual scanner's glass:
// a letter page at 100 dpi with a heading, lines of text, a picture and a
// bar chart, written as an 8-bit RGB PNG.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Letter paper, 8.5 by 11 inches, at 100 pixels per inch.
constexpr int kWidth = 850;
constexpr int kHeight = 1100;

// Three bytes in the order red, green, blue, so that a row of these can go to libpng as it is.
struct Rgb {
  uint8_t r, g, b;
};

class Page {
 public:
  Page() : fPixels(static_cast<size_t>(kWidth) * kHeight, Rgb{255, 255, 255}) {}

  // Clips at the right and bottom edges only; left and top must not be negative.
  void Fill(int left, int top, int width, int height, Rgb colour) {
    for (int y = top; y < top + height && y < kHeight; ++y) {
      for (int x = left; x < left + width && x < kWidth; ++x) At(x, y) = colour;
    }
  }
  // Does no range check: callers keep x below kWidth and y below kHeight.
  Rgb& At(int x, int y) { return fPixels[static_cast<size_t>(y) * kWidth + x]; }
  const Rgb* Row(int y) const { return &fPixels[static_cast<size_t>(y) * kWidth]; }

 private:
  std::vector<Rgb> fPixels;
};

// Words of a text line as dark bars of varying length.
void TextLine(Page& page, int left, int top, int width, int seed) {
  int x = left;
  for (int word = 0; x < left + width; ++word) {
    // Lengths run from 18 to 63 and depend only on seed and word, so each run draws the same page.
    // Seed 0 starts with 18, 31, 44, 57 and 24.
    const int length = 18 + (seed * 7 + word * 13) % 46;
    page.Fill(x, top, std::min(length, left + width - x), 9, Rgb{60, 60, 70});
    x += length + 8;
  }
}

void Picture(Page& page, int left, int top, int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The horizon is a low hill: in a picture of 420 by 280 it lies at row 186 at the sides and
      // rises to row 169 in the middle.
      const bool ground = y > height * 2 / 3 - (x * (width - x)) / (width * 6);
      // Multiplying before dividing keeps the integer gradient smooth; at the last of 280 rows red
      // is 189 and green 229, within a byte.
      const Rgb sky{static_cast<uint8_t>(90 + y * 100 / height),
                    static_cast<uint8_t>(150 + y * 80 / height), 235};
      const Rgb grass{static_cast<uint8_t>(40 + x * 60 / width), 140,
                      static_cast<uint8_t>(50 + y * 40 / height)};
      page.At(left + x, top + y) = ground ? grass : sky;
    }
  }
  const int cx = left + width * 3 / 4;
  const int cy = top + height / 4;
  for (int y = -30; y <= 30; ++y) {
    for (int x = -30; x <= 30; ++x) {
      // A filled disc of radius 30, since 900 is 30 squared.
      if (x * x + y * y <= 900) page.At(cx + x, cy + y) = Rgb{250, 210, 60};
    }
  }
}

void BarChart(Page& page, int left, int top, int height) {
  const Rgb colours[] = {
      {200, 60, 50}, {60, 120, 200}, {240, 170, 40}, {70, 160, 90}, {140, 80, 170}};
  const int values[] = {70, 120, 95, 160, 130};
  page.Fill(left - 4, top, 3, height, Rgb{40, 40, 40});
  page.Fill(left - 4, top + height, 5 * 50 + 10, 3, Rgb{40, 40, 40});
  for (int i = 0; i < 5; ++i) {
    // Values are heights in pixels, measured up from the axis, so none may exceed the chart's
    // height. With top 400 and height 240, the value 160 starts at row 480 and ends at 640.
    page.Fill(left + 10 + i * 50, top + height - values[i], 34, values[i], colours[i]);
  }
}

Page DrawDocument() {
  Page page;
  page.Fill(0, 0, kWidth, 90, Rgb{28, 64, 120});
  page.Fill(60, 30, 330, 30, Rgb{255, 255, 255});
  page.Fill(60, 130, 480, 22, Rgb{28, 64, 120});
  for (int line = 0; line < 8; ++line) TextLine(page, 60, 180 + line * 22, 730, line);
  Picture(page, 60, 380, 420, 280);
  BarChart(page, 530, 400, 240);
  // Seeds 9 to 22 keep these lines different from the upper block, which uses 0 to 7.
  for (int line = 0; line < 14; ++line) TextLine(page, 60, 700 + line * 22, 730, line + 9);
  page.Fill(0, 1040, kWidth, 6, Rgb{28, 64, 120});
  return page;
}

bool WritePng(const Page& page, const char* path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "wb"), &std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this setjmp, which then returns nonzero and leads
  // to the clean-up. The null tests must come first because png_jmpbuf needs a valid structure.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PNG stores the resolution per metre: 100 / 0.0254 is about 3937.
  constexpr png_uint_32 kPixelsPerMetre = 3937;  // 100 dpi
  png_set_pHYs(png, info, kPixelsPerMetre, kPixelsPerMetre, PNG_RESOLUTION_METER);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < kHeight; ++y) {
    png_write_row(png, reinterpret_cast<png_const_bytep>(page.Row(y)));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
    return 2;
  }
  if (!WritePng(DrawDocument(), argv[1])) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
