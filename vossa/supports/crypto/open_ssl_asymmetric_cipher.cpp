/*
 * Holds one RSA key, uses it to encrypt and decrypt short byte blocks with OAEP padding, and
 * writes it out as PEM text. A key must first come from initialize() or one of the two load
 * methods; the others work on the one held in State. Both cipher directions run the same steps in
 * run(), which takes its functions and messages from a Direction. Failures that throw go through
 * fail(), which gives them a code and a translated message.
 */
#include "vossa/supports/crypto/open_ssl_asymmetric_cipher.hpp"

#include <cstdio>

#include <glib.h>
#include <glib/gi18n.h>
#include <glibmm/error.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "orvandel/config.hpp"
#include "vossa/contracts/crypto/crypto_error.hpp"

namespace orvandel::vossa::supports::crypto {

namespace {

// The modulus is 256 bytes; OAEP with its default SHA-1 takes 42 of them, so one encrypt() call
// with such a key takes at most 214 bytes.
constexpr int KEY_BITS = 2048;

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free_all(bio); }
};
struct BignumDeleter {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct KeyContextDeleter {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using KeyContextPtr = std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter>;

[[noreturn]] void fail(int code, const char* message) {
  // OpenSSL's error queue belongs to the thread; entries left in it would show up in a later,
  // unrelated check. Messages arrive untranslated, marked by N_(), and are looked up here.
  ERR_clear_error();
  throw Glib::Error(contracts::crypto::crypto_error_quark(), code, g_dgettext(config::gettext_domain, message));
}

// Every crypto library result goes through here: anything but 1 is a failure with that code.
void check_and_throw_error(int result, const char* message) {
  if (result != 1) fail(result, message);
}

// Encrypted keys are refused rather than asking for a pass phrase on the terminal.
int no_pass_phrase(char*, int, int, void*) { return -1; }

std::string take_text(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  // Copied before the reset, which empties the buffer `data` points into and readies the BIO for
  // the next key.
  std::string text(data ? data : "", size > 0 ? static_cast<std::size_t>(size) : 0);
  BIO_reset(bio);
  return text;
}

}  // namespace

struct OpenSSLAsymmetricCipher::State {
  // Null until a key is generated or loaded, and again after a failed load.
  KeyPtr key;
};

const model::core::ClassInfo& OpenSSLAsymmetricCipher::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<OpenSSLAsymmetricCipher>("OrvandelVossaSupportsCryptoOpenSSLAsymmetricCipher").build();
  return info;
}

OpenSSLAsymmetricCipher::OpenSSLAsymmetricCipher() : m_state(std::make_unique<State>()) {}

OpenSSLAsymmetricCipher::~OpenSSLAsymmetricCipher() = default;

std::shared_ptr<OpenSSLAsymmetricCipher> OpenSSLAsymmetricCipher::create() {
  return std::make_shared<OpenSSLAsymmetricCipher>();
}

void OpenSSLAsymmetricCipher::initialize() {
  std::unique_ptr<BIGNUM, BignumDeleter> exponent(BN_new());
  check_and_throw_error(exponent ? BN_set_word(exponent.get(), RSA_F4) : 0, N_("Failed to set bignum word."));

  KeyContextPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  const char* generate_failed = N_("Failed to generate RSA key.");
  if (!ctx) fail(-1, generate_failed);
  check_and_throw_error(EVP_PKEY_keygen_init(ctx.get()), generate_failed);
  check_and_throw_error(EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), KEY_BITS), generate_failed);
  // set1 copies the exponent, so `exponent` still frees its own.
  check_and_throw_error(EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), exponent.get()), generate_failed);
  EVP_PKEY* generated = nullptr;
  check_and_throw_error(EVP_PKEY_generate(ctx.get(), &generated), generate_failed);
  // Replaced only now, so a failure above leaves the former key in use.
  m_state->key.reset(generated);
}

void OpenSSLAsymmetricCipher::load_public_key(const std::string& public_key_file) {
  BioPtr bio(BIO_new_file(public_key_file.c_str(), "r"));
  // The former key goes before the result is tested: after a failed load there is none. A file
  // that cannot be opened ends in the same error.
  m_state->key.reset(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, no_pass_phrase, nullptr) : nullptr);
  if (!m_state->key) fail(-1, N_("Failed to load public key."));
}

void OpenSSLAsymmetricCipher::load_private_key(const std::string& private_key_file) {
  BioPtr bio(BIO_new_file(private_key_file.c_str(), "r"));
  // A private key holds the public part too, so both encrypt() and decrypt() work with it; a key
  // from load_public_key() only encrypts.
  m_state->key.reset(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, no_pass_phrase, nullptr) : nullptr);
  if (!m_state->key) fail(-1, N_("Failed to load private key."));
}

