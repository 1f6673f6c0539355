// What the program keeps of a user between runs, in the user's
// configuration folder beside the manager's default source
// ($XDG_CONFIG_HOME/korvel/korvel-acquire.conf, else ~/.config/korvel/):
// each scanner's own settings block, the main window's place and size, and
// the folder and file type of the last save. Nothing there is required: a
// missing or unreadable file gives the defaults, and a failure to store
// loses only the remembering.
#pragma once

#include <QRect>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::app {

// The settings block a scanner's dialog gave, by its product name; empty
// when none is kept.
std::vector<uint8_t> LoadSourceSettings(const std::string& sourceName);
// False when the block could not be stored.
bool StoreSourceSettings(const std::string& sourceName, const std::vector<uint8_t>& block);
// True when some scanner has a block kept.
bool AnySourceSettings();

// The main window's frame position and client size at its last closing.
std::optional<QRect> LoadMainWindowPlace();
void StoreMainWindowPlace(const QRect& place);

struct TSaveChoice {
  std::string folder;
  int32_t fileType = 1;  // 1-based, in the order of the save dialog's list
};
std::optional<TSaveChoice> LoadSaveChoice();
void StoreSaveChoice(const TSaveChoice& choice);

}  // namespace korvel::app
