// A visitor made of lambdas, one per alternative of a std::variant:
// std::visit(base::Overloaded{[](const A&) { ... }, [](const B&) { ... }}, value).
#pragma once

namespace morva::base {

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
// C++20 deduces this for an aggregate by itself; clang 16 (the fuzz build's compiler) still needs the guide.
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace morva::base
