// A visitor made of lambdas, one per alternative of a std::variant:
// std::visit(base::Overloaded{[](const A&) { ... }, [](const B&) { ... }}, value).
#pragma once

namespace morva::base {

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace morva::base
