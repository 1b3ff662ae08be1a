// Every keyword enumeration of the style values, each described once: its enumerators with their
// JSON names, in declaration order (which is also the order of their numbers and of the names an
// "unknown variant" failure lists). Enumerators are the upper-camel-case form of the JSON name.
#pragma once

#include "morva-css/values/keyword.h"

// ---- Lengths ----
#define MORVA_CSS_LENGTH_UNIT(KW) \
  KW(Px, "px") KW(Em, "em") KW(Rem, "rem") KW(Vw, "vw") KW(Vh, "vh") KW(Vmin, "vmin") KW(Vmax, "vmax") KW(Zero, "zero")

// ---- Interaction, scrolling, paging ----
#define MORVA_CSS_USER_SELECT(KW) KW(Auto, "auto") KW(None, "none") KW(Text, "text") KW(All, "all")
#define MORVA_CSS_TOUCH_ACTION(KW)                                                                       \
  KW(Auto, "auto") KW(None, "none") KW(PanX, "pan_x") KW(PanY, "pan_y") KW(PinchZoom, "pinch_zoom")          \
  KW(PanXPanY, "pan_x_pan_y") KW(PanXPinchZoom, "pan_x_pinch_zoom") KW(PanYPinchZoom, "pan_y_pinch_zoom") \
  KW(PanXPanYPinchZoom, "pan_x_pan_y_pinch_zoom") KW(Manipulation, "manipulation")
#define MORVA_CSS_CARET_ANIMATION(KW) KW(Auto, "auto") KW(Manual, "manual")
#define MORVA_CSS_NONE_OR_AUTO(KW) KW(None, "none") KW(Auto, "auto")
#define MORVA_CSS_COLUMN_SPAN(KW) KW(None, "none") KW(All, "all")
#define MORVA_CSS_SCROLL_BEHAVIOR(KW) KW(Auto, "auto") KW(Smooth, "smooth")
#define MORVA_CSS_SCROLLBAR_WIDTH(KW) KW(Auto, "auto") KW(Thin, "thin") KW(None, "none")
#define MORVA_CSS_SCROLLBAR_GUTTER(KW) KW(Auto, "auto") KW(Stable, "stable") KW(Both, "both")
#define MORVA_CSS_BREAK_BETWEEN(KW) \
  KW(Auto, "auto") KW(Avoid, "avoid") KW(Always, "always") KW(Page, "page") KW(Column, "column")
#define MORVA_CSS_OVERFLOW_KIND(KW) \
  KW(Visible, "visible") KW(Hidden, "hidden") KW(Clip, "clip") KW(Scroll, "scroll") KW(Auto, "auto")
#define MORVA_CSS_TIMELINE_AXIS(KW) KW(Block, "block") KW(Inline, "inline") KW(X, "x") KW(Y, "y")

// ---- Text, font variants, emphasis, ruby ----
#define MORVA_CSS_FONT_VARIANT_CAPS(KW)                                                                  \
  KW(Normal, "normal") KW(SmallCaps, "small_caps") KW(AllSmallCaps, "all_small_caps")                      \
  KW(PetiteCaps, "petite_caps") KW(AllPetiteCaps, "all_petite_caps") KW(Unicase, "unicase")                \
  KW(TitlingCaps, "titling_caps")
#define MORVA_CSS_FONT_VARIANT_LIGATURES(KW) \
  KW(Normal, "normal") KW(None, "none") KW(CommonLigatures, "common_ligatures") KW(NoCommonLigatures, "no_common_ligatures")
#define MORVA_CSS_FONT_VARIANT_NUMERIC(KW)                                                                  \
  KW(Normal, "normal") KW(LiningNums, "lining_nums") KW(OldstyleNums, "oldstyle_nums")                        \
  KW(ProportionalNums, "proportional_nums") KW(TabularNums, "tabular_nums")                                  \
  KW(DiagonalFractions, "diagonal_fractions") KW(StackedFractions, "stacked_fractions") KW(Ordinal, "ordinal") \
  KW(SlashedZero, "slashed_zero")
#define MORVA_CSS_FONT_VARIANT_POSITION(KW) KW(Normal, "normal") KW(Sub, "sub") KW(Super, "super")
#define MORVA_CSS_FONT_VARIANT_EAST_ASIAN(KW)                                                            \
  KW(Normal, "normal") KW(Jis78, "jis78") KW(Jis83, "jis83") KW(Jis90, "jis90") KW(Jis04, "jis04")          \
  KW(Simplified, "simplified") KW(Traditional, "traditional") KW(FullWidth, "full_width")                 \
  KW(ProportionalWidth, "proportional_width") KW(Ruby, "ruby")
