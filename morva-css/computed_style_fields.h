// The fields of the computed style, described once. Each row is (member, Type, default, inheritance): the row's
// position is the field's index (0 to 308), its declaration order, the order of the JSON array form
// and of the keys the writer emits; the JSON key is the member name (`float_` is the key "float",
// the one name that is a C++ keyword). The record, its default, equality, the key lookup and the JSON
// reader and writer are all generated from this table; so are the text forms other code builds.
//
// Defaults are expressions of the field's type. Lengths are CSS pixels, factors and percentages plain
// floats (50 means 50 %). An absent optional means "not set" or the CSS keyword `auto`, as the
// property has it.
//
// Inheritance says what a child takes from its parent's computed style before its own user-agent
// defaults and declarations apply: Inherited fields are copied whole, Reset fields keep their default,
// and the text record (Text) passes on every member except its decorations and text-overflow, which
// reach descendants through the cascade's decoration carry instead.
#pragma once

// clang-format off
#define MORVA_COMPUTED_STYLE_FIELD_ROWS(R, X) \
  /* Box, layout and text. */ \
  R(X, display,                       Display,                                 Display::Inline, Reset) \
  R(X, box_orient,                    BoxOrient,                               BoxOrient::Vertical, Reset) \
  R(X, line_clamp,                    std::optional<std::uint32_t>,            std::nullopt, Reset) \
  R(X, webkit_font_smoothing,         FontSmoothing,                           FontSmoothing::Auto, Inherited) \
  R(X, moz_osx_font_smoothing,        FontSmoothing,                           FontSmoothing::Auto, Inherited) \
  R(X, webkit_tap_highlight_color,    std::optional<Color>,                    std::nullopt, Inherited) \
  R(X, box_sizing,                    BoxSizing,                               BoxSizing::ContentBox, Reset) \
  R(X, visibility,                    Visibility,                              Visibility::Visible, Inherited) \
  R(X, opacity,                       float,                                   1.0f, Reset) \
  R(X, position,                      PositionKind,                            PositionKind::Static, Reset) \
  R(X, top,                           std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, right,                         std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, bottom,                        std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, left,                          std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, z_index,                       std::optional<std::int32_t>,             std::nullopt, Reset) \
  R(X, float_,                        Float,                                   Float::None, Reset) \
  R(X, clear,                         Clear,                                   Clear::None, Reset) \
  R(X, width,                         std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, height,                        std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, min_width,                     std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, max_width,                     std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, min_height,                    std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, max_height,                    std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, aspect_ratio,                  std::optional<float>,                    std::nullopt, Reset) \
  R(X, margin,                        Sides<LengthPercentageAuto>,             Sides<LengthPercentageAuto>::all(LengthPercentageAuto::zero()), Reset) \
  R(X, padding,                       Sides<LengthPercentage>,                 Sides<LengthPercentage>::all(LengthPercentage::zero()), Reset) \
  R(X, border,                        Sides<Border>,                           Sides<Border>::all(Border{}), Reset) \
  R(X, border_radius,                 Corners<LengthPercentage>,               Corners<LengthPercentage>::all(LengthPercentage::zero()), Reset) \
  R(X, border_collapse,               BorderCollapse,                          BorderCollapse::Separate, Inherited) \
  R(X, border_spacing,                TwoFloats,                               TwoFloats{}, Inherited) \
  R(X, background_color,              Color,                                   Color::transparent(), Reset) \
  R(X, background_image,              std::vector<BackgroundImage>,            {}, Reset) \
  R(X, background_size,               std::vector<BackgroundSize>,             {}, Reset) \
  R(X, background_position,           std::vector<BackgroundPosition>,         {}, Reset) \
  R(X, background_repeat,             std::vector<BackgroundRepeat>,           {}, Reset) \
  R(X, background_clip,               BackgroundClip,                          BackgroundClip::BorderBox, Reset) \
  R(X, background_origin,             BackgroundOrigin,                        BackgroundOrigin::PaddingBox, Reset) \
  R(X, background_attachment,         BackgroundAttachment,                    BackgroundAttachment::Scroll, Reset) \
  R(X, background_blend_mode,         BlendMode,                               BlendMode::Normal, Reset) \
  R(X, color,                         Color,                                   Color::black(), Inherited) \
  R(X, fill,                          Color,                                   Color::black(), Inherited) \
  R(X, stroke,                        Color,                                   Color::transparent(), Inherited) \
  R(X, stroke_width,                  float,                                   1.0f, Inherited) \
  R(X, font,                          FontProperties,                          FontProperties::default_value(), Inherited) \
  R(X, text,                          TextProperties,                          TextProperties{}, Text) \
  R(X, line_height,                   LineHeight,                              LineHeight{}, Inherited) \
  R(X, vertical_align,                VerticalAlign,                           VerticalAlign{}, Reset) \
  R(X, text_shadow,                   std::vector<TextShadow>,                 {}, Inherited) \
  R(X, direction,                     Direction,                               Direction::Ltr, Inherited) \
  R(X, writing_mode,                  WritingMode,                             WritingMode::HorizontalTb, Inherited) \
  R(X, unicode_bidi,                  UnicodeBidi,                             UnicodeBidi::Normal, Reset) \
  R(X, flex_direction,                FlexDirection,                           FlexDirection::Row, Reset) \
  R(X, flex_wrap,                     FlexWrap,                                FlexWrap::Nowrap, Reset) \
  R(X, justify_content,               JustifyContent,                          JustifyContent::FlexStart, Reset) \
  R(X, align_items,                   AlignItems,                              AlignItems::Stretch, Reset) \
  R(X, align_items_specified,         AlignItemsSpecified,                     AlignItemsSpecified::Normal, Reset) \
  R(X, align_content,                 AlignContent,                            AlignContent::Stretch, Reset) \
  R(X, row_gap,                       float,                                   0.0f, Reset) \
  R(X, column_gap,                    float,                                   0.0f, Reset) \
  R(X, flex_grow,                     float,                                   0.0f, Reset) \
  R(X, flex_shrink,                   float,                                   1.0f, Reset) \
  R(X, flex_basis,                    std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, align_self,                    std::optional<AlignItems>,               std::nullopt, Reset) \
  R(X, order,                         std::int32_t,                            0, Reset) \
  R(X, justify_self,                  std::optional<AlignItems>,               std::nullopt, Reset) \
  R(X, justify_items,                 std::optional<AlignItems>,               std::nullopt, Reset) \
  R(X, grid_template_columns,         std::vector<GridTrackSize>,              {}, Reset) \
  R(X, grid_template_rows,            std::vector<GridTrackSize>,              {}, Reset) \
  R(X, grid_template_areas,           std::optional<std::vector<std::string>>, std::nullopt, Reset) \
  R(X, grid_auto_columns,             GridTrackSize,                           GridTrackSize{}, Reset) \
  R(X, grid_auto_rows,                GridTrackSize,                           GridTrackSize{}, Reset) \
  R(X, grid_auto_flow,                GridAutoFlow,                            GridAutoFlow::Row, Reset) \
  R(X, auto_fill_min_px,              std::optional<float>,                    std::nullopt, Reset) \
  R(X, auto_fit_min_px,               std::optional<float>,                    std::nullopt, Reset) \
  R(X, grid_column_start,             std::optional<std::int16_t>,             std::nullopt, Reset) \
  R(X, grid_column_end,               std::optional<std::int16_t>,             std::nullopt, Reset) \
  R(X, grid_row_start,                std::optional<std::int16_t>,             std::nullopt, Reset) \
  R(X, grid_row_end,                  std::optional<std::int16_t>,             std::nullopt, Reset) \
  R(X, grid_column_span,              std::optional<std::uint16_t>,            std::nullopt, Reset) \
  R(X, grid_row_span,                 std::optional<std::uint16_t>,            std::nullopt, Reset) \
  R(X, grid_area,                     std::optional<std::string>,              std::nullopt, Reset) \
  /* Paint, effects and interaction. */ \
  R(X, overflow,                      Overflow2D,                              Overflow2D{}, Reset) \
  R(X, clip_path,                     std::optional<ClipPath>,                 std::nullopt, Reset) \
  R(X, resize,                        Resize,                                  Resize::None, Reset) \
  R(X, box_shadow,                    std::vector<BoxShadow>,                  {}, Reset) \
  R(X, outline_width,                 float,                                   0.0f, Reset) \
  R(X, outline_style,                 BorderStyle,                             BorderStyle::None, Reset) \
  R(X, outline_style_specified,       bool,                                    false, Reset) \
  R(X, outline_color,                 Color,                                   Color::black(), Reset) \
  R(X, outline_offset,                float,                                   0.0f, Reset) \
  R(X, filter,                        std::vector<FilterFunction>,             {}, Reset) \
  R(X, backdrop_filter,               std::vector<FilterFunction>,             {}, Reset) \
  R(X, mix_blend_mode,                BlendMode,                               BlendMode::Normal, Reset) \
  R(X, isolation,                     Isolation,                               Isolation::Auto, Reset) \
  R(X, transform,                     std::vector<TransformFunction>,          {}, Reset) \
  R(X, transform_origin,              TransformOrigin,                         TransformOrigin{}, Reset) \
  R(X, transform_style,               TransformStyle,                          TransformStyle::Flat, Reset) \
  R(X, perspective,                   std::optional<float>,                    std::nullopt, Reset) \
  R(X, perspective_origin,            TransformOrigin,                         TransformOrigin{}, Reset) \
  R(X, backface_visibility,           BackfaceVisibility,                      BackfaceVisibility::Visible, Reset) \
  R(X, rotate,                        std::optional<AngleUnit>,                std::nullopt, Reset) \
  R(X, scale,                         std::optional<TwoFloats>,                std::nullopt, Reset) \
  R(X, translate,                     std::optional<TwoLengthPercentages>,     std::nullopt, Reset) \
  R(X, transition,                    std::vector<TransitionSpec>,             {}, Reset) \
  R(X, animation,                     std::vector<AnimationSpec>,              {}, Reset) \
  R(X, will_change,                   WillChange,                              WillChange{}, Reset) \
  R(X, object_fit,                    ObjectFit,                               ObjectFit::Fill, Reset) \
  R(X, object_position,               ObjectPosition,                          ObjectPosition{}, Reset) \
  R(X, image_rendering,               ImageRendering,                          ImageRendering::Auto, Reset) \
  R(X, table_layout,                  TableLayout,                             TableLayout::Auto, Reset) \
  R(X, caption_side,                  CaptionSide,                             CaptionSide::Top, Inherited) \
  R(X, empty_cells,                   EmptyCells,                              EmptyCells::Show, Inherited) \
  R(X, list_style_type,               ListStyleType,                           ListStyleType::Disc, Inherited) \
  R(X, list_style_position,           ListStylePosition,                       ListStylePosition::Outside, Inherited) \
  R(X, list_style_image,              std::optional<std::string>,              std::nullopt, Inherited) \
  R(X, cursor,                        CursorKind,                              CursorKind::Auto, Inherited) \
  R(X, pointer_events,                PointerEvents,                           PointerEvents::Auto, Inherited) \
  R(X, user_select,                   UserSelect,                              UserSelect::Auto, Reset) \
  R(X, touch_action,                  TouchAction,                             TouchAction::Auto, Reset) \
  R(X, caret_color,                   CaretColor,                              CaretColor{}, Inherited) \
  R(X, column_count,                  std::optional<std::uint32_t>,            std::nullopt, Reset) \
  R(X, column_width,                  std::optional<float>,                    std::nullopt, Reset) \
  R(X, column_rule_width,             float,                                   0.0f, Reset) \
  R(X, column_rule_style,             BorderStyle,                             BorderStyle::None, Reset) \
  R(X, column_rule_color,             Color,                                   Color::black(), Reset) \
  R(X, column_span,                   ColumnSpan,                              ColumnSpan::None, Reset) \
  R(X, content,                       ContentValue,                            ContentValue{}, Reset) \
  R(X, scroll_behavior,               ScrollBehavior,                          ScrollBehavior::Auto, Reset) \
  R(X, overscroll_behavior,           Overflow2D,                              Overflow2D{}, Reset) \
  R(X, scroll_margin,                 Sides<float>,                            Sides<float>::all(0.0f), Reset) \
  R(X, scroll_padding,                Sides<LengthPercentageAuto>,             Sides<LengthPercentageAuto>::all(LengthPercentageAuto::automatic()), Reset) \
  R(X, scrollbar_width,               ScrollbarWidth,                          ScrollbarWidth::Auto, Reset) \
  R(X, scrollbar_color,               std::optional<ScrollbarColor>,           std::nullopt, Reset) \
  R(X, break_before,                  BreakBetween,                            BreakBetween::Auto, Reset) \
  R(X, break_after,                   BreakBetween,                            BreakBetween::Auto, Reset) \
  R(X, break_inside,                  BreakBetween,                            BreakBetween::Auto, Reset) \
  R(X, orphans,                       std::uint32_t,                           2, Inherited) \
  R(X, widows,                        std::uint32_t,                           2, Inherited) \
  R(X, appearance,                    Appearance,                              Appearance::None, Reset) \
  R(X, accent_color,                  AccentColor,                             AccentColor{}, Inherited) \
  R(X, color_scheme,                  ColorScheme,                             ColorScheme::Normal, Inherited) \
  R(X, contain,                       Contain,                                 Contain::None, Reset) \
  R(X, container_type,                ContainerType,                           ContainerType::Normal, Reset) \
  R(X, container_name,                std::optional<std::string>,              std::nullopt, Reset) \
  R(X, forced_color_adjust,           ForcedColorAdjust,                       ForcedColorAdjust::Auto, Inherited) \
  R(X, text_emphasis_style,           TextEmphasisStyle,                       TextEmphasisStyle{}, Inherited) \
  R(X, text_emphasis_color,           Color,                                   Color::black(), Inherited) \
  R(X, text_emphasis_position,        TextEmphasisPosition,                    TextEmphasisPosition::Over, Inherited) \
  /* Logical (flow-relative) and newer properties. */ \
  R(X, block_size,                    std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, inline_size,                   std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, min_block_size,                std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, min_inline_size,               std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, max_block_size,                std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, max_inline_size,               std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, margin_block_start,            LengthPercentageAuto,                    LengthPercentageAuto::zero(), Reset) \
  R(X, margin_block_end,              LengthPercentageAuto,                    LengthPercentageAuto::zero(), Reset) \
  R(X, margin_inline_start,           LengthPercentageAuto,                    LengthPercentageAuto::zero(), Reset) \
  R(X, margin_inline_end,             LengthPercentageAuto,                    LengthPercentageAuto::zero(), Reset) \
  R(X, padding_block_start,           LengthPercentage,                        LengthPercentage::zero(), Reset) \
  R(X, padding_block_end,             LengthPercentage,                        LengthPercentage::zero(), Reset) \
  R(X, padding_inline_start,          LengthPercentage,                        LengthPercentage::zero(), Reset) \
  R(X, padding_inline_end,            LengthPercentage,                        LengthPercentage::zero(), Reset) \
  R(X, border_block_start_width,      float,                                   0.0f, Reset) \
  R(X, border_block_end_width,        float,                                   0.0f, Reset) \
  R(X, border_inline_start_width,     float,                                   0.0f, Reset) \
  R(X, border_inline_end_width,       float,                                   0.0f, Reset) \
  R(X, border_block_start_style,      BorderStyle,                             BorderStyle::None, Reset) \
  R(X, border_block_end_style,        BorderStyle,                             BorderStyle::None, Reset) \
  R(X, border_inline_start_style,     BorderStyle,                             BorderStyle::None, Reset) \
  R(X, border_inline_end_style,       BorderStyle,                             BorderStyle::None, Reset) \
  R(X, border_block_start_color,      Color,                                   Color::black(), Reset) \
  R(X, border_block_end_color,        Color,                                   Color::black(), Reset) \
  R(X, border_inline_start_color,     Color,                                   Color::black(), Reset) \
  R(X, border_inline_end_color,       Color,                                   Color::black(), Reset) \
  R(X, inset_block_start,             std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, inset_block_end,               std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, inset_inline_start,            std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, inset_inline_end,              std::optional<LengthPercentageAuto>,     std::nullopt, Reset) \
  R(X, border_image_source,           std::optional<std::string>,              std::nullopt, Reset) \
  R(X, border_image_slice,            float,                                   100.0f, Reset) \
  R(X, border_image_width,            float,                                   1.0f, Reset) \
  R(X, border_image_outset,           float,                                   0.0f, Reset) \
  R(X, border_image_repeat,           BorderImageRepeat,                       BorderImageRepeat::Stretch, Reset) \
  R(X, border_start_start_radius,     LengthPercentage,                        LengthPercentage::zero(), Reset) \
  R(X, border_start_end_radius,       LengthPercentage,                        LengthPercentage::zero(), Reset) \
  R(X, border_end_start_radius,       LengthPercentage,                        LengthPercentage::zero(), Reset) \
  R(X, border_end_end_radius,         LengthPercentage,                        LengthPercentage::zero(), Reset) \
  R(X, font_optical_sizing,           FontOpticalSizing,                       FontOpticalSizing::Auto, Inherited) \
  R(X, font_synthesis_weight,         FontSynthesis,                           FontSynthesis::Auto, Inherited) \
  R(X, font_synthesis_style,          FontSynthesis,                           FontSynthesis::Auto, Inherited) \
  R(X, font_synthesis_small_caps,     FontSynthesis,                           FontSynthesis::Auto, Inherited) \
  R(X, font_variant_caps,             FontVariantCaps,                         FontVariantCaps::Normal, Inherited) \
  R(X, font_variant_ligatures,        FontVariantLigatures,                    FontVariantLigatures::Normal, Inherited) \
  R(X, font_variant_numeric,          FontVariantNumeric,                      FontVariantNumeric::Normal, Inherited) \
  R(X, font_variant_position,         FontVariantPosition,                     FontVariantPosition::Normal, Inherited) \
  R(X, font_variant_east_asian,       FontVariantEastAsian,                    FontVariantEastAsian::Normal, Inherited) \
  R(X, font_variant_alternates,       FontVariantAlternates,                   FontVariantAlternates::Normal, Inherited) \
  R(X, font_variant_emoji,            FontVariantEmoji,                        FontVariantEmoji::Normal, Inherited) \
  R(X, font_language_override,        std::optional<std::string>,              std::nullopt, Inherited) \
  R(X, font_palette,                  FontPalette,                             FontPalette::Normal, Inherited) \
  R(X, mask_image,                    std::vector<std::string>,                {}, Reset) \
  R(X, mask_size,                     std::vector<BackgroundSize>,             {}, Reset) \
  R(X, mask_position,                 std::vector<BackgroundPosition>,         {}, Reset) \
  R(X, mask_repeat,                   std::vector<BackgroundRepeat>,           {}, Reset) \
  R(X, mask_origin,                   BackgroundOrigin,                        BackgroundOrigin::PaddingBox, Reset) \
  R(X, mask_clip,                     BackgroundClip,                          BackgroundClip::BorderBox, Reset) \
  R(X, mask_composite,                MaskComposite,                           MaskComposite::Add, Reset) \
  R(X, mask_mode,                     MaskMode,                                MaskMode::MatchSource, Reset) \
  R(X, mask_type,                     MaskType,                                MaskType::Luminance, Reset) \
  R(X, text_wrap_mode,                TextWrapMode,                            TextWrapMode::Wrap, Inherited) \
  R(X, text_wrap_style,               TextWrapStyle,                           TextWrapStyle::Auto, Inherited) \
  R(X, white_space_collapse,          WhiteSpaceCollapse,                      WhiteSpaceCollapse::Collapse, Inherited) \
  R(X, text_decoration_skip_ink,      TextDecorationSkipInk,                   TextDecorationSkipInk::Auto, Reset) \
  R(X, text_align_last,               TextAlignLast,                           TextAlignLast::Auto, Reset) \
  R(X, text_autospace,                TextAutospace,                           TextAutospace::NoAutospace, Inherited) \
  R(X, text_box_edge,                 TextBoxEdge,                             TextBoxEdge::Auto, Reset) \
  R(X, text_box_trim,                 TextBoxTrim,                             TextBoxTrim::None, Reset) \
  R(X, text_spacing_trim,             TextSpacingTrim,                         TextSpacingTrim::Normal, Inherited) \
  R(X, overflow_anchor,               OverflowAnchor,                          OverflowAnchor::Auto, Reset) \
  R(X, overflow_clip_margin,          float,                                   0.0f, Reset) \
  R(X, overflow_block,                OverflowKind,                            OverflowKind::Visible, Reset) \
  R(X, overflow_inline,               OverflowKind,                            OverflowKind::Visible, Reset) \
  R(X, offset_path,                   std::optional<std::string>,              std::nullopt, Reset) \
  R(X, offset_distance,               float,                                   0.0f, Reset) \
  R(X, offset_rotate,                 std::optional<std::string>,              std::nullopt, Reset) \
  R(X, offset_anchor,                 std::optional<std::string>,              std::nullopt, Reset) \
  R(X, offset_position,               std::optional<std::string>,              std::nullopt, Reset) \
  R(X, scroll_margin_block_start,     float,                                   0.0f, Reset) \
  R(X, scroll_margin_block_end,       float,                                   0.0f, Reset) \
  R(X, scroll_margin_inline_start,    float,                                   0.0f, Reset) \
  R(X, scroll_margin_inline_end,      float,                                   0.0f, Reset) \
  R(X, scroll_padding_block_start,    LengthPercentageAuto,                    LengthPercentageAuto::automatic(), Reset) \
  R(X, scroll_padding_block_end,      LengthPercentageAuto,                    LengthPercentageAuto::automatic(), Reset) \
  R(X, scroll_padding_inline_start,   LengthPercentageAuto,                    LengthPercentageAuto::automatic(), Reset) \
  R(X, scroll_padding_inline_end,     LengthPercentageAuto,                    LengthPercentageAuto::automatic(), Reset) \
  R(X, scroll_timeline_axis,          TimelineAxis,                            TimelineAxis::Block, Reset) \
  R(X, scroll_timeline_name,          std::optional<std::string>,              std::nullopt, Reset) \
  R(X, scroll_initial_target,         std::optional<std::string>,              std::nullopt, Reset) \
  R(X, scroll_marker_group,           std::optional<std::string>,              std::nullopt, Reset) \
  R(X, scroll_target_group,           std::optional<std::string>,              std::nullopt, Reset) \
  R(X, contain_intrinsic_width,       std::optional<float>,                    std::nullopt, Reset) \
  R(X, contain_intrinsic_height,      std::optional<float>,                    std::nullopt, Reset) \
  R(X, contain_intrinsic_inline_size, std::optional<float>,                    std::nullopt, Reset) \
  R(X, contain_intrinsic_block_size,  std::optional<float>,                    std::nullopt, Reset) \
  R(X, contain_intrinsic_size,        std::optional<float>,                    std::nullopt, Reset) \
  R(X, corner_top_left_shape,         CornerShape,                             CornerShape::Round, Reset) \
  R(X, corner_top_right_shape,        CornerShape,                             CornerShape::Round, Reset) \
  R(X, corner_bottom_left_shape,      CornerShape,                             CornerShape::Round, Reset) \
  R(X, corner_bottom_right_shape,     CornerShape,                             CornerShape::Round, Reset) \
  R(X, corner_start_start_shape,      CornerShape,                             CornerShape::Round, Reset) \
  R(X, corner_start_end_shape,        CornerShape,                             CornerShape::Round, Reset) \
  R(X, corner_end_start_shape,        CornerShape,                             CornerShape::Round, Reset) \
  R(X, corner_end_end_shape,          CornerShape,                             CornerShape::Round, Reset) \
  R(X, view_transition_name,          std::optional<std::string>,              std::nullopt, Reset) \
  R(X, view_transition_class,         std::optional<std::string>,              std::nullopt, Reset) \
  R(X, view_transition_group,         ViewTransitionGroup,                     ViewTransitionGroup::Normal, Reset) \
  R(X, view_timeline_axis,            TimelineAxis,                            TimelineAxis::Block, Reset) \
  R(X, view_timeline_inset,           std::optional<std::string>,              std::nullopt, Reset) \
  R(X, view_timeline_name,            std::optional<std::string>,              std::nullopt, Reset) \
  R(X, position_anchor,               std::optional<std::string>,              std::nullopt, Reset) \
  R(X, position_area,                 std::optional<std::string>,              std::nullopt, Reset) \
  R(X, position_try_fallbacks,        std::optional<std::string>,              std::nullopt, Reset) \
  R(X, position_try_order,            PositionTryOrder,                        PositionTryOrder::Normal, Reset) \
  R(X, position_visibility,           PositionVisibility,                      PositionVisibility::AnchorsVisible, Reset) \
  R(X, overscroll_behavior_block,     OverflowKind,                            OverflowKind::Auto, Reset) \
  R(X, overscroll_behavior_inline,    OverflowKind,                            OverflowKind::Auto, Reset) \
  R(X, anchor_name,                   std::optional<std::string>,              std::nullopt, Reset) \
  R(X, anchor_scope,                  std::optional<std::string>,              std::nullopt, Reset) \
  /* The rest, in alphabetical order. */ \
  R(X, animation_composition,         AnimationComposition,                    AnimationComposition::Replace, Reset) \
  R(X, animation_range_start,         std::optional<std::string>,              std::nullopt, Reset) \
  R(X, animation_range_end,           std::optional<std::string>,              std::nullopt, Reset) \
  R(X, animation_timeline,            std::optional<std::string>,              std::nullopt, Reset) \
  R(X, app_region,                    std::optional<std::string>,              std::nullopt, Reset) \
  R(X, baseline_source,               BaselineSource,                          BaselineSource::Auto, Reset) \
  R(X, box_decoration_break,          BoxDecorationBreak,                      BoxDecorationBreak::Slice, Reset) \
  R(X, caret_animation,               CaretAnimation,                          CaretAnimation::Auto, Reset) \
  R(X, clip,                          std::optional<std::string>,              std::nullopt, Reset) \
  R(X, dynamic_range_limit,           std::optional<std::string>,              std::nullopt, Reset) \
  R(X, field_sizing,                  FieldSizing,                             FieldSizing::Fixed, Reset) \
  R(X, hyphenate_character,           std::optional<std::string>,              std::nullopt, Inherited) \
  R(X, hyphenate_limit_chars,         std::optional<std::string>,              std::nullopt, Inherited) \
  R(X, image_orientation,             ImageOrientation,                        ImageOrientation::FromImage, Inherited) \
  R(X, initial_letter,                std::optional<std::string>,              std::nullopt, Reset) \
  R(X, interactivity,                 std::optional<std::string>,              std::nullopt, Reset) \
  R(X, interest_delay_start,          std::optional<std::string>,              std::nullopt, Reset) \
  R(X, interest_delay_end,            std::optional<std::string>,              std::nullopt, Reset) \
  R(X, interpolate_size,              InterpolateSize,                         InterpolateSize::NumericOnly, Reset) \
  R(X, line_break,                    LineBreak,                               LineBreak::Auto, Inherited) \
  R(X, math_depth,                    std::int32_t,                            0, Inherited) \
  R(X, math_shift,                    MathShift,                               MathShift::Normal, Reset) \
  R(X, math_style,                    MathStyle,                               MathStyle::Normal, Inherited) \
  R(X, object_view_box,               std::optional<std::string>,              std::nullopt, Reset) \
  R(X, overlay,                       Overlay,                                 Overlay::None, Reset) \
  R(X, print_color_adjust,            PrintColorAdjust,                        PrintColorAdjust::Economy, Inherited) \
  R(X, reading_flow,                  std::optional<std::string>,              std::nullopt, Inherited) \
  R(X, reading_order,                 std::int32_t,                            0, Inherited) \
  R(X, ruby_align,                    RubyAlign,                               RubyAlign::SpaceAround, Inherited) \
  R(X, ruby_position,                 RubyPosition,                            RubyPosition::Over, Inherited) \
  R(X, scrollbar_gutter,              ScrollbarGutter,                         ScrollbarGutter::Auto, Reset) \
  R(X, shape_image_threshold,         float,                                   0.0f, Reset) \
  R(X, shape_margin,                  float,                                   0.0f, Reset) \
  R(X, shape_outside,                 std::optional<std::string>,              std::nullopt, Reset) \
  R(X, speak,                         Speak,                                   Speak::Normal, Inherited) \
  R(X, timeline_scope,                std::optional<std::string>,              std::nullopt, Reset) \
  R(X, transition_behavior,           TransitionBehavior,                      TransitionBehavior::Normal, Reset) \
  R(X, zoom,                          float,                                   1.0f, Reset) \
  /* A gap's share of the container's content box, in percent, added to row_gap or column_gap in px. */ \
  R(X, row_gap_percentage,            float,                                   0.0f, Reset) \
  R(X, column_gap_percentage,         float,                                   0.0f, Reset) \
  /* Whether blockification (of a float, a positioned box or a flex or grid item) turned an inline-level */ \
  /* display into a block-level one: an absolutely positioned box keeps its place on its line if so. */ \
  R(X, blockified_from_inline,        bool,                                    false, Reset)
