// The page's current URL (`PageLocation`) and its navigation history (`PageHistory`): the records behind
// `location` and `history`. They never touch the network; the natives queue navigation requests and popstate
// states in the layout-read state for the page runtime. URL parsing, joining and origins are the WHATWG URL
// standard's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morva::js {

struct PageLocation {
  std::string href;
  std::string protocol;
  std::string host;
  std::string hostname;
  std::string port;
  std::string pathname;
  std::string search;
  std::string hash;
  std::string origin;
  // Given by the page's creator; when set it is also `origin`.
  std::optional<std::string> origin_override;

  // The record of `url`. A text that is not a URL stays as `href` and `pathname`, every other part empty but
  // the origin override. The override is trimmed of white space and counts as absent when nothing is left.
  [[nodiscard]] static PageLocation from_url(std::string_view url,
                                             std::optional<std::string_view> origin_override = std::nullopt);

  friend bool operator==(const PageLocation&, const PageLocation&) = default;
};

// `url` resolved against the record's href (taken as it is when the href does not parse or the join fails)
// becomes the new record. The origin override survives when the protocol stays the same.
void location_assign(PageLocation& location, std::string_view url);

// `reference` joined to `current` as a URL reference, or `reference` itself when that fails.
[[nodiscard]] std::string resolve_against(std::string_view current, std::string_view reference);

struct HistoryEntry {
  std::string url;
  std::string title;
  // The JSON text of the state object.
  std::optional<std::string> state;

  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

// The entries and the current one. Made with one entry, so `index` always names an entry.
class PageHistory {
 public:
  explicit PageHistory(HistoryEntry first) : entries_{std::move(first)} {}

  // Drops the entries after the current one, appends `entry` and makes it current.
  void push(HistoryEntry entry);
  void replace(HistoryEntry entry);
  // The new current entry, or nothing (and no change) at the first or last entry.
  std::optional<HistoryEntry> back();
  std::optional<HistoryEntry> forward();

  [[nodiscard]] const std::vector<HistoryEntry>& entries() const { return entries_; }
  [[nodiscard]] std::size_t index() const { return index_; }
  [[nodiscard]] const HistoryEntry& current() const { return entries_[index_]; }

  friend bool operator==(const PageHistory&, const PageHistory&) = default;

 private:
  std::vector<HistoryEntry> entries_;
  std::size_t index_ = 0;
};

}  // namespace morva::js
