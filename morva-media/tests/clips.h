// Test and benchmark support: media files made on the spot with GStreamer's encoders, and waiting on a condition.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace morva::media::testing {

// Runs `description` (a GStreamer pipeline with "{out}" where the file goes) to its end, writing `path`. Answers
// what went wrong, or nothing.
[[nodiscard]] std::string make_clip(const std::string& description, const std::filesystem::path& path);

// A solid red VP8 video in WebM, 30 pictures a second, 160 × 120 for two seconds unless told otherwise.
[[nodiscard]] std::string make_red_webm(const std::filesystem::path& path, int width = 160, int height = 120,
                                        int pictures = 60);
// A 440 Hz sine in Vorbis, in Ogg, about a second long.
[[nodiscard]] std::string make_sine_ogg(const std::filesystem::path& path);

// Calls `done` every few milliseconds until it answers true or `limit` passes; answers its last answer.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace morva::media::testing
