/*
 * Plays the application's side of a conversation with a source library, every request going
 * through fManager to the library's entry function. Notices come back the other way: the manager
 * calls the plain function Callback, which has no fixture object and so leaves them in two
 * file-level variables that SetUp clears. A container sent to the source is allocated and freed
 * here, and one received from it is copied out and then freed here. LoadManager or OpenSource has
 * to come before any helper that sends a request, since these dereference the manager.
 */
#include "standard_app_fixture.h"

#include <cstring>

#include "win/memory.h"
#include "win/message.h"

namespace korvel::test {
namespace {

using namespace twain;

std::vector<TW_UINT16> gNotices;
uintptr_t gRefCon = 0;

TW_UINT16 Callback(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                   void* data) {
  if (dg == DG_CONTROL && dat == DAT_NULL) {
    gNotices.push_back(msg);
    // The manager passes the registered RefCon in place of a data pointer, so this is a number to
    // compare and must not be dereferenced.
    gRefCon = reinterpret_cast<uintptr_t>(data);
  }
  return TWRC_SUCCESS;
}

template <class T>
T Load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

void StandardApplicationTest::SetUp() {
  // The baseline is taken before any library is loaded, so TearDown compares with the count this
  // test began with, not with zero.
  fHandles = KorvelGlobalHandleCount();
  gNotices.clear();
  gRefCon = 0;
  fApp.Version.Language = TWLG_USERLOCALE;
  fApp.ProtocolMajor = 2;
  fApp.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
  std::strcpy(fApp.ProductName, "Standard Application");
}

void StandardApplicationTest::TearDown() {
  // The manager goes first so that the checks below also cover whatever the library does while it
  // is unloaded.
  fManager.reset();
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "a window message was posted";
  // Not one block of the platform's global memory: all went through the entry points.
  EXPECT_EQ(KorvelGlobalHandleCount(), fHandles);
}

void StandardApplicationTest::LoadManager(const std::string& libraryFile) {
  fManager = std::make_unique<StandardLikeManager>(fEnv.SourcesDirectory() + "/" + libraryFile);
}

void StandardApplicationTest::OpenSource(const std::string& libraryFile) {
  LoadManager(libraryFile);
  ASSERT_EQ(fManager->Identify(&fApp, fSource), TWRC_SUCCESS);
  // Open reads the SupportedGroups that Identify has just filled in to decide whether to give
  // entry points.
  ASSERT_EQ(fManager->Open(fApp, fSource), TWRC_SUCCESS);
  fManager->RegisterCallback(&Callback, 0x5A5A);
}

TW_UINT16 StandardApplicationTest::Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
  return fManager->Ds(fApp, dg, dat, msg, data);
}

TW_UINT16 StandardApplicationTest::Condition() {
  // The code starts as 0xFFFF so that a source that answers without writing it is not taken for
  // TWCC_SUCCESS.
  TW_STATUS status{0xFFFF, 0};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  return status.ConditionCode;
}

TW_UINT16 StandardApplicationTest::SetOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
  const TW_ENTRYPOINT points = fManager->EntryPoint();
  TW_HANDLE block = points.DSM_MemAllocate(sizeof(TW_ONEVALUE));
  const TW_ONEVALUE one{itemType, item};
  std::memcpy(points.DSM_MemLock(block), &one, sizeof one);
  points.DSM_MemUnlock(block);
  TW_CAPABILITY capability{cap, TWON_ONEVALUE, block};
  const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  // The block remains the application's whatever the source answered, so it is freed on refusal
  // too.
  points.DSM_MemFree(block);
  return rc;
}

int32_t StandardApplicationTest::Current(TW_UINT16 cap) {
  TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &capability), TWRC_SUCCESS);
  EXPECT_TRUE(fManager->Owns(capability.hContainer));
  if (!fManager->Owns(capability.hContainer)) return -1;
  const TW_ENTRYPOINT points = fManager->EntryPoint();
  const auto* at = static_cast<const uint8_t*>(points.DSM_MemLock(capability.hContainer));
  const TW_UINT16 itemType = Load<TW_UINT16>(at);
  // A FIX32 begins with its signed whole part and the fraction is dropped: 1.5 gives 1. Everything
  // else is read unsigned, so an INT16 of -1 comes out as 65535.
  const int32_t value = itemType == TWTY_FIX32 ? Load<TW_INT16>(at + 2) : Load<TW_UINT16>(at + 2);
  points.DSM_MemUnlock(capability.hContainer);
  points.DSM_MemFree(capability.hContainer);
  return value;
}

TW_UINT16 StandardApplicationTest::GetContainer(TW_UINT16 cap, TW_UINT16 msg, TW_UINT16& conType,
                                                std::vector<uint8_t>& bytes) {
  TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
  const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, msg, &capability);
  // TWRC_CHECKSTATUS also brings a container. After any other code the caller's conType and bytes
  // stay as they were.
  if (rc != TWRC_SUCCESS && rc != TWRC_CHECKSTATUS) return rc;
  EXPECT_TRUE(fManager->Owns(capability.hContainer));
  if (!fManager->Owns(capability.hContainer)) return TWRC_FAILURE;
  const TW_ENTRYPOINT points = fManager->EntryPoint();
  const auto* at = static_cast<const uint8_t*>(points.DSM_MemLock(capability.hContainer));
  bytes.assign(at, at + fManager->BlockSize(capability.hContainer));
  conType = capability.ConType;
  points.DSM_MemUnlock(capability.hContainer);
  points.DSM_MemFree(capability.hContainer);
  return rc;
}

TW_UINT16 StandardApplicationTest::SetContainer(TW_UINT16 cap, TW_UINT16 conType,
                                                const std::vector<uint8_t>& bytes) {
  const TW_ENTRYPOINT points = fManager->EntryPoint();
  TW_HANDLE block = points.DSM_MemAllocate(static_cast<TW_UINT32>(bytes.size()));
  std::memcpy(points.DSM_MemLock(block), bytes.data(), bytes.size());
  points.DSM_MemUnlock(block);
  TW_CAPABILITY capability{cap, conType, block};
  const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  points.DSM_MemFree(block);
  return rc;
}

TW_UINT16 StandardApplicationTest::MemoryTransfer(TW_UINT32 bufferSize, const StripReader& strip) {
  const TW_ENTRYPOINT points = fManager->EntryPoint();
  TW_HANDLE buffer = points.DSM_MemAllocate(bufferSize);
  TW_UINT16 rc = TWRC_SUCCESS;
  while (rc == TWRC_SUCCESS) {
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory = TW_MEMORY{TW_UINT32{TWMF_APPOWNS} | TWMF_HANDLE, bufferSize, buffer};
    rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    // TWRC_XFERDONE comes with the last strip, so that one is handed over too before the loop
    // ends. The same buffer takes the next strip, so the callee must copy what it wants to keep.
    strip(xfer, static_cast<const uint8_t*>(points.DSM_MemLock(buffer)));
    points.DSM_MemUnlock(buffer);
  }
  points.DSM_MemFree(buffer);
  return rc;
}

std::vector<TW_UINT16> StandardApplicationTest::Notices() { return gNotices; }

uintptr_t StandardApplicationTest::RefCon() { return gRefCon; }

}  // namespace korvel::test
