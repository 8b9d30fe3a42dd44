#include "vossa/supports/crypto/open_ssl_symmetric_cipher.hpp"

#include <algorithm>
#include <array>
#include <climits>

#include <glibmm/error.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "vossa/contracts/crypto/crypto_error.hpp"

namespace orvandel::vossa::supports::crypto {

namespace {

constexpr std::size_t SALT_SIZE = 8;
constexpr int BLOCK_SIZE = 16;

[[noreturn]] void fail(const char* message) {
  ERR_clear_error();
  throw Glib::Error(contracts::crypto::crypto_error_quark(), -1, message);
}

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

struct OpenSSLSymmetricCipher::State {
  std::array<unsigned char, 32> key{};
  // EVP_BytesToKey writes the cipher's IV length (16); the rest stays zero.
  std::array<unsigned char, 32> iv{};
  const EVP_CIPHER* cipher = nullptr;
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context{EVP_CIPHER_CTX_new()};

  void forget() {
    OPENSSL_cleanse(key.data(), key.size());
    OPENSSL_cleanse(iv.data(), iv.size());
    cipher = nullptr;
    if (context) EVP_CIPHER_CTX_reset(context.get());
  }
  ~State() { forget(); }
};

const model::core::ClassInfo& OpenSSLSymmetricCipher::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<OpenSSLSymmetricCipher>("OrvandelVossaSupportsCryptoOpenSSLSymmetricCipher").build();
  return info;
}

OpenSSLSymmetricCipher::OpenSSLSymmetricCipher() : m_state(std::make_unique<State>()) {}

OpenSSLSymmetricCipher::~OpenSSLSymmetricCipher() = default;

std::shared_ptr<OpenSSLSymmetricCipher> OpenSSLSymmetricCipher::create() {
  return std::make_shared<OpenSSLSymmetricCipher>();
}

void OpenSSLSymmetricCipher::initialize(const std::string& key, const std::string& salt, const std::string&) {
  // A failed derivation must not leave the previous user's key in place.
  m_state->forget();

  // Always 8 salt bytes: a shorter text is completed with zero bytes, never read past its end.
  std::array<unsigned char, SALT_SIZE> salt_bytes{};
  std::copy_n(salt.data(), std::min(salt.size(), SALT_SIZE), salt_bytes.begin());

  const EVP_CIPHER* cipher = EVP_aes_256_cbc();
  if (key.size() > INT_MAX ||
      EVP_BytesToKey(cipher, EVP_sha1(), salt_bytes.data(), reinterpret_cast<const unsigned char*>(key.data()),
                     static_cast<int>(key.size()), 2, m_state->key.data(), m_state->iv.data()) <= 0) {
    m_state->forget();
    fail("Failed to generate Cipher key and iv");
  }
  m_state->cipher = cipher;
}

std::vector<std::uint8_t> OpenSSLSymmetricCipher::encrypt(std::span<const std::uint8_t> data) {
  EVP_CIPHER_CTX* ctx = m_state->context.get();
  if (!m_state->cipher || !ctx || EVP_CIPHER_CTX_reset(ctx) != 1 ||
      EVP_EncryptInit_ex(ctx, m_state->cipher, nullptr, m_state->key.data(), m_state->iv.data()) != 1)
    fail("Failed to initialize encrypt function");
  if (data.size() > static_cast<std::size_t>(INT_MAX - BLOCK_SIZE)) fail("Failed to encrypt data");

  std::vector<std::uint8_t> out(data.size() + BLOCK_SIZE);
  int written = 0;
  if (EVP_EncryptUpdate(ctx, out.data(), &written, data.data(), static_cast<int>(data.size())) != 1)
    fail("Failed to encrypt data");
  int last = 0;
  if (EVP_EncryptFinal_ex(ctx, out.data() + written, &last) != 1) fail("Failed to encrypt data finally");
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

std::vector<std::uint8_t> OpenSSLSymmetricCipher::decrypt(std::span<const std::uint8_t> data) {
  EVP_CIPHER_CTX* ctx = m_state->context.get();
  if (!m_state->cipher || !ctx || EVP_CIPHER_CTX_reset(ctx) != 1 ||
      EVP_DecryptInit_ex(ctx, m_state->cipher, nullptr, m_state->key.data(), m_state->iv.data()) != 1)
    fail("Failed to initialize decrypt function");
  if (data.size() > static_cast<std::size_t>(INT_MAX - BLOCK_SIZE)) fail("Failed to decrypt data");

  // Room for a whole extra block, as the update step may need it.
  std::vector<std::uint8_t> out(data.size() + BLOCK_SIZE);
  auto discard = [&out](const char* message) {
    OPENSSL_cleanse(out.data(), out.size());
    fail(message);
  };
  int written = 0;
  if (EVP_DecryptUpdate(ctx, out.data(), &written, data.data(), static_cast<int>(data.size())) != 1)
    discard("Failed to decrypt data");
  int last = 0;
  if (EVP_DecryptFinal_ex(ctx, out.data() + written, &last) != 1) discard("Failed to decrypt data finally");
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

}  // namespace orvandel::vossa::supports::crypto
