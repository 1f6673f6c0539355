// Values and offers as the messages show them.
#pragma once

#include <string>
#include <vector>

#include "korvel/options.h"
#include "korvel/sources.h"

namespace korvel::sdk {

// At most 6 significant digits, no trailing zeros: "300", "25.4".
std::string NumberText(double value);
std::string OfferText(const ResolutionOffer& offer);
std::string ListText(const std::vector<std::string>& items);
std::string ModeText(ColorMode mode);
std::string PaperText(PaperSource paper);

}  // namespace korvel::sdk
