// "Save...": the view's image in PNG, TIFF, JPEG or PDF with its
// resolution, read back with each format's own library; and failures that
// leave nothing under the chosen name.
#include <sys/resource.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>

#include "image/image_error.h"
#include "image/image_file.h"
#include "image/image_save.h"
#include "program_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTypes = {"PNG image", "TIFF image", "JPEG image", "PDF document"};

QFileDialog* SaveDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) return d;
  }
  return nullptr;
}

// Picks the file type in the type list and enters the name, as a person does.
void ChooseInSaveDialog(QFileDialog& dialog, const std::string& type, const std::string& path) {
  auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
  const int index = types->findText(QString::fromStdString(type), Qt::MatchStartsWith);
  ASSERT_GE(index, 0) << type;
  types->setFocus();
  for (int step = 0; step < types->count() && types->currentIndex() != index; ++step) {
    QTest::keyClick(types, types->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  }
  ASSERT_EQ(types->currentIndex(), index);
  // The name as pasted: typed key by key, the completer's list would open
  // over the dialog on a desktop and take the Return.
  auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
  name->setFocus();
  name->setText(QString::fromStdString(path));
  QTest::keyClick(name, Qt::Key_Return);
}

// Names left in a folder, the temporary ones of a failed save included.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool Shown(const TForm& window) { return window.Widget()->isVisible(); }

// The image as the view holds it: a pattern whose bytes tell rows, columns,
// channels and the bytes of a word apart; for a lossy format a smooth one.
void PutIntoView(TKorvelView& view, TKVPixelFormat format, int32_t dpiX, int32_t dpiY,
                 bool smooth = false) {
  TKVBitmap& image = view.Bitmap();
  image.Allocate(61, 37, format);
  for (int32_t y = 0; y < image.Height(); ++y) {
    uint8_t* row = image.Scanline(y);
    for (int32_t i = 0; i < image.RowLen(); ++i) {
      row[i] = static_cast<uint8_t>(smooth ? i + 2 * y : i * 7 + y * 13);
    }
  }
  view.IOParams().SetDpiX(dpiX);
  view.IOParams().SetDpiY(dpiY);
  view.Update();
}

// The first pixel where two images differ by more than the tolerance (in
// 8-bit levels), or nothing.
std::optional<std::string> PixelDifference(const TKVBitmap& a, const TKVBitmap& b, int tolerance) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) {
    return "size " + std::to_string(b.Width()) + " x " + std::to_string(b.Height());
  }
  if (tolerance == 0 && a.PixelFormat() != b.PixelFormat()) return std::string("pixel format");
  for (int32_t y = 0; y < a.Height(); ++y) {
    if (tolerance == 0) {
      const size_t bits = static_cast<size_t>(a.Width()) * a.BitsPerPixel();
      const uint8_t* ra = a.Scanline(y);
      const uint8_t* rb = b.Scanline(y);
      for (size_t bit = 0; bit < bits; ++bit) {
        const int shift = 7 - static_cast<int>(bit % 8);
        if (((ra[bit / 8] ^ rb[bit / 8]) >> shift & 1) != 0) {
          return "row " + std::to_string(y) + " bit " + std::to_string(bit);
        }
      }
      continue;
    }
    for (int32_t x = 0; x < a.Width(); ++x) {
      const TKVRGB pa = a.Pixel(x, y);
      const TKVRGB pb = b.Pixel(x, y);
      if (std::abs(pa.r - pb.r) > tolerance || std::abs(pa.g - pb.g) > tolerance ||
          std::abs(pa.b - pb.b) > tolerance) {
        return "pixel " + std::to_string(x) + ", " + std::to_string(y);
      }
    }
  }
  return std::nullopt;
}

std::string Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString()
                  << " failed: " << process.readAllStandardError().toStdString();
  }
  return process.readAllStandardOutput().toStdString();
}

// What a reader finds in a saved file: the image, and the resolution (for a
// PDF: the page size in points, and the embedded image itself).
struct ReadBack {
  TKVBitmap image;
  TIOParams params;
  double pageWidth = 0;
  double pageHeight = 0;
};

ReadBack Read(const fs::path& file, bool pdf) {
  ReadBack back;
  if (!pdf) {
    LoadImageFile(file.string(), back.image, back.params);
    return back;
  }
  const std::string info = Run("pdfinfo", {QString::fromStdString(file.string())});
  std::smatch size;
  if (std::regex_search(info, size, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)"))) {
    back.pageWidth = std::stod(size[1]);
    back.pageHeight = std::stod(size[2]);
  }
  const fs::path prefix = file.parent_path() / "extracted";
  Run("pdfimages",
      {"-png", QString::fromStdString(file.string()), QString::fromStdString(prefix.string())});
  LoadImageFile(prefix.string() + "-000.png", back.image, back.params);
  return back;
}

