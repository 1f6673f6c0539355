// The manual page of the program tells each command of its main window and
// where the program keeps what it remembers.
#include <fstream>
#include <sstream>

#include "program_fixture.h"

namespace e2e {
namespace {

// The page's source with its escaped hyphens as the reader sees them.
std::string ManualPage() {
  std::ifstream in(KORVEL_ACQUIRE_MANUAL_PAGE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string page = text.str();
  for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
    page.erase(at, 1);
  return page;
}

TEST_F(ProgramTest, TheManualPageNamesEveryCommandOfTheMainWindowAndWhatIsRemembered) {
  const std::string page = ManualPage();
  ASSERT_FALSE(page.empty());
  for (const TButton* button : {&form->Button2, &form->Button1, &form->Button3, &form->Button4})
    EXPECT_NE(page.find(button->Caption()), std::string::npos) << button->Caption();
  EXPECT_NE(page.find("korvel/korvel-acquire.conf"), std::string::npos);
}

}  // namespace
}  // namespace e2e
