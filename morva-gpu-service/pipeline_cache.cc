/*
 * Keeps opaque blobs as one file per key in a private folder and answers the GPU library's load
 * and store callbacks from them. Opening compares the folder's identity file with the caller's
 * identity and, on a mismatch, removes the entries before writing the new identity. The device
 * descriptor carries a raw pointer to the cache, which the callbacks turn back into method calls.
 * A load may come as a size query followed by a copy, so the query leaves the value in a map for
 * the copy to take. A mutex guards that map alone; file reads and writes run outside it.
 */
#include "morva-gpu-service/pipeline_cache.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "morva-base/log.h"
#include "morva-base/private_files.h"
#include "morva-base/sha256.h"
#include "morva-gpu-service/native.h"

namespace morva::gpu {

namespace fs = std::filesystem;

namespace {

// An entry file: the key's length (8 bytes, little-endian), the key, then the value. The key is kept whole so that
// two keys whose digests collide never answer each other's value.
constexpr std::size_t kLengthBytes = 8;
constexpr const char* kEntryExtension = ".blob";

std::optional<std::string> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The value stored in an entry file's bytes for `key`; none when the file holds another key or is cut short.
std::optional<std::string> entry_value(std::string_view bytes, std::string_view key) {
  if (bytes.size() < kLengthBytes) return std::nullopt;
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < kLengthBytes; ++i) {
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into the
    // higher bits. The bytes 2C 01 followed by six zeros give 0x2C + (0x01 << 8) = 300.
    length |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  // The subtraction cannot wrap, since a file shorter than the length field has already been
  // refused.
  if (length != key.size() || bytes.size() - kLengthBytes < length) return std::nullopt;
  if (bytes.substr(kLengthBytes, key.size()) != key) return std::nullopt;
  return std::string(bytes.substr(kLengthBytes + key.size()));
}

std::string entry_bytes(std::string_view key, std::string_view value) {
  std::string bytes;
  bytes.reserve(kLengthBytes + key.size() + value.size());
  const std::uint64_t length = key.size();
  for (std::size_t i = 0; i < kLengthBytes; ++i) bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  bytes.append(key);
  bytes.append(value);
  return bytes;
}

void remove_entries(const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    // The extension test spares the identity file, which stays until the caller replaces it.
    if (entry.path().extension() == kEntryExtension) fs::remove(entry.path(), error);
  }
}

std::size_t load_callback(void const* key, std::size_t key_size, void* value, std::size_t value_size,
                          void* userdata) {
  return static_cast<PipelineCache*>(userdata)->load({static_cast<const char*>(key), key_size}, value, value_size);
}

void store_callback(void const* key, std::size_t key_size, void const* value, std::size_t value_size,
                    void* userdata) {
  static_cast<PipelineCache*>(userdata)->store({static_cast<const char*>(key), key_size},
                                               {static_cast<const char*>(value), value_size});
}

}  // namespace

