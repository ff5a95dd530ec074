// Result codes of the model besides the host's own.
#pragma once

namespace model_err {
// "Extract only images" found nothing to write: not an error of the model.
constexpr long kNothingToWrite = 65543;
// A document holds more fonts, sections, columns or objects than the
// model's fixed-width counts can hold.
constexpr long kCountOverflow = 65580;
}  // namespace model_err