// clang-format on

// The table without its inheritance column: X(member, Type, default).
#define MORVA_CSS_FIELD_ROW3(X, member, Type, init, inheritance) X(member, Type, init)
// The row macro goes in by name, without parentheses, so it stays unexpanded until the table
// writes R(X, ...) for each row. For example, the opacity row becomes X(opacity, float, 1.0f),
// with Reset dropped. Nothing separates the expansions, so X has to supply its own semicolon or
// comma. Angle brackets and braces do not shield commas from the preprocessor: a Type such as
// std::pair<A, B> or a default such as {1, 2} would split into extra arguments and break the row,
// while commas inside parentheses are fine.
#define MORVA_COMPUTED_STYLE_FIELDS(X) MORVA_COMPUTED_STYLE_FIELD_ROWS(MORVA_CSS_FIELD_ROW3, X)

// The whole table: X(member, Type, default, inheritance).
#define MORVA_CSS_FIELD_ROW4(X, member, Type, init, inheritance) X(member, Type, init, inheritance)
// The inheritance column reaches X as a bare token, one of Inherited, Reset or Text, so X can
// paste it onto a name to choose a handler for each row: color gives X(color, Color,
// Color::black(), Inherited), and text is the one row that gives Text. A new token in the table
// needs a matching case in every X used here. Both forms walk the same rows, so a field's position
// is the same in either. X's own body cannot invoke either form, because the preprocessor does not
// expand the row table again inside its own expansion.
#define MORVA_COMPUTED_STYLE_FIELDS_WITH_INHERITANCE(X) MORVA_COMPUTED_STYLE_FIELD_ROWS(MORVA_CSS_FIELD_ROW4, X)
