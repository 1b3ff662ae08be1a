#include "pollox-client/sse_decoder.h"

#include "morva-base/utf8.h"

namespace pollox {

namespace {

std::string_view trim_leading_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const auto c = morva::base::decode_utf8_at(text, start);
    if (!c.valid || !morva::base::is_unicode_white_space(c.code_point)) break;
    start += c.length;
  }
  return text.substr(start);
}

}  // namespace

std::vector<std::string> SseDecoder::feed(std::string_view bytes) {
  if (overflowed_) return {};
  pending_bytes_.append(bytes);
  // A character cut at the end of this piece waits for the next.
  const std::size_t complete = pending_bytes_.size() - morva::base::utf8_incomplete_tail(pending_bytes_);
  buffer_ += morva::base::utf8_with_replacement(std::string_view(pending_bytes_).substr(0, complete));
  pending_bytes_.erase(0, complete);

  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end = buffer_.find('\n'); end != std::string::npos; end = buffer_.find('\n', start)) {
    std::string_view line(buffer_.data() + start, end - start);
    while (line.ends_with('\r')) line.remove_suffix(1);
    take_line(line, out);
    if (overflowed_) break;
    start = end + 1;
  }
  buffer_.erase(0, start);
  if (buffer_.size() > kMaxSseEventBytes) overflowed_ = true;
  if (overflowed_) {
    // Events completed before the bound was crossed were whole and are kept.
    pending_bytes_.clear();
    buffer_.clear();
    event_.clear();
    data_.clear();
    data_bytes_ = 0;
  }
  return out;
}

void SseDecoder::take_line(std::string_view line, std::vector<std::string>& out) {
  if (line.empty()) {
    if (!data_.empty() && (event_.empty() || event_ == "frame")) {
      std::string data;
      for (std::size_t i = 0; i < data_.size(); ++i) {
        if (i != 0) data += '\n';
        data += data_[i];
      }
      out.push_back(std::move(data));
    }
    event_.clear();
    data_.clear();
    data_bytes_ = 0;
    return;
  }
  if (line.starts_with("event:")) {
    event_ = std::string(morva::base::trim_white_space(line.substr(6)));
  } else if (line.starts_with("data:")) {
    const std::string_view value = trim_leading_white_space(line.substr(5));
    data_bytes_ += value.size() + (data_.empty() ? 0 : 1);
    if (data_bytes_ > kMaxSseEventBytes) {
      overflowed_ = true;
      return;
    }
    data_.emplace_back(value);
  }
  // Comments, "id:", "retry:" and other fields say nothing the client uses.
}

}  // namespace pollox