OpenSSLAsymmetricCipher::KeyTexts OpenSSLAsymmetricCipher::save_key() {
  g_return_val_if_fail(m_state->key != nullptr, KeyTexts{});
  KeyTexts texts;
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio) return texts;
  // A key read from a public key file has no private part: its private text stays empty.
  if (PEM_write_bio_PKCS8PrivateKey(bio.get(), m_state->key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1)
    texts.private_key = take_text(bio.get());
  // A write that failed halfway may have left text behind, which would end up in front of the
  // public key.
  BIO_reset(bio.get());
  if (PEM_write_bio_PUBKEY(bio.get(), m_state->key.get()) == 1) texts.public_key = take_text(bio.get());
  ERR_clear_error();
  return texts;
}

// Both arguments are file paths. The private file goes first: when it fails the public one is
// untouched, but when the public one fails the new private file stays.
void OpenSSLAsymmetricCipher::save_key_file(const std::string& public_key, const std::string& private_key) {
  const char* private_failed = N_("Failed to write private key.");
  const char* public_failed = N_("Failed to write public key.");
  if (!m_state->key) fail(-1, private_failed);

  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio) fail(-1, private_failed);
  check_and_throw_error(
      PEM_write_bio_PKCS8PrivateKey(bio.get(), m_state->key.get(), nullptr, nullptr, 0, nullptr, nullptr),
      private_failed);
  std::string text = take_text(bio.get());
  // Written to a temporary file and renamed into place, readable by its owner only.
  gboolean written = g_file_set_contents_full(private_key.c_str(), text.data(), static_cast<gssize>(text.size()),
                                              G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr);
  // Before the test, so that the private text is wiped from memory on failure as well.
  OPENSSL_cleanse(text.data(), text.size());
  if (!written) fail(-1, private_failed);

  check_and_throw_error(PEM_write_bio_PUBKEY(bio.get(), m_state->key.get()), public_failed);
  text = take_text(bio.get());
  if (!g_file_set_contents_full(public_key.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0644, nullptr))
    fail(-1, public_failed);
}

namespace {

struct Direction {
  int (*init)(EVP_PKEY_CTX*);
  int (*apply)(EVP_PKEY_CTX*, unsigned char*, std::size_t*, const unsigned char*, std::size_t);
  const char* init_failed;
  const char* padding_failed;
  const char* size_failed;
  const char* apply_failed;
};
const Direction ENCRYPT{EVP_PKEY_encrypt_init,
                        EVP_PKEY_encrypt,
                        N_("Failed to call encrypt_init method."),
                        N_("Failed to set encrypt parameter: PKCS1_OAEP_PADDING."),
                        N_("Failed to get cipher data length."),
                        N_("Failed to encrypt data.")};
const Direction DECRYPT{EVP_PKEY_decrypt_init,
                        EVP_PKEY_decrypt,
                        N_("Failed to call decrypt_init method."),
                        N_("Failed to set decrypt parameter: PKCS1_OAEP_PADDING."),
                        N_("Failed to get plain data length."),
                        N_("Failed to decrypt data.")};

std::vector<std::uint8_t> run(EVP_PKEY* key, const Direction& direction, std::span<const std::uint8_t> data) {
  KeyContextPtr ctx(key ? EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr) : nullptr);
  if (!ctx) fail(-1, N_("Failed to create public key context."));
  check_and_throw_error(direction.init(ctx.get()), direction.init_failed);
  if (int r = EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING); r < 1) fail(r, direction.padding_failed);
  std::size_t size = 0;
  // The first call, without an output buffer, only asks for the size. For decryption that is an
  // upper limit: with a 2048-bit key, 5 encrypted bytes come back from a 256-byte buffer, so the
  // result is cut to the size set by the second call.
  check_and_throw_error(direction.apply(ctx.get(), nullptr, &size, data.data(), data.size()), direction.size_failed);
  std::vector<std::uint8_t> out(size);
  if (int r = direction.apply(ctx.get(), out.data(), &size, data.data(), data.size()); r != 1) {
    // A failed decryption may have left plain text in the buffer, which must be wiped before the
    // exception frees it.
    OPENSSL_cleanse(out.data(), out.size());
    fail(r, direction.apply_failed);
  }
  out.resize(size);
  return out;
}

}  // namespace

std::vector<std::uint8_t> OpenSSLAsymmetricCipher::encrypt(std::span<const std::uint8_t> data) {
  return run(m_state->key.get(), ENCRYPT, data);
}

std::vector<std::uint8_t> OpenSSLAsymmetricCipher::decrypt(std::span<const std::uint8_t> data) {
  return run(m_state->key.get(), DECRYPT, data);
}

void OpenSSLAsymmetricCipher::print_public() const {
  if (!m_state->key) return;
  // BIO_NOCLOSE leaves stdout open when the BIO is freed.
  BioPtr out(BIO_new_fp(stdout, BIO_NOCLOSE));
  if (out) PEM_write_bio_PUBKEY(out.get(), m_state->key.get());
}

}  // namespace orvandel::vossa::supports::crypto
