/*
 * Ties one hold on the worker to each shared session, given back when its last owner lets go.
 */
#include "sources/sane/sane_session.h"

#include "sources/sane/sane_client.h"

namespace ksane {

std::shared_ptr<SaneSession> SaneSession::Acquire() {
  if (!korvel::saneworker::Hold()) return nullptr;
  return std::shared_ptr<SaneSession>(new SaneSession);
}

SaneSession::~SaneSession() { korvel::saneworker::Release(); }

}  // namespace ksane
