/*
 * Maps pointer positions to places in the painted text and turns a selection into text and script
 * offsets. build_selection_layout replays the paint commands into a list of fragments, each with
 * its transform, clips, paint index and byte offset within its node. caret_offset_in_fragment
 * finds a position in that list, selection_hit_test widens it to a word or block, and
 * selected_document_text and script_offset go back from painted runs to the node's own text
 * through processed_node_text. Positions name fragments by paint index, so they hold for lists
 * built from the same command stream, whatever the scroll.
 */
#include "morva-scene/input/text_selection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "morva-base/segment.h"
#include "morva-base/utf8.h"
#include "morva-web/dom/form_controls/caret_motion.h"
#include "morva-web/paint/paint_commands.h"
#include "morva-web/paint/paint_subtrees.h"

namespace morva::scene {

namespace {

namespace pc = web::paint_command;
using web::Transform2D;

// Determinants no larger than this count as not invertible, which keeps inverse from dividing by
// zero or nearly zero.
constexpr float kSingular = 1.1920929e-7f;

Transform2D translation(float x, float y) { return {1, 0, 0, 1, x, y}; }

// Maps a point with the matrix's x column (a, b), y column (c, d) and offset (e, f).
std::pair<float, float> apply(const Transform2D& t, float x, float y) {
  return {t.a * x + t.c * y + t.e, t.b * x + t.d * y + t.f};
}

// Scaling by 2 with an offset of e = 10 has determinant 4 and inverts to a scale of 0.5 with e =
// -5: 10 maps to 30, and 30 maps back to 10. The test is written as a negated comparison so that a
// NaN determinant also gives nullopt.
std::optional<Transform2D> inverse(const Transform2D& t) {
  const float det = t.a * t.d - t.b * t.c;
  if (!(std::fabs(det) > kSingular)) return std::nullopt;
  return Transform2D{t.d / det, -t.b / det, -t.c / det, t.a / det, (t.c * t.f - t.d * t.e) / det,
                     (t.b * t.e - t.a * t.f) / det};
}

// The operations are composed in list order between a move to the origin and the move back, so
// that rotation and scaling leave the origin in place.
Transform2D transform_of(const web::TransformItem& item) {
  Transform2D m = translation(item.origin_x, item.origin_y);
  for (const web::TransformOp& op : item.operations) {
    const auto& v = op.values;
    switch (op.kind) {
      case web::TransformOpKind::Translate: m = m.then(translation(v[0], v[1])); break;
      case web::TransformOpKind::Rotate: {
        const float cos = std::cos(v[0]);
        const float sin = std::sin(v[0]);
        m = m.then({cos, sin, -sin, cos, 0, 0});
        break;
      }
      case web::TransformOpKind::Scale: m = m.then({v[0], 0, 0, v[1], 0, 0}); break;
      case web::TransformOpKind::Matrix: m = m.then({v[0], v[1], v[2], v[3], v[4], v[5]}); break;
    }
  }
  return m.then(translation(-item.origin_x, -item.origin_y));
}

// All four edges count as inside, so a point on the border of two touching boxes is in both, and a
// box of zero width still holds the points on its line.
bool contains(const web::Rect& rect, float x, float y) {
  return rect.x <= x && x <= rect.x + rect.width && rect.y <= y && y <= rect.y + rect.height;
}

// The run's line box in its own coordinates.
web::Rect line_box(const SelectionFragment& fragment) {
  // The height is the line height of the style, cut off at zero so that the box cannot turn upside
  // down.
  const web::PositionedTextFragment& run = *fragment.run;
  return {run.x, run.y, run.width, std::max(web::text_line_height(*fragment.item->style), 0.0f)};
}

// Decides which branch processed_node_text takes. script_offset and node_texts both ask here, so
// that the two process a node's text alike.
bool preserves_white_space(const css::ComputedStyle& style) {
  const css::WhiteSpace ws = style.text.white_space;
  return ws == css::WhiteSpace::Pre || ws == css::WhiteSpace::PreWrap || ws == css::WhiteSpace::BreakSpaces;
}

// The set is spelled out because other blanks, such as the no-break space, must not collapse.
bool is_html_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// `offset` counts bytes from the start of the fragment's text; node_offset adds the bytes painted
// for the node in its earlier fragments.
SelectionPosition position_in(const SelectionFragment& fragment, std::size_t offset) {
  return {fragment.index, offset, fragment.node_offset + offset, fragment.node_id};
}

// Passing the painted offsets as the current ones makes each sticky shift zero, so the fragments
// lie where they were painted, with no scrolling applied.
std::vector<SelectionFragment> fragments_without_scroll(const web::PaintOutput& output) {
  return build_selection_layout(output, {}, 0, 0, output.node_offsets);
}

// Each fragment's place in its node's processed text, found searching on from the end of the one before.
struct Placed {
  // Start and end byte in ProcessedText::text, the end exclusive. Empty when the node has no
  // processed text or the run's text was not found in it.
  std::optional<std::pair<std::size_t, std::size_t>> range;
};
// Searching on from the previous end keeps repeated words apart: in "go go" the runs "go" and "go"
// get [0,2) and [3,5). This needs all runs of a node, in paint order. A run that is not found
// leaves the cursor where it was, so the runs after it can still be placed.
std::vector<Placed> place_fragments(const std::vector<SelectionFragment>& fragments,
                                    const std::map<web::NodeId, ProcessedText>& texts) {
  std::vector<Placed> placed(fragments.size());
  std::map<web::NodeId, std::size_t> cursor;
  for (std::size_t i = 0; i < fragments.size(); ++i) {
    const auto text = texts.find(fragments[i].node_id);
    if (text == texts.end()) continue;
    std::size_t& from = cursor[fragments[i].node_id];
    const std::size_t at = text->second.text.find(fragments[i].run->text, from);
    if (at == std::string::npos) continue;
    placed[i].range = std::pair{at, at + fragments[i].run->text.size()};
    from = at + fragments[i].run->text.size();
  }
  return placed;
}

std::map<web::NodeId, ProcessedText> node_texts(const web::ViewDocument& document,
                                                const std::vector<SelectionFragment>& fragments) {
  std::map<web::NodeId, ProcessedText> texts;
  for (const SelectionFragment& fragment : fragments) {
    if (texts.contains(fragment.node_id)) continue;
    const web::ViewNode* node = document.node(fragment.node_id);
    // Nodes that are gone or are not text get no entry; place_fragments then leaves their
    // fragments without a range.
    if (node == nullptr || !node->kind.is_text()) continue;
    texts.emplace(fragment.node_id, processed_node_text(document.text_content(fragment.node_id).value_or(""),
                                                        preserves_white_space(*node->computed_style)));
  }
  return texts;
}

}  // namespace

// Paint order first, then the byte within the fragment. Equal positions are not before each other.
bool position_before(const SelectionPosition& a, const SelectionPosition& b) {
  return std::pair{a.fragment_index, a.offset} < std::pair{b.fragment_index, b.offset};
}

std::vector<SelectionFragment> build_selection_layout(const web::PaintOutput& output, const ScrollOffsetsById& scroll,
                                                      float viewport_x, float viewport_y,
                                                      const web::NodeOffsetMap& current_sticky) {
  std::vector<SelectionFragment> out;
  // Without a command stream there is nothing to select, and the list is empty.
  if (!output.stream.commands) return out;
  Transform2D current;
  // Each kind of bracket has a stack of its own, holding the transform from before it opened.
  // Closing one restores that transform whole, so nothing has to be undone by inverting.
  std::vector<Transform2D> layers;
  std::vector<Transform2D> transforms;
  std::vector<Transform2D> scrolls;
  std::vector<web::Rect> clips;
  std::vector<std::size_t> clip_lengths;
  std::uint64_t run_index = 0;
  std::map<web::NodeId, std::uint64_t> node_bytes;
  // A closing command without an opening one is ignored.
  const auto pop_into = [&](std::vector<Transform2D>& stack) {
    if (stack.empty()) return;
    current = stack.back();
    stack.pop_back();
  };
  // The clip is mapped with the transform in force when it opens, so it lies in the same
  // coordinates as the pointer whatever transforms follow inside it.
  const auto push_clip = [&](const web::Rect& rect) {
    clip_lengths.push_back(clips.size());
    clips.push_back(current.map_rect(rect));
  };
  // Cuts the list back to its length before the matching push; the smaller value keeps resize from
  // growing it.
  const auto pop_clip = [&] {
    if (clip_lengths.empty()) return;
    clips.resize(std::min(clip_lengths.back(), clips.size()));
    clip_lengths.pop_back();
  };
  for (const web::WebPaintCommand& command : *output.stream.commands) {
    const web::NodeId node = command.node_id;
    if (const auto* begin = web::command_as<pc::BeginNode>(command)) {
      layers.push_back(current);
      // The viewport offset is added for nodes the command marks as fixed_root.
      if (begin->get().fixed_root) current = current.then(translation(viewport_x, viewport_y));
      // The paint already contains the offset the node had when painted, so only the difference to
      // its current one is added: painted at (0, 20) and now at (0, 50) moves it by 30. A node
      // missing from current_sticky counts as (0, 0) and moves back by 20.
      if (const auto painted = output.node_offsets.find(node); painted != output.node_offsets.end()) {
        std::pair<float, float> now{0, 0};
        if (const auto live = current_sticky.find(node); live != current_sticky.end()) now = live->second;
        current = current.then(translation(now.first - painted->second.first, now.second - painted->second.second));
      }
    } else if (web::command_as<pc::EndNode>(command) != nullptr) {
      pop_into(layers);
    } else if (const auto* transform = web::command_as<pc::PushTransform>(command)) {
      // Pushed even when there are no operations, so that PopTransform finds its partner.
      transforms.push_back(current);
      if (!transform->get().operations.empty()) current = current.then(transform_of(transform->get()));
    } else if (web::command_as<pc::PopTransform>(command) != nullptr) {
      pop_into(transforms);
    } else if (const auto* clip = web::command_as<pc::PushOverflowClip>(command)) {
      push_clip(clip->get().rect);
    } else if (const auto* path = web::command_as<pc::PushClipPath>(command)) {
      // A clip path is taken by its rectangle alone, not by its exact outline.
      push_clip(path->get().rect);
    } else if (command.type() == web::WebPaintCommandType::PopOverflowClip ||
               command.type() == web::WebPaintCommandType::PopClipPath) {
      pop_clip();
    } else if (web::command_as<pc::BeginScrollContainer>(command) != nullptr) {
      scrolls.push_back(current);
      // Scrolling by 100 moves the content by -100. A container without an entry in `scroll` stays
      // as painted, but its transform was still pushed for the matching end.
      if (const auto offset = scroll.find(node); offset != scroll.end()) {
        current = current.then(translation(-offset->second.first, -offset->second.second));
      }
    } else if (command.type() == web::WebPaintCommandType::EndScrollContainer) {
      pop_into(scrolls);
    } else if (const auto* text = web::command_as<pc::TextRun>(command)) {
      const web::TextRunItem& item = text->get();
      // Each line is a run; lines painted without a style draw nothing but still count, as the replay counts them.
      for (const web::PositionedTextFragment& line : item.runs) {
        if (item.style && !line.text.empty()) {
          std::uint64_t& bytes = node_bytes[node];
          // `&line` points into the payload's runs, which is why the payload is stored beside it.
          // The clips are copied, since the list changes as the replay goes on.
          out.push_back(SelectionFragment{text->payload, &line, clips, run_index, bytes, current, node});
          // Counts the bytes of the kept runs alone. White space that layout left out of the runs
          // is not in it, so node_offset is not an offset into the node's raw text.
          bytes += line.text.size();
        }
        // Advances for skipped lines too, so an index stands for the same line in each list built
        // from this stream.
        ++run_index;
      }
    }
  }
  return out;
}

std::optional<SelectionPosition> caret_offset_in_fragment(const std::vector<SelectionFragment>& runs, float x, float y,
                                                          const web::TextMeasurer& measurer, bool allow_nearest) {
  const SelectionFragment* chosen = nullptr;
  // Runs are tried from the last painted to the first, so that where text overlaps the one on top
  // is hit.
  for (auto it = runs.rbegin(); it != runs.rend() && chosen == nullptr; ++it) {
    // Clips are tested with the untransformed point, as they are kept in outer coordinates; the
    // line box is tested with the point taken back through the run's transform.
    if (!std::ranges::all_of(it->clip_rects, [&](const web::Rect& clip) { return contains(clip, x, y); })) continue;
    const std::optional<Transform2D> back = inverse(it->transform);
    if (!back) continue;
    const auto [lx, ly] = apply(*back, x, y);
    if (contains(line_box(*it), lx, ly)) chosen = &*it;
  }
  if (chosen == nullptr) {
    // From here on the nearest run is wanted, as when a drag leaves the text. Clips play no part
    // in this search.
    if (!allow_nearest || runs.empty()) return std::nullopt;
    float best = std::numeric_limits<float>::infinity();
    for (const SelectionFragment& run : runs) {
      const web::Rect box = run.transform.map_rect(line_box(run));
      // Distance from the point to the box along each axis, zero where the point lies within the
      // box's extent. Squared distances are enough for comparing.
      const float dx = x < box.x ? box.x - x : (x > box.x + box.width ? x - box.x - box.width : 0.0f);
      const float dy = y < box.y ? box.y - y : (y > box.y + box.height ? y - box.y - box.height : 0.0f);
      const float distance = dx * dx + dy * dy;
      // At equal distance the run painted first wins.
      if (distance < best || (distance == best && chosen != nullptr && run.index < chosen->index)) {
        best = distance;
        chosen = &run;
      }
    }
    // The chosen run's transform is inverted again below without a check, so one that has no
    // inverse must end here.
    if (chosen == nullptr || !inverse(chosen->transform)) return std::nullopt;
  }
  const web::PositionedTextFragment& run = *chosen->run;
  const css::ComputedStyle& style = *chosen->item->style;
  const auto [lx, ly] = apply(*inverse(chosen->transform), x, y);
  (void)ly;
  // The upper bound is kept at zero or more because std::clamp requires the low bound not to
  // exceed the high one.
  const float t = std::clamp(lx - run.x, 0.0f, std::max(run.width, 0.0f));
  // Prefix widths grow from the start of the text, which in right-to-left text is the right edge,
  // so the distance is measured from there.
  const float target = style.direction == css::Direction::Rtl ? std::max(run.width - t, 0.0f) : t;
  const std::string_view text = run.text;
  std::size_t previous = 0;
  float previous_width = 0;
  while (previous < text.size()) {
    const std::size_t next = web::next_char_boundary(text, previous);
    // The whole prefix is measured each time rather than single characters, so kerning and shaping
    // between them are counted.
    const float next_width = measurer.measure_text_for_layout(text.substr(0, next), style);
    // The caret goes to the nearer side of a character. With prefix widths 10 and 20 and a target
    // of 14, the first middle, 5, is too small; the second, 15, reaches it, and the caret lands
    // after the first character.
    if ((previous_width + next_width) / 2 >= target) return position_in(*chosen, previous);
    previous = next;
    previous_width = next_width;
  }
  // The target lies past the middle of the last character.
  return position_in(*chosen, text.size());
}

// Any count other than two or three, four and above included, selects by character.
SelectionGranularity granularity_for_clicks(std::uint32_t clicks) {
  if (clicks == 2) return SelectionGranularity::Word;
  if (clicks == 3) return SelectionGranularity::Block;
  return SelectionGranularity::Character;
}

std::optional<std::pair<SelectionPosition, SelectionPosition>> selection_hit_test(
    const std::vector<SelectionFragment>& runs, const SelectionPosition& hit, SelectionGranularity granularity,
    const web::ViewDocument* document) {
  // A single click gives an empty selection, with both ends at the hit.
  if (granularity == SelectionGranularity::Character) return std::pair{hit, hit};
  if (granularity == SelectionGranularity::Word) {
    std::vector<const SelectionFragment*> own;
    std::string joined;
    for (const SelectionFragment& run : runs) {
      if (run.node_id != hit.node_id) continue;
      own.push_back(&run);
      // The node's runs are joined so that a word painted in several runs is found whole. Offsets
      // in `joined` agree with node_offset, since build_selection_layout adds up the same bytes.
      joined += run.run->text;
    }
    if (own.empty()) return std::nullopt;
    const std::size_t t = web::floor_char_boundary(joined, hit.node_offset);
    const std::vector<base::WordSegment> segments = base::word_segments(joined);
    const base::WordSegment* chosen = nullptr;
    // Does nothing once a segment is chosen, so the calls below go from the best match to the
    // weakest. `last` asks for the last match instead of the first.
    const auto pick = [&](auto&& accept, bool last) {
      if (chosen != nullptr) return;
      for (const base::WordSegment& segment : segments) {
        if (!accept(segment)) continue;
        chosen = &segment;
        if (!last) return;
      }
    };
    // Strictly inside a segment there is no doubt, even if it is not a word. On a border a word is
    // preferred to a blank, and the word that starts there to the one that ends: in "foo bar",
    // offset 3 selects "foo" and offset 4 selects "bar".
    pick([&](const base::WordSegment& s) { return s.start < t && t < s.end; }, false);
    pick([&](const base::WordSegment& s) { return !s.no_word && s.start == t; }, false);
    pick([&](const base::WordSegment& s) { return !s.no_word && s.end == t; }, true);
    pick([&](const base::WordSegment& s) { return s.start == t; }, false);
    pick([&](const base::WordSegment& s) { return s.end == t; }, true);
    if (chosen == nullptr) return std::nullopt;
    // The segment's ends placed in the runs: the start in the first run reaching it, the end in the last run
    // starting at or before it.
    std::optional<SelectionPosition> start;
    std::optional<SelectionPosition> end;
    for (const SelectionFragment* run : own) {
      const std::size_t run_end = run->node_offset + run->run->text.size();
      if (!start && run_end >= chosen->start) {
        // The subtraction cannot go below zero: runs of a node follow on from each other, so the
        // first run that reaches the start also begins at or before it.
        start = position_in(*run, web::floor_char_boundary(run->run->text, chosen->start - run->node_offset));
      }
      // Later runs overwrite the end until one begins past it. With runs at [0,3) and [3,5), a
      // word at [3,5) ends at offset 2 of the second run.
      if (run->node_offset <= chosen->end) {
        end = position_in(*run, web::floor_char_boundary(run->run->text,
                                                         std::min(chosen->end - run->node_offset,
                                                                  run->run->text.size())));
      }
    }
    if (!start || !end) return std::nullopt;
    return std::pair{*start, *end};
  }
  // Block: from the first to the last run of the hit node's block container.
  const auto block_of = [&](web::NodeId node) {
    // Without a document each node counts as its own block.
    return document != nullptr ? nearest_block_container(*document, node) : node;
  };
  const web::NodeId block = block_of(hit.node_id);
  const SelectionFragment* first = nullptr;
  const SelectionFragment* last = nullptr;
  for (const SelectionFragment& run : runs) {
    // Runs in nested blocks do not set the ends, but those painted between the first and last run
    // still fall inside the selected index range.
    if (block_of(run.node_id) != block) continue;
    if (first == nullptr) first = &run;
    last = &run;
  }
  if (first == nullptr) return std::nullopt;
  return std::pair{position_in(*first, 0), position_in(*last, last->run->text.size())};
}

// A node that is no longer live is not a container, and neither is any display value outside this
// list.
bool is_block_container(const web::ViewDocument& document, web::NodeId node) {
  const web::ViewNode* live = document.node(node);
  if (live == nullptr) return false;
  using D = css::Display;
  switch (live->computed_style->display) {
    case D::Block:
    case D::Flex:
    case D::Grid:
    case D::Table:
    case D::TableCell:
    case D::ListItem: return true;
    default: return false;
  }
}

// The node itself is tried first. If no ancestor qualifies either, the node is returned, so two
// such nodes count as being in different blocks.
web::NodeId nearest_block_container(const web::ViewDocument& document, web::NodeId node) {
  if (is_block_container(document, node)) return node;
  for (const web::NodeId up : document.ancestors(node)) {
    if (is_block_container(document, up)) return up;
  }
  return node;
}

// Collapses white space and records where each kept byte came from. raw[i] is the source byte of
// text[i], with one entry more for the end: "  a  b" becomes "a b" with raw 2, 3, 5, 6. The extra
// entry lets a caret behind the last character be mapped too.
ProcessedText processed_node_text(std::string_view text, bool preserve) {
  ProcessedText out;
  out.text.reserve(text.size());
  out.raw.reserve(text.size() + 1);
  if (preserve) {
    out.text = std::string(text);
    // Runs up to and including the size, which adds the entry for the end.
    for (std::size_t i = 0; i <= text.size(); ++i) out.raw.push_back(i);
    return out;
  }
  for (std::size_t i = 0; i < text.size();) {
    if (!is_html_space(text[i])) {
      out.text += text[i];
      out.raw.push_back(i);
      ++i;
      continue;
    }
    const std::size_t run = i;
    while (i < text.size() && is_html_space(text[i])) ++i;
    if (run == 0) continue;  // white space at the start is dropped
    out.text += ' ';
    // The single space stands for the whole run of white space and maps to its first byte.
    out.raw.push_back(run);
  }
  out.raw.push_back(text.size());
  return out;
}

const std::vector<SelectionFragment>& unscrolled_runs(const web::PaintOutput& output, UnscrolledRuns& cache) {
  // The cache is keyed by which command stream it is, not by its contents. A new stream replaces
  // the runs, so the returned reference must not be held across a call with another stream.
  if (!cache.commands || cache.commands != output.stream.commands) {
    cache.runs = fragments_without_scroll(output);
    cache.commands = output.stream.commands;
  }
  return cache.runs;
}

std::string selected_document_text(const std::vector<SelectionFragment>& runs, const web::ViewDocument* document,
                                   const std::optional<SelectionPosition>& anchor,
                                   const std::optional<SelectionPosition>& focus) {
  if (!anchor || !focus) return {};
  // A selection dragged backwards has its focus first; from here on the ends are in paint order.
  const bool anchor_first = !position_before(*focus, *anchor);
  const SelectionPosition& start = anchor_first ? *anchor : *focus;
  const SelectionPosition& end = anchor_first ? *focus : *anchor;
  // Only the nodes with a run between the ends take part; a run's place in its node's text depends on that
  // node's runs alone.
  std::set<web::NodeId> selected_nodes;
  for (const SelectionFragment& fragment : runs) {
    if (fragment.index >= start.fragment_index && fragment.index <= end.fragment_index) {
      selected_nodes.insert(fragment.node_id);
    }
  }
  std::vector<SelectionFragment> fragments;
  for (const SelectionFragment& fragment : runs) {
    // Runs of these nodes outside the selection are kept as well. Without the earlier ones,
    // place_fragments would match a repeated word at its first occurrence.
    if (selected_nodes.contains(fragment.node_id)) fragments.push_back(fragment);
  }
  std::map<web::NodeId, ProcessedText> texts;
  if (document != nullptr) texts = node_texts(*document, fragments);
  const std::vector<Placed> placed = place_fragments(fragments, texts);

  std::string out;
  std::optional<std::size_t> previous;
  for (std::size_t i = 0; i < fragments.size(); ++i) {
    const SelectionFragment& fragment = fragments[i];
    if (fragment.index < start.fragment_index || fragment.index > end.fragment_index) continue;
    const std::string_view text = fragment.run->text;
    // The start offset applies in the first fragment alone and the end offset in the last; those
    // between are taken whole. Cutting at character boundaries keeps the result from splitting a
    // UTF-8 sequence.
    const std::size_t from = web::floor_char_boundary(
        text, std::min<std::size_t>(fragment.index == start.fragment_index ? start.offset : 0, text.size()));
    const std::size_t to = web::floor_char_boundary(
        text, std::min<std::size_t>(fragment.index == end.fragment_index ? end.offset : text.size(), text.size()));
    // A fragment that adds no text is passed over before `previous` is set, so it brings no
    // separator either.
    if (from >= to) continue;
    if (previous) {
      const SelectionFragment& before = fragments[*previous];
      if (before.node_id == fragment.node_id) {
        const auto text_of = texts.find(fragment.node_id);
        if (text_of != texts.end() && placed[*previous].range && placed[i].range) {
          const std::size_t gap_start = placed[*previous].range->second;
          const std::size_t gap_end = placed[i].range->first;
          if (gap_start <= gap_end && gap_end <= text_of->second.text.size()) {
            // Layout can leave out the space at a line break, and it is put back from the node's
            // text: "one two" painted as "one" and "two" has ranges [0,3) and [4,7), so the gap is
            // one space.
            const std::string_view gap = std::string_view(text_of->second.text).substr(gap_start, gap_end - gap_start);
            bool blank = true;
            for (std::size_t at = 0; at < gap.size() && blank;) {
              const base::Utf8Char c = base::decode_utf8_at(gap, at);
              blank = base::is_unicode_white_space(c.code_point);
              at += c.length;
            }
            // A gap with other characters in it is text that was not painted as a run here, so it
            // is left out.
            if (blank) out += gap;
          }
        }
      } else if (document != nullptr &&
                 nearest_block_container(*document, before.node_id) !=
                     nearest_block_container(*document, fragment.node_id)) {
        // One line break parts two blocks, unless the text so far is empty or already ends in
        // white space. Different nodes within one block are joined with nothing between them.
        const bool ends_blank =
            !out.empty() && base::is_unicode_white_space(base::decode_utf8_before(out, out.size()).code_point);
        if (!ends_blank) out += '\n';
      }
    }
    out += text.substr(from, to - from);
    previous = i;
  }
  return out;
}

// Goes from painted bytes to processed text, then to raw bytes, then to UTF-16 units, which script
// offsets count in. For raw text "  hi" and offset 1 in the run "hi", the processed offset is 1,
// the raw byte is 3 and the result is 3.
std::size_t script_offset(const std::vector<SelectionFragment>& runs, const web::ViewDocument& document,
                          const SelectionPosition& position) {
  const std::string raw = document.text_content(position.node_id).value_or("");
  const web::ViewNode* node = document.node(position.node_id);
  const auto utf16 = [&](std::size_t bytes) { return base::utf16_offset_of_byte(raw, bytes); };
  if (node == nullptr || !node->kind.is_text()) return utf16(position.node_offset);
  const ProcessedText processed = processed_node_text(raw, preserves_white_space(*node->computed_style));
  std::size_t cursor = 0;
  for (const SelectionFragment& fragment : runs) {
    if (fragment.node_id != position.node_id) continue;
    // The same forward search as in place_fragments, so `runs` has to hold the node's runs from
    // its first one on, in paint order.
    const std::size_t at = processed.text.find(fragment.run->text, cursor);
    if (at == std::string::npos) continue;
    cursor = at + fragment.run->text.size();
    if (fragment.index != position.fragment_index) continue;
    // May equal the size of the text, which is valid because `raw` has an entry for the end.
    const std::size_t in_processed = std::min<std::size_t>(at + position.offset, processed.text.size());
    return utf16(processed.raw[in_processed]);
  }
  // The run could not be placed in the node's text: its painted bytes are the best measure left.
  return utf16(position.node_offset);
}

// Without a text the script clears the mirrored selection; otherwise it sets the text and both
// ends. Where the global object does not exist, it changes nothing.
std::string selection_mirror_script(const std::optional<std::string>& text, web::NodeId anchor_node,
                                    std::size_t anchor_offset, web::NodeId focus_node, std::size_t focus_offset) {
  if (!text) return "(function(){var s=globalThis.__morva_document_selection;if(s){s.clear();}return '';})()";
  // Dumping as JSON quotes and escapes the text, so its quotes, backslashes and line breaks stay
  // inside the string literal. The replace handler puts U+FFFD in place of invalid UTF-8, where
  // the default one would throw.
  return "(function(){var s=globalThis.__morva_document_selection;if(s){s.set(" + nlohmann::json(*text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "," + std::to_string(anchor_node) + "," + std::to_string(anchor_offset) + "," + std::to_string(focus_node) +
         "," + std::to_string(focus_offset) + ");}return '';})()";
}

}  // namespace morva::scene
