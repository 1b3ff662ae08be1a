/*
 * Adapts load_remote_package to the page loader's callback: a loaded package is moved out,
 * NotAPackage becomes an empty optional, and errors pass through.
 */
#include "zuno-shell/package/scene_remote_loader.h"

#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "zuno-shell/package/remote_morva/remote_package.h"

namespace zuno::shell {

morva::scene::RemotePackageLoader shell_remote_package_loader() {
  // Shared ownership lets copies of the returned callable use one client and keep it alive.
  auto client = std::make_shared<const morva::net::HttpClient>(remote_package_client_options());
  return [client](const morva::net::HttpClient&,
                  const std::string& url) -> morva::base::Result<std::optional<morva::ir::IrPackage>> {
    MORVA_TRY_ASSIGN(RemotePackageOutcome outcome, load_remote_package(*client, url));
    if (auto* package = std::get_if<morva::ir::IrPackage>(&outcome)) return std::move(*package);
    return std::nullopt;
  };
}

}  // namespace zuno::shell
