// Rectangle selection: drawn and moved with the mouse, or set by Select.
#include <QTest>

#include "view_fixture.h"

namespace {

class SelectionTest : public ViewTest {
 protected:
  // The handler notes the rectangle as it stands at each event, so seen tells how often the event
  // came and what the view reported then.
  SelectionTest() {
    view.SetMouseInteractGeneral({miSelect});
    view.SetOnSelectionChanging([this](TComponent* sender) {
      EXPECT_EQ(sender, &view);
      seen.push_back(view.SelectedRect());
    });
  }

  // The first move goes half way and the second to the end, so the rectangle changes twice; the
  // release falls on the last move's point. From (10, 10) to (50, 30) the stop between is (30,
  // 20).
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Viewport(), (from + to) / 2);
    QTest::mouseMove(Viewport(), to);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, to);
  }

  std::vector<TKVRectangle> seen;
};

// The drag's points are in screen pixels of the viewport; expected is x, y, width and height in
// image pixels.
struct DragCase {
  const char* name;
  QSize image;
  bool fit;
  QPoint from;
  QPoint to;
  TKVRectangle expected;
};

class DragTest : public SelectionTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTest, SelectsTheImagePixelsUnderTheDrag) {
  const DragCase& c = GetParam();
  Place(400, 400);
  view.SetAutoStretch(c.fit);
  view.SetAutoShrink(c.fit);
  Load(c.image.width(), c.image.height(), kv24RGB);
  Drag(c.from, c.to);
  EXPECT_TRUE(view.Selected());
  EXPECT_EQ(view.SelectedRect(), c.expected);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), c.expected);
}

// A corner becomes an image pixel by taking off the centring margin and dividing by the scale: in
// Stretched, y 144 gives (144 - 100) / 2 = 22. PastTheEdge ends at x 210 and y 145, held at the
// image's 200 and 100, which leaves 50 by 50.
INSTANTIATE_TEST_SUITE_P(
    Drags, DragTest,
    ::testing::Values(
        // One screen pixel per image pixel, the image filling the view.
        DragCase{"OneToOne", {800, 600}, false, {36, 72}, {136, 122}, {36, 72, 100, 50}},
        DragCase{"FortyWide", {800, 600}, false, {10, 10}, {50, 30}, {10, 10, 40, 20}},
        DragCase{"UpAndLeft", {800, 600}, false, {136, 122}, {36, 72}, {36, 72, 100, 50}},
        // Stretched twice, centred: rows 100 to 299 of the view.
        DragCase{"Stretched", {200, 100}, true, {72, 244}, {272, 144}, {36, 22, 100, 50}},
        // Shrunk to 0.4, centred the same way.
        DragCase{"Shrunk", {1000, 500}, true, {40, 120}, {80, 140}, {100, 50, 100, 50}},
        DragCase{"PastTheEdge", {200, 100}, true, {300, 200}, {420, 390}, {150, 50, 50, 50}}),
    [](const auto& p) { return p.param.name; });

TEST_F(SelectionTest, TheEventComesWhileTheRectangleGrows) {
  Place(400, 400);
  Load(800, 600, kv8g);
  Drag({10, 10}, {50, 30});
  // One entry for each move and none for the release, which changes nothing.
  EXPECT_EQ(seen, (std::vector<TKVRectangle>{{10, 10, 20, 10}, {10, 10, 40, 20}}));
}

TEST_F(SelectionTest, ReleasingWhereTheDragLastMovedKeepsWhatTheHandlerSet) {
  Place(400, 400);
  Load(800, 600, kv8g);
  // As the preview dialog does: the handler narrows the rectangle it is told of.
  view.SetOnSelectionChanging([this](TComponent*) {
    const TKVRectangle r = view.SelectedRect();
    seen.push_back(r);
    // The right edge is given one pixel short: 10 + 40 - 1 = 49 makes the width 39. Select raises
    // no further event here, or seen would grow past two. A final width of 40 would mean that the
    // release had worked the rectangle out again from the mouse.
    view.Select(r.x, r.y, r.x + r.width - 1, r.y + r.height);
  });
  Drag({10, 10}, {50, 30});
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(view.SelectedRect(), (TKVRectangle{10, 10, 39, 20}));
}

TEST_F(SelectionTest, DraggingInsideTheSelectionMovesItWithoutChangingItsSize) {
  Place(400, 400);
  Load(800, 600, kv24RGB);
  view.SetSelectionBase(kvsbBitmap);
  view.Select(100, 100, 140, 130);
  // The press lies inside the selection, so the drag shifts it by (-20, 40) from (100, 100).
  Drag({110, 110}, {90, 150});
  EXPECT_EQ(view.SelectedRect(), (TKVRectangle{80, 140, 40, 30}));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), (TKVRectangle{80, 140, 40, 30}));
  // Held at the image's edge.
  Drag({90, 150}, {1, 1});
  // The shift of (-89, -149) would lead to (-9, -9); the position stops at 0 and the size stays.
  EXPECT_EQ(view.SelectedRect(), (TKVRectangle{0, 0, 40, 30}));
}

