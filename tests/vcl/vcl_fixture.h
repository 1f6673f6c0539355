// An initialised application object for one test, and a guard against a
// loop that never ends.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>

#include "vcl/application.h"

class VclTest : public ::testing::Test {
 protected:
  VclTest() {
    static int argc = 1;
    static char name[] = "vcl_tests";
    static char* argv[] = {name, nullptr};
    app.Initialize(argc, argv);
  }

  // Runs action from inside the message loop that is about to start; never
  // after the test.
  void Later(std::function<void()> action, int ms = 0) {
    QTimer::singleShot(ms, &timers, std::move(action));
  }

  TApplication app;
  QObject timers;
};