#define MORVA_CSS_FONT_VARIANT_ALTERNATES(KW) KW(Normal, "normal") KW(HistoricalForms, "historical_forms")
#define MORVA_CSS_FONT_VARIANT_EMOJI(KW) KW(Normal, "normal") KW(Text, "text") KW(Emoji, "emoji") KW(Unicode, "unicode")
#define MORVA_CSS_FONT_PALETTE(KW) KW(Normal, "normal") KW(Light, "light") KW(Dark, "dark")
#define MORVA_CSS_TEXT_WRAP_MODE(KW) KW(Wrap, "wrap") KW(Nowrap, "nowrap")
#define MORVA_CSS_TEXT_WRAP_STYLE(KW) KW(Auto, "auto") KW(Balance, "balance") KW(Stable, "stable") KW(Pretty, "pretty")
#define MORVA_CSS_WHITE_SPACE_COLLAPSE(KW) \
  KW(Collapse, "collapse") KW(Preserve, "preserve") KW(PreserveBreaks, "preserve_breaks") KW(BreakSpaces, "break_spaces")
#define MORVA_CSS_TEXT_DECORATION_SKIP_INK(KW) KW(Auto, "auto") KW(None, "none") KW(All, "all")
#define MORVA_CSS_TEXT_ALIGN_LAST(KW)                                                                  \
  KW(Auto, "auto") KW(Start, "start") KW(End, "end") KW(Left, "left") KW(Right, "right") KW(Center, "center") \
  KW(Justify, "justify")
#define MORVA_CSS_TEXT_AUTOSPACE(KW) KW(Normal, "normal") KW(NoAutospace, "no_autospace")
#define MORVA_CSS_TEXT_BOX_EDGE(KW)                                                                     \
  KW(Auto, "auto") KW(Text, "text") KW(Cap, "cap") KW(Ex, "ex") KW(Ideographic, "ideographic")              \
  KW(IdeographicInk, "ideographic_ink")
#define MORVA_CSS_TEXT_BOX_TRIM(KW) KW(None, "none") KW(Both, "both") KW(Start, "start") KW(End, "end")
#define MORVA_CSS_TEXT_SPACING_TRIM(KW) \
  KW(Normal, "normal") KW(SpaceAll, "space_all") KW(SpaceFirst, "space_first") KW(TrimStart, "trim_start")
#define MORVA_CSS_TEXT_EMPHASIS_POSITION(KW) KW(Over, "over") KW(Under, "under")
#define MORVA_CSS_LINE_BREAK(KW) \
  KW(Auto, "auto") KW(Loose, "loose") KW(Normal, "normal") KW(Strict, "strict") KW(Anywhere, "anywhere")
#define MORVA_CSS_RUBY_ALIGN(KW) \
  KW(SpaceAround, "space_around") KW(Start, "start") KW(Center, "center") KW(SpaceBetween, "space_between")
#define MORVA_CSS_MATH_STYLE(KW) KW(Normal, "normal") KW(Compact, "compact")
#define MORVA_CSS_SPEAK(KW) KW(Normal, "normal") KW(None, "none") KW(SpellOut, "spell_out")
// The tag of TextEmphasisStyle.
#define MORVA_CSS_TEXT_EMPHASIS_FILL(KW) KW(None, "none") KW(Filled, "filled") KW(Open, "open")

// ---- Containment, mask, corners, anchoring, transitions ----
#define MORVA_CSS_COLOR_SCHEME(KW) KW(Normal, "normal") KW(Light, "light") KW(Dark, "dark") KW(LightDark, "light_dark")
#define MORVA_CSS_CONTAIN(KW)                                                                         \
  KW(None, "none") KW(Strict, "strict") KW(Content, "content") KW(Size, "size") KW(Layout, "layout")       \
  KW(Style, "style") KW(Paint, "paint")
