// What every fuzz target shares: a quiet dialog seam, a private scratch
// directory for the process, and a reader that takes values from the bytes
// libFuzzer hands over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace orolith::fuzz {

// Installs a dialog seam that shows nothing and answers "cancel", so that no
// box text floods the fuzzer's output. Call once per process.
void QuietDialogs();

// A directory of this process's own, created on first use and removed when
// the process ends.
const std::string& ScratchDir();

// Writes bytes to path (replacing it); aborts when that fails, since a
// harness that cannot write its input tests nothing.
void WriteBytes(const std::string& path, std::string_view bytes);
std::string ReadBytes(const std::string& path);

// Stops the process when a property the product promises does not hold;
// libFuzzer records the input as a crash.
[[noreturn]] void Fail(const char* what);

// Values taken from the front of the input; past its end every value is 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <typename T>
  T Take() {
    T v{};
    unsigned char raw[sizeof(T)] = {};
    const std::size_t n = size_ < sizeof(T) ? size_ : sizeof(T);
    if (n) std::memcpy(raw, data_, n);
    data_ += n;
    size_ -= n;
    std::memcpy(&v, raw, sizeof(T));
    return v;
  }
  std::string_view Rest() const { return {reinterpret_cast<const char*>(data_), size_}; }
  std::size_t Left() const { return size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace orolith::fuzz
