// The preview dialog as the user marks the area: drags, typed sizes, the
// resolution field, and the errors of empty or wrong fields.
#include "acquire/korvel_io.h"
#include "program_fixture.h"

namespace e2e {
namespace {

// Marks areas in the preview by dragging and typing, and compares the centimetre texts with the
// pixel selection and, where a scan follows, with its result. Pixels become centimetres as pixels
// x 2.54 / dpi, and a typed size is truncated on the way back. Steps are queued first; the click
// on Button1 then blocks in the dialog while they run. Snapshots are taken inside those steps,
// while the dialog is open, and checked after the click returns. Within a step the order matters,
// because a drag or a typed size works on the selection left by the one before.
struct Shown {
  std::string x, y, w, h;
  TKVRectangle selection;
};

// Copies the texts and the rectangle, so a snapshot keeps its values while later actions change
// the dialog.
Shown Read(Tscanpreview_form& d) {
  return Shown{d.x_edit.Text(), d.y_edit.Text(), d.w_edit.Text(), d.h_edit.Text(),
               d.img.SelectedRect()};
}

TEST_F(ProgramTest, DraggingShowsCentimetresAndTypedSizesGiveThePixelsBack) {
  Shown dragged, retyped, typedWidth, moved;
  InPreview("the preview", [&](Tscanpreview_form& d) {
    DragOnImage(d.img, {36, 72}, {136, 122});
    dragged = Read(d);
    // Typed key by key, so the selection passes through other widths on the way: the first "3"
    // alone is trunc(3 x 72 / 2.54) = 85 pixels. The full text is rounded slightly up from 100
    // pixels, so truncation gives 100 again.
    TypeInto(d.w_edit, "3.52777777777778");
    TypeInto(d.h_edit, "1.76388888888889");
    retyped = Read(d);
    TypeInto(d.w_edit, "5");
    typedWidth = Read(d);
    // Starts inside the rectangle, which covers 36 to 177 across and 72 to 122 down, so it moves
    // the selection by 10, 10 instead of drawing a new one.
    DragOnImage(d.img, {50, 80}, {60, 90});
    moved = Read(d);
    Click(d.JfSpeedButton1);
  });
  Click(form->Button1);

  EXPECT_EQ(dragged.x, "1.27");
  EXPECT_EQ(dragged.y, "2.54");
  EXPECT_EQ(dragged.w, "3.52777777777778");
  EXPECT_EQ(dragged.h, "1.76388888888889");
  EXPECT_EQ(dragged.selection, (TKVRectangle{36, 72, 100, 50}));
  EXPECT_EQ(retyped.selection, (TKVRectangle{36, 72, 100, 50}));
  // trunc(5 x 72 / 2.54) = 141
  EXPECT_EQ(typedWidth.selection, (TKVRectangle{36, 72, 141, 50}));
  // Moving keeps the size: only X and Y follow, the typed W stays.
  EXPECT_EQ(moved.selection, (TKVRectangle{46, 82, 141, 50}));
  EXPECT_EQ(moved.x, "1.62277777777778");
  EXPECT_EQ(moved.y, "2.89277777777778");
  // Recomputed from the 141 pixels it would read 4.97416666666667.
  EXPECT_EQ(moved.w, "5");
  EXPECT_EQ(moved.h, "1.76388888888889");
}

TEST_F(ProgramTest, FortyPixelsShowAWidthTheViewHoldsAsThirtyNineButReturnAsTyped) {
  Shown dragged;
  InPreview("the preview", [&](Tscanpreview_form& d) {
    DragOnImage(d.img, {36, 72}, {76, 122});
    dragged = Read(d);
    Click(d.ok_but);
  });
  Click(form->Button1);

  EXPECT_EQ(dragged.w, "1.41111111111111");
  // The text is 40 x 2.54 / 72 cut to 15 digits, slightly less than the exact value. Turned back
  // into pixels it is just under 40, and truncation makes it 39.
  EXPECT_EQ(dragged.selection, (TKVRectangle{36, 72, 39, 50}));
  TKVAcquireParams& p = MainParams();
  EXPECT_DOUBLE_EQ(p.AcquireFrame(0), 1.27 / 2.54);
  // The right edge comes from the text of the width, not from the 39 pixels selected, so the lost
  // pixel does not reach the final scan.
  EXPECT_DOUBLE_EQ(p.AcquireFrame(2), (1.27 + 1.41111111111111) / 2.54);
  // 40 pixels at 72 dpi are 167 at 300 dpi; 39 would give 163.
  EXPECT_EQ(form->img.Bitmap().Width(), 167);
}

TEST_F(ProgramTest, TypedSizeBeforeAnyRectangleStartsAtTheCornerButCannotBeAcquired) {
  bool selectedWithWidthOnly = true;
  Shown typed;
  InPreview("the preview", [&](Tscanpreview_form& d) {
    TypeInto(d.w_edit, "2.54");
    // A width without a height makes no rectangle yet; the selection appears once both sizes are
    // there.
    selectedWithWidthOnly = d.img.Selected();
    TypeInto(d.h_edit, "1.27");
    typed = Read(d);
    Click(d.ok_but);
  });
  // Queued before the click, since the box opens while that click is still running.
  ExpectErrorBox("the error box");
  Click(form->Button1);

  EXPECT_FALSE(selectedWithWidthOnly);
  // 2.54 and 1.27 cm at 72 dpi are 72 and 36 pixels, placed at 0, 0 for want of a dragged corner.
  // X and Y stay empty, and it is their empty text that the acquire cannot convert.
  EXPECT_EQ(typed.selection, (TKVRectangle{0, 0, 72, 36}));
  EXPECT_EQ(typed.x, "");
  EXPECT_EQ(typed.y, "");
  EXPECT_EQ(errorBoxTexts, std::vector<std::string>{"'' is not a valid floating point value."});
  EXPECT_EQ(Requests("MSG_ENABLEDS").size(), 1u) << "only the preview is scanned";
  EXPECT_TRUE(form->img.Bitmap().IsEmpty());
}

TEST_F(ProgramTest, AcquireWithoutAnAreaShowsTheConversionErrorAndScansNothing) {
  InPreview("the preview", [](Tscanpreview_form& d) { Click(d.ok_but); });
  ExpectErrorBox("the error box");
  Click(form->Button1);

  EXPECT_EQ(errorBoxTexts, std::vector<std::string>{"'' is not a valid floating point value."});
  EXPECT_EQ(Requests("MSG_ENABLEDS").size(), 1u);
  EXPECT_TRUE(form->img.Bitmap().IsEmpty());
  // The error ends the command but not the program.
  EXPECT_TRUE(form->Widget()->isVisible());
}

// Each size is given in one change, as a paste gives it: typed key by key
// the rectangle would follow the first digits to the image's edge.
TEST_F(ProgramTest, ASizeBeyondTheRangeOfAnEdgeShowsAnArithmeticErrorAndKeepsTheSelection) {
  Shown afterHeight, afterWidth;
  InPreview("the preview", [&](Tscanpreview_form& d) {
    DragOnImage(d.img, {36, 72}, {136, 122});
    // 1e8 cm are 2834645669 rows: the bottom edge no longer fits 32 bits.
    d.h_edit.SetText("1e8");
  });
  // The steps alternate between dialog and box: the first error must be confirmed before the
  // dialog can be read and given the second size. The dialog stays open throughout, until the last
  // step cancels it.
  ExpectErrorBox("the error box of the height");
  InPreview("the preview after the first error", [&](Tscanpreview_form& d) {
    afterHeight = Read(d);
    // 1e30 cm in pixels no longer fit the 64-bit truncation.
    d.w_edit.SetText("1e30");
  });
  ExpectErrorBox("the error box of the width");
  InPreview("the preview after the second error", [&](Tscanpreview_form& d) {
    afterWidth = Read(d);
    Click(d.JfSpeedButton1);
  });
  Click(form->Button1);

  EXPECT_EQ(errorBoxTexts,
            (std::vector<std::string>{"Integer overflow.", "Invalid floating point operation."}));
  // The failed size leaves the rectangle as dragged, while the field keeps the text that was
  // entered.
  EXPECT_EQ(afterHeight.selection, (TKVRectangle{36, 72, 100, 50}));
  EXPECT_EQ(afterHeight.h, "1e8");
  EXPECT_EQ(afterWidth.selection, (TKVRectangle{36, 72, 100, 50}));
  EXPECT_EQ(afterWidth.w, "1e30");
}

TEST_F(ProgramTest, ReloadWithAWrongResolutionKeepsThePreviewAndANewOneChangesTheCentimetres) {
  const vscan::ExpectedImage at72 = Expected(kFirstProfile, WholeGlass(kFirstProfile), 72,
                                             twain::TWPT_RGB, 24, vscan::DestFormat::kv24RGB);
  std::optional<std::string> afterError = "not looked at";
  size_t scansAfterError = 0;
  Shown at150;
  int32_t dpiAfterReload = 0;
  InPreview("the preview", [&](Tscanpreview_form& d) {
    TypeInto(d.dpi_edit, "abc");
    Click(d.JfSpeedButton2);
  });
  ExpectErrorBox("the error box");
  InPreview("the preview after the error", [&](Tscanpreview_form& d) {
    afterError = Difference(at72, d.img);
    // Counted here, before the valid reload adds a scan of its own. A count of 1 shows that the
    // wrong text was refused before the scanner was enabled again.
    scansAfterError = Requests("MSG_ENABLEDS").size();
    TypeInto(d.dpi_edit, "150");
    Click(d.JfSpeedButton2);
    // Can be read at once, because the click returns after the reload has finished.
    dpiAfterReload = d.img.DpiX();
    DragOnImage(d.img, {150, 150}, {300, 225});
    at150 = Read(d);
    Click(d.JfSpeedButton1);
  });
  Click(form->Button1);

  EXPECT_EQ(errorBoxTexts, std::vector<std::string>{"'abc' is not a valid integer value."});
  EXPECT_EQ(afterError, std::nullopt);
  EXPECT_EQ(scansAfterError, 1u);
  EXPECT_EQ(dpiAfterReload, 150);
  // 150 pixels at 150 dpi are one inch. At the earlier 72 dpi they would read 5.29166666666667.
  EXPECT_EQ(at150.x, "2.54");
  EXPECT_EQ(at150.w, "2.54");
  EXPECT_EQ(at150.h, "1.27");
}

TEST_F(ProgramTest, ADragThatChangesOnlyTheWidthOrOnlyTheHeightShowsTheNewSize) {
  Shown wider, taller;
  InPreview("the preview", [&](Tscanpreview_form& d) {
    DragOnImage(d.img, {36, 72}, {136, 122});
    // Each drag starts outside the rectangle before it, which it would move,
    // and passes the old size before it stretches one side only.
    DragOnImageThrough(d.img, {{200, 150}, {300, 200}, {350, 200}});
    // The drag passes 100 x 50, the size already shown, and ends at 150 x 50. The last move thus
    // changes the width alone, and the width field must still follow.
    wider = Read(d);
    DragOnImageThrough(d.img, {{10, 180}, {160, 230}, {160, 280}});
    taller = Read(d);
    Click(d.JfSpeedButton1);
  });
  Click(form->Button1);

  EXPECT_EQ(wider.selection, (TKVRectangle{200, 150, 150, 50}));
  EXPECT_EQ(wider.w, "5.29166666666667");
  EXPECT_EQ(wider.h, "1.76388888888889");
  // Here the drag passes 150 x 50 and ends at 150 x 100, so the height alone changes from what the
  // fields showed.
  EXPECT_EQ(taller.selection, (TKVRectangle{10, 180, 150, 100}));
  EXPECT_EQ(taller.w, "5.29166666666667");
  EXPECT_EQ(taller.h, "3.52777777777778");
}

// A scanner that takes 72 dpi across but scans 150 dpi down.
TEST_F(ProgramTest, TopAndHeightInCentimetresFollowTheVerticalResolution) {
  // Set before the click, so that the preview is already scanned with these resolutions; 72 is
  // missing from the vertical list.
  env.AddProfile("1_first.profile",
                 "product_name = E2E First\n"
                 "glass_size = 5, 4\n"
                 "x_resolutions = 72, 150, 300\n"
                 "y_resolutions = 150, 300\n"
                 "resolution = 150\n");
  Shown dragged;
  int32_t dpiX = 0, dpiY = 0;
  InPreview("the preview", [&](Tscanpreview_form& d) {
    dpiX = d.img.DpiX();
    dpiY = d.img.DpiY();
    DragOnImage(d.img, {36, 75}, {136, 125});
    dragged = Read(d);
    Click(d.JfSpeedButton1);
  });
  Click(form->Button1);

  // With equal resolutions the checks below could not tell the two axes apart, so the test stops
  // here if they do not differ.
  ASSERT_EQ(dpiX, 72);
  ASSERT_EQ(dpiY, 150);
  EXPECT_EQ(dragged.selection, (TKVRectangle{36, 75, 100, 50}));
  EXPECT_EQ(dragged.x, "1.27");
  // 75 rows at 150 dpi are half an inch. The horizontal 72 dpi would give 2.64583333333333
  // instead, and 1.76388888888889 for the height.
  EXPECT_EQ(dragged.y, "1.27");
  EXPECT_EQ(dragged.w, "3.52777777777778");
  EXPECT_EQ(dragged.h, "0.846666666666667");
}

}  // namespace
}  // namespace e2e
