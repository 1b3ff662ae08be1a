/*
 * Turns the upload and font error variants into text by visiting each with one lambda per
 * alternative. One form is a sentence for people, which the conversion to the generic error reuses
 * as its whole content; the other names the alternative and its fields for debugging. There is no
 * catch-all lambda, so an alternative added to either variant must get its own text here before
 * this compiles.
 */
#include "zog-draw/display_list/errors.h"

#include "morva-base/overloaded.h"

namespace zog::draw {

std::string message_of(const UploadError& error) {
  return std::visit(morva::base::Overloaded{
                        [](const UnalignedUpload& e) {
                          return "buffer upload length " + std::to_string(e.byte_len) + " is not aligned to " +
                                 std::to_string(e.alignment) + " bytes";
                        },
                        [](const UnalignedOffset& e) {
                          return "buffer upload offset " + std::to_string(e.offset) + " is not aligned to " +
                                 std::to_string(e.alignment) + " bytes";
                        },
                        [](const SizeOverflow&) {
                          // std::visit needs one return type from all lambdas, so the bare literal
                          // is wrapped to match the concatenated strings above.
                          return std::string("buffer upload length does not fit in a 64-bit GPU buffer size");
                        },
                    },
                    error);
}

std::string debug_form(const UploadError& error) {
  return std::visit(morva::base::Overloaded{
                        [](const UnalignedUpload& e) {
                          return "UnalignedUpload { byte_len: " + std::to_string(e.byte_len) +
                                 ", alignment: " + std::to_string(e.alignment) + " }";
                        },
                        [](const UnalignedOffset& e) {
                          return "UnalignedOffset { offset: " + std::to_string(e.offset) +
                                 ", alignment: " + std::to_string(e.alignment) + " }";
                        },
                        [](const SizeOverflow&) { return std::string("SizeOverflow"); },
                    },
                    error);
}

// Only the sentence crosses over; callers that need the alternative or its numbers must read them
// from the variant first.
morva::base::Error to_error(const UploadError& error) { return morva::base::Error(message_of(error)); }

std::string debug_form(const FontError& error) {
  return std::visit(morva::base::Overloaded{
                        [](const FontIoError& e) { return "Io(" + e.error.message() + ")"; },
                        [](const InvalidFont&) { return std::string("InvalidFont"); },
                    },
                    error);
}

}  // namespace zog::draw
