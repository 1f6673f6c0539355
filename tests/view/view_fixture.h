// A shown form holding one image view of a given client size.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>

#include "vcl/application.h"
#include "view/korvel_view.h"

class ViewTest : public ::testing::Test {
 protected:
  ViewTest() {
    static int argc = 1;
    static char name[] = "view_tests";
    static char* argv[] = {name, nullptr};
    app.Initialize(argc, argv);
    form.SetClientWidth(700);
    form.SetClientHeight(600);
    view.SetParent(&form);
    form.Show();
  }

  void Place(int width, int height) { view.SetBounds(0, 0, width, height); }

  // Gives the image and shows it, as an acquisition does.
  void Load(int width, int height, TKVPixelFormat format, TKVRGB color = {200, 100, 50}) {
    view.Bitmap().Allocate(width, height, format);
    view.Bitmap().Fill(color);
    view.Update();
  }

  QWidget* Viewport() const { return static_cast<QAbstractScrollArea*>(view.Widget())->viewport(); }
  QImage Screen() const { return Viewport()->grab().toImage(); }

  TApplication app;
  TForm form{nullptr};
  TKorvelView view{nullptr};
};
