// What each of our source libraries does alike under a manager that behaves
// as the standard Linux one: it is one TWAIN 2 source asked DAT_IDENTITY/
// MSG_GET, gives its status texts in that manager's memory, posts window
// messages to a manager that gave no entry points, and refuses entry points
// it cannot take with the standard's condition codes. Each library's test
// program instantiates these suites with its library.
#pragma once

#include <string>
#include <tuple>

#include "standard_app_fixture.h"
#include "win/types.h"

namespace korvel::test {

struct OurLibrary {
  const char* name;
  const char* file;         // in the test's twain_32/ folder
  const char* firstDevice;  // the source it answers before opening
  // What the library needs in the test's environment to have that device.
  void (*prepare)(TwainTestEnvironment& env);
};

class StandardLibraryTest : public StandardApplicationTest,
                            public ::testing::WithParamInterface<OurLibrary> {
 protected:
  void SetUp() override {
    StandardApplicationTest::SetUp();
    GetParam().prepare(fEnv);
  }
  // Opens the library's source and enables it without its dialog: the image
  // is announced (state 6).
  void OpenAndEnable();
  // Ends what is pending, disables and closes the source.
  void EndAndClose();
  // Opens the library's source under a manager that gives no entry points,
  // and a window of the application's to enable it on.
  void OpenWithoutEntryPoints(HWND& window);
};

struct EntryPointRefusal {
  const char* name;
  twain::TW_UINT16 msg;
  twain::TW_UINT32 size;
  bool afterOpening;
  twain::TW_UINT16 condition;
};

inline constexpr EntryPointRefusal kEntryPointRefusals[] = {
    {"ShortRecord", twain::MSG_SET, 8, false, twain::TWCC_BADVALUE},
    {"Get", twain::MSG_GET, sizeof(twain::TW_ENTRYPOINT), false, twain::TWCC_BADPROTOCOL},
    {"WhileOpen", twain::MSG_SET, sizeof(twain::TW_ENTRYPOINT), true, twain::TWCC_SEQERROR}};

class StandardEntryPointTest
    : public StandardApplicationTest,
      public ::testing::WithParamInterface<std::tuple<OurLibrary, EntryPointRefusal>> {
 protected:
  void SetUp() override {
    StandardApplicationTest::SetUp();
    std::get<0>(GetParam()).prepare(fEnv);
  }
};

std::string EntryPointCaseName(
    const ::testing::TestParamInfo<std::tuple<OurLibrary, EntryPointRefusal>>& info);

}  // namespace korvel::test
