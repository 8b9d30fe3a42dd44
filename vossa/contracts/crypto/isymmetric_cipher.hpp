#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvandel::vossa::contracts::crypto {

// A block cipher under a key derived from a key text and a salt text. One instance is shared by
// the whole process: call `initialize` right before each `encrypt` or `decrypt`, since the
// instance keeps the key of whoever initialised it last. Not for use from several threads at once.
// Failures throw Glib::Error in the "Crypto" domain with code -1.
class ISymmetricCipher {
public:
  virtual ~ISymmetricCipher() = default;

  // Derives the key and IV from `key` and the first 8 bytes of `salt`; `algorithm` names the
  // cipher ("aes_256_cbc").
  virtual void initialize(const std::string& key, const std::string& salt, const std::string& algorithm) = 0;
  // The ciphertext, padded to whole blocks: always at least one block.
  virtual std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data) = 0;
  // The plaintext; a wrong key or damaged data fails the padding check.
  virtual std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data) = 0;
};

}  // namespace orvandel::vossa::contracts::crypto
