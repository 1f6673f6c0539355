// What a person does while the program runs its modal windows: each step
// waits for its moment (a window shown, a box open), then acts with the
// mouse or the keyboard. The steps run from the message loops the program
// itself runs, so they act inside a click that has not returned yet.
#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QMessageBox;
class QWidget;
class TControl;
class TKorvelView;

namespace e2e {

class Person {
 public:
  Person();
  ~Person();

  // Waits until ready() holds, then runs act().
  void Then(std::string what, std::function<bool()> ready, std::function<void()> act);
  // Empty when every step ran; else the step that never got its moment.
  std::string Stuck() const;

 private:
  struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  void Look();
  void GiveUp();

  std::deque<Step> fSteps;
  std::string fStuck;
  int fWaited = 0;
  QObject fContext;
  QTimer fTimer;
  QTimer fCloser;
};

// A left click in the middle of a control.
void Click(const TControl& control);
// Replaces an edit's text by typing, key by key.
void TypeInto(const TControl& edit, const std::string& text);
// Presses at one image pixel of the view, moves through the middle and
// releases at another, with the view's zoom and centring.
void DragOnImage(TKorvelView& view, QPoint from, QPoint to);
// Presses at the first image pixel, moves to each further one in turn and
// releases at the last.
void DragOnImageThrough(TKorvelView& view, const std::vector<QPoint>& path);

// The application's error box, when one is open.
QMessageBox* ErrorBox();
// Its text, and a click on its OK button.
std::string ConfirmErrorBox();

}  // namespace e2e