#define MORVA_CSS_CONTAINER_TYPE(KW) KW(Normal, "normal") KW(InlineSize, "inline_size") KW(Size, "size")
#define MORVA_CSS_MASK_COMPOSITE(KW) KW(Add, "add") KW(Subtract, "subtract") KW(Intersect, "intersect") KW(Exclude, "exclude")
#define MORVA_CSS_MASK_MODE(KW) KW(MatchSource, "match_source") KW(Luminance, "luminance") KW(Alpha, "alpha")
#define MORVA_CSS_MASK_TYPE(KW) KW(Luminance, "luminance") KW(Alpha, "alpha")
#define MORVA_CSS_BORDER_IMAGE_REPEAT(KW) KW(Stretch, "stretch") KW(Repeat, "repeat") KW(Round, "round") KW(Space, "space")
#define MORVA_CSS_CORNER_SHAPE(KW) KW(Round, "round") KW(Angle, "angle")
#define MORVA_CSS_VIEW_TRANSITION_GROUP(KW) KW(Normal, "normal") KW(Nearest, "nearest") KW(Contain, "contain")
#define MORVA_CSS_POSITION_TRY_ORDER(KW) KW(Normal, "normal")
#define MORVA_CSS_POSITION_VISIBILITY(KW) \
  KW(AnchorsVisible, "anchors_visible") KW(Always, "always") KW(NoOverflow, "no_overflow")
#define MORVA_CSS_ANIMATION_COMPOSITION(KW) KW(Replace, "replace") KW(Add, "add") KW(Accumulate, "accumulate")
#define MORVA_CSS_TRANSITION_BEHAVIOR(KW) KW(Normal, "normal") KW(AllowDiscrete, "allow_discrete")
#define MORVA_CSS_INTERPOLATE_SIZE(KW) KW(NumericOnly, "numeric_only") KW(AllowKeywords, "allow_keywords")
#define MORVA_CSS_BASELINE_SOURCE(KW) KW(Auto, "auto") KW(First, "first") KW(Last, "last")
#define MORVA_CSS_BOX_DECORATION_BREAK(KW) KW(Slice, "slice") KW(Clone, "clone")
#define MORVA_CSS_FIELD_SIZING(KW) KW(Fixed, "fixed") KW(Content, "content")
#define MORVA_CSS_IMAGE_ORIENTATION(KW) KW(FromImage, "from_image") KW(None, "none")
#define MORVA_CSS_PRINT_COLOR_ADJUST(KW) KW(Economy, "economy") KW(Exact, "exact")

// ---- Animations and transitions ----
#define MORVA_CSS_ANIMATION_DIRECTION(KW) \
  KW(Normal, "normal") KW(Reverse, "reverse") KW(Alternate, "alternate") KW(AlternateReverse, "alternate_reverse")
#define MORVA_CSS_ANIMATION_FILL_MODE(KW) KW(None, "none") KW(Forwards, "forwards") KW(Backwards, "backwards") KW(Both, "both")
#define MORVA_CSS_ANIMATION_PLAY_STATE(KW) KW(Running, "running") KW(Paused, "paused")
#define MORVA_CSS_STEP_POSITION(KW) KW(Start, "start") KW(End, "end")

// ---- Transforms, compositing ----
#define MORVA_CSS_TRANSFORM_STYLE(KW) KW(Flat, "flat") KW(Preserve3d, "preserve3d")
#define MORVA_CSS_BACKFACE_VISIBILITY(KW) KW(Visible, "visible") KW(Hidden, "hidden")
#define MORVA_CSS_ISOLATION(KW) KW(Auto, "auto") KW(Isolate, "isolate")

// ---- Box, outline, tables, lists, cursor, grid placement ----
#define MORVA_CSS_BORDER_STYLE(KW)                                                                    \
  KW(None, "none") KW(Solid, "solid") KW(Dashed, "dashed") KW(Dotted, "dotted") KW(Double, "double")      \
  KW(Groove, "groove") KW(Ridge, "ridge") KW(Inset, "inset") KW(Outset, "outset") KW(Hidden, "hidden")
#define MORVA_CSS_RESIZE(KW) KW(None, "none") KW(Both, "both") KW(Horizontal, "horizontal") KW(Vertical, "vertical")
#define MORVA_CSS_OBJECT_FIT(KW) \
  KW(Fill, "fill") KW(Contain, "contain") KW(Cover, "cover") KW(None, "none") KW(ScaleDown, "scale_down")
