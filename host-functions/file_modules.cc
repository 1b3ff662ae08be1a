#include "host-functions/file_modules.h"

#include "host-functions/app_profile.h"
#include "host-functions/modules/fs/fs.h"
#include "host-functions/modules/process/process.h"
#include "host-functions/modules/shell/shell.h"

namespace morva::host {

namespace fs = std::filesystem;

std::shared_ptr<scene::ChildProcessRegistry> build_file_modules(HostCallContext& context, std::string_view page_url,
                                                                const std::optional<fs::path>& app_root,
                                                                FileModuleSeams seams) {
  auto files = std::make_shared<FileModuleState>();
  files->dialog = seams.dialog ? std::move(seams.dialog) : platform::desktop_file_open_dialog();
  context.fs.state = files;
  if (!app_root) return nullptr;
  const HostAppProfile& profile = *context.profile;
  const std::vector<fs::path> extra_roots = expand_fs_roots(profile);

  if (std::expected<FileAccessPolicy, HostError> policy = file_access_policy_for(*app_root, extra_roots)) {
    if (const std::optional<std::string> home = home_folder()) {
      const fs::path file = grants_file_path(*home, vault_keychain_service(page_url, profile), policy->app_root);
      std::vector<fs::path> stored = read_grants_file(file);
      (void)policy->grants->replace(stored);
      const std::string label = profile.name ? *profile.name : profile.app_id ? *profile.app_id : "This app";
      policy->prompter =
          std::make_shared<FileGrantDialog>(label, file, std::move(stored), std::move(seams.grant_question));
    }
    files->policy = std::move(*policy);
  }
  if (std::expected<FileAccessPolicy, HostError> policy = file_access_policy_for(*app_root, extra_roots)) {
    context.shell.state = std::make_shared<ShellHost>(ShellHost{std::move(*policy), std::make_shared<ShellJobRegistry>()});
  }
  std::expected<FileAccessPolicy, HostError> policy = file_access_policy_for(*app_root, extra_roots);
  if (!policy) return nullptr;
  auto registry = std::make_shared<scene::ChildProcessRegistry>();
  context.process.state = std::make_shared<ProcessHost>(std::move(*policy), registry);
  return registry;
}

}  // namespace morva::host