TEST_F(SelectionTest, AClickWithoutDragKeepsTheSelection) {
  Place(400, 400);
  Load(800, 600, kv24RGB);
  view.SetSelectionBase(kvsbBitmap);
  view.Select(10, 10, 20, 20);
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
  EXPECT_EQ(view.SelectedRect(), (TKVRectangle{10, 10, 10, 10}));
  EXPECT_TRUE(seen.empty());
}

TEST_F(SelectionTest, WithoutSelectInteractionTheMouseSelectsNothing) {
  Place(400, 400);
  Load(800, 600, kv24RGB);
  view.SetMouseInteractGeneral({});
  Drag({10, 10}, {50, 30});
  EXPECT_FALSE(view.Selected());
  EXPECT_TRUE(seen.empty());
}

struct SelectCase {
  const char* name;
  int x1, y1, x2, y2;
  TKVRectangle expected;  // after a first selection of (5, 5, 10, 10)
};

class SelectTest : public SelectionTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectTest, TakesImagePixelsWithTheSecondCornerOutside) {
  const SelectCase& c = GetParam();
  Place(400, 400);
  Load(300, 200, kv24RGB);
  view.SetSelectionBase(kvsbBitmap);
  // A known first selection makes an ignored call visible: the result stays (5, 5, 10, 10) instead
  // of being the whole image.
  view.Select(5, 5, 15, 15, kvspReplace);
  view.Select(c.x1, c.y1, c.x2, c.y2, kvspReplace);
  EXPECT_EQ(view.SelectedRect(), c.expected);
  EXPECT_TRUE(seen.empty());
}

// The second corner is not part of the selection: 136 - 36 = 100. Corners may come in either
// order. What lies outside the image is cut off, so x from 400 to 500 on a 300-wide image has no
// width left and is ignored like a zero-sized rectangle.
INSTANTIATE_TEST_SUITE_P(
    Selects, SelectTest,
    ::testing::Values(SelectCase{"Plain", 36, 72, 136, 122, {36, 72, 100, 50}},
                      SelectCase{"LosesAPixel", 0, 0, 39, 20, {0, 0, 39, 20}},
                      SelectCase{"ZeroWidthIgnored", 20, 20, 20, 60, {5, 5, 10, 10}},
                      SelectCase{"ZeroHeightIgnored", 20, 20, 60, 20, {5, 5, 10, 10}},
                      SelectCase{"Clamped", -10, 150, 400, 900, {0, 150, 300, 50}},
                      SelectCase{"OutsideIgnored", 400, 10, 500, 20, {5, 5, 10, 10}},
                      SelectCase{"SecondCornerFirst", 60, 50, 20, 10, {20, 10, 40, 40}}),
    [](const auto& p) { return p.param.name; });

TEST_F(SelectionTest, WithoutSelectionTheWholeImageAndWithoutImageNothing) {
  Place(400, 400);
  EXPECT_EQ(view.SelectedRect(), TKVRectangle{});
  Load(300, 200, kv8g);
  // SelectedRect answers with the whole image when nothing is selected, so Selected is needed to
  // tell the two apart.
  EXPECT_EQ(view.SelectedRect(), (TKVRectangle{0, 0, 300, 200}));
  view.SetSelectionBase(kvsbBitmap);
  view.Select(1, 2, 3, 4);
  view.Deselect();
  EXPECT_EQ(view.SelectedRect(), (TKVRectangle{0, 0, 300, 200}));
}

TEST_F(SelectionTest, InClientAreaCoordinatesSelectGoesThroughTheScale) {
  Place(400, 400);
  view.SetAutoStretch(true);
  Load(200, 100, kv24RGB);
  ASSERT_EQ(view.SelectionBase(), kvsbClientArea);
  view.Select(72, 144, 272, 244);
  EXPECT_EQ(view.SelectedRect(), (TKVRectangle{36, 22, 100, 50}));
}

TEST_F(SelectionTest, ANewImageThatNoLongerHoldsTheSelectionDropsIt) {
  Place(400, 400);
  Load(300, 200, kv24RGB);
  view.SetSelectionBase(kvsbBitmap);
  view.Select(100, 100, 250, 150);
  Load(300, 200, kv8g);
  EXPECT_EQ(view.SelectedRect(), (TKVRectangle{100, 100, 150, 50}));
  // The selection reaches x 250 and y 150, which the image of the same size still held. In 200 by
  // 100 it would stick out, and it is dropped whole, not cut down.
  Load(200, 100, kv8g);
  EXPECT_FALSE(view.Selected());
}

// The selection-changing handler may fail; the error stops at the view.
TEST_F(SelectionTest, AnErrorOfTheHandlerReachesTheApplication) {
  std::vector<std::string> errors;
  app.SetOnException(
      [&errors](TComponent*, const std::exception& e) { errors.push_back(e.what()); });
  view.SetOnSelectionChanging([](TComponent*) { throw std::overflow_error("Integer overflow"); });
  Place(400, 400);
  Load(800, 600, kv24RGB);
  // One move only, so that the handler throws once; Drag would move twice.
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  QTest::mouseMove(Viewport(), QPoint(30, 30));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
  EXPECT_EQ(errors, std::vector<std::string>{"Integer overflow"});
  // The new rectangle stays in force although the handler threw.
  EXPECT_EQ(view.SelectedRect(), (TKVRectangle{10, 10, 20, 20}));
}

}  // namespace