#define MORVA_CSS_IMAGE_RENDERING(KW) KW(Auto, "auto") KW(Pixelated, "pixelated") KW(CrispEdges, "crisp_edges")
#define MORVA_CSS_TABLE_LAYOUT(KW) KW(Auto, "auto") KW(Fixed, "fixed")
#define MORVA_CSS_CAPTION_SIDE(KW) KW(Top, "top") KW(Bottom, "bottom")
#define MORVA_CSS_EMPTY_CELLS(KW) KW(Show, "show") KW(Hide, "hide")
#define MORVA_CSS_LIST_STYLE_TYPE(KW)                                                                     \
  KW(Disc, "disc") KW(Circle, "circle") KW(Square, "square") KW(Decimal, "decimal")                          \
  KW(DecimalLeadingZero, "decimal_leading_zero") KW(LowerAlpha, "lower_alpha") KW(UpperAlpha, "upper_alpha") \
  KW(LowerRoman, "lower_roman") KW(UpperRoman, "upper_roman") KW(None, "none")
#define MORVA_CSS_LIST_STYLE_POSITION(KW) KW(Outside, "outside") KW(Inside, "inside")
#define MORVA_CSS_CURSOR_KIND(KW)                                                                          \
  KW(Auto, "auto") KW(Default, "default") KW(Pointer, "pointer") KW(Text, "text") KW(Move, "move")             \
  KW(NotAllowed, "not_allowed") KW(Wait, "wait") KW(Crosshair, "crosshair") KW(Help, "help")                 \
  KW(ColResize, "col_resize") KW(RowResize, "row_resize") KW(NResize, "n_resize") KW(SResize, "s_resize")    \
  KW(EResize, "e_resize") KW(WResize, "w_resize") KW(NeResize, "ne_resize") KW(NwResize, "nw_resize")        \
  KW(SeResize, "se_resize") KW(SwResize, "sw_resize") KW(Grab, "grab") KW(Grabbing, "grabbing")              \
  KW(ZoomIn, "zoom_in") KW(ZoomOut, "zoom_out") KW(None, "none")
#define MORVA_CSS_AUTO_NONE(KW) KW(Auto, "auto") KW(None, "none")
#define MORVA_CSS_GRID_AUTO_FLOW(KW) \
  KW(Row, "row") KW(Column, "column") KW(Dense, "dense") KW(RowDense, "row_dense") KW(ColumnDense, "column_dense")

// ---- Fonts ----
#define MORVA_CSS_FONT_STYLE(KW) KW(Normal, "normal") KW(Italic, "italic") KW(Oblique, "oblique")
#define MORVA_CSS_FONT_VARIANT(KW) KW(Normal, "normal") KW(SmallCaps, "small_caps")
#define MORVA_CSS_FONT_KERNING(KW) KW(Auto, "auto") KW(Normal, "normal") KW(None, "none")

// ---- Text ----
#define MORVA_CSS_TEXT_ALIGN(KW) \
  KW(Start, "start") KW(End, "end") KW(Left, "left") KW(Right, "right") KW(Center, "center") KW(Justify, "justify")
#define MORVA_CSS_TEXT_DECORATION_LINE(KW) \
  KW(None, "none") KW(Underline, "underline") KW(Overline, "overline") KW(LineThrough, "line_through")
#define MORVA_CSS_TEXT_DECORATION_STYLE(KW) \
  KW(Solid, "solid") KW(Double, "double") KW(Dotted, "dotted") KW(Dashed, "dashed") KW(Wavy, "wavy")
#define MORVA_CSS_TEXT_TRANSFORM(KW) \
  KW(None, "none") KW(Uppercase, "uppercase") KW(Lowercase, "lowercase") KW(Capitalize, "capitalize")
#define MORVA_CSS_WHITE_SPACE(KW)                                                                  \
  KW(Normal, "normal") KW(Nowrap, "nowrap") KW(Pre, "pre") KW(PreWrap, "pre_wrap") KW(PreLine, "pre_line") \
  KW(BreakSpaces, "break_spaces")
#define MORVA_CSS_TEXT_OVERFLOW(KW) KW(Clip, "clip") KW(Ellipsis, "ellipsis")
#define MORVA_CSS_WORD_BREAK(KW) \
  KW(Normal, "normal") KW(BreakAll, "break_all") KW(KeepAll, "keep_all") KW(BreakWord, "break_word")
#define MORVA_CSS_OVERFLOW_WRAP(KW) KW(Normal, "normal") KW(BreakWord, "break_word") KW(Anywhere, "anywhere")
#define MORVA_CSS_HYPHENS(KW) KW(None, "none") KW(Manual, "manual") KW(Auto, "auto")
#define MORVA_CSS_TEXT_UNDERLINE_POSITION(KW) KW(Auto, "auto") KW(Under, "under")
#define MORVA_CSS_TEXT_RENDERING(KW)                                                          \
  KW(Auto, "auto") KW(OptimizeSpeed, "optimize_speed") KW(OptimizeLegibility, "optimize_legibility") \
  KW(GeometricPrecision, "geometric_precision")

