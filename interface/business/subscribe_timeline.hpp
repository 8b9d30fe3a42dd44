#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvandel::interface::business {

class Showcase;

// The home-page feed: its broadcast messages.
class SubscribeTimeline {
public:
  using Broadcasts = std::vector<std::shared_ptr<Showcase>>;

  Broadcasts& get_broadcasts() { return m_broadcasts; }
  void set_broadcasts(Broadcasts broadcasts) { m_broadcasts = std::move(broadcasts); }

  // The feed in a file. Throws Glib::Error when the file cannot be read or parsed; null when its
  // root is not a JSON object.
  static std::shared_ptr<SubscribeTimeline> load(const std::string& filename);
  static std::shared_ptr<SubscribeTimeline> parse(const std::string& text);
  // Pretty-printed with an indent of 2; throws Glib::Error.
  void save(const std::string& filename) const;

private:
  Broadcasts m_broadcasts;
};

}  // namespace orvandel::interface::business
