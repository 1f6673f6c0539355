#include "person.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <cmath>

#include "view/korvel_view.h"

namespace e2e {

namespace {

constexpr int kLookEveryMs = 10;
// A step that waits longer than this means the program hangs or went
// another way; KORVEL_E2E_PATIENCE_MS sets less for a road meant to stick.
int PatienceMs() {
  bool given = false;
  const int ms = qEnvironmentVariableIntValue("KORVEL_E2E_PATIENCE_MS", &given);
  return given && ms > 0 ? ms : 30000;
}

QWidget& ViewPort(TKorvelView& view) {
  return *static_cast<QAbstractScrollArea*>(view.Widget())->viewport();
}

// The viewport point whose image pixel is (x, y): the same floor of the
// position over the zoom as the view computes, from the centred origin.
int ScreenCoordinate(int imagePixel, double zoom, int imageSize, int viewportSize) {
  const int shown = std::max(1, static_cast<int>(std::lround(imageSize * zoom)));
  const int origin = shown < viewportSize ? (viewportSize - shown) / 2 : 0;
  int s = static_cast<int>(std::floor(imagePixel * zoom)) - 2;
  while (static_cast<int>(std::floor(s / zoom)) < imagePixel) ++s;
  return origin + s;
}

QPoint ScreenPoint(TKorvelView& view, QPoint imagePixel) {
  const QWidget& port = ViewPort(view);
  const TKVBitmap& image = view.Bitmap();
  return QPoint(ScreenCoordinate(imagePixel.x(), view.Zoom(), image.Width(), port.width()),
                ScreenCoordinate(imagePixel.y(), view.Zoom(), image.Height(), port.height()));
}

}  // namespace

Person::Person() {
  fTimer.setInterval(kLookEveryMs);
  QObject::connect(&fTimer, &QTimer::timeout, &fContext, [this] { Look(); });
}

Person::~Person() = default;

void Person::Then(std::string what, std::function<bool()> ready, std::function<void()> act) {
  fSteps.push_back(Step{std::move(what), std::move(ready), std::move(act)});
  fTimer.start();
}

std::string Person::Stuck() const {
  if (!fStuck.empty()) return fStuck;
  return fSteps.empty() ? std::string() : fSteps.front().what;
}

// An act may open a window with its own loop; it runs from its own timer so
// that this one keeps looking meanwhile.
void Person::Look() {
  if (fSteps.empty()) {
    fTimer.stop();
    return;
  }
  if (!fSteps.front().ready()) {
    fWaited += kLookEveryMs;
    if (fWaited > PatienceMs()) GiveUp();
    return;
  }
  fWaited = 0;
  std::function<void()> act = std::move(fSteps.front().act);
  fSteps.pop_front();
  QTimer::singleShot(0, &fContext, std::move(act));
}

// Closes whatever is modal so that the test ends and reports the step.
void Person::GiveUp() {
  fStuck = fSteps.front().what;
  fSteps.clear();
  fTimer.stop();
  QObject::connect(&fCloser, &QTimer::timeout, &fContext, [] {
    QWidget* front = QApplication::activeModalWidget();
    if (front == nullptr) front = QApplication::activeWindow();
    if (front != nullptr) {
      front->close();
      return;
    }
    // Off screen no window may be active: the program ends only when its
    // windows are closed.
    QApplication::closeAllWindows();
  });
  fCloser.start(kLookEveryMs);
}

void Click(const TControl& control) { QTest::mouseClick(control.Widget(), Qt::LeftButton); }

void TypeInto(const TControl& edit, const std::string& text) {
  QTest::keyClick(edit.Widget(), Qt::Key_A, Qt::ControlModifier);
  if (text.empty()) {
    QTest::keyClick(edit.Widget(), Qt::Key_Delete);
    return;
  }
  QTest::keyClicks(edit.Widget(), QString::fromStdString(text));
}

void DragOnImage(TKorvelView& view, QPoint from, QPoint to) {
  QWidget& port = ViewPort(view);
  const QPoint a = ScreenPoint(view, from);
  const QPoint b = ScreenPoint(view, to);
  QTest::mousePress(&port, Qt::LeftButton, Qt::NoModifier, a);
  QTest::mouseMove(&port, (a + b) / 2);
  QTest::mouseMove(&port, b);
  QTest::mouseRelease(&port, Qt::LeftButton, Qt::NoModifier, b);
}

void DragOnImageThrough(TKorvelView& view, const std::vector<QPoint>& path) {
  QWidget& port = ViewPort(view);
  QTest::mousePress(&port, Qt::LeftButton, Qt::NoModifier, ScreenPoint(view, path.front()));
  for (size_t i = 1; i < path.size(); ++i) QTest::mouseMove(&port, ScreenPoint(view, path[i]));
  QTest::mouseRelease(&port, Qt::LeftButton, Qt::NoModifier, ScreenPoint(view, path.back()));
}

QMessageBox* ErrorBox() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

std::string ConfirmErrorBox() {
  QMessageBox* box = ErrorBox();
  if (box == nullptr) return {};
  const std::string text = box->text().toStdString();
  QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  return text;
}

}  // namespace e2e
