/*
 * Derives an AES key and IV from a key text and a salt, then encrypts or decrypts whole buffers
 * with them through OpenSSL. initialize() must succeed first: it fills the key and IV held in
 * State and sets the cipher pointer last, and run() refuses to work while that pointer is null.
 * encrypt() and decrypt() are the same run() with a different Direction. Failures are thrown as
 * Glib::Error, and the key and IV are wiped on re-initialization and destruction.
 */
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

// Empties OpenSSL's error queue for this thread, so that a later check does not find stale
// entries. The caller gets just the message and code -1.
[[noreturn]] void fail(const char* message) {
  ERR_clear_error();
  throw Glib::Error(contracts::crypto::crypto_error_quark(), -1, message);
}

struct Direction {
  int encrypt;  // EVP_CipherInit_ex's flag
  const char* init_failed;
  const char* update_failed;
  const char* final_failed;
};
constexpr Direction ENCRYPT{1, "Failed to initialize encrypt function", "Failed to encrypt data",
                            "Failed to encrypt data finally"};
constexpr Direction DECRYPT{0, "Failed to initialize decrypt function", "Failed to decrypt data",
                            "Failed to decrypt data finally"};

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

struct OpenSSLSymmetricCipher::State {
  std::array<unsigned char, 32> key{};
  // EVP_BytesToKey writes the cipher's IV length (16); the rest stays zero.
  std::array<unsigned char, 32> iv{};
  const EVP_CIPHER* cipher = nullptr;
  // Null when the allocation fails, so forget() and run() both test it.
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context{EVP_CIPHER_CTX_new()};

  std::vector<std::uint8_t> run(const Direction& direction, std::span<const std::uint8_t> data);

  // OPENSSL_cleanse is used because a compiler may drop a plain fill of memory that is about to be
  // freed.
  void forget() {
    OPENSSL_cleanse(key.data(), key.size());
    OPENSSL_cleanse(iv.data(), iv.size());
    cipher = nullptr;
    if (context) EVP_CIPHER_CTX_reset(context.get());
  }
  // The body runs before the members are destroyed, so the context is still valid here.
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
  // The text "abc" gives the bytes 61 62 63 and five zeros; "0123456789" gives the bytes of
  // "01234567".
  std::copy_n(salt.data(), std::min(salt.size(), SALT_SIZE), salt_bytes.begin());

  const EVP_CIPHER* cipher = EVP_aes_256_cbc();
  // OpenSSL takes the length as an int, so a longer key text is refused before the cast could
  // change it. The digest and the count of 2 shape the result: with either changed, existing
  // ciphertext can no longer be decrypted.
  if (key.size() > INT_MAX ||
      EVP_BytesToKey(cipher, EVP_sha1(), salt_bytes.data(), reinterpret_cast<const unsigned char*>(key.data()),
                     static_cast<int>(key.size()), 2, m_state->key.data(), m_state->iv.data()) <= 0) {
    m_state->forget();
    fail("Failed to generate Cipher key and iv");
  }
  m_state->cipher = cipher;
}

std::vector<std::uint8_t> OpenSSLSymmetricCipher::encrypt(std::span<const std::uint8_t> data) {
  return m_state->run(ENCRYPT, data);
}

std::vector<std::uint8_t> OpenSSLSymmetricCipher::decrypt(std::span<const std::uint8_t> data) {
  return m_state->run(DECRYPT, data);
}

std::vector<std::uint8_t> OpenSSLSymmetricCipher::State::run(const Direction& direction,
                                                             std::span<const std::uint8_t> data) {
  // Each call starts from a reset context, so calls do not influence each other.
  EVP_CIPHER_CTX* ctx = context.get();
  if (!cipher || !ctx || EVP_CIPHER_CTX_reset(ctx) != 1 ||
      EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv.data(), direction.encrypt) != 1)
    fail(direction.init_failed);
  // Keeps the cast to int below exact and lets written + last fit in an int.
  if (data.size() > static_cast<std::size_t>(INT_MAX - BLOCK_SIZE)) fail(direction.update_failed);

  // Room for the padding block when encrypting, and for a whole extra block the update step may
  // need when decrypting.
  std::vector<std::uint8_t> out(data.size() + BLOCK_SIZE);
  // A failed decryption may already have put plaintext into the buffer, so it is wiped before the
  // throw frees it.
  auto discard = [&out](const char* message) {
    OPENSSL_cleanse(out.data(), out.size());
    fail(message);
  };
  int written = 0;
  if (EVP_CipherUpdate(ctx, out.data(), &written, data.data(), static_cast<int>(data.size())) != 1)
    discard(direction.update_failed);
  int last = 0;
  // Encrypting 20 bytes uses a buffer of 36: the update writes 16, this call writes the padded
  // last block of 16, 32 in total. Decrypting those 32 gives 16 and then 4. When decrypting, this
  // is also where a length that is not a multiple of 16 or invalid padding is reported.
  if (EVP_CipherFinal_ex(ctx, out.data() + written, &last) != 1) discard(direction.final_failed);
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

}  // namespace orvandel::vossa::supports::crypto