class SaveTest : public ProgramTest {
 protected:
  SaveTest() {
    folder = fs::path(env.WindowsDirectory()).parent_path() / "saved";
    fs::create_directories(folder);
  }

  // Runs "Save..." with the person's answer in the dialog; the error box, if
  // one comes, is confirmed and its text kept.
  void Save(const std::string& type, const fs::path& path) {
    person.Then(
        "the save dialog", [] { return SaveDialog() != nullptr; },
        [type, path] { ChooseInSaveDialog(*SaveDialog(), type, path.string()); });
    QTimer errors;
    QObject::connect(&errors, &QTimer::timeout, &errors, [this] {
      if (ErrorBox() != nullptr && SaveDialog() == nullptr)
        errorBoxTexts.push_back(ConfirmErrorBox());
    });
    errors.start(10);
    Click(form->Button3);
  }

  fs::path folder;
};

struct SaveCase {
  const char* name;
  TKVPixelFormat format;
  size_t type;  // in kTypes
  const char* extension;
  int tolerance;  // 8-bit levels; the lossy JPEG only
};

class SaveFormatTest : public SaveTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveFormatTest, ReadsBackAsTheViewsPixelsAndResolution) {
  const SaveCase& c = GetParam();
  PutIntoView(form->img, c.format, 300, 150, c.tolerance > 0);
  ASSERT_TRUE(form->Button3.Enabled());
  const fs::path path = folder / (std::string("scan.") + c.extension);
  Save(kTypes[c.type], path);

  EXPECT_EQ(errorBoxTexts, std::vector<std::string>{});
  ASSERT_TRUE(fs::exists(path));
  const bool pdf = c.type == 3;
  const ReadBack back = Read(path, pdf);
  const TKVBitmap& expected = form->img.Bitmap();
  EXPECT_EQ(PixelDifference(expected, back.image, c.tolerance), std::nullopt);
  if (pdf) {
    EXPECT_NEAR(back.pageWidth, 61 * 72.0 / 300, 0.01);
    EXPECT_NEAR(back.pageHeight, 37 * 72.0 / 150, 0.01);
  } else {
    EXPECT_EQ(back.params.DpiX(), 300);
    EXPECT_EQ(back.params.DpiY(), 150);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SaveFormatTest,
    ::testing::Values(
        SaveCase{"Png1Bit", kv1g, 0, "png", 0}, SaveCase{"Png8Bit", kv8g, 0, "png", 0},
        SaveCase{"Png16Bit", kv16g, 0, "png", 0}, SaveCase{"PngColour", kv24RGB, 0, "png", 0},
        SaveCase{"PngColour16", kv48RGB, 0, "png", 0}, SaveCase{"Tiff1Bit", kv1g, 1, "tif", 0},
        SaveCase{"Tiff8Bit", kv8g, 1, "tif", 0}, SaveCase{"Tiff16Bit", kv16g, 1, "tiff", 0},
        SaveCase{"TiffColour", kv24RGB, 1, "tif", 0},
        SaveCase{"TiffColour16", kv48RGB, 1, "tif", 0}, SaveCase{"JpegGrey", kv8g, 2, "jpg", 12},
        SaveCase{"JpegColour", kv24RGB, 2, "jpeg", 24}, SaveCase{"Pdf1Bit", kv1g, 3, "pdf", 0},
        SaveCase{"Pdf8Bit", kv8g, 3, "pdf", 0}, SaveCase{"PdfColour", kv24RGB, 3, "pdf", 0}),
    [](const auto& p) { return p.param.name; });

TEST_F(SaveTest, IsDisabledUntilTheViewHoldsAScanThenSavesIt) {
  EXPECT_FALSE(form->Button3.Enabled());
  // Ctrl+S with no image opens nothing.
  form->Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
  QTest::keyClick(form->Widget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(SaveDialog(), nullptr);

  InPreview("the preview", [](Tscanpreview_form& d) {
    DragOnImage(d.img, {36, 72}, {136, 122});
    Click(d.ok_but);
  });
  Click(form->Button1);
  ASSERT_TRUE(form->Button3.Enabled());

  // A name typed without extension gets the type's; Ctrl+S does what the
  // button does.
  person.Then(
      "the save dialog", [] { return SaveDialog() != nullptr; },
      [this] { ChooseInSaveDialog(*SaveDialog(), "TIFF image", (folder / "final").string()); });
  form->Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
  QTest::keyClick(form->Widget(), Qt::Key_S, Qt::ControlModifier);

  const fs::path path = folder / "final.tif";
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"final.tif"});
  ASSERT_TRUE(fs::exists(path));
  const ReadBack back = Read(path, false);
  EXPECT_EQ(PixelDifference(form->img.Bitmap(), back.image, 0), std::nullopt);
  EXPECT_EQ(back.params.DpiX(), 300);
  EXPECT_EQ(back.params.DpiY(), 300);
}

