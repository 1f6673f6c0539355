// What the acquisition front's tests share: a Windows directory with the
// built manager and the virtual scanner, and profiles written per test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "acquire/korvel_io.h"
#include "twain/connection/global_settings.h"
#include "twain_test_environment.h"

namespace korvel::test {

class AcquireFixture : public ::testing::Test {
 protected:
  ~AcquireFixture() override { KVGlobalSettings() = fSavedSettings; }

  // One virtual scanner; the profiles are listed in file-name order.
  void AddScanner(const std::string& fileName, const std::string& productName,
                  const std::string& extraLines = "") {
    env.AddProfile(fileName + ".profile", "product_name = " + productName + "\n" + extraLines);
  }

  // Makes name the manager's default source, as a user's choice in its
  // dialog does.
  void MakeManagerDefault(const std::string& name) {
    TKorvelIO chooser(nullptr);
    env.SetUserSelect(name);
    ASSERT_TRUE(chooser.SelectAcquireSource(TKVAcquireApis{kvaTwain}));
    env.SetUserSelect("default");
  }

  TKVGlobalSettings fSavedSettings = KVGlobalSettings();
  TwainTestEnvironment env;
};

}  // namespace korvel::test