std::string gpu_library_version() {
  Dl_info info{};
  // The address of a library function leads dladdr to the file that function was loaded from.
  if (dladdr(reinterpret_cast<const void*>(&wgpuCreateInstance), &info) == 0 || info.dli_fname == nullptr) {
    return "unknown";
  }
  struct stat status{};
  if (stat(info.dli_fname, &status) != 0) return "unknown";
  // A replaced library file changes this text through its size or modification time; 4096 bytes
  // modified at 12 s and 500 ns end it with "4096 12.500". The nanoseconds are not padded, so the
  // text suits comparison for equality and not reading as a decimal.
  return std::string(info.dli_fname) + " " + std::to_string(status.st_size) + " " +
         std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

std::string pipeline_cache_identity(WGPUAdapter adapter, std::string_view library_version) {
  std::string identity = "library " + std::string(library_version) + "\n";
  WGPUAdapterInfo info{};
  if (adapter != nullptr && wgpuAdapterGetInfo(adapter, &info) == WGPUStatus_Success) {
    identity += "vendor " + text_of(info.vendor) + "\narchitecture " + text_of(info.architecture) + "\ndevice " +
                text_of(info.device) + "\ndescription " + text_of(info.description) + "\nbackend " +
                std::to_string(static_cast<int>(info.backendType)) + "\nids " + std::to_string(info.vendorID) + ":" +
                std::to_string(info.deviceID) + "\n";
    // The strings in info belong to the library until this call; text_of has copied them by now.
    wgpuAdapterInfoFreeMembers(info);
  } else {
    identity += "adapter unknown\n";
  }
  return identity;
}

base::Result<std::shared_ptr<PipelineCache>> PipelineCache::open(const fs::path& folder, std::string identity) {
  MORVA_TRY_ASSIGN(const fs::path opened, base::open_private_folder(folder));
  const fs::path identity_file = opened / kPipelineCacheIdentityFile;
  const std::optional<std::string> written = read_whole(identity_file);
  // A missing identity file compares unequal too, so a new folder takes the same path, without the
  // message.
  if (written != identity) {
    if (written) {
      base::diag("gpu-cache", "ignoring the pipeline cache in " + opened.string() +
                                  ": it was written for another GPU library or adapter");
    }
    // Removal comes before the identity is written: if the process stops in between, the old
    // identity still mismatches and the next open empties the folder again.
    remove_entries(opened);
    if (auto saved = base::write_file_atomically(identity_file, identity); !saved) {
      return base::fail(saved.error().context("cannot write the pipeline cache's identity"));
    }
  }
  return std::shared_ptr<PipelineCache>(new PipelineCache(opened));
}

WGPUDawnCacheDeviceDescriptor PipelineCache::device_descriptor() {
  WGPUDawnCacheDeviceDescriptor descriptor{};
  descriptor.chain.sType = WGPUSType_DawnCacheDeviceDescriptor;
  // The library mixes this into every key; the folder already belongs to one identity.
  descriptor.isolationKey = WGPU_STRING_VIEW_INIT;
  descriptor.loadDataFunction = &load_callback;
  descriptor.storeDataFunction = &store_callback;
  descriptor.functionUserdata = this;
  return descriptor;
}

fs::path PipelineCache::entry_path(std::string_view key) const {
  // Hashing turns a key of any bytes and length into a file name of fixed length.
  return folder_ / (base::sha256_hex(key) + kEntryExtension);
}

std::size_t PipelineCache::load(std::string_view key, void* value, std::size_t size) {
  // A size query returns the length and does not count as a hit; the copy does.
  const bool size_query = value == nullptr || size == 0;
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = read_.find(key); found != read_.end()) {
      const std::size_t length = found->second.size();
      if (size_query) return length;
      // A wrong size leaves the held value in place for a later call.
      if (size != length) return 0;
      std::memcpy(value, found->second.data(), length);
      // The copy ends the hold, so memory keeps only values whose size was asked for and not yet
      // copied; a later load reads the file again.
      read_.erase(found);
      hits_.fetch_add(1);
      return length;
    }
  }
  const std::optional<std::string> bytes = read_whole(entry_path(key));
  std::optional<std::string> stored = bytes ? entry_value(*bytes, key) : std::nullopt;
  if (!stored) return 0;
  const std::size_t length = stored->size();
  if (size_query) {
    const std::lock_guard lock(mutex_);
    read_.insert_or_assign(std::string(key), std::move(*stored));
    return length;
  }
  if (size != length) return 0;
  std::memcpy(value, stored->data(), length);
  hits_.fetch_add(1);
  return length;
}

void PipelineCache::store(std::string_view key, std::string_view value) {
  {
    const std::lock_guard lock(mutex_);
    // A value held from an earlier size query would otherwise be handed out in place of the new
    // one.
    if (const auto found = read_.find(key); found != read_.end()) read_.erase(found);
  }
  if (auto written = base::write_file_atomically(entry_path(key), entry_bytes(key, value)); !written) {
    base::diag("gpu-cache", "cannot keep a pipeline: " + written.error().one_line());
    return;
  }
  stores_.fetch_add(1);
}

}  // namespace morva::gpu
