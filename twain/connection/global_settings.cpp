/*
 * Keeps the settings in a function-local static, so callers share one object and see each other's
 * changes.
 */
#include "twain/connection/global_settings.h"

TKVGlobalSettings& KVGlobalSettings() {
  static TKVGlobalSettings settings;
  return settings;
}
