// Engine tests against the virtual scanner through the built manager: one
// device profile per scanner a test needs, and the scanner's journal of
// what the engine sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "twain/connection/connection.h"
#include "twain/connection/grec.h"
#include "twain/parameters/twain_params.h"
#include "twain/source_list/source_session.h"
#include "twain_test_environment.h"
#include "vscan_journal.h"

namespace korvel::test {

// "0x1118", as the journal writes capability codes.
inline std::string CapText(uint16_t cap) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", cap);
  return text;
}

class ScannerTest : public ::testing::Test {
 protected:
  // A scanner listed after those added before; the name keeps its blanks.
  void AddScanner(const std::string& name, const std::string& lines = "") {
    char file[16];
    std::snprintf(file, sizeof file, "%02d.profile", fScanners++);
    env.AddProfile(file, "product_name = \"" + name + "\"\n" + lines);
  }

  std::vector<VscanRequest> Journal() const { return ParseJournal(env.JournalLines()); }
  void ClearJournal() const { std::remove(env.JournalPath().c_str()); }

  // The requests of one triplet; for capabilities only those of cap.
  std::vector<VscanRequest> Requests(const std::string& dat, const std::string& msg,
                                     uint16_t cap = 0) const {
    std::vector<VscanRequest> found;
    for (const VscanRequest& r : Journal()) {
      if (r.Is(dat, msg) && (cap == 0 || r.Field("cap") == CapText(cap))) found.push_back(r);
    }
    return found;
  }
  std::vector<VscanRequest> Sets(uint16_t cap = 0) const {
    return Requests("DAT_CAPABILITY", "MSG_SET", cap);
  }
  // Successful openings, of one product or of any.
  int Opened(const std::string& product = "") const {
    int n = 0;
    for (const VscanRequest& r : Requests("DAT_IDENTITY", "MSG_OPENDS")) {
      n += r.rc == "TWRC_SUCCESS" && (product.empty() || r.Field("product") == product);
    }
    return n;
  }

  TwainTestEnvironment env;

 private:
  int fScanners = 0;
};

// A source opened by hand for the primitives and the writer, on a record
// prepared as a capability operation prepares it.
class OpenedSource {
 public:
  explicit OpenedSource(TKVTwainParams& params) {
    KVTW_InitGrec(g);
    g.TWParams = &params;
    g.PTwainShared = &params.TwainShared;
    opened = korvel::engine::OpenSessionSource(g, false);
  }
  ~OpenedSource() {
    if (opened) korvel::engine::CloseSessionSource(g, false);
  }
  OpenedSource(const OpenedSource&) = delete;
  OpenedSource& operator=(const OpenedSource&) = delete;

  TGrec g;
  bool opened = false;
};

}  // namespace korvel::test
