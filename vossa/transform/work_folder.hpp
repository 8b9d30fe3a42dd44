#pragma once

#include <cstdint>
#include <string>

namespace orvandel::vossa::transform {

// The program's cache folder, where a synchronisation keeps what it writes on the side: its
// differences and the long scripts it generates. Never the system's temporary folder, which may be
// memory.
class WorkFolder {
public:
  WorkFolder() = delete;

  // Set once the application knows its cache folder; until then the user's cache home.
  static void set(const std::string& folder);
  static std::string get();

  // The bytes free to this user on the file system of `folder`; -1 when it cannot be told.
  static std::int64_t free_bytes(const std::string& folder);
  // Throws Glib::Error saying what is needed when `folder` has less than `bytes` free with room to
  // spare; `what` names what the room is for.
  static void require(const std::string& folder, std::uint64_t bytes, const std::string& what);

  // A new path for a generated script in the folder, named after this process.
  static std::string script_path();
  // Removes a generated script and whatever a write of it left beside it.
  static void remove_script(const std::string& path);
  // Removes the generated scripts (and the leftovers of killed writes) of processes that no longer
  // run; a running program's are its own.
  static void sweep();
};

}  // namespace orvandel::vossa::transform