TEST_F(SaveTest, CancellingTheDialogWritesNothing) {
  PutIntoView(form->img, kv24RGB, 300, 300);
  person.Then(
      "the save dialog", [] { return SaveDialog() != nullptr; },
      [] { QTest::keyClick(SaveDialog(), Qt::Key_Escape); });
  Click(form->Button3);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{});
  EXPECT_TRUE(Shown(*form));
}

// A file that cannot be written shows the error box and leaves nothing under
// the chosen name, nor the file written beside it.
TEST_F(SaveTest, AFolderThatDoesNotExistShowsTheErrorBox) {
  PutIntoView(form->img, kv24RGB, 300, 300);
  const fs::path path = folder / "missing" / "scan.png";
  person.Then(
      "the save dialog", [] { return SaveDialog() != nullptr; },
      [path] { ChooseInSaveDialog(*SaveDialog(), "PNG image", path.string()); });
  ExpectErrorBox("the error box");
  Click(form->Button3);

  ASSERT_EQ(errorBoxTexts.size(), 1u);
  EXPECT_NE(errorBoxTexts[0].find(path.string()), std::string::npos) << errorBoxTexts[0];
  EXPECT_NE(errorBoxTexts[0].find("No such file or directory"), std::string::npos);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{});
}

// The dialog does not take a folder's name; the writer is asked directly.
TEST_F(SaveTest, ANameHeldByAFolderKeepsTheFolderAndLeavesNoFileBeside) {
  PutIntoView(form->img, kv24RGB, 300, 300);
  const fs::path path = folder / "scan.png";
  fs::create_directory(path);
  EXPECT_THROW(SaveImageFile(path.string(), form->img.Bitmap(), form->img.IOParams(), kvsfPNG),
               EKVImageError);
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"scan.png"});
}

// A full disk, as the process meets it: writes beyond a size limit fail.
TEST_F(SaveTest, AFailedWriteKeepsTheOldFileUnderTheName) {
  PutIntoView(form->img, kv24RGB, 300, 300);
  form->img.Bitmap().Allocate(900, 900, kv24RGB);
  form->img.Update();
  const fs::path path = folder / "scan.tif";
  std::ofstream(path) << "the earlier scan";

  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = 4096;
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  person.Then(
      "the save dialog", [] { return SaveDialog() != nullptr; },
      [path] { ChooseInSaveDialog(*SaveDialog(), "TIFF image", path.string()); });
  person.Then(
      "the question whether to replace it",
      [] { return SaveDialog() != nullptr && ErrorBox() != nullptr; },
      [] { QTest::mouseClick(ErrorBox()->button(QMessageBox::Yes), Qt::LeftButton); });
  ExpectErrorBox("the error box");
  Click(form->Button3);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);

  ASSERT_EQ(errorBoxTexts.size(), 1u);
  EXPECT_NE(errorBoxTexts[0].find("File too large"), std::string::npos) << errorBoxTexts[0];
  std::ifstream in(path);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "the earlier scan");
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"scan.tif"});
}

class RememberedSaveTest : public ProgramRunsTest {};

TEST_F(RememberedSaveTest, NextRunOpensTheDialogInTheLastFolderWithTheLastType) {
  const fs::path folder = fs::path(env.WindowsDirectory()).parent_path() / "kept scans";
  fs::create_directories(folder);
  RunProgram([&](TForm1& form, Person& person) {
    PutIntoView(form.img, kv24RGB, 300, 300);
    person.Then(
        "the save dialog", [] { return SaveDialog() != nullptr; },
        [&] { ChooseInSaveDialog(*SaveDialog(), "TIFF image", (folder / "page").string()); });
    Click(form.Button3);
  });
  ASSERT_TRUE(fs::exists(folder / "page.tif"));

  std::string directory;
  std::string type;
  std::string name;
  RunProgram([&](TForm1& form, Person& person) {
    PutIntoView(form.img, kv24RGB, 300, 300);
    person.Then(
        "the save dialog", [] { return SaveDialog() != nullptr; },
        [&] {
          QFileDialog& dialog = *SaveDialog();
          directory = dialog.directory().canonicalPath().toStdString();
          type = dialog.selectedNameFilter().toStdString();
          name = dialog.findChild<QLineEdit*>("fileNameEdit")->text().toStdString();
          QTest::keyClick(&dialog, Qt::Key_Escape);
        });
    Click(form.Button3);
  });
  EXPECT_EQ(directory, fs::canonical(folder).string());
  EXPECT_EQ(type.rfind("TIFF image", 0), 0u) << type;
  EXPECT_EQ(name, "scan.tif") << "the proposed name has the type's extension";
}

}  // namespace
}  // namespace e2e
