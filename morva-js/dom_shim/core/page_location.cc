/*
 * Splits URL texts into the parts of a location record, and keeps the history as a list of entries
 * with a current index. A navigation resolves its reference against the current href and builds a
 * whole new record from the result, so no part of the old URL lingers. The history does not touch
 * the location: `back` and `forward` move the index and return a copy of the entry for the caller
 * to act on.
 */
#include "morva-js/dom_shim/core/page_location.h"

#include "morva-base/env.h"
#include "morva-base/url.h"

namespace morva::js {

PageLocation PageLocation::from_url(std::string_view url, std::optional<std::string_view> origin_override) {
  PageLocation location;
  if (origin_override) {
    const std::string_view trimmed = base::trim_ascii(*origin_override);
    if (!trimmed.empty()) location.origin_override = std::string(trimmed);
  }
  const auto parsed = base::Url::parse(url);
  if (!parsed) {
    location.href = std::string(url);
    location.pathname = std::string(url);
  } else {
    location.href = parsed->href();
    location.protocol = parsed->protocol();
    location.host = parsed->host();
    location.hostname = parsed->hostname();
    location.port = parsed->port();
    location.pathname = parsed->pathname();
    // An empty query still reads "?", as the page wrote it.
    location.search = parsed->query() ? "?" + *parsed->query() : std::string();
    location.hash = parsed->hash();
    location.origin = parsed->origin().serialize();
  }
  // Set last, so that it wins whether or not the text parsed.
  if (location.origin_override) location.origin = *location.origin_override;
  return location;
}

std::string resolve_against(std::string_view current, std::string_view reference) {
  const auto base_url = base::Url::parse(current);
  // Without a base even an absolute reference comes back as written, not normalised.
  if (!base_url) return std::string(reference);
  const auto joined = base::Url::parse(reference, &*base_url);
  return joined ? joined->href() : std::string(reference);
}

void location_assign(PageLocation& location, std::string_view url) {
  // Built without the override, so that a change of protocol leaves the new URL's own origin in
  // place.
  PageLocation next = PageLocation::from_url(resolve_against(location.href, url));
  if (location.origin_override && next.protocol == location.protocol) {
    next.origin_override = location.origin_override;
    next.origin = *location.origin_override;
  }
  location = std::move(next);
}

void PageHistory::push(HistoryEntry entry) {
  // With 4 entries and index 1, this keeps 2, the push makes 3 and the index becomes 2.
  entries_.resize(index_ + 1);
  entries_.push_back(std::move(entry));
  index_ = entries_.size() - 1;
}

void PageHistory::replace(HistoryEntry entry) { entries_[index_] = std::move(entry); }

std::optional<HistoryEntry> PageHistory::back() {
  if (index_ == 0) return std::nullopt;
  --index_;
  return entries_[index_];
}

std::optional<HistoryEntry> PageHistory::forward() {
  if (index_ + 1 >= entries_.size()) return std::nullopt;
  ++index_;
  return entries_[index_];
}

}  // namespace morva::js
