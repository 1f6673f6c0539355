// Talks to a fresh copy of TWAIN_32.DLL as a plain TWAIN application does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "manager_library.h"
#include "twain/protocol/twain_protocol.h"
#include "twain_test_environment.h"

namespace korvel::test {

// An application identity as a TWAIN application fills it in, Id 0.
inline twain::TW_IDENTITY ApplicationIdentity(const char* productName) {
  twain::TW_IDENTITY app{};
  app.Version.MajorNum = 1;
  app.Version.Language = twain::TWLG_USERLOCALE;
  app.Version.Country = twain::TWCY_USA;
  app.ProtocolMajor = 1;
  app.ProtocolMinor = 9;
  app.SupportedGroups = twain::DG_CONTROL | twain::DG_IMAGE;
  std::strcpy(app.ProductName, productName);
  return app;
}

// Packed fields cannot bind to the references that the assertions take.
inline twain::TW_UINT32 IdOf(const twain::TW_IDENTITY& identity) { return identity.Id; }

inline twain::TW_IDENTITY NamedSource(const std::string& productName) {
  twain::TW_IDENTITY source{};
  std::strncpy(source.ProductName, productName.c_str(), sizeof(source.ProductName) - 1);
  return source;
}

class ManagerTest : public ::testing::Test {
 protected:
  // Loads the manager; the environment must be complete by then.
  void LoadManager() { fManager = std::make_unique<ManagerLibrary>(fEnv.ManagerPath()); }
  void TearDown() override { fManager.reset(); }

  twain::TW_UINT16 Call(twain::TW_IDENTITY& app, twain::TW_IDENTITY* dest, twain::TW_UINT32 dg,
                        twain::TW_UINT16 dat, twain::TW_UINT16 msg, void* data) {
    return fManager->Entry()(&app, dest, dg, dat, msg, data);
  }
  twain::TW_UINT16 Manager(twain::TW_IDENTITY& app, twain::TW_UINT16 dat, twain::TW_UINT16 msg,
                           void* data) {
    return Call(app, nullptr, twain::DG_CONTROL, dat, msg, data);
  }
  twain::TW_UINT16 Identity(twain::TW_IDENTITY& app, twain::TW_UINT16 msg,
                            twain::TW_IDENTITY& record) {
    return Manager(app, twain::DAT_IDENTITY, msg, &record);
  }

  twain::TW_UINT16 OpenManager(twain::TW_IDENTITY& app) {
    HWND parent = nullptr;
    return Manager(app, twain::DAT_PARENT, twain::MSG_OPENDSM, &parent);
  }
  twain::TW_UINT16 CloseManager(twain::TW_IDENTITY& app) {
    HWND parent = nullptr;
    return Manager(app, twain::DAT_PARENT, twain::MSG_CLOSEDSM, &parent);
  }

  // The manager's condition code for the application (DAT_STATUS without a destination).
  twain::TW_UINT16 ManagerCondition(twain::TW_IDENTITY& app) {
    twain::TW_STATUS status{0xFFFF, 0xFFFF};
    EXPECT_EQ(Manager(app, twain::DAT_STATUS, twain::MSG_GET, &status), twain::TWRC_SUCCESS);
    return status.ConditionCode;
  }
  twain::TW_UINT16 SourceCondition(twain::TW_IDENTITY& app, twain::TW_IDENTITY& source) {
    twain::TW_STATUS status{0xFFFF, 0xFFFF};
    EXPECT_EQ(Call(app, &source, twain::DG_CONTROL, twain::DAT_STATUS, twain::MSG_GET, &status),
              twain::TWRC_SUCCESS);
    return status.ConditionCode;
  }

  // Product names of a whole GETFIRST/GETNEXT listing.
  std::vector<std::string> ListSources(twain::TW_IDENTITY& app) {
    std::vector<std::string> names;
    twain::TW_IDENTITY record{};
    for (twain::TW_UINT16 msg = twain::MSG_GETFIRST;
         Identity(app, msg, record) == twain::TWRC_SUCCESS; msg = twain::MSG_GETNEXT) {
      names.emplace_back(record.ProductName);
      record = {};
    }
    return names;
  }

  TwainTestEnvironment fEnv;
  std::unique_ptr<ManagerLibrary> fManager;
};

}  // namespace korvel::test
