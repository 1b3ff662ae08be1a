// The scripts page construction evaluates besides the DOM shim's, compiled into the library from page/scripts/.
#pragma once

#include <string_view>

namespace morva::scene {

extern const std::string_view kStorageDenialScript;
extern const std::string_view kBrowserCompatibilityScript;
extern const std::string_view kSignInDrainScript;

}  // namespace morva::scene