// ---- Flex, grid, alignment ----
#define MORVA_CSS_FLEX_DIRECTION(KW) \
  KW(Row, "row") KW(RowReverse, "row_reverse") KW(Column, "column") KW(ColumnReverse, "column_reverse")
#define MORVA_CSS_FLEX_WRAP(KW) KW(Nowrap, "nowrap") KW(Wrap, "wrap") KW(WrapReverse, "wrap_reverse")
#define MORVA_CSS_JUSTIFY_CONTENT(KW)                                                                   \
  KW(FlexStart, "flex_start") KW(FlexEnd, "flex_end") KW(Center, "center") KW(SpaceBetween, "space_between") \
  KW(SpaceAround, "space_around") KW(SpaceEvenly, "space_evenly")
#define MORVA_CSS_ALIGN_ITEMS(KW) \
  KW(Stretch, "stretch") KW(FlexStart, "flex_start") KW(FlexEnd, "flex_end") KW(Center, "center") KW(Baseline, "baseline")
#define MORVA_CSS_ALIGN_CONTENT(KW)                                                                   \
  KW(Stretch, "stretch") KW(FlexStart, "flex_start") KW(FlexEnd, "flex_end") KW(Center, "center")        \
  KW(SpaceBetween, "space_between") KW(SpaceAround, "space_around") KW(SpaceEvenly, "space_evenly")
// The one keyword type whose JSON names are written in upper camel case.
#define MORVA_CSS_ALIGN_ITEMS_SPECIFIED(KW) KW(Normal, "Normal") KW(Explicit, "Explicit")

// ---- Writing mode, blending, background boxes ----
#define MORVA_CSS_DIRECTION(KW) KW(Ltr, "ltr") KW(Rtl, "rtl")
#define MORVA_CSS_WRITING_MODE(KW) KW(HorizontalTb, "horizontal_tb") KW(VerticalRl, "vertical_rl") KW(VerticalLr, "vertical_lr")
#define MORVA_CSS_UNICODE_BIDI(KW)                                                                    \
  KW(Normal, "normal") KW(Embed, "embed") KW(BidiOverride, "bidi_override") KW(Isolate, "isolate")       \
  KW(IsolateOverride, "isolate_override") KW(Plaintext, "plaintext")
// CSS compositing's sixteen modes in their CSS order; the mode CSS calls "color" is "color_blend".
#define MORVA_CSS_BLEND_MODE(KW)                                                                       \
  KW(Normal, "normal") KW(Multiply, "multiply") KW(Screen, "screen") KW(Overlay, "overlay")               \
  KW(Darken, "darken") KW(Lighten, "lighten") KW(ColorDodge, "color_dodge") KW(ColorBurn, "color_burn")   \
  KW(HardLight, "hard_light") KW(SoftLight, "soft_light") KW(Difference, "difference")                   \
  KW(Exclusion, "exclusion") KW(Hue, "hue") KW(Saturation, "saturation") KW(ColorBlend, "color_blend")    \
  KW(Luminosity, "luminosity")
#define MORVA_CSS_BACKGROUND_ATTACHMENT(KW) KW(Scroll, "scroll") KW(Fixed, "fixed") KW(Local, "local")
#define MORVA_CSS_BACKGROUND_ORIGIN(KW) \
  KW(BorderBox, "border_box") KW(PaddingBox, "padding_box") KW(ContentBox, "content_box")
#define MORVA_CSS_BACKGROUND_CLIP(KW) \
  KW(BorderBox, "border_box") KW(PaddingBox, "padding_box") KW(ContentBox, "content_box") KW(Text, "text")

// ---- Display and box ----
#define MORVA_CSS_DISPLAY(KW)                                                                            \
  KW(Block, "block") KW(Inline, "inline") KW(InlineBlock, "inline_block") KW(Flex, "flex")                  \
  KW(InlineFlex, "inline_flex") KW(Grid, "grid") KW(InlineGrid, "inline_grid") KW(Table, "table")           \
  KW(TableRow, "table_row") KW(TableCell, "table_cell") KW(TableHeaderGroup, "table_header_group")         \
  KW(TableRowGroup, "table_row_group") KW(TableFooterGroup, "table_footer_group")                         \
  KW(TableCaption, "table_caption") KW(TableColumn, "table_column") KW(TableColumnGroup, "table_column_group") \
  KW(ListItem, "list_item") KW(None, "none") KW(Contents, "contents") KW(FlowRoot, "flow_root") \
  KW(InlineTable, "inline_table")
