#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glibmm/datetime.h>
#include <sigc++/signal.h>

namespace orvandel::interface::business {

class AppVersion;
class SubscribeTimeline;

// The process-wide service that asks the web service for the version record of the running build
// and keeps the home-page feed. A newer version is only announced with a link to its download
// page: nothing downloaded is ever run here.
class SubscribeUpdater {
public:
  SubscribeUpdater();
  static SubscribeUpdater& get_singleton();

  // The folder the feed and the installation's identifier are cached in.
  void initialize(const std::string& cache_folder);
  // The base address of the web service (https).
  void set_service_url(const std::string& url) { m_service_url = url; }
  const std::string& get_service_url() const { return m_service_url; }

  // Fetches the version record; afterwards get_version tells the outcome.
  void update_version(std::function<void()> callback);
  std::shared_ptr<AppVersion> get_version() const { return m_version; }
  // Announces the stored record, when it offers packages, with the address of its download page.
  void update_instance();
  // A version and the https address of its download page, when an update is announced.
  sigc::signal<void(const std::string&, const std::string&)>& signal_announced() { return m_announced; }

  // Refreshes the feed cache when it is missing or older than 7 days (by `last_access` or the
  // file's time) and loads it; the callback gets true when a new feed was written.
  void update_timeline(const Glib::DateTime& last_access, std::function<void(bool)> callback);
  // The current feed; never null.
  std::shared_ptr<SubscribeTimeline> get_timeline() const;
  void set_timeline(std::shared_ptr<SubscribeTimeline> timeline) { m_timeline = std::move(timeline); }

  std::string build_version_url() const;
  std::string build_timeline_url() const;
  std::string get_cache_path() const;
  // The first language name without its codeset; "en" when there is none.
  static std::string locale();
  static std::string features();
  // A random identifier of this installation, kept in the cache folder.
  std::string installation_id() const;

private:
  void load_timeline();
  std::string query() const;

  std::string m_cache;
  std::string m_service_url = "https://updates.orvandel.org";
  std::shared_ptr<SubscribeTimeline> m_timeline;
  std::shared_ptr<AppVersion> m_version;
  sigc::signal<void(const std::string&, const std::string&)> m_announced;
};

}  // namespace orvandel::interface::business
