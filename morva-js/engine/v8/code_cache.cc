// The engine's own scripts compile from a per-process code cache: the first realm that runs one compiles it and
// stores the code V8 made; later realms skip parsing and compiling. V8 checks each cache against its version and
// flags, and a rejected one is replaced; of the source it checks only the length, so an entry also keeps the text it
// was made from and answers only for that text.
//
// A process may also keep the code in a folder, one file per script, so that its next launch skips the compile too
// (the scripts are over a megabyte of text: parsing and compiling them was a third of a launch's time). A file
// names the V8 version and the length and hash of the text it was made from, and answers only for that text; V8
// checks the code itself as above, and a file it rejects is written again. A page's large scripts are kept there
// the same way, by their text's hash (an app's scripts are the same at every launch), and in the folder alone.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-base/locked.h"
#include "morva-base/private_files.h"
#include "morva-base/siphash.h"
#include "morva-js/engine/v8/realm_state.h"

namespace morva::js {

namespace {

struct CachedCode {
  std::string source;
  CodeCacheBytes bytes;
};

base::Locked<std::unordered_map<std::string, CachedCode>>& process_code_cache() {
  static base::Locked<std::unordered_map<std::string, CachedCode>> cache;
  return cache;
}

base::Locked<BuiltinCompileCounts>& compile_counts() {
  static base::Locked<BuiltinCompileCounts> counts;
  return counts;
}

base::Locked<std::optional<std::filesystem::path>>& kept_code_folder() {
  static base::Locked<std::optional<std::filesystem::path>> folder;
  return folder;
}

std::string hex_hash(std::uint64_t value) {
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(value));
  return hash;
}

// The first line of a kept file: what the code was made by and from (the text's length and hash).
std::string kept_code_header(std::size_t length, std::uint64_t hash) {
  return std::string("morva-code 2 ") + v8::V8::GetVersion() + " " + std::to_string(length) + " " + hex_hash(hash) +
         "\n";
}

// A script's file: its name with every character but letters, digits, '-' and '_' as '_', and the hash of the
// name, so that two names that read alike stay apart.
std::optional<std::filesystem::path> kept_code_path(std::string_view name) {
  const std::optional<std::filesystem::path> folder =
      kept_code_folder().with([](const auto& kept) { return kept; });
  if (!folder) return std::nullopt;
  std::string file;
  for (const char c : name.substr(0, 64)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    file += plain ? c : '_';
  }
  return *folder / (file + "." + hex_hash(base::siphash13(name)) + ".code");
}

// A kept file and the header it must open with.
struct KeptFile {
  std::filesystem::path path;
  std::string header;
};

std::optional<KeptFile> kept_file(std::string_view name, std::string_view source) {
  std::optional<std::filesystem::path> path = kept_code_path(name);
  if (!path) return std::nullopt;
  return KeptFile{std::move(*path), kept_code_header(source.size(), base::siphash13(source))};
}

// A page script's file: named by its text's hash, which its header holds too (one hash of the text for both);
// none without a kept folder.
std::optional<KeptFile> page_file(std::string_view source) {
  if (!kept_code_folder().with([](const auto& kept) { return kept.has_value(); })) return std::nullopt;
  const std::uint64_t hash = base::siphash13(source);
  return KeptFile{*kept_code_path("page-" + hex_hash(hash)), kept_code_header(source.size(), hash)};
}

CodeCacheBytes read_kept_code(const std::optional<KeptFile>& kept) {
  if (!kept) return nullptr;
  std::ifstream in(kept->path, std::ios::binary);
  if (!in) return nullptr;
  const std::string& header = kept->header;
  std::string line(header.size(), '\0');
  if (!in.read(line.data(), static_cast<std::streamsize>(line.size())) || line != header) return nullptr;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// Written whole or not at all, so that another process never reads half a file.
void write_kept_code(const std::optional<KeptFile>& kept, const std::vector<std::uint8_t>& bytes) {
  if (!kept) return;
  std::string file = kept->header;
  file.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A file that could not be written only costs the next launch a compile.
  (void)base::write_file_atomically(kept->path, file);
}

// How many page scripts' files the folder keeps.
constexpr std::size_t kKeptPageFiles = 32;


}  // namespace

bool keep_builtin_code_in(const std::filesystem::path& folder) {
  std::optional<std::filesystem::path> opened;
  if (!folder.empty()) {
    if (base::Result<std::filesystem::path> made = base::open_private_folder(folder)) opened = std::move(*made);
  }
  kept_code_folder().with([&](auto& kept) { kept = opened; });
  return folder.empty() || opened.has_value();
}

void forget_process_code_cache() {
  process_code_cache().with([](auto& cache) { cache.clear(); });
}

void count_cached_compile(bool rejected) {
  compile_counts().with(
      [&](BuiltinCompileCounts& counts) { ++(rejected ? counts.cache_rejected : counts.from_cache); });
}

BuiltinCompileCounts builtin_compile_counts() {
  return compile_counts().with([](const BuiltinCompileCounts& counts) { return counts; });
}

CodeCacheBytes cached_code(std::string_view name, std::string_view source) {
  CodeCacheBytes bytes = process_code_cache().with([&](const auto& cache) {
    const auto found = cache.find(std::string(name));
    return found == cache.end() || found->second.source != source ? CodeCacheBytes() : found->second.bytes;
  });
  if (bytes) return bytes;
  const std::optional<KeptFile> kept = kept_file(name, source);
  bytes = read_kept_code(kept);
  if (bytes) {
    process_code_cache().with(
        [&](auto& cache) { cache[std::string(name)] = CachedCode{std::string(source), bytes}; });
  }
  return bytes;
}

void store_code(std::string_view name, std::string_view source, v8::Local<v8::UnboundScript> script) {
  const std::unique_ptr<v8::ScriptCompiler::CachedData> made(v8::ScriptCompiler::CreateCodeCache(script));
  if (!made || made->length <= 0) return;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(made->data, made->data + made->length);
  write_kept_code(kept_file(name, source), *bytes);
  process_code_cache().with(
      [&](auto& cache) { cache[std::string(name)] = CachedCode{std::string(source), std::move(bytes)}; });
}

CodeCacheBytes kept_page_code(std::string_view source) {
  const std::optional<KeptFile> kept = page_file(source);
  CodeCacheBytes bytes = read_kept_code(kept);
  // A file that answers is marked as used, so that the trim below lets go of the texts no launch runs any more.
  if (bytes) {
    std::error_code ignored;
    std::filesystem::last_write_time(kept->path, std::filesystem::file_time_type::clock::now(), ignored);
  }
  return bytes;
}

void keep_page_code(std::string_view source, v8::Local<v8::UnboundScript> script) {
  const std::optional<KeptFile> kept = page_file(source);
  if (!kept) return;
  const std::unique_ptr<v8::ScriptCompiler::CachedData> made(v8::ScriptCompiler::CreateCodeCache(script));
  if (!made || made->length <= 0) return;
  write_kept_code(kept, std::vector<std::uint8_t>(made->data, made->data + made->length));
  // Every new text of an app's script (each edit while it is made) is a new file: only the most recently used are
  // kept, so that the folder does not grow with every version a developer ran.
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> pages;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(kept->path.parent_path(), failed)) {
    if (entry.path().filename().string().rfind("page-", 0) != 0) continue;
    std::error_code unread;
    const auto written = entry.last_write_time(unread);
    if (!unread) pages.emplace_back(written, entry.path());
  }
  if (failed || pages.size() <= kKeptPageFiles) return;
  std::sort(pages.begin(), pages.end());
  for (std::size_t i = 0; i + kKeptPageFiles < pages.size(); ++i) {
    if (pages[i].second == kept->path) continue;
    std::error_code ignored;
    std::filesystem::remove(pages[i].second, ignored);
  }
}

}  // namespace morva::js
