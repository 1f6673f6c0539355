/*
 * Builds the texts that messages show for numbers, resolution offers, lists and scan settings.
 * OfferText formats each number with NumberText and leaves the joining of single values to
 * ListText.
 */
#include "offer_text.h"

#include <charconv>

namespace korvel::sdk {

// With a full stop whatever the program's locale: PDF needs one.
std::string NumberText(double value) {
  // The longest results, such as "-1.23457e-308" with 13 characters, fit with room to spare.
  char text[32];
  const auto written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, written.ptr);
}

std::string OfferText(const ResolutionOffer& offer) {
  if (offer.Range) {
    std::string text = NumberText(offer.Range->Min) + ".." + NumberText(offer.Range->Max);
    // A range of 75 to 600 with step 25 reads "75..600 in steps of 25"; with step 0 only
    // "75..600".
    if (offer.Range->Step > 0) text += " in steps of " + NumberText(offer.Range->Step);
    return text;
  }
  std::vector<std::string> values;
  for (const double v : offer.Values) values.push_back(NumberText(v));
  return ListText(values);
}

std::string ListText(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text.empty() ? "nothing" : text;
}

std::string ModeText(ColorMode mode) {
  switch (mode) {
    case ColorMode::Gray:
      return "Gray";
    case ColorMode::Lineart:
      return "Lineart";
    case ColorMode::Color:
      break;
  }
  // Color ends here, as would a value outside the enumeration.
  return "Color";
}

std::string PaperText(PaperSource paper) {
  switch (paper) {
    case PaperSource::Feeder:
      return "ADF";
    case PaperSource::Duplex:
      return "Duplex";
    case PaperSource::Flatbed:
      break;
  }
  return "Flatbed";
}

}  // namespace korvel::sdk
