// Engine tests against the scripted data source, through the real manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "twain/connection.h"
#include "twain/grec.h"
#include "twain/source_session.h"
#include "twain/twain_params.h"
#include "twain_test_environment.h"

namespace korvel::test {

class ScriptedSourceTest : public ::testing::Test {
 protected:
  ScriptedSourceTest() {
    env.AddSourceLibrary(SCRIPT_SOURCE);
    setenv("KORVEL_SCRIPT_SOURCE", ScriptPath().c_str(), 1);
  }
  ~ScriptedSourceTest() override { unsetenv("KORVEL_SCRIPT_SOURCE"); }

  std::string ScriptPath() const { return env.WindowsDirectory() + "/source.script"; }

  // Replaces the script; the source reads it when listed and when opened.
  void WriteScript(const std::string& text) const {
    std::ofstream(ScriptPath(), std::ios::trunc) << text;
    std::remove((ScriptPath() + ".journal").c_str());
  }

  std::vector<std::string> Journal() const { return ReadLines(ScriptPath() + ".journal"); }

  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : Journal()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  std::vector<std::string> Sets() const {
    std::vector<std::string> sets;
    for (const std::string& line : Journal()) {
      if (line.rfind("SET ", 0) == 0) sets.push_back(line);
    }
    return sets;
  }

  TwainTestEnvironment env;
};

// A source opened by hand for the primitives and the writer, on a record
// prepared as a capability operation prepares it.
class OpenScriptedSource {
 public:
  explicit OpenScriptedSource(TKVTwainParams& params) {
    KVTW_InitGrec(g);
    g.TWParams = &params;
    g.PTwainShared = &params.TwainShared;
    opened = korvel::engine::OpenSessionSource(g, false);
  }
  ~OpenScriptedSource() {
    if (opened) korvel::engine::CloseSessionSource(g, false);
  }
  OpenScriptedSource(const OpenScriptedSource&) = delete;
  OpenScriptedSource& operator=(const OpenScriptedSource&) = delete;

  TGrec g;
  bool opened = false;
};

}  // namespace korvel::test
