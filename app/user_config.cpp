/*
 * Keeps the user's scanner settings, window place and save choice in one INI file through
 * QSettings. Each public function opens the configuration anew, reads or changes its own keys and
 * lets the object go, so no state is shared between calls except the file. Scanner blocks form an
 * array that is read whole into a map and written back whole, while the other values are plain
 * keys. Storing ends in Stored(), which forces the write and tells whether it worked.
 */
#include "app/user_config.h"

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <map>
#include <memory>

namespace korvel::app {
namespace {

constexpr const char* kSources = "Scanners";
constexpr const char* kName = "name";
constexpr const char* kBlock = "settings";

// Null when the user has no configuration folder.
std::unique_ptr<QSettings> OpenConfiguration() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (base.isEmpty()) return nullptr;
  return std::make_unique<QSettings>(QDir(base).filePath("korvel/korvel-acquire.conf"),
                                     QSettings::IniFormat);
}

// Product names are 8-bit strings of the source; kept byte for byte.
QString FromName(const std::string& name) { return QString::fromLatin1(name); }

// Entries without a name or a block are skipped, and of two entries with the same name the later
// one wins. An empty block therefore reads back as no settings at all.
std::map<QString, QByteArray> ReadSources(QSettings& settings) {
  std::map<QString, QByteArray> sources;
  const int count = settings.beginReadArray(kSources);
  for (int i = 0; i < count; ++i) {
    settings.setArrayIndex(i);
    const QString name = settings.value(kName).toString();
    const QByteArray block = settings.value(kBlock).toByteArray();
    if (!name.isEmpty() && !block.isEmpty()) sources[name] = block;
  }
  // Leaves the array's key prefix; without it later keys would be looked up inside the array.
  settings.endArray();
  return sources;
}

void WriteSources(QSettings& settings, const std::map<QString, QByteArray>& sources) {
  // The old array goes first, so that entries beyond the new count do not stay in the file.
  settings.remove(kSources);
  settings.beginWriteArray(kSources, static_cast<int>(sources.size()));
  int i = 0;
  for (const auto& [name, block] : sources) {
    settings.setArrayIndex(i++);
    settings.setValue(kName, name);
    settings.setValue(kBlock, block);
  }
  settings.endArray();
}

// QSettings writes lazily, so status() can report a failed write only after sync() has forced it.
bool Stored(QSettings& settings) {
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace

std::vector<uint8_t> LoadSourceSettings(const std::string& sourceName) {
  const std::unique_ptr<QSettings> settings = OpenConfiguration();
  if (settings == nullptr) return {};
  const std::map<QString, QByteArray> sources = ReadSources(*settings);
  const auto found = sources.find(FromName(sourceName));
  if (found == sources.end()) return {};
  return std::vector<uint8_t>(found->second.begin(), found->second.end());
}

bool StoreSourceSettings(const std::string& sourceName, const std::vector<uint8_t>& block) {
  const std::unique_ptr<QSettings> settings = OpenConfiguration();
  if (settings == nullptr || sourceName.empty()) return false;
  // The other scanners' blocks are read first because WriteSources replaces the whole array;
  // writing just this one would drop them.
  std::map<QString, QByteArray> sources = ReadSources(*settings);
  sources[FromName(sourceName)] =
      QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
  WriteSources(*settings, sources);
  return Stored(*settings);
}

bool AnySourceSettings() {
  const std::unique_ptr<QSettings> settings = OpenConfiguration();
  return settings != nullptr && !ReadSources(*settings).empty();
}

std::optional<QRect> LoadMainWindowPlace() {
  const std::unique_ptr<QSettings> settings = OpenConfiguration();
  if (settings == nullptr) return std::nullopt;
  const QRect place = settings->value("MainWindow/place").toRect();
  // A missing or unreadable value converts to a null rectangle, which is not valid, so one test
  // covers both cases.
  if (!place.isValid()) return std::nullopt;
  return place;
}

void StoreMainWindowPlace(const QRect& place) {
  const std::unique_ptr<QSettings> settings = OpenConfiguration();
  // A rectangle without positive width and height is not stored, and the place kept before
  // remains.
  if (settings == nullptr || !place.isValid()) return;
  settings->setValue("MainWindow/place", place);
  Stored(*settings);
}

std::optional<TSaveChoice> LoadSaveChoice() {
  const std::unique_ptr<QSettings> settings = OpenConfiguration();
  // The folder key marks whether a choice was ever stored. Neither value is checked further here:
  // the folder may be gone and the type out of range (text that is no number gives 0), so the
  // caller tests both.
  if (settings == nullptr || !settings->contains("Save/folder")) return std::nullopt;
  TSaveChoice choice;
  choice.folder = settings->value("Save/folder").toString().toStdString();
  choice.fileType = settings->value("Save/fileType", 1).toInt();
  return choice;
}

void StoreSaveChoice(const TSaveChoice& choice) {
  const std::unique_ptr<QSettings> settings = OpenConfiguration();
  if (settings == nullptr) return;
  settings->setValue("Save/folder", QString::fromStdString(choice.folder));
  settings->setValue("Save/fileType", choice.fileType);
  Stored(*settings);
}

}  // namespace korvel::app