#define MORVA_CSS_BOX_ORIENT(KW) \
  KW(Horizontal, "horizontal") KW(Vertical, "vertical") KW(InlineAxis, "inline_axis") KW(BlockAxis, "block_axis")
#define MORVA_CSS_FONT_SMOOTHING(KW)                                                                 \
  KW(Auto, "auto") KW(None, "none") KW(Antialiased, "antialiased")                                     \
  KW(SubpixelAntialiased, "subpixel_antialiased") KW(Grayscale, "grayscale")
#define MORVA_CSS_BOX_SIZING(KW) KW(ContentBox, "content_box") KW(BorderBox, "border_box")
#define MORVA_CSS_VISIBILITY(KW) KW(Visible, "visible") KW(Hidden, "hidden") KW(Collapse, "collapse")
#define MORVA_CSS_POSITION_KIND(KW) \
  KW(Static, "static") KW(Relative, "relative") KW(Absolute, "absolute") KW(Fixed, "fixed") KW(Sticky, "sticky")
#define MORVA_CSS_FLOAT(KW) KW(None, "none") KW(Left, "left") KW(Right, "right")
#define MORVA_CSS_CLEAR(KW) KW(None, "none") KW(Left, "left") KW(Right, "right") KW(Both, "both")

// ---- Borders, backgrounds ----
#define MORVA_CSS_BORDER_COLLAPSE(KW) KW(Separate, "separate") KW(Collapse, "collapse")
#define MORVA_CSS_RADIAL_SHAPE(KW) KW(Circle, "circle") KW(Ellipse, "ellipse")
#define MORVA_CSS_BACKGROUND_REPEAT(KW) \
  KW(Repeat, "repeat") KW(NoRepeat, "no_repeat") KW(RepeatX, "repeat_x") KW(RepeatY, "repeat_y")

