// Why a request of an application that has no connection was refused (an
// open that failed, entry points that were not taken), kept until that
// application asks DAT_STATUS, once.
#pragma once

#include <cstdint>
#include <map>

#include "sources/kit/reply.h"

namespace korvel::source {

class Refusals {
 public:
  void Note(uint32_t application, uint16_t condition) { fConditions[application] = condition; }
  void Forget(uint32_t application) { fConditions.erase(application); }
  // A refused request of an application: told by its connection's DAT_STATUS
  // when it has one, else kept here.
  template <class Connections>
  void NoteFor(Connections& connections, uint32_t application, uint16_t condition) {
    const auto found = connections.find(application);
    if (found != connections.end()) {
      found->second->SetLastCondition(condition);
    } else {
      Note(application, condition);
    }
  }

  // DG_CONTROL/DAT_STATUS/MSG_GET with the noted condition; TWCC_BADDEST for
  // any other request, or when nothing was noted.
  Reply Answer(uint32_t application, uint32_t dg, uint16_t dat, uint16_t msg, void* data);

 private:
  std::map<uint32_t, uint16_t> fConditions;
};

}  // namespace korvel::source
