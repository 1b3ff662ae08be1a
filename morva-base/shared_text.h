#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace morva::base {

// An immutable text whose copies share it: a text of up to `kInlineBytes` bytes is held in the value itself, as
// a short string would be; a longer one in one counted block (its count and its bytes together) that every copy
// points at. Copies may live and die on different threads.
class SharedText {
 public:
  static constexpr std::size_t kInlineBytes = 15;

  SharedText() noexcept = default;
  SharedText(const std::string& text) { assign(text); }  // NOLINT(google-explicit-constructor): a text is a value
  explicit SharedText(std::string_view text) { assign(text); }
  SharedText(const char* text) : SharedText(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)

  SharedText(const SharedText& other) noexcept : bytes_(other.bytes_) {
    if (Block* block = other.block()) block->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedText(SharedText&& other) noexcept : bytes_(other.bytes_) { other.set_inline_size(0); }
  SharedText& operator=(const SharedText& other) noexcept {
    if (this != &other) {
      if (Block* block = other.block()) block->refs.fetch_add(1, std::memory_order_relaxed);
      release();
      bytes_ = other.bytes_;
    }
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    if (this != &other) {
      release();
      bytes_ = other.bytes_;
      other.set_inline_size(0);
    }
    return *this;
  }
  ~SharedText() { release(); }

  [[nodiscard]] std::string_view view() const noexcept {
    if (const Block* b = block()) return {b->chars(), b->size};
    return {bytes_.chars, inline_size()};
  }
  operator std::string_view() const noexcept { return view(); }  // NOLINT(google-explicit-constructor)
  [[nodiscard]] std::string str() const { return std::string(view()); }
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  [[nodiscard]] std::size_t size() const noexcept { return view().size(); }
  [[nodiscard]] const char* data() const noexcept { return view().data(); }

  friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
    return (a.block() != nullptr && a.block() == b.block()) || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const SharedText& a, const char* b) noexcept { return a.view() == std::string_view(b); }

 private:
  struct Block {
    std::atomic<std::size_t> refs;
    std::size_t size;
    [[nodiscard]] char* chars() noexcept { return reinterpret_cast<char*>(this + 1); }
    [[nodiscard]] const char* chars() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  };
  // The last byte is the inline size, or kShared with the block's address in the first bytes.
  static constexpr unsigned char kShared = 0xFF;
  struct Bytes {
    alignas(Block*) char chars[kInlineBytes + 1];
  };

  void assign(std::string_view text) {
    if (text.size() <= kInlineBytes) {
      if (!text.empty()) std::memcpy(bytes_.chars, text.data(), text.size());
      set_inline_size(text.size());
      return;
    }
    void* memory = ::operator new(sizeof(Block) + text.size());
    Block* block = new (memory) Block{{1}, text.size()};
    std::memcpy(block->chars(), text.data(), text.size());
    std::memcpy(bytes_.chars, &block, sizeof block);
    bytes_.chars[kInlineBytes] = static_cast<char>(kShared);
  }
  [[nodiscard]] Block* block() const noexcept {
    if (static_cast<unsigned char>(bytes_.chars[kInlineBytes]) != kShared) return nullptr;
    Block* block = nullptr;
    std::memcpy(&block, bytes_.chars, sizeof block);
    return block;
  }
  [[nodiscard]] std::size_t inline_size() const noexcept {
    return static_cast<unsigned char>(bytes_.chars[kInlineBytes]);
  }
  void set_inline_size(std::size_t size) noexcept { bytes_.chars[kInlineBytes] = static_cast<char>(size); }
  void release() noexcept {
    Block* b = block();
    if (b == nullptr || b->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    b->~Block();
    ::operator delete(b);
  }

  Bytes bytes_{};
};

}  // namespace morva::base
