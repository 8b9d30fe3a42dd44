#pragma once

#include <string>

namespace orvandel::model::setting {
class NetworkSetting;
class Server;
}  // namespace orvandel::model::setting

namespace orvandel::vossa::helpers {

// Stored secrets of saved profiles, and random passwords.
//
// A stored secret is the standard Base64 text of its AES-256-CBC ciphertext under a key derived
// from the OS user name and the host name (see OpenSSLSymmetricCipher): only the same user on the
// same computer can read it back. Saved profile files depend on this form; do not change it.
class PasswordHelper {
public:
  PasswordHelper() = delete;

  // Replaces each non-empty secret of the profile (password, SSH, SSL and HTTP-tunnel passwords,
  // the "PASSWORD=" key of its options and the keys of its attached database files, whatever their
  // switches say) by its stored form. A value that already is in the stored form is
  // left as it is, so a profile read from an older file with plain secrets can be encrypted before
  // every save. On a cipher failure the remaining fields keep their text and the failure is logged.
  static void encrypt_password(model::setting::Server& server);
  // Replaces each secret in the stored form by its plain text. A value not in that form is plain
  // text already (older files) and stays as it is.
  static void decrypt_password(model::setting::Server& server);
  // The same for the proxy password of the network settings.
  static void encrypt_password(model::setting::NetworkSetting& network);
  static void decrypt_password(model::setting::NetworkSetting& network);
  // The same for one secret held elsewhere (an AI service key): the stored form of `text`, and the
  // plain text of a stored value. Empty stays empty.
  static std::string encrypt_text(const std::string& text);
  static std::string decrypt_text(const std::string& text);

  // `length` characters, each from one of four groups (digits, punctuation, vowels, consonants)
  // drawn with equal chance, then one character of the group with equal chance, from the crypto
  // library's secure random generator. Empty for a length of 0 or less. Throws Glib::Error
  // ("Crypto", -1) when the generator fails.
  static std::string generate_password(int length);

  // The texts the key is derived from, by default the OS user name and the host name. Setting an
  // empty text restores the default.
  static std::string get_key_text();
  static void set_key_text(const std::string& text);
  static std::string get_salt_text();
  static void set_salt_text(const std::string& text);
};

}  // namespace orvandel::vossa::helpers
