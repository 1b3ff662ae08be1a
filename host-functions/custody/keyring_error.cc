/*
 * Reduces a store failure to one line and files it under the caller's operation.
 */
#include "host-functions/custody/keyring_error.h"

namespace morva::host {

HostError keyring_host_error(std::string_view operation, const base::Error& failure) {
  return HostError::operation_failed(operation, failure.one_line());
}

}  // namespace morva::host
