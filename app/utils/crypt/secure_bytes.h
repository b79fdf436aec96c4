// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte buffers. `Bytes` is a plain byte vector for public data (public keys, signatures, cipher
// texts). `SecureBytes` holds secrets (passwords, private keys, derived keys, shared secrets):
// every buffer it ever owned is wiped with OPENSSL_cleanse before it is given back to the heap,
// also when it grows, shrinks, is cleared, reassigned or destroyed.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvor {

using Bytes = std::vector<uint8_t>;

namespace detail {
void secureWipe(void* p, std::size_t n) noexcept;

// Allocator that wipes memory before releasing it.
template <typename T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    secureWipe(p, n * sizeof(T));
    ::operator delete(p);
  }
  template <typename U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};
}  // namespace detail

class SecureBytes {
 public:
  using value_type = uint8_t;
  using size_type = std::size_t;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;

  SecureBytes() = default;
  explicit SecureBytes(size_type n, uint8_t fill = 0) : v_(n, fill) {}
  SecureBytes(std::initializer_list<uint8_t> init) : v_(init) {}
  SecureBytes(const uint8_t* p, size_type n) : v_(p, p + n) {}
  explicit SecureBytes(std::span<const uint8_t> s) : v_(s.begin(), s.end()) {}
  explicit SecureBytes(const Bytes& b) : v_(b.begin(), b.end()) {}
  // Takes the bytes and wipes the source vector.
  explicit SecureBytes(Bytes&& b);
  explicit SecureBytes(std::string_view s) : v_(s.begin(), s.end()) {}

  SecureBytes(const SecureBytes&) = default;
  SecureBytes(SecureBytes&& other) noexcept = default;
  SecureBytes& operator=(const SecureBytes& other);
  SecureBytes& operator=(SecureBytes&& other) noexcept;
  ~SecureBytes();

  uint8_t* data() noexcept { return v_.data(); }
  const uint8_t* data() const noexcept { return v_.data(); }
  size_type size() const noexcept { return v_.size(); }
  bool empty() const noexcept { return v_.empty(); }
  uint8_t& operator[](size_type i) { return v_[i]; }
  const uint8_t& operator[](size_type i) const { return v_[i]; }
  iterator begin() noexcept { return v_.data(); }
  iterator end() noexcept { return v_.data() + v_.size(); }
  const_iterator begin() const noexcept { return v_.data(); }
  const_iterator end() const noexcept { return v_.data() + v_.size(); }

  void push_back(uint8_t b) { v_.push_back(b); }
  void append(std::span<const uint8_t> s) { v_.insert(v_.end(), s.begin(), s.end()); }
  void reserve(size_type n) { v_.reserve(n); }
  // Shrinking wipes the bytes that are cut off.
  void resize(size_type n);
  // Wipes the content, then empties the buffer.
  void clear() noexcept;

  std::span<const uint8_t> span() const noexcept { return {v_.data(), v_.size()}; }
  operator std::span<const uint8_t>() const noexcept { return span(); }
  std::string_view view() const noexcept { return {reinterpret_cast<const char*>(v_.data()), v_.size()}; }
  // A plain copy, for data that stops being secret (the caller takes responsibility).
  Bytes toBytes() const { return Bytes(v_.begin(), v_.end()); }

  friend bool operator==(const SecureBytes& a, const SecureBytes& b) { return a.v_ == b.v_; }

 private:
  std::vector<uint8_t, detail::WipingAllocator<uint8_t>> v_;
};

}  // namespace zelvor
