#pragma once

#include <memory>

#include "marnel/core/object.hpp"
#include "vossa/contracts/crypto/iasymmetric_cipher.hpp"

namespace orvandel::vossa::supports::crypto {

// RSA with 2048-bit keys (public exponent 65537) and OAEP padding (SHA-1 for hash and mask), so
// one encryption takes at most 214 bytes.
class OpenSSLAsymmetricCipher : public model::core::Object, public contracts::crypto::IAsymmetricCipher {
  ORVANDEL_OBJECT_CLASS
public:
  OpenSSLAsymmetricCipher();
  ~OpenSSLAsymmetricCipher() override;
  static std::shared_ptr<OpenSSLAsymmetricCipher> create();

  void initialize() override;
  void load_public_key(const std::string& public_key_file) override;
  void load_private_key(const std::string& private_key_file) override;
  KeyTexts save_key() override;
  void save_key_file(const std::string& public_key, const std::string& private_key) override;
  std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data) override;
  std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data) override;

  // Writes the current key's public part as PEM to standard output, when there is a current key.
  void print_public() const;

private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace orvandel::vossa::supports::crypto
