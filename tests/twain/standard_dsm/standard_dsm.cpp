// A stand-in libtwaindsm.so.2 that behaves as the standard Linux manager does
// where the engine meets it: it lists every *.ds under its folder
// (KORVEL_STANDARD_DSM_DIR, the /usr/local/lib/twain of a test), one source
// per library, learnt by DAT_IDENTITY/MSG_GET, in name order after the
// default source of its settings (the library KORVEL_STANDARD_DSM_DEFAULT
// names); it sets DF_DSM2 for a TWAIN 2
// application and gives its entry points, whose memory functions hand out
// plain heap blocks; it gives TWAIN 2 sources the entry points before
// MSG_OPENDS; it delivers a source's DAT_NULL notices through the
// application's callback only and posts no message to anyone; every other
// source triplet is passed on as it is. It counts what a test checks.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "twain/protocol/twain2_protocol.h"

#define STANDARD_DSM_EXPORT extern "C" __attribute__((visibility("default")))

using namespace twain;

namespace {

struct Library {
  void* module = nullptr;
  DSENTRYPROC entry = nullptr;
  TW_IDENTITY identity{};
};

struct Manager {
  std::mutex mutex;
  bool open = false;
  TW_IDENTITY app{};
  std::vector<Library> libraries;
  size_t next = 0;
  Library* opened = nullptr;
  DSMENTRYPROC callback = nullptr;
  TW_UINT32 refCon = 0;
  TW_UINT16 condition = TWCC_SUCCESS;
  std::map<void*, size_t> blocks;
  unsigned delivered = 0;
  unsigned refused = 0;
  unsigned twain2Sources = 0;
  unsigned allocated = 0;
  TW_UINT32 appGroups = 0;
};

Manager& The() {
  static Manager manager;
  return manager;
}

TW_UINT16 Fail(TW_UINT16 condition) {
  The().condition = condition;
  return TWRC_FAILURE;
}

TW_HANDLE Allocate(TW_UINT32 size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  std::lock_guard lock(The().mutex);
  The().blocks.emplace(block, size);
  ++The().allocated;
  return block;
}

void Free(TW_HANDLE handle) {
  {
    std::lock_guard lock(The().mutex);
    if (The().blocks.erase(handle) == 0) return;
  }
  std::free(handle);
}

TW_MEMREF Lock(TW_HANDLE handle) { return handle; }
void Unlock(TW_HANDLE) {}

TW_ENTRYPOINT EntryPoints();

std::vector<std::string> LibraryPaths() {
  std::vector<std::string> paths;
  const char* folder = std::getenv("KORVEL_STANDARD_DSM_DIR");
  if (folder == nullptr) return paths;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() == ".ds") paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  // The default source of the manager's settings is listed first.
  if (const char* first = std::getenv("KORVEL_STANDARD_DSM_DEFAULT")) {
    std::stable_partition(paths.begin(), paths.end(), [first](const std::string& path) {
      return std::filesystem::path(path).filename() == first;
    });
  }
  return paths;
}

void Unload(Manager& m) {
  for (Library& library : m.libraries) dlclose(library.module);
  m.libraries.clear();
  m.opened = nullptr;
  m.callback = nullptr;
}

// Each library that answers MSG_GET is one source, with an Id of its own.
void List(Manager& m, TW_IDENTITY* app) {
  TW_UINT32 id = 2;
  for (const std::string& path : LibraryPaths()) {
    Library library;
    library.module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library.module == nullptr) continue;
    library.entry = reinterpret_cast<DSENTRYPROC>(dlsym(library.module, "DS_Entry"));
    if (library.entry == nullptr ||
        library.entry(app, DG_CONTROL, DAT_IDENTITY, MSG_GET, &library.identity) != TWRC_SUCCESS) {
      dlclose(library.module);
      continue;
    }
    library.identity.Id = id++;
    m.libraries.push_back(library);
  }
}

