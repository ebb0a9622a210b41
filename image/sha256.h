// SHA-256 (FIPS 180-4), for the salted password hashes of the account service.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vx {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void update(const void* data, std::size_t length);
  void update(std::string_view text) { update(text.data(), text.size()); }
  Sha256Digest finish();

 private:
  void block(const std::uint8_t* p);
  std::uint32_t h_[8];
  std::uint8_t buffer_[64];
  std::size_t used_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace vx
