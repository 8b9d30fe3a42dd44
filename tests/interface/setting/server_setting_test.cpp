/*
 * Exercises the list of database server profiles kept in servers.json: loading it, changing it and
 * writing it back. Most tests put a JSON text into a scratch folder, load it into a ServerSetting,
 * save, and compare the file or a second instance loaded from it. The path handed to load is the
 * one save writes to, even when that load threw, so load comes before the first save. Profiles may
 * sit at the top level, in a group or in a group of an organization, and several tests turn on
 * which of these places wins.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "interface/setting/organization.hpp"
#include "interface/setting/server_group.hpp"
#include "interface/setting/server_mate.hpp"
#include "interface/setting/server_setting.hpp"
#include "marnel/setting/server.hpp"
#include "tests/vossa/log/log_test_support.hpp"
#include "vossa/helpers/password_helper.hpp"

namespace server_setting_test {
namespace {

using orvandel::interface::setting::Organization;
using orvandel::interface::setting::ServerGroup;
using orvandel::interface::setting::ServerMate;
using orvandel::interface::setting::ServerSetting;
using orvandel::model::setting::Server;
using orvandel::tests::ScratchFolder;
using orvandel::vossa::helpers::PasswordHelper;

// Gives the tests profiles that differ only where it matters: the uuid is what find looks up, and
// the title tells apart profiles that share one.
std::shared_ptr<Server> profile(const std::string& uuid, const std::string& title) {
  auto server = Server::create_with_provider("MySQL");
  server->set_uuid(uuid);
  server->set_title(title);
  return server;
}

TEST(ServerSetting, MissingFileThenFirstSaveWritesFiveEmptyArrays) {
  ScratchFolder folder;
  auto servers = ServerSetting::create();
  EXPECT_THROW(servers->load(folder.file("servers.json")), Glib::Error);
  EXPECT_TRUE(servers->get_servers().empty());
  servers->save();
  // The comparison is exact, so member order, two-space indent and the line break inside an empty
  // array are all part of the file format.
  EXPECT_EQ(folder.read("servers.json"), R"({
  "servers" : [
  ],
  "groups" : [
  ],
  "organizations" : [
  ],
  "recents" : [
  ],
  "favorites" : [
  ]
})");
  // Masking with 0777 drops the file type bits from st_mode; 0600 leaves reading and writing to
  // the owner alone.
  struct stat info {};
  ASSERT_EQ(stat(folder.file("servers.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ServerSetting, EntriesAndGroupsAreWrittenByteForByte) {
  ScratchFolder folder;
  // Three recents, each a different case: a complete entry with an unknown member, one without a
  // provider and with an unreadable date, and a bare number. The group "prod" has no "servers"
  // member.
  folder.write("servers.json", R"({"servers": [], "recents": [
    {"uuid": "u1", "provider": "MySQL", "title": "one", "activated": "2024-03-01T10:00:00", "extra": 1},
    {"uuid": "u2", "title": "two", "activated": "not a date"}, 7],
    "organizations": [{"name": "acme", "groups": [{"name": "prod"}]}]})");
  auto servers = ServerSetting::create();
  servers->load(folder.file("servers.json"));
  ASSERT_EQ(servers->get_recents().size(), 2u);  // an element that is no object is skipped
  // A missing provider and an unreadable date do not cost the entry; they fall back to "UNKNOWN"
  // and to Unix time 0.
  EXPECT_EQ(servers->get_recents()[1]->get_provider(), "UNKNOWN");
  EXPECT_EQ(servers->get_recents()[1]->get_activated().to_unix(), 0);
  // The getter hands out the list itself, so popping "u2" here changes what save writes.
  servers->get_recents().pop_back();
  servers->save();
  // The zoneless date comes back with a "Z", "prod" gains an empty "servers" array, and "extra" is
  // gone: a recent entry does not carry unknown members along.
  EXPECT_EQ(folder.read("servers.json"), R"({
  "servers" : [
  ],
  "groups" : [
  ],
  "organizations" : [
    {
      "name" : "acme",
      "groups" : [
        {
          "name" : "prod",
          "servers" : [
          ]
        }
      ]
    }
  ],
  "recents" : [
    {
      "uuid" : "u1",
      "provider" : "MySQL",
      "title" : "one",
      "activated" : "2024-03-01T10:00:00Z"
    }
  ],
  "favorites" : [
  ]
})");
  EXPECT_EQ(servers->get_organizations()[0]->to_string(), "Organization acme => prod");
}

TEST(ServerSetting, ProfilesRoundTripAndTopLevelUuidWins) {
  ScratchFolder folder;
  folder.write("servers.json", "{}");
  auto servers = ServerSetting::create();
  servers->load(folder.file("servers.json"));
  auto organization = Organization::create("acme");
  organization->get_groups().push_back(ServerGroup::create("prod"));
  servers->get_organizations().push_back(organization);
  servers->get_groups().push_back(ServerGroup::create("prod"));
  // The second argument names a group and the third an organization. With an empty organization
  // the group is sought among the top-level groups, and with both empty the profile goes to the
  // top level.
  servers->append(profile("same", "in an organisation"), "prod", "acme");
  servers->append(profile("same", "in a group"), "prod", "");
  servers->append(profile("same", "top level"), "", "");
  auto other = profile("other", "other");
  other->set_port(13306);
  other->set_databases({"aux,/tmp/aux.db,"});
  servers->append(other, "nowhere", "");  // no such group: top level
  // Only "same" and "other" at the top level count here; the two profiles placed in groups are not
  // in this list.
  EXPECT_EQ(servers->get_servers().size(), 2u);
  servers->save();

  auto again = ServerSetting::create();
  again->load(folder.file("servers.json"));
  // Three stored profiles carry the uuid "same", and the index must resolve it to the top-level
  // one.
  EXPECT_EQ(again->find("same")->get_title(), "top level");
  EXPECT_EQ(again->find("other")->get_port(), 13306);
  EXPECT_EQ(again->find("other")->get_databases(), std::vector<std::string>{"aux,/tmp/aux.db,"});
  // Four profiles are stored under two distinct uuids, so the united list has one entry for each
  // uuid.
  EXPECT_EQ(again->unite_servers().size(), 2u);
  EXPECT_EQ(again->get_groups()[0]->get_servers()[0]->get_title(), "in a group");
  EXPECT_EQ(again->to_text(), folder.read("servers.json"));

  // Removing the top-level profile drops its uuid from the index even though others share it.
  int changes = 0;
  again->signal_changed().connect([&] { ++changes; });
  again->remove(again->find("same"), "", "");
  EXPECT_EQ(again->find("same"), nullptr);
  // The total over both removals is 2, although this one names a profile that is not in the list.
  again->remove(profile("ghost", "not there"), "", "");
  EXPECT_EQ(changes, 2);
}

TEST(ServerSetting, RecentsAreTrimmedByOneAndFavouritesKeepTheirLimit) {
  auto servers = ServerSetting::create();
  auto server = profile("u", "one");
  for (int i = 0; i < 3; ++i) servers->recent(server);
  EXPECT_EQ(servers->get_recents().size(), 3u);  // every call adds one
  // The newest entry comes first. Equal times are allowed, because calls this close together may
  // get the same timestamp.
  for (size_t i = 1; i < servers->get_recents().size(); ++i)
    EXPECT_GE(servers->get_recents()[i - 1]->get_activated().compare(servers->get_recents()[i]->get_activated()), 0);
  // The first number limits the favourites and the second the recents.
  servers->initialize(6, 1);  // lower than the count: the list keeps its length
  servers->recent(server);
  EXPECT_EQ(servers->get_recents().size(), 3u);
  servers->initialize(6, 0);
  servers->recent(server);
  EXPECT_EQ(servers->get_recents().size(), 3u);

  // Fullness compares the favourites with their limit: 0 of 0 is full, 1 of 2 is not, 2 of 2 is.
  // Favouring the same server twice counts twice.
  servers->initialize(0, 6);
  EXPECT_TRUE(servers->is_full());
  servers->initialize(2, 6);
  servers->favor(server);
  EXPECT_FALSE(servers->is_full());
  servers->favor(server);
  EXPECT_TRUE(servers->is_full());
  // Takes an entry of the favourites list and removes just that one, leaving the other made from
  // the same server.
  servers->unfavor(servers->get_favorites()[0]);
  EXPECT_EQ(servers->get_favorites().size(), 1u);
  servers->clear();
  EXPECT_TRUE(servers->get_favorites().empty());
}

TEST(ServerSetting, PlainPasswordsOfAnOlderFileAreWrittenBackEncrypted) {
  ScratchFolder folder;
  // The key of an encrypted database file and those of the files attached to it are secrets too.
  folder.write("servers.json", R"({"servers": [{"uuid": "u", "provider": "MySQL", "password": "pw-server",
    "ssh-using": false, "ssh-password": "pw-ssh", "ssl-password": "pw-ssl", "http-password": "pw-http",
    "options": "ENCRYPTED=true,PASSWORD=pw-file", "databases": ["aux,/tmp/aux.db,pw-aux", "open,/tmp/o.db,"]}]})");
  auto servers = ServerSetting::create();
  servers->load(folder.file("servers.json"));
  servers->save();
  const std::string text = folder.read("servers.json");
  for (const char* secret : {"pw-server", "pw-ssh", "pw-ssl", "pw-http", "pw-file", "pw-aux"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  // Only the secret part of a combined text is replaced; what precedes it stays readable. An empty
  // third part, as in "open,/tmp/o.db,", stays empty.
  EXPECT_NE(text.find("\"ENCRYPTED=true,PASSWORD="), std::string::npos) << text;
  EXPECT_NE(text.find("\"aux,/tmp/aux.db,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"open,/tmp/o.db,\""), std::string::npos) << text;
  auto again = ServerSetting::create();
  again->load(folder.file("servers.json"));
  // Decrypting a clone keeps plain passwords out of the profile that the save below writes.
  auto copy = again->find("u")->clone();
  PasswordHelper::decrypt_password(*copy);
  EXPECT_EQ(copy->get_password(), "pw-server");
  EXPECT_EQ(copy->get_ssh_password(), "pw-ssh");
  EXPECT_EQ(copy->get_http_password(), "pw-http");
  EXPECT_EQ(copy->get_options(), "ENCRYPTED=true,PASSWORD=pw-file");
  EXPECT_EQ(copy->get_databases(), (std::vector<std::string>{"aux,/tmp/aux.db,pw-aux", "open,/tmp/o.db,"}));
  // Saving again does not encrypt twice.
  again->save();
  EXPECT_EQ(folder.read("servers.json"), text);
}

TEST(ServerSetting, DamagedFileSurvivesTheNextSave) {
  ScratchFolder folder;
  // Well-formed JSON, but the root is an array where an object is needed.
  folder.write("servers.json", "[\"not\", \"an object\"]");
  auto servers = ServerSetting::create();
  try {
    servers->load(folder.file("servers.json"));
    ADD_FAILURE() << "loaded";
  } catch (const Glib::Error& error) {
    EXPECT_EQ(error.domain(), g_quark_from_static_string("ServerSetting"));
    EXPECT_EQ(error.code(), -2);
    EXPECT_STREQ(error.what(), "Failed to load database setting file.");
  }
  servers->append(profile("u", "new"), "", "");
  servers->save();
  // The failed load does not block later work: the first save sets the original bytes aside and
  // then writes the new profile.
  ASSERT_FALSE(servers->get_file().get_kept_copy().empty());
  EXPECT_EQ(ScratchFolder::read_file(servers->get_file().get_kept_copy()), "[\"not\", \"an object\"]");
  EXPECT_NE(folder.read("servers.json").find("\"new\""), std::string::npos);
}

TEST(ServerSetting, WhatCannotBeReadIsKeptAndToldAndUnknownMembersStay) {
  ScratchFolder folder;
  // A port past 16 bits, a title of megabytes, a host of another type, members of another version.
  const std::string title(5 * 1024 * 1024, 'T');
  // The raw string is closed and reopened around the title so that its 5 MiB can be spliced in.
  const std::string text = R"({"servers": [{"uuid": "a", "provider": "MySQL", "title": "ok", "port": 99999,
      "host": 5, "cloud-region": "eu-2"}, {"uuid": "b", "title": ")" +
                           title + R"("}],
      "groups": [], "organizations": [], "recents": [], "favorites": [], "workspaces": {"x": 1}})";
  folder.write("servers.json", text);
  auto servers = ServerSetting::create();
  servers->load(folder.file("servers.json"));
  auto ok = servers->find("a");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->get_port(), Server::create()->get_port());  // not 99999 wrapped to 34463
  EXPECT_EQ(ok->get_host(), Server::create()->get_host());
  EXPECT_EQ(servers->find("b")->get_title(), "");
  const std::string notice = servers->get_file().take_notice();
  for (const char* named : {"port", "host", "title"}) EXPECT_NE(notice.find(named), std::string::npos) << notice;
  // The notice names the members without repeating the 5 MiB value.
  EXPECT_LT(notice.size(), 2000u);
  EXPECT_TRUE(servers->get_file().take_notice().empty());  // told once

  servers->save();
  EXPECT_EQ(ScratchFolder::read_file(servers->get_file().get_kept_copy()), text);
  const std::string saved = folder.read("servers.json");
  // Unknown members survive at both levels, inside a profile and at the root.
  EXPECT_NE(saved.find("\"cloud-region\" : \"eu-2\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"workspaces\" : {"), std::string::npos) << saved;
  struct stat info {};
  ASSERT_EQ(stat(folder.file("servers.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Read back, the kept members are still there, and nothing is told any more.
  auto again = ServerSetting::create();
  again->load(folder.file("servers.json"));
  EXPECT_TRUE(again->get_file().take_notice().empty());
  EXPECT_EQ(again->to_text(), saved);
}

}  // namespace
}  // namespace server_setting_test