Library* Find(Manager& m, const TW_IDENTITY& wanted) {
  const TW_UINT32 id = wanted.Id;
  const std::string name(wanted.ProductName, strnlen(wanted.ProductName, sizeof(TW_STR32)));
  if (m.libraries.empty()) return nullptr;
  if (id == 0 && name.empty()) return &m.libraries.front();
  for (Library& library : m.libraries) {
    const TW_UINT32 own = library.identity.Id;
    const std::string ownName(library.identity.ProductName,
                              strnlen(library.identity.ProductName, sizeof(TW_STR32)));
    if ((id != 0 && own == id) || (id == 0 && ownName == name)) return &library;
  }
  return nullptr;
}

TW_UINT16 OpenSource(Manager& m, TW_IDENTITY* app, TW_IDENTITY* wanted) {
  if (m.opened != nullptr) return Fail(TWCC_MAXCONNECTIONS);
  Library* library = Find(m, *wanted);
  if (library == nullptr) return Fail(TWCC_NODS);
  if ((library->identity.SupportedGroups & DF_DS2) != 0) {
    TW_ENTRYPOINT points = EntryPoints();
    const TW_UINT16 rc = library->entry(app, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &points);
    if (rc != TWRC_SUCCESS) return rc;
    ++m.twain2Sources;
  }
  *wanted = library->identity;
  const TW_UINT16 rc = library->entry(app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, wanted);
  if (rc == TWRC_SUCCESS) {
    std::lock_guard lock(m.mutex);
    m.opened = library;
  }
  return rc;
}

