// korvel-list-sources: the TWAIN sources that Korvel Acquire finds, one product
// name a line, in the manager's order. It takes the program's own road (the
// acquisition front, the platform library's Windows directory, the manager and
// its sources) and needs no display, so it checks an installation and tells a
// user which scanners the program sees.
#include <cstdio>
#include <exception>

#include "acquire/korvel_io.h"
#include "image/string_list.h"
#include "win/termination.h"

int main() {
  // A signal ends the listing the engine's way (sources and manager closed), then the program.
  KorvelQuitOnTerminationSignals();
  try {
    TKorvelIO io(nullptr);
    TStringList names;
    io.AcquireParams().FillListWithSources(names, TKVAcquireApis{kvaTwain}, true);
    if (const int signal = KorvelTerminationSignal()) return 128 + signal;
    for (int32_t i = 0; i < names.Count(); ++i) std::printf("%s\n", names.Strings(i).c_str());
    if (names.Count() == 0) {
      std::fprintf(stderr, "korvel-list-sources: no TWAIN source found\n");
      return 1;
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "korvel-list-sources: %s\n", error.what());
    return 2;
  }
}
