// The triplets a source answers on an open connection and the TWAIN states
// in which it takes each, as the protocol's state rules give them.
#pragma once

#include <cstdint>
#include <optional>

#include "sources/kit/reply.h"
#include "twain/protocol/twain2_protocol.h"

namespace korvel::source {

struct StateSpan {
  int first;
  int last;
};

// Nothing for a triplet that no source answers on a connection.
std::optional<StateSpan> StatesOf(uint32_t dg, uint16_t dat, uint16_t msg);

// A request that an application makes only once it took MSG_XFERREADY; the
// first one after a notice sent through the manager begins the batch.
bool AboutTheTransfer(uint32_t dg, uint16_t dat, uint16_t msg);

// The refusal of a request before its handler runs: a triplet the source
// does not answer (`answered` false or unknown to the states), a state
// outside the triplet's, or no data where the triplet needs some. Nothing
// when the handler is to run.
std::optional<Reply> Refusal(bool answered, uint32_t dg, uint16_t dat, uint16_t msg, int state,
                             const void* data);

}  // namespace korvel::source