TW_UINT16 Identity(Manager& m, TW_IDENTITY* app, TW_UINT16 msg, TW_IDENTITY* data) {
  if (data == nullptr) return Fail(TWCC_BADVALUE);
  switch (msg) {
    case MSG_GETFIRST:
    case MSG_GETNEXT:
      if (msg == MSG_GETFIRST) m.next = 0;
      if (m.next >= m.libraries.size()) return TWRC_ENDOFLIST;
      *data = m.libraries[m.next++].identity;
      return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
    case MSG_USERSELECT: {
      if (m.libraries.empty()) return Fail(TWCC_NODS);
      *data = m.libraries.front().identity;
      return TWRC_SUCCESS;
    }
    case MSG_OPENDS:
      return OpenSource(m, app, data);
    case MSG_CLOSEDS: {
      if (m.opened == nullptr) return Fail(TWCC_SEQERROR);
      const TW_UINT16 rc = m.opened->entry(app, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, data);
      if (rc == TWRC_SUCCESS) {
        std::lock_guard lock(m.mutex);
        m.opened = nullptr;
        m.callback = nullptr;
      }
      return rc;
    }
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 ManagerTriplet(Manager& m, TW_IDENTITY* app, TW_UINT16 dat, TW_UINT16 msg, void* data) {
  if (dat == DAT_PARENT && msg == MSG_OPENDSM) {
    if (m.open) return Fail(TWCC_SEQERROR);
    app->Id = 1;
    m.appGroups = app->SupportedGroups;
    if ((app->SupportedGroups & DF_APP2) != 0) app->SupportedGroups |= DF_DSM2;
    m.app = *app;
    m.open = true;
    List(m, app);
    return TWRC_SUCCESS;
  }
  if (!m.open) return Fail(TWCC_SEQERROR);
  switch (dat) {
    case DAT_PARENT:
      if (msg != MSG_CLOSEDSM || m.opened != nullptr) return Fail(TWCC_SEQERROR);
      Unload(m);
      m.open = false;
      return TWRC_SUCCESS;
    case DAT_ENTRYPOINT:
      if (msg != MSG_GET || data == nullptr) return Fail(TWCC_BADPROTOCOL);
      *static_cast<TW_ENTRYPOINT*>(data) = EntryPoints();
      return TWRC_SUCCESS;
    case DAT_IDENTITY:
      return Identity(m, app, msg, static_cast<TW_IDENTITY*>(data));
    case DAT_STATUS: {
      auto* status = static_cast<TW_STATUS*>(data);
      if (status == nullptr) return Fail(TWCC_BADVALUE);
      *status = TW_STATUS{};
      status->ConditionCode = std::exchange(m.condition, TWCC_SUCCESS);
      return TWRC_SUCCESS;
    }
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

// A source's notice: through the callback, or nowhere.
TW_UINT16 Notice(TW_IDENTITY* source, TW_IDENTITY* app, TW_UINT16 msg) {
  Manager& m = The();
  DSMENTRYPROC callback = nullptr;
  TW_UINT32 refCon = 0;
  TW_IDENTITY from{};
  TW_IDENTITY to{};
  {
    std::lock_guard lock(m.mutex);
    const bool known = m.opened != nullptr && source->Id == m.opened->identity.Id &&
                       app != nullptr && app->Id == m.app.Id;
    if (!known || m.callback == nullptr) {
      ++m.refused;
      return Fail(TWCC_BADDEST);
    }
    callback = m.callback;
    refCon = m.refCon;
    from = m.opened->identity;
    to = m.app;
    ++m.delivered;
  }
  return callback(&from, &to, DG_CONTROL, DAT_NULL, msg,
                  reinterpret_cast<void*>(static_cast<uintptr_t>(refCon)));
}

}  // namespace

STANDARD_DSM_EXPORT TW_UINT16 DSM_Entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG,
                                        TW_UINT16 DAT, TW_UINT16 MSG, void* pData) {
  Manager& m = The();
  if (pOrigin == nullptr) return Fail(TWCC_BADPROTOCOL);
  if (DG == DG_CONTROL && DAT == DAT_NULL) return Notice(pOrigin, pDest, MSG);
  if (pDest == nullptr) return ManagerTriplet(m, pOrigin, DAT, MSG, pData);
  if (m.opened == nullptr || pDest->Id != m.opened->identity.Id) return Fail(TWCC_BADDEST);
  if (DG == DG_CONTROL && (DAT == DAT_CALLBACK || DAT == DAT_CALLBACK2)) {
    if (MSG != MSG_REGISTER_CALLBACK || pData == nullptr) return Fail(TWCC_BADPROTOCOL);
    std::lock_guard lock(m.mutex);
    if (DAT == DAT_CALLBACK) {
      const auto* record = static_cast<const TW_CALLBACK*>(pData);
      m.callback = reinterpret_cast<DSMENTRYPROC>(record->CallBackProc);
      m.refCon = record->RefCon;
    } else {
      const auto* record = static_cast<const TW_CALLBACK2*>(pData);
      m.callback = reinterpret_cast<DSMENTRYPROC>(record->CallBackProc);
      m.refCon = static_cast<TW_UINT32>(record->RefCon);
    }
    return TWRC_SUCCESS;
  }
  return m.opened->entry(pOrigin, DG, DAT, MSG, pData);
}

namespace {

TW_ENTRYPOINT EntryPoints() {
  return TW_ENTRYPOINT{sizeof(TW_ENTRYPOINT), &DSM_Entry, &Allocate, &Free, &Lock, &Unlock};
}

}  // namespace

// What a test reads back, by name: "live blocks" of the memory functions
// not freed yet, blocks "allocated" at all, notices "delivered" through the
// callback and "refused", "twain2 sources" opened with entry points, and the
// "application groups" the last application announced at MSG_OPENDSM.
STANDARD_DSM_EXPORT uint64_t StandardDsmCount(const char* what) {
  Manager& m = The();
  std::lock_guard lock(m.mutex);
  const std::map<std::string, uint64_t> counts = {
      {"live blocks", m.blocks.size()},    {"allocated", m.allocated},
      {"delivered", m.delivered},          {"refused", m.refused},
      {"twain2 sources", m.twain2Sources}, {"application groups", m.appGroups}};
  const auto found = counts.find(what);
  return found == counts.end() ? 0 : found->second;
}
