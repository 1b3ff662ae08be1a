// The generic forms a member's type can take in JSON, as the readers and writers of the descriptions
// (codec.h, text_codec.h, text_decoder.h) tell them apart.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-base/record.h"

namespace morva::base::json::forms {

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class T>
inline constexpr bool kIsVector = false;
template <class T>
inline constexpr bool kIsVector<std::vector<T>> = true;

template <class T>
inline constexpr bool kIsArray = false;
template <class T, std::size_t N>
inline constexpr bool kIsArray<std::array<T, N>> = true;

// A list written as a JSON array: a vector or a fixed-size array.
template <class T>
inline constexpr bool kIsList = kIsVector<T> || kIsArray<T>;

template <class T>
inline constexpr bool kIsPair = false;
template <class A, class B>
inline constexpr bool kIsPair<std::pair<A, B>> = true;

template <class T>
inline constexpr bool kIsStringMap = false;
template <class T>
inline constexpr bool kIsStringMap<std::unordered_map<std::string, T>> = true;

// A tagged value's description (record.h `Variant`), as opposed to a record's.
template <class T>
inline constexpr bool kIsVariantDesc = false;
template <class R, class K, class O, class... A>
inline constexpr bool kIsVariantDesc<Variant<R, K, O, A...>> = true;

}  // namespace morva::base::json::forms