// The complete list of keyword enumerations: KW(Type, LIST).
#define MORVA_CSS_KEYWORD_TYPES(KW)                              \
  KW(LengthUnit, MORVA_CSS_LENGTH_UNIT)                          \
  KW(UserSelect, MORVA_CSS_USER_SELECT)                          \
  KW(TouchAction, MORVA_CSS_TOUCH_ACTION)                        \
  KW(CaretAnimation, MORVA_CSS_CARET_ANIMATION)                  \
  KW(NoneOrAuto, MORVA_CSS_NONE_OR_AUTO)                         \
  KW(ColumnSpan, MORVA_CSS_COLUMN_SPAN)                          \
  KW(ScrollBehavior, MORVA_CSS_SCROLL_BEHAVIOR)                  \
  KW(ScrollbarWidth, MORVA_CSS_SCROLLBAR_WIDTH)                  \
  KW(ScrollbarGutter, MORVA_CSS_SCROLLBAR_GUTTER)                \
  KW(BreakBetween, MORVA_CSS_BREAK_BETWEEN)                      \
  KW(OverflowKind, MORVA_CSS_OVERFLOW_KIND)                      \
  KW(TimelineAxis, MORVA_CSS_TIMELINE_AXIS)                      \
  KW(FontVariantCaps, MORVA_CSS_FONT_VARIANT_CAPS)               \
  KW(FontVariantLigatures, MORVA_CSS_FONT_VARIANT_LIGATURES)     \
  KW(FontVariantNumeric, MORVA_CSS_FONT_VARIANT_NUMERIC)         \
  KW(FontVariantPosition, MORVA_CSS_FONT_VARIANT_POSITION)       \
  KW(FontVariantEastAsian, MORVA_CSS_FONT_VARIANT_EAST_ASIAN)    \
  KW(FontVariantAlternates, MORVA_CSS_FONT_VARIANT_ALTERNATES)   \
  KW(FontVariantEmoji, MORVA_CSS_FONT_VARIANT_EMOJI)             \
  KW(FontPalette, MORVA_CSS_FONT_PALETTE)                        \
  KW(TextWrapMode, MORVA_CSS_TEXT_WRAP_MODE)                     \
  KW(TextWrapStyle, MORVA_CSS_TEXT_WRAP_STYLE)                   \
  KW(WhiteSpaceCollapse, MORVA_CSS_WHITE_SPACE_COLLAPSE)         \
  KW(TextDecorationSkipInk, MORVA_CSS_TEXT_DECORATION_SKIP_INK)  \
  KW(TextAlignLast, MORVA_CSS_TEXT_ALIGN_LAST)                   \
  KW(TextAutospace, MORVA_CSS_TEXT_AUTOSPACE)                    \
  KW(TextBoxEdge, MORVA_CSS_TEXT_BOX_EDGE)                       \
  KW(TextBoxTrim, MORVA_CSS_TEXT_BOX_TRIM)                       \
  KW(TextSpacingTrim, MORVA_CSS_TEXT_SPACING_TRIM)               \
  KW(TextEmphasisPosition, MORVA_CSS_TEXT_EMPHASIS_POSITION)     \
  KW(LineBreak, MORVA_CSS_LINE_BREAK)                            \
  KW(RubyAlign, MORVA_CSS_RUBY_ALIGN)                            \
  KW(MathStyle, MORVA_CSS_MATH_STYLE)                            \
  KW(Speak, MORVA_CSS_SPEAK)                                     \
  KW(TextEmphasisFill, MORVA_CSS_TEXT_EMPHASIS_FILL)             \
  KW(ColorScheme, MORVA_CSS_COLOR_SCHEME)                        \
  KW(Contain, MORVA_CSS_CONTAIN)                                 \
  KW(ContainerType, MORVA_CSS_CONTAINER_TYPE)                    \
  KW(MaskComposite, MORVA_CSS_MASK_COMPOSITE)                    \
  KW(MaskMode, MORVA_CSS_MASK_MODE)                              \
  KW(MaskType, MORVA_CSS_MASK_TYPE)                              \
  KW(BorderImageRepeat, MORVA_CSS_BORDER_IMAGE_REPEAT)           \
  KW(CornerShape, MORVA_CSS_CORNER_SHAPE)                        \
  KW(ViewTransitionGroup, MORVA_CSS_VIEW_TRANSITION_GROUP)       \
  KW(PositionTryOrder, MORVA_CSS_POSITION_TRY_ORDER)             \
  KW(PositionVisibility, MORVA_CSS_POSITION_VISIBILITY)          \
  KW(AnimationComposition, MORVA_CSS_ANIMATION_COMPOSITION)      \
  KW(TransitionBehavior, MORVA_CSS_TRANSITION_BEHAVIOR)          \
  KW(InterpolateSize, MORVA_CSS_INTERPOLATE_SIZE)                \
  KW(BaselineSource, MORVA_CSS_BASELINE_SOURCE)                  \
  KW(BoxDecorationBreak, MORVA_CSS_BOX_DECORATION_BREAK)         \
  KW(FieldSizing, MORVA_CSS_FIELD_SIZING)                        \
  KW(ImageOrientation, MORVA_CSS_IMAGE_ORIENTATION)              \
  KW(PrintColorAdjust, MORVA_CSS_PRINT_COLOR_ADJUST)             \
  KW(AnimationDirection, MORVA_CSS_ANIMATION_DIRECTION)          \
  KW(AnimationFillMode, MORVA_CSS_ANIMATION_FILL_MODE)           \
  KW(AnimationPlayState, MORVA_CSS_ANIMATION_PLAY_STATE)         \
  KW(StepPosition, MORVA_CSS_STEP_POSITION)                      \
  KW(TransformStyle, MORVA_CSS_TRANSFORM_STYLE)                  \
  KW(BackfaceVisibility, MORVA_CSS_BACKFACE_VISIBILITY)          \
  KW(Isolation, MORVA_CSS_ISOLATION)                             \
  KW(BorderStyle, MORVA_CSS_BORDER_STYLE)                        \
  KW(Resize, MORVA_CSS_RESIZE)                                   \
  KW(ObjectFit, MORVA_CSS_OBJECT_FIT)                            \
  KW(ImageRendering, MORVA_CSS_IMAGE_RENDERING)                  \
  KW(TableLayout, MORVA_CSS_TABLE_LAYOUT)                        \
  KW(CaptionSide, MORVA_CSS_CAPTION_SIDE)                        \
  KW(EmptyCells, MORVA_CSS_EMPTY_CELLS)                          \
  KW(ListStyleType, MORVA_CSS_LIST_STYLE_TYPE)                   \
  KW(ListStylePosition, MORVA_CSS_LIST_STYLE_POSITION)           \
  KW(CursorKind, MORVA_CSS_CURSOR_KIND)                          \
  KW(AutoNone, MORVA_CSS_AUTO_NONE)                              \
  KW(GridAutoFlow, MORVA_CSS_GRID_AUTO_FLOW)                     \
  KW(FontStyle, MORVA_CSS_FONT_STYLE)                            \
  KW(FontVariant, MORVA_CSS_FONT_VARIANT)                        \
  KW(FontKerning, MORVA_CSS_FONT_KERNING)                        \
  KW(TextAlign, MORVA_CSS_TEXT_ALIGN)                            \
  KW(TextDecorationLine, MORVA_CSS_TEXT_DECORATION_LINE)         \
  KW(TextDecorationStyle, MORVA_CSS_TEXT_DECORATION_STYLE)       \
  KW(TextTransform, MORVA_CSS_TEXT_TRANSFORM)                    \
  KW(WhiteSpace, MORVA_CSS_WHITE_SPACE)                          \
  KW(TextOverflow, MORVA_CSS_TEXT_OVERFLOW)                      \
  KW(WordBreak, MORVA_CSS_WORD_BREAK)                            \
  KW(OverflowWrap, MORVA_CSS_OVERFLOW_WRAP)                      \
  KW(Hyphens, MORVA_CSS_HYPHENS)                                 \
  KW(TextUnderlinePosition, MORVA_CSS_TEXT_UNDERLINE_POSITION)   \
  KW(TextRendering, MORVA_CSS_TEXT_RENDERING)                    \
  KW(FlexDirection, MORVA_CSS_FLEX_DIRECTION)                    \
  KW(FlexWrap, MORVA_CSS_FLEX_WRAP)                              \
  KW(JustifyContent, MORVA_CSS_JUSTIFY_CONTENT)                  \
  KW(AlignItems, MORVA_CSS_ALIGN_ITEMS)                          \
  KW(AlignContent, MORVA_CSS_ALIGN_CONTENT)                      \
  KW(AlignItemsSpecified, MORVA_CSS_ALIGN_ITEMS_SPECIFIED)       \
  KW(Direction, MORVA_CSS_DIRECTION)                             \
  KW(WritingMode, MORVA_CSS_WRITING_MODE)                        \
  KW(UnicodeBidi, MORVA_CSS_UNICODE_BIDI)                        \
  KW(BlendMode, MORVA_CSS_BLEND_MODE)                            \
  KW(BackgroundAttachment, MORVA_CSS_BACKGROUND_ATTACHMENT)      \
  KW(BackgroundOrigin, MORVA_CSS_BACKGROUND_ORIGIN)              \
  KW(BackgroundClip, MORVA_CSS_BACKGROUND_CLIP)                  \
  KW(Display, MORVA_CSS_DISPLAY)                                 \
  KW(BoxOrient, MORVA_CSS_BOX_ORIENT)                            \
  KW(FontSmoothing, MORVA_CSS_FONT_SMOOTHING)                    \
  KW(BoxSizing, MORVA_CSS_BOX_SIZING)                            \
  KW(Visibility, MORVA_CSS_VISIBILITY)                           \
  KW(PositionKind, MORVA_CSS_POSITION_KIND)                      \
  KW(Float, MORVA_CSS_FLOAT)                                     \
  KW(Clear, MORVA_CSS_CLEAR)                                     \
  KW(BorderCollapse, MORVA_CSS_BORDER_COLLAPSE)                  \
  KW(RadialShape, MORVA_CSS_RADIAL_SHAPE)                        \
  KW(BackgroundRepeat, MORVA_CSS_BACKGROUND_REPEAT)

namespace morva::css {

MORVA_CSS_KEYWORD_TYPES(MORVA_CSS_DECLARE_KEYWORD)

// Field-specific names under which other parts of the engine know some of the shared types.
using PointerEvents = AutoNone;
using ForcedColorAdjust = AutoNone;
using FontOpticalSizing = AutoNone;
using OverflowAnchor = AutoNone;
using FontSynthesis = AutoNone;
using Appearance = NoneOrAuto;
using Overlay = NoneOrAuto;
using RubyPosition = TextEmphasisPosition;
using MathShift = MathStyle;

// The name lookup of AutoNone under the name view hydration uses.
[[nodiscard]] inline base::Result<AutoNone> auto_none_from_name(std::string_view name) {
  return match_variant<AutoNone>(name);
}

}  // namespace morva::css
