#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvandel::vossa::contracts::crypto {

// A public-key cipher with one current key pair (or public key), kept as PEM texts and files.
// Failures throw Glib::Error in the "Crypto" domain: code -1 for a missing key or a failed load,
// otherwise the crypto library's result code.
class IAsymmetricCipher {
public:
  struct KeyTexts {
    std::string public_key;   // PEM public key (subject public key info)
    std::string private_key;  // PEM private key, unencrypted PKCS#8
  };

  virtual ~IAsymmetricCipher() = default;

  // Generates a new key pair and makes it current.
  virtual void initialize() = 0;
  // Read one PEM key from a file; the result replaces the current key even when nothing could be
  // read, which then leaves none. Encrypted private keys are refused: no pass phrase is asked.
  virtual void load_public_key(const std::string& public_key_file) = 0;
  virtual void load_private_key(const std::string& private_key_file) = 0;
  // The current key as PEM texts; empty texts when there is no current key.
  virtual KeyTexts save_key() = 0;
  // Writes the current key to two PEM files, the private one first and readable by its owner only.
  virtual void save_key_file(const std::string& public_key, const std::string& private_key) = 0;
  virtual std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data) = 0;
  virtual std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data) = 0;
};

}  // namespace orvandel::vossa::contracts::crypto
