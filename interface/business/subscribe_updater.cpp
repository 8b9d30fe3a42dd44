/*
 * Asks the web service for a version record and for the home-page feed, and keeps the latest of
 * each in memory. initialize has to set the cache folder first, since the feed file and the
 * installation identifier live there. Requests go through WebClient, and their callbacks use this
 * object, so it must outlive them. A feed passes through the cache file on its way in: the reply
 * is written there and load_timeline reads it back. Failures are logged and leave the earlier data
 * in use.
 */
#include "interface/business/subscribe_updater.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <giomm/file.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glibmm/uriutils.h>

#include "interface/business/app_version.hpp"
#include "interface/business/subscribe_timeline.hpp"
#include "interface/business/web_client.hpp"
#include "marnel/core/regular_file.hpp"
#include "orvandel/config.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::business {

using vossa::foundation::LoggingService;

namespace {

// GTimeSpan counts microseconds, so this is 604,800,000,000.
constexpr GTimeSpan refresh_span = 7 * G_TIME_SPAN_DAY;

std::string escaped(const std::string& text) { return Glib::uri_escape_string(text, "", false); }

// Writes the body beside the target and renames it into place, so a reader never sees half a file.
bool write_atomically(const std::string& path, const std::string& body, std::string& failure) {
  // The temporary file shares the target's folder because a rename only works within one file
  // system. g_mkstemp_full replaces the X letters in place, so the string then holds the real
  // name.
  std::string temporary = path + ".XXXXXX";
  int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    failure = g_strerror(errno);
    return false;
  }
  std::size_t written = 0;
  while (written < body.size()) {
    // A write may take fewer bytes than asked: if 4 of 10 are taken, the next round starts at
    // offset 4 with 6 left. An interrupted call is simply repeated.
    auto n = ::write(fd, body.data() + written, body.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is read first because close and unlink may overwrite it.
      failure = g_strerror(errno);
      ::close(fd);
      g_unlink(temporary.c_str());
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  // close can report a delayed write error, and the rename is then skipped, so the old target
  // stays untouched.
  if (::close(fd) != 0 || g_rename(temporary.c_str(), path.c_str()) != 0) {
    failure = g_strerror(errno);
    g_unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

SubscribeUpdater::SubscribeUpdater() : m_timeline(std::make_shared<SubscribeTimeline>()) {}

SubscribeUpdater& SubscribeUpdater::get_singleton() {
  static SubscribeUpdater updater;
  return updater;
}

void SubscribeUpdater::initialize(const std::string& cache_folder) { m_cache = cache_folder; }

std::shared_ptr<SubscribeTimeline> SubscribeUpdater::get_timeline() const {
  // m_timeline can be null after set_timeline, or after loading a file whose root is not an
  // object. The empty feed given then is not stored, so changes to it are lost.
  return m_timeline ? m_timeline : std::make_shared<SubscribeTimeline>();
}

std::string SubscribeUpdater::locale() {
  const gchar* const* names = g_get_language_names();
  // In the C locale the list begins with "C", which is returned as it is; "en" is only for an
  // empty list.
  if (!names || !names[0]) return "en";
  std::string first = names[0];
  auto dot = first.find('.');
  return dot == std::string::npos ? first : first.substr(0, dot);
}

std::string SubscribeUpdater::features() { return "AI"; }

// A valid UUID in the file is reused. A file that is unreadable or holds anything else is replaced
// by a new identifier. A failed write is not reported, and the next call then makes another one.
std::string SubscribeUpdater::installation_id() const {
  if (m_cache.empty()) return "unknown";
  std::string path = Glib::build_filename(m_cache, "installation");
  try {
    auto id = model::core::RegularFile::read(path);
    if (g_uuid_string_is_valid(id.c_str())) return id;
  } catch (const Glib::Error&) {
  }
  gchar* created = g_uuid_string_random();
  std::string id = created;
  g_free(created);
  std::string failure;
  write_atomically(path, id, failure);
  return id;
}

std::string SubscribeUpdater::query() const {
  return "?version=" + escaped(config::version) + "&locale=" + escaped(locale()) +
         "&product=orvandel&branch=mysql&features=" + escaped(features()) + "&arch=x86_64&os=linux";
}

std::string SubscribeUpdater::build_version_url() const { return m_service_url + "/app/version" + query(); }

// Building this address may create the identifier file, through installation_id.
std::string SubscribeUpdater::build_timeline_url() const {
  return m_service_url + "/app/" + escaped(installation_id()) + query();
}

std::string SubscribeUpdater::get_cache_path() const { return Glib::build_filename(m_cache, "timeline.json"); }

// A failed request or an unreadable record keeps the previous version, an empty body clears it,
// and a readable one replaces it. The callback runs in each of these cases and gets no result, so
// it has to look at get_version.
void SubscribeUpdater::update_version(std::function<void()> callback) {
  WebClient::get(build_version_url(), [this, callback](const WebClient::Reply& reply) {
    if (!reply.ok()) {
      std::string message = reply.error.empty() ? "HTTP status " + std::to_string(reply.status) : reply.error;
      LoggingService::warning(nullptr, "Failed to get app version: %s", message.c_str());
    } else if (reply.body.empty()) {
      m_version.reset();
    } else {
      try {
        m_version = AppVersion::parse(reply.body);
      } catch (const Glib::Error& error) {
        LoggingService::warning(nullptr, "Failed to get app version: %s", error.what());
      }
    }
    if (callback) callback();
  });
}

void SubscribeUpdater::update_instance() {
  // Versions are not compared here; a record that lists packages is the whole condition.
  if (!m_version || m_version->packages.empty()) return;
  // The download page of the offered version, opened by the user's browser on request.
  std::string page = m_service_url + "/download/v" + escaped(m_version->version) + ".html";
  if (!WebClient::is_allowed(page)) return;
  LoggingService::info(nullptr, "New version %s: %s", m_version->version.c_str(), page.c_str());
  m_announced.emit(m_version->version, page);
}

void SubscribeUpdater::update_timeline(const Glib::DateTime& last_access, std::function<void(bool)> callback) {
  auto now = Glib::DateTime::create_now_local();
  std::string path = get_cache_path();
  // The test for an empty last_access must come before the addition. An access on 1 March at 10:00
  // makes the feed due from 8 March at 10:00, that exact moment included.
  bool download =
      !Glib::file_test(path, Glib::FileTest::EXISTS) || !last_access || last_access.add(refresh_span).compare(now) <= 0;
  // A recent access says nothing about the age of the file, so the file's own time is checked as
  // well. If that time cannot be read, the cached feed is used.
  if (!download) {
    try {
      auto info = Gio::File::create_for_path(path)->query_info("time::modified");
      auto modified = info->get_modification_date_time();
      download = modified.add(refresh_span).compare(now) <= 0;
    } catch (const Glib::Error& error) {
      LoggingService::error(nullptr, "Failed to get cache file modify time: %s", error.what());
    }
  }
  if (!download) {
    load_timeline();
    // On this path the callback runs before update_timeline returns; after a download it usually
    // runs later.
    if (callback) callback(false);
    return;
  }
  std::string url = build_timeline_url();
  LoggingService::info(nullptr, "Download file: %s => %s", url.c_str(), path.c_str());
  WebClient::get(url, [this, path, callback](const WebClient::Reply& reply) {
    bool written = false;
    // Only a 2xx answer replaces the cache; an error page never does.
    if (reply.ok()) {
      std::string failure;
      written = write_atomically(path, reply.body, failure);
      if (!written) LoggingService::error(nullptr, "Failed to write %s: %s", path.c_str(), failure.c_str());
    } else {
      std::string message = reply.error.empty() ? "HTTP status " + std::to_string(reply.status) : reply.error;
      LoggingService::warning(nullptr, "Failed to download feed: %s", message.c_str());
    }
    // Loading follows a failed download too, so the older cache still serves. The callback's true
    // means that the file was written, not that it could be parsed.
    load_timeline();
    if (callback) callback(written);
  });
}

void SubscribeUpdater::load_timeline() {
  std::string path = get_cache_path();
  if (!Glib::file_test(path, Glib::FileTest::EXISTS)) return;
  try {
    // A load that throws leaves the current feed in place, because the assignment is not reached.
    m_timeline = SubscribeTimeline::load(path);
  } catch (const Glib::Error& error) {
    LoggingService::error(nullptr, "Failed to load timeline: %s", error.what());
  }
}

}  // namespace orvandel::interface::business
