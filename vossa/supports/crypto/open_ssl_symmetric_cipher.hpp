#pragma once

#include <memory>

#include "marnel/core/object.hpp"
#include "vossa/contracts/crypto/isymmetric_cipher.hpp"

namespace orvandel::vossa::supports::crypto {

// AES-256-CBC with PKCS#7 padding; key and IV come from EVP_BytesToKey (SHA-1, two rounds) over
// the key text and an 8-byte salt: the salt text's first 8 bytes, zero-padded when it is shorter.
// The same plaintext under the same key and salt always gives the same ciphertext.
class OpenSSLSymmetricCipher : public model::core::Object, public contracts::crypto::ISymmetricCipher {
  ORVANDEL_OBJECT_CLASS
public:
  OpenSSLSymmetricCipher();
  ~OpenSSLSymmetricCipher() override;
  static std::shared_ptr<OpenSSLSymmetricCipher> create();

  // Any algorithm name selects AES-256-CBC; the only name in use is "aes_256_cbc".
  void initialize(const std::string& key, const std::string& salt, const std::string& algorithm) override;
  std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data) override;
  std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data) override;

private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace orvandel::vossa::supports::crypto
