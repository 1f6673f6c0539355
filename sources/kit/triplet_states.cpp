/*
 * Looks a triplet up in a constant table of the states it is taken in, and judges requests by the
 * span found. StatesOf is the one reader of the table. Refusal turns its answer into the condition
 * code that stops a request before the handler, and AboutTheTransfer uses the end of the span to
 * spot requests that belong to a transfer. Nothing is kept between calls: the caller passes the
 * current state in.
 */
#include "sources/kit/triplet_states.h"

#include <array>

namespace korvel::source {
namespace {

using namespace twain;

// The span counts both its ends: {4, 7} takes states 4, 5, 6 and 7.
struct TripletStates {
  uint32_t dg;
  uint16_t dat;
  uint16_t msg;
  StateSpan states;
};

constexpr std::array<TripletStates, 31> kTriplets{{
    {DG_CONTROL, DAT_CAPABILITY, MSG_GET, {4, 7}},
    {DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, {4, 7}},
    {DG_CONTROL, DAT_CAPABILITY, MSG_GETDEFAULT, {4, 7}},
    {DG_CONTROL, DAT_CAPABILITY, MSG_QUERYSUPPORT, {4, 7}},
    {DG_CONTROL, DAT_CAPABILITY, MSG_SET, {4, 4}},
    {DG_CONTROL, DAT_CAPABILITY, MSG_RESET, {4, 4}},
    {DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET, {4, 4}},
    {DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, {4, 4}},
    {DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, {5, 7}},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, {4, 7}},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, {6, 7}},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, {6, 6}},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_STOPFEEDER, {6, 6}},
    {DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, {4, 6}},
    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, {4, 6}},
    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_GETDEFAULT, {4, 6}},
    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, {4, 6}},
    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET, {4, 4}},
    {DG_CONTROL, DAT_STATUS, MSG_GET, {4, 7}},
    {DG_CONTROL, DAT_STATUSUTF8, MSG_GET, {4, 7}},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, {4, 4}},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, {4, 4}},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, {5, 5}},
    {DG_IMAGE, DAT_IMAGEINFO, MSG_GET, {6, 7}},
    {DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, {4, 6}},
    {DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETDEFAULT, {4, 6}},
    {DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, {4, 4}},
    {DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, {4, 4}},
    {DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, {6, 7}},
    {DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, {6, 6}},
    {DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, {6, 6}},
}};

}  // namespace

std::optional<StateSpan> StatesOf(uint32_t dg, uint16_t dat, uint16_t msg) {
  for (const TripletStates& triplet : kTriplets) {
    if (triplet.dg == dg && triplet.dat == dat && triplet.msg == msg) return triplet.states;
  }
  return std::nullopt;
}

// Reaching state 6 is not enough: DAT_STATUS reaches 7 but may be asked at other times too, so
// such data types are left out by name. DAT_IMAGEINFO with {6, 7} counts, DAT_IMAGELAYOUT MSG_SET
// with {4, 4} does not.
bool AboutTheTransfer(uint32_t dg, uint16_t dat, uint16_t msg) {
  const std::optional<StateSpan> states = StatesOf(dg, dat, msg);
  const bool anyState = dat == DAT_EVENT || dat == DAT_STATUS || dat == DAT_STATUSUTF8 ||
                        dat == DAT_CAPABILITY || dat == DAT_USERINTERFACE;
  return states && states->last >= 6 && !anyState;
}

// The order of the checks decides the code: DAT_IMAGEINFO in state 5 with null data answers
// TWCC_SEQERROR, not TWCC_BADVALUE.
std::optional<Reply> Refusal(bool answered, uint32_t dg, uint16_t dat, uint16_t msg, int state,
                             const void* data) {
  const std::optional<StateSpan> states = StatesOf(dg, dat, msg);
  if (!answered || !states) return Reply::Failure(TWCC_BADPROTOCOL);
  if (state < states->first || state > states->last) return Reply::Failure(TWCC_SEQERROR);
  // A file transfer carries no data, as its file is named beforehand through DAT_SETUPFILEXFER.
  if (data == nullptr && dat != DAT_IMAGEFILEXFER) return Reply::Failure(TWCC_BADVALUE);
  return std::nullopt;
}

}  // namespace korvel::source
