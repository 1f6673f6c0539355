// The calls of libsane the SANE source makes, answered by the worker program
// that runs libsane and its backends, so this process never loads them. The
// worker starts with the first hold and ends a little after the last
// (WorkerLinger); one that stops
// in between is replaced at the next open or listing, and the handles it gave
// then fail with SANE_STATUS_IO_ERROR. Calls are serialized.
#pragma once

#include <sane/sane.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::saneworker {

// The session: false when the worker cannot start or sane_init fails (logged).
bool Hold();
void Release();

// What sane_get_devices hands over, owned here.
class DeviceListing {
 public:
  const SANE_Device** List() { return fList.data(); }
  void Add(std::optional<std::string> name, std::optional<std::string> vendor,
           std::optional<std::string> model, std::optional<std::string> type);

 private:
  struct Texts {
    std::optional<std::string> name, vendor, model, type;
    SANE_Device device{};
  };
  std::vector<std::unique_ptr<Texts>> fDevices;
  std::vector<const SANE_Device*> fList{nullptr};
};

// Waits until the worker's discovery ends.
SANE_Status GetDevices(DeviceListing& listing);
SANE_Status Open(const std::string& name, SANE_Handle* handle);
void Close(SANE_Handle handle);
// Valid until the next call for the same option or the device's close.
const SANE_Option_Descriptor* GetOptionDescriptor(SANE_Handle handle, SANE_Int option);
// `value` holds `size` bytes (null for a button or an automatic setting).
SANE_Status ControlOption(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                          size_t size, SANE_Int* info);
SANE_Status Start(SANE_Handle handle);
SANE_Status GetParameters(SANE_Handle handle, SANE_Parameters* parameters);
SANE_Status Read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length);
void Cancel(SANE_Handle handle);

// Serves the next session from a worker loop already running on `socket` in
// this process, with its row buffer, instead of starting the program.
void AttachWorker(int socket, const uint8_t* buffer, size_t bytes);

// Why the worker that gave `handle` stopped, when it has.
std::optional<std::string> StoppedReason(SANE_Handle handle);

}  // namespace korvel::saneworker
